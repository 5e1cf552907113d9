// The windows the main menu can open, by class name. A subsystem that builds a window of the
// menu adds its factory here; until then the menu shows the entry disabled.
#include "core/AboutForm.h"
#include "core/FM_ChangePass.h"
#include "core/MainMenu.h"
#include "masterdata/MenuWiring.h"
#include "orders/MenuWiring.h"

namespace core {

void RegisterMenuWindows() {
    SetWindowFactory(QStringLiteral("TAboutForm"), [] { return new TAboutForm; });
    SetWindowFactory(QStringLiteral("TFM_ChangePass"), [] { return new TFM_ChangePass; });
    masterdata::RegisterMenuWindows();
    orders::RegisterMenuWindows();
}

} // namespace core
