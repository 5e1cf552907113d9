#pragma once

// The menu itself belongs to the shell (app/MainMenu.h); what a subsystem needs of it is the
// window registry. This header stays so that the menu wiring of the subsystems can keep
// including it.
#include "core/WindowFactory.h"
