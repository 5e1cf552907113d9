#include "orders/MenuWiring.h"

#include "core/WindowFactory.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"

namespace orders {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TBookSellForm"), [] { return new TBookSellForm; });
    // 进货 I, 进货退货 B, 报订 X, 转仓 L: the menu hands the kind over in Gs_Ctype.
    core::SetWindowFactory(QStringLiteral("TBookInForm"), [] { return new TBookInForm; });
}

} // namespace orders
