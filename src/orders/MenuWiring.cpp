#include "orders/MenuWiring.h"

#include "core/WindowFactory.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"

namespace orders {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TBookSellForm"), [] { return new TBookSellForm; });
    core::SetWindowFactory(QStringLiteral("TFM_ClassOrder"), [] { return new TFM_ClassOrder; });
}

} // namespace orders
