#pragma once

#include <QString>

namespace orders {

// The open amount (money_no) and the amount not yet invoiced (invoice_mno) that an order header
// stores, shared by the purchase-side and the sales-side saves. total is the order's net value
// plus its other fee.
struct OpenAmounts {
    double money_no = 0;
    double invoice_mno = 0;
};

// A new order: the whole total stays open unless the pay mode is settled at once; then the cash
// typed (blank: everything paid) settles it, never below 0. The whole total waits for an invoice.
OpenAmounts NewOrderOpenAmounts(double total, bool settledAtOnce, const QString& cashText);

// A changed order, from the header as stored: what was paid (money_s + other_fee − money_no) and
// invoiced (money_s + other_fee − invoice_mno) stays paid and invoiced. With nothing paid yet
// the whole total is open, or nothing when the pay mode became one settled at once.
OpenAmounts ChangedOrderOpenAmounts(double total, bool oldSettled, bool newSettled, double storedMoneyS,
                                    double storedOtherFee, double storedMoneyNo, double storedInvoiceMno);

// The same rule for a changed order as SQL expressions of the header's modify statement, so the
// amounts are worked out from the row as it stands when the statement runs: a payment recorded
// by another workstation after this one loaded the order is kept, never overwritten by a value
// computed from the loaded copy. Parameters: :Pr_OrderTotal (net + fee) and :Pr_ZeroIfUnpaid (1
// when the new pay mode is settled at once and the old one was not, else 0). Column values in a
// SET clause are those before the update.
QString ChangedMoneyNoSql();
QString ChangedInvoiceMnoSql();

} // namespace orders
