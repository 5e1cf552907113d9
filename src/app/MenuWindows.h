#pragma once

namespace app {

// Puts every window the main menu opens into the window registry (core/WindowFactory.h): the
// shell's own and each subsystem's. The composition root calls it once at start-up, before the
// main window builds its menu; a class without a factory leaves its entry disabled.
void RegisterMenuWindows();

} // namespace app
