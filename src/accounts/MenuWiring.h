#pragma once

namespace accounts {

// Puts this subsystem's windows into the main menu's window registry and installs the openers
// through which the other subsystems reach them.
void RegisterMenuWindows();

} // namespace accounts
