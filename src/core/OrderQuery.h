#pragma once

#include "core/Openers.h"

#include <QString>

namespace core {

// What a window asks of the order query when it opens it: the item of the kind list to select
// (the order-query kind numbers: 2 进货付款单, 4 销售收款单, 16 进货发票单, 17 销售发票单, ...)
// and whether the search runs at once; a caller looking for one order names it and may untick
// both date boxes so the order is found whatever its date.
struct OrderQueryRequest {
    static QString windowName() { return QStringLiteral("单据查询"); }
    int itemSel = 0;
    bool run = false;
    QString orderNo;
    bool datesUnticked = false;
};

// The order query lives in the stock subsystem, which installs its opener; the opener shows the
// window for Owner, set to the request, and returns it.
using OrderQueryOpener = Opener<OrderQueryRequest>;
inline void SetOrderQueryOpener(OrderQueryOpener Open) {
    setOpener<OrderQueryRequest>(std::move(Open));
}

// The order query set to the request; without an opener it says the window is not available
// and gives null.
inline QWidget* OpenOrderQuery(QWidget* Owner, const OrderQueryRequest& Request) {
    return openWindow(Owner, Request);
}

} // namespace core
