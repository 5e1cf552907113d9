#include "accounts/MenuWiring.h"

#include "accounts/FM_PayOther.h"
#include "accounts/PayForm.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"

namespace accounts {

void RegisterMenuWindows() {
    // 进货付款单 P, 销售收款单 G, 进货发票单 M, 销售发票单 N: the menu hands the kind over in Gs_Ctype.
    core::SetWindowFactory(QStringLiteral("TPayForm"), [] { return new TPayForm(core::G().Gs_Ctype); });
    core::SetWindowFactory(QStringLiteral("TFM_PayOther"), [] { return new TFM_PayOther; });
}

} // namespace accounts
