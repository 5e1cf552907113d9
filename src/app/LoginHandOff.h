#pragma once

namespace app {

class TMainForm;

// The last step of start-up: the login decides whether the program runs. Shows the main window
// once an operator has logged in; returns false when the operator gave up (the program then ends).
//
// CORVEX_EXIT_AFTER_LOGIN=1, a hook for tests and automation: the login window is created and
// shown without waiting for anybody, "login hand-off" goes to stderr and the result is false,
// so the program ends there with exit code 0.
bool RunLogin(TMainForm& mainForm);

} // namespace app
