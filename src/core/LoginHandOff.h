#pragma once

namespace core {

class TMainForm;

// The last step of start-up: the login decides whether the program runs. Returns false when
// the operator gave up (the program then ends).
bool RunLogin(TMainForm& mainForm);

} // namespace core
