#include "orders/MenuWiring.h"

#include "core/MainMenu.h"
#include "orders/BookSellForm.h"

namespace orders {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TBookSellForm"), [] { return new TBookSellForm; });
}

} // namespace orders
