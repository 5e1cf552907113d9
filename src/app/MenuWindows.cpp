// The windows the main menu can open, by class name. A subsystem that builds a window of the
// menu adds its factory here; until then the menu shows the entry disabled.
#include "core/AboutForm.h"
#include "core/FM_ChangePass.h"
#include "core/MainForm.h"
#include "core/MainMenu.h"
#include "masterdata/BooksForm.h"
#include "masterdata/MenuWiring.h"

namespace core {

void RegisterMenuWindows() {
    SetWindowFactory(QStringLiteral("TAboutForm"), [] { return new TAboutForm; });
    SetWindowFactory(QStringLiteral("TFM_ChangePass"), [] { return new TFM_ChangePass; });
    masterdata::RegisterMenuWindows();
    // Windows that the master data open by themselves (the book card from a lookup) go into
    // the main window like the menu's.
    masterdata::SetChildWindowShower([](QWidget* window) {
        if (MainForm)
            MainForm->ShowChildWindow(window);
        else
            window->show();
    });
}

} // namespace core
