/*
 * Shows the main window only after ExecLoginForm succeeds; CORVEX_EXIT_AFTER_LOGIN=1 ends start-up
 * instead.
 */
#include "core/LoginHandOff.h"

#include "core/LoginForm.h"
#include "core/MainForm.h"

#include <QApplication>
#include <cstdio>

namespace core {

bool RunLogin(TMainForm& mainForm) {
    if (qEnvironmentVariable("CORVEX_EXIT_AFTER_LOGIN") == u"1") {
        TLoginForm login;
        login.show();
        // No event loop runs here, so pending events are handled before the form goes away.
        QApplication::processEvents();
        std::fputs("login hand-off\n", stderr);
        return false;
    }
    if (!ExecLoginForm())
        return false;
    mainForm.show();
    return true;
}

} // namespace core
