/*
 * Maps window class names to lambdas that build the windows; registering creates none, since each
 * constructor waits until its lambda is called.
 */
#include "accounts/MenuWiring.h"

#include "accounts/FM_Account.h"
#include "accounts/FM_CompAccount.h"
#include "accounts/FM_FstOrder.h"
#include "accounts/FM_MoneyPfDtl.h"
#include "accounts/FM_PayOther.h"
#include "accounts/MonthCheckForm.h"
#include "accounts/PayForm.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"

namespace accounts {

// Gs_Ctype is read when the TPayForm lambda runs, not at registration, so it must be set before
// the window is requested: with G set by then, the form gets G.
void RegisterMenuWindows() {
    // 进货付款单 P, 销售收款单 G, 进货发票单 M, 销售发票单 N: the menu hands the kind over in Gs_Ctype.
    core::SetWindowFactory(QStringLiteral("TPayForm"), [] { return new TPayForm(core::G().Gs_Ctype); });
    // Created without a parent, so no Qt parent deletes it unless one is set later.
    core::SetWindowFactory(QStringLiteral("TFM_PayOther"), [] { return new TFM_PayOther; });
    core::SetWindowFactory(QStringLiteral("TFM_FstOrder"), [] { return new TFM_FstOrder; });
    core::SetWindowFactory(QStringLiteral("TFM_Account"), [] { return new TFM_Account; });
    core::SetWindowFactory(QStringLiteral("TFM_CompAccount"), [] { return new TFM_CompAccount; });
    core::SetWindowFactory(QStringLiteral("TMonthCheckForm"), [] { return new TMonthCheckForm; });
    core::SetWindowFactory(QStringLiteral("TFM_MoneyPfDtl"), [] { return new TFM_MoneyPfDtl; });
}

} // namespace accounts
