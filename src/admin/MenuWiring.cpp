#include "admin/MenuWiring.h"

#include "admin/TFM_Backup.h"
#include "admin/UserForm.h"
#include "core/WindowFactory.h"

namespace admin {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TFM_Backup"), [] { return new TFM_Backup; });
    core::SetWindowFactory(QStringLiteral("TUserForm"), [] { return new TUserForm; });
}

} // namespace admin
