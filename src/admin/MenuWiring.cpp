#include "admin/MenuWiring.h"

#include "admin/TFM_Backup.h"
#include "core/WindowFactory.h"

namespace admin {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TFM_Backup"), [] { return new TFM_Backup; });
}

} // namespace admin
