#include "app/MenuWindows.h"

#include "accounts/MenuWiring.h"
#include "admin/MenuWiring.h"
#include "app/AboutForm.h"
#include "app/FM_ChangePass.h"
#include "app/MainForm.h"
#include "core/Openers.h"
#include "core/WindowFactory.h"
#include "exchange/MenuWiring.h"
#include "masterdata/MenuWiring.h"
#include "orders/MenuWiring.h"
#include "printing/FM_PrnLabel.h"
#include "retail/MenuWiring.h"
#include "stock/MenuWiring.h"

namespace app {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TAboutForm"), [] { return new TAboutForm; });
    core::SetWindowFactory(QStringLiteral("TFM_ChangePass"), [] { return new TFM_ChangePass; });
    masterdata::RegisterMenuWindows();
    orders::RegisterMenuWindows();
    exchange::RegisterMenuWindows();
    retail::RegisterMenuWindows();
    stock::RegisterMenuWindows();
    accounts::RegisterMenuWindows();
    admin::RegisterMenuWindows();
    // Windows that the subsystems open by themselves (the book card from a lookup, the barcode
    // window from the book card and the book search) go into the main window like the menu's.
    core::setChildWindowShower([](QWidget* window) {
        if (MainForm)
            MainForm->ShowChildWindow(window);
        else
            window->show();
    });
    // The order query and the trading history open the label window through core.
    printing::RegisterOpeners();
}

} // namespace app
