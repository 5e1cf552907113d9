#pragma once

#include <functional>

namespace app {

// SIGTERM and SIGINT end the program. The first signal runs onSignal from the message loop (the
// exit command: windows close, the database is closed with its open transaction rolled back);
// a second signal, or a program still running kExitGraceSeconds after the first, ends the
// process at once: a program stuck in a long query must not outlive the signal.
//
// Install it after the first database attach: the embedded Firebird engine installs handlers of
// its own for these signals then, which would swallow them. Calling it again re-installs the
// handlers and replaces onSignal.
void InstallExitSignals(std::function<void()> onSignal);

// Seconds a signalled program has to end by itself before it is ended at once.
inline constexpr unsigned kExitGraceSeconds = 4;

// True once a termination signal arrived: start-up that is still running must not go on into
// the message loop.
bool ExitRequested();

// Runs detach when the process ends through exit() (a display plugin that lost its X server ends
// the process that way). detach closes the database when the program still holds it and says
// whether it did: the client library's own exit handler would otherwise shut the embedded engine
// down under an open attachment, where it spins while holding the engine's machine-wide lock.
// After a detach the process ends at once with status 1 (an end nobody asked for), without the
// remaining exit handlers. Install it after the first attach, so it runs before the client
// library's handlers; calling it again replaces detach.
void InstallExitDetach(std::function<bool()> detach);

} // namespace app
