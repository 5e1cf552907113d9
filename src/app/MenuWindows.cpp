#include "app/MenuWindows.h"

#include "app/AboutForm.h"
#include "app/FM_ChangePass.h"
#include "core/WindowFactory.h"
#include "masterdata/MenuWiring.h"
#include "orders/MenuWiring.h"

namespace app {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TAboutForm"), [] { return new TAboutForm; });
    core::SetWindowFactory(QStringLiteral("TFM_ChangePass"), [] { return new TFM_ChangePass; });
    masterdata::RegisterMenuWindows();
    orders::RegisterMenuWindows();
}

} // namespace app
