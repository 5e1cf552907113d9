/*
 * Works out what an order still has open and still has to be invoiced: for a new order from its
 * total and the cash typed, for a changed one from the stored header. The changed case exists both
 * in C++ and as SQL expressions, so a change to one formula has to be made in the other.
 */
#include "orders/OrderAmounts.h"

#include "core/Dialect.h"

namespace orders {

OpenAmounts NewOrderOpenAmounts(double total, bool settledAtOnce, const QString& cashText) {
    OpenAmounts a;
    a.invoice_mno = total;
    if (!settledAtOnce) {
        a.money_no = total;
        return a;
    }
    const QString cash = cashText.trimmed();
    if (cash.isEmpty())
        return a;
    // Text that is no number reads as 0 and leaves the whole total open. With a total of 100, cash
    // of 30 leaves 70 and cash of 120 leaves 0.
    const double paid = cash.toDouble();
    a.money_no = paid < total ? total - paid : 0.0;
    return a;
}

OpenAmounts ChangedOrderOpenAmounts(double total, bool oldSettled, bool newSettled, double storedMoneyS,
                                    double storedOtherFee, double storedMoneyNo, double storedInvoiceMno) {
    OpenAmounts a;
    const double stored = storedMoneyS + storedOtherFee;
    // Stored 100 with 40 open means 60 paid, so a new total of 150 leaves 90 open.
    if (storedMoneyNo >= stored)
        a.money_no = newSettled && !oldSettled ? 0.0 : total;
    else
        a.money_no = total - (stored - storedMoneyNo);
    a.invoice_mno = total - (stored - storedInvoiceMno);
    return a;
}

namespace {
// Typed, so that the driver and the CASE expression do not take a whole-number type from the
// literals beside the parameter.
QString totalParam() {
    return QStringLiteral("cast(:Pr_OrderTotal as %1)").arg(core::sql::FloatType());
}
} // namespace

QString ChangedMoneyNoSql() {
    const QString stored = QStringLiteral("(") + core::sql::IfNull(QStringLiteral("money_s")) +
                           QStringLiteral("+") + core::sql::IfNull(QStringLiteral("other_fee")) +
                           QStringLiteral(")");
    const QString moneyNo = core::sql::IfNull(QStringLiteral("money_no"));
    return QStringLiteral("case when %1>=%2 then (case when cast(:Pr_ZeroIfUnpaid as integer)=1 then 0e0 "
                          "else %3 end) else %3-(%2-%1) end")
        .arg(moneyNo, stored, totalParam());
}

QString ChangedInvoiceMnoSql() {
    return QStringLiteral("%4-(%1+%2-%3)")
        .arg(core::sql::IfNull(QStringLiteral("money_s")), core::sql::IfNull(QStringLiteral("other_fee")),
             core::sql::IfNull(QStringLiteral("invoice_mno")), totalParam());
}

} // namespace orders
