/*
 * Runs the login between the main window's two states: LoginStarted resets it to logged out, and
 * LoginDone applies the operator's menu rights before the window is shown.
 */
#include "app/LoginHandOff.h"

#include "app/LoginForm.h"
#include "app/MainForm.h"

#include <QApplication>
#include <cstdio>

namespace app {

bool RunLogin(TMainForm& mainForm) {
    mainForm.LoginStarted();
    if (qEnvironmentVariable("CORVEX_EXIT_AFTER_LOGIN") == u"1") {
        TLoginForm login;
        login.show();
        QApplication::processEvents();
        std::fputs("login hand-off\n", stderr);
        return false;
    }
    if (!ExecLoginForm())
        return false;
    mainForm.LoginDone();
    mainForm.show();
    return true;
}

} // namespace app
