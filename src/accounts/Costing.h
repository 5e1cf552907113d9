#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace accounts {

// What one gross-profit costing run covers.
struct CostingCriteria {
    QDateTime end;                  // orders dated strictly before it
    std::optional<QString> storeNo; // the store tick: only that store's orders
};

// An order waiting to be costed, with the store whose stock-in lines cost it.
struct CostingOrder {
    QString storeNo;
    QString orderNo;
    QString costStore;
    QDateTime orderDate;
    QString excludedLib; // CAL_MONEYPFNOTINCLLIBNO for the current store's orders, else empty
};

// The sales and customer returns (wq_sell S, C with cal_flag '0') to cost, in date order. With
// several stores an order's purchases are those of the store named by its store's
// CALMONEYPFSTORENO key; a store without the key is not costed.
std::vector<CostingOrder> SalesToCost(const CostingCriteria& c);
// Returns to suppliers (wq_loading B with cal_flag '0' or empty) to book, the same way.
std::vector<CostingOrder> ReturnsToBook(const CostingCriteria& c);

// Costs one order in a transaction of its own: it first claims the order (cal_flag to '1'), so
// an order another workstation claimed meanwhile is left alone (false), then matches its lines,
// writes each line's cost to exch_rate and their sum to money_pf. A failure leaves the order
// as it was, nothing of it matched.
bool CostSaleOrder(const CostingOrder& order);
// The same for a return to the supplier: its lines go back against the supplier's purchases.
bool BookReturnOrder(const CostingOrder& order);

struct CostingResult {
    int sales = 0;
    int returns = 0;
};

// The whole run: creates the missing CALMONEYPFSTORENO keys (several stores), costs the sales,
// books the returns, then records the server time of the start in CAL_MONEYPFLASTTIME.
CostingResult RunCosting(const CostingCriteria& c);

// Sales and customer returns not yet costed, over every store and date.
int CountUncosted();

// The store whose purchases cost the sales of storeNo (its CALMONEYPFSTORENO key, created with
// the current store when missing).
QString CostingStoreOf(const QString& storeNo);

} // namespace accounts
