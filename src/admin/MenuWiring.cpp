#include "admin/MenuWiring.h"

#include "admin/UserForm.h"
#include "core/WindowFactory.h"

namespace admin {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TUserForm"), [] { return new TUserForm; });
}

} // namespace admin
