#pragma once

#include <functional>

namespace app {

// SIGTERM and SIGINT end the program. The first signal runs onSignal from the message loop (the
// exit command: windows close, the database is closed with its open transaction rolled back);
// a second signal ends the process at once, for a program stuck in a question or a long query.
//
// Install it after the first database attach: the embedded Firebird engine installs handlers of
// its own for these signals then, which would swallow them. Calling it again re-installs the
// handlers and replaces onSignal.
void InstallExitSignals(std::function<void()> onSignal);

} // namespace app
