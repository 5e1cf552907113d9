#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace core {

// What a window asks of the order query when it opens it: the item of the kind list to select
// (the order-query kind numbers: 2 进货付款单, 4 销售收款单, 16 进货发票单, 17 销售发票单, ...)
// and whether the search runs at once; a caller looking for one order names it and may untick
// both date boxes so the order is found whatever its date.
struct OrderQueryRequest {
    int itemSel = 0;
    bool run = false;
    QString orderNo;
    bool datesUnticked = false;
};

// The order query lives in the stock subsystem, which installs its opener; the opener shows the
// window for Owner, set to the request, and returns it.
using OrderQueryOpener = std::function<QWidget*(QWidget* Owner, const OrderQueryRequest& Request)>;
void SetOrderQueryOpener(OrderQueryOpener Opener);

// The order query set to the request; without an opener it says the window is not available
// and gives null.
QWidget* OpenOrderQuery(QWidget* Owner, const OrderQueryRequest& Request);

} // namespace core
