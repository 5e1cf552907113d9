/*
 * Registers a factory for each of five admin windows under its class name as a string, so that
 * core can create the window from that name; the string must equal the one it is looked up by.
 */
#include "admin/MenuWiring.h"

#include "admin/FM_OpLog.h"
#include "admin/Fm_JxInetHelp.h"
#include "admin/OperatorForm.h"
#include "admin/TFM_Backup.h"
#include "admin/UserForm.h"
#include "core/WindowFactory.h"

namespace admin {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TFM_Backup"), [] { return new TFM_Backup; });
    core::SetWindowFactory(QStringLiteral("TUserForm"), [] { return new TUserForm; });
    core::SetWindowFactory(QStringLiteral("TOperatorForm"), [] { return new TOperatorForm; });
    core::SetWindowFactory(QStringLiteral("TFM_OpLog"), [] { return new TFM_OpLog; });
    core::SetWindowFactory(QStringLiteral("TFm_JxInetHelp"), [] { return new TFm_JxInetHelp; });
}

} // namespace admin
