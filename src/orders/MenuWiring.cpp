#include "orders/MenuWiring.h"

#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/Fm_OrderConvert.h"

namespace orders {

void RegisterMenuWindows() {
    // 批销 S, 销售退货 C, 收订 Y, 分发 D, 分发退货 K: the menu hands the kind over in Gs_Ctype.
    core::SetWindowFactory(QStringLiteral("TBookSellForm"),
                           [] { return new TBookSellForm(core::G().Gs_Ctype); });
    core::SetWindowFactory(QStringLiteral("TFM_ClassOrder"), [] { return new TFM_ClassOrder; });
    core::SetWindowFactory(QStringLiteral("TFm_OrderConvert"), [] { return new TFm_OrderConvert; });
    // 进货 I, 进货退货 B, 报订 X, 转仓 L: the menu hands the kind over in Gs_Ctype.
    core::SetWindowFactory(QStringLiteral("TBookInForm"), [] { return new TBookInForm(core::G().Gs_Ctype); });
}

} // namespace orders
