#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace core {

// What a window asks of the order query when it opens it: the item of the kind list to select
// (the order-query kind numbers: 2 进货付款单, 4 销售收款单, 16 进货发票单, 17 销售发票单, ...)
// and whether the search runs at once; a window that shows one order names it and unticks the
// date limits, so an order of any date is found.
struct OrderQueryRequest {
    int itemSel = 0;
    bool run = false;
    QString orderNo;         // written into the order-number box when not empty
    bool useFromDate = true; // the start-date tick
    bool useToDate = true;   // the end-date tick
};

// The order query lives in the stock subsystem, which installs its opener; the opener shows the
// window for Owner, set to the request, and returns it.
using OrderQueryOpener = std::function<QWidget*(QWidget* Owner, const OrderQueryRequest& Request)>;
void SetOrderQueryOpener(OrderQueryOpener Opener);

// The order query set to the request; without an opener it says the window is not available
// and gives null.
QWidget* OpenOrderQuery(QWidget* Owner, const OrderQueryRequest& Request);

} // namespace core
