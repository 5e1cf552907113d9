/*
 * Holds one installed opener and passes the owner and the request to it; with none installed it
 * shows a message and returns null.
 */
#include "core/OrderQuery.h"

#include "ui/Prompts.h"

#include <utility>

namespace core {

namespace {
OrderQueryOpener g_orderQueryOpener;
}

void SetOrderQueryOpener(OrderQueryOpener Opener) {
    g_orderQueryOpener = std::move(Opener);
}

QWidget* OpenOrderQuery(QWidget* Owner, const OrderQueryRequest& Request) {
    if (!g_orderQueryOpener) {
        ui::ShowMessage(QStringLiteral("单据查询窗口不可用"));
        return nullptr;
    }
    return g_orderQueryOpener(Owner, Request);
}

} // namespace core
