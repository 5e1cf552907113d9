#include "core/LoginHandOff.h"

#include "core/MainForm.h"

namespace core {

bool RunLogin(TMainForm& mainForm) {
    // The login window replaces this: it sets the operator, applies the rights and only then
    // lets the main window appear.
    mainForm.show();
    return true;
}

} // namespace core
