/*
 * Finds the orders a voucher can settle and keeps the voucher's line list together with its
 * running totals. BuildOpenOrdersSql selects the open orders, pick and pickAll copy them into the
 * list, and setDeductions adds the prepayment and fee lines. The set of picked order numbers and
 * the four totals mirror the list: methods that add or remove lines adjust them directly with the
 * list's events paused. After a change made to the list in another way, recount must rebuild them.
 */
#include "accounts/VoucherLines.h"

#include "accounts/VoucherKinds.h"
#include "core/Convert.h"
#include "core/Dialect.h"
#include "db/Dataset.h"
#include "db/DatasetEvents.h"

#include <algorithm>
#include <cmath>

namespace accounts {

namespace {

// The same limit as in the SQL condition on the open amount, so an order the query leaves out as
// settled also counts as zero here.
constexpr double kZero = 0.001;

bool isZero(double v) {
    return std::fabs(v) <= kZero;
}

QString compareOp(const QString& op) {
    const QString o = op.trimmed();
    // An operator cannot be a bound parameter, so it goes into the SQL text and is limited to
    // three forms. Anything other than ">" or "<" becomes "=", including ">=" and an empty box.
    return o == u">" || o == u"<" ? o : QStringLiteral("=");
}

// A compare box as a number; false when it holds anything else.
bool compareNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

OpenOrderQuery BuildOpenOrdersSql(const VoucherKind& kind, const OpenOrderFilter& f) {
    OpenOrderQuery q;
    core::SqlCondition& s = q.sql;
    s.text = QStringLiteral(
                 "select store_no,order_no,resp_no,ctype,client_ono,order_date,money_s,money_m,money_no,"
                 "invoice_mno,remark from ") +
             kind.orderTable + QStringLiteral(" where store_no=:store_no and client_id=:client_id");
    s.params.insert(QStringLiteral("store_no"), f.storeNo);
    s.params.insert(QStringLiteral("client_id"), f.clientId);
    // Narrows the result to orders that appear as lines of the given voucher; the subquery reuses
    // the bound store number.
    if (!f.voucherNo.trimmed().isEmpty()) {
        s.text +=
            QStringLiteral(" and order_no in (select sub_order_no from wq_paymemo where store_no=:store_no "
                           "and order_no=:voucher_no)");
        s.params.insert(QStringLiteral("voucher_no"), f.voucherNo.trimmed());
    }
    // abs keeps orders with a negative open amount in the result as well.
    s.text += QStringLiteral(" and abs(") + kind.amountField + QStringLiteral(")>0.001");
    double v = 0;
    if (!f.compMoney.trimmed().isEmpty()) {
        if (!compareNumber(f.compMoney, v)) {
            // The half-built statement is cleared along with setting the error, so a caller finds
            // either a complete query or a message.
            q.error = QStringLiteral("未付款比较金额“%1”不是数字").arg(f.compMoney.trimmed());
            q.sql = {};
            return q;
        }
        // Compares money_no whatever the kind's own amount field is, so an invoice voucher can be
        // filtered by the unpaid amount too.
        s.text += QStringLiteral(" and money_no") + compareOp(f.compMoneyOp) + QStringLiteral(":comp_money");
        s.params.insert(QStringLiteral("comp_money"), v);
    }
    if (!f.compInvoice.trimmed().isEmpty()) {
        if (!compareNumber(f.compInvoice, v)) {
            q.error = QStringLiteral("未开票比较金额“%1”不是数字").arg(f.compInvoice.trimmed());
            q.sql = {};
            return q;
        }
        s.text +=
            QStringLiteral(" and invoice_mno") + compareOp(f.compInvoiceOp) + QStringLiteral(":comp_invoice");
        s.params.insert(QStringLiteral("comp_invoice"), v);
    }
    // The order kinds come from the fixed table, not from input, and are written straight into the
    // text: kind P gives in ('I','B','E').
    s.text += QStringLiteral(" and ctype in ('") + kind.settledKinds.join(QStringLiteral("','")) +
              QStringLiteral("')");
    if (!f.remark.trimmed().isEmpty()) {
        s.text += QStringLiteral(" and remark like :remark");
        s.params.insert(QStringLiteral("remark"),
                        QStringLiteral("%") + f.remark.trimmed() + QStringLiteral("%"));
    }
    // A negative key means no status condition; the key is bound as text.
    if (f.stsKeyId >= 0) {
        s.text += QStringLiteral(" and sts=:sts");
        s.params.insert(QStringLiteral("sts"), QString::number(f.stsKeyId));
    }
    s.text += QStringLiteral(" order by order_date");
    return q;
}

QString VoucherLinesSql() {
    // The cast nulls give the list typed columns for order_date, money_m, pick_no and money_cno,
    // which pick fills from the order.
    return core::sql::NoRows(QStringLiteral(
        "select order_no,seq_no,store_no,sub_order_no,money_sum,money_pay,money_no,ctype,trans_flag,"
        "sts,sts_time,order_type,cast(null as double precision) as money_m,cast(null as timestamp) "
        "as order_date,cast(null as double precision) as pick_no,cast(null as double precision) "
        "as money_cno from wq_paymemo"));
}

VoucherLines::VoucherLines(const VoucherKind& kind, db::Dataset& lines) : kind_(kind), lines_(lines) {}

double VoucherLines::RemainingOf(double MoneyNo, double MoneyPay) {
    const double rest = MoneyNo - MoneyPay;
    // Snapping to 0 removes rounding remains: 100.0005 less 100 gives 0. Return lines work with
    // their negative amounts: -50 less -30 leaves -20.
    return isZero(rest) ? 0.0 : rest;
}

VoucherLines::LineRole VoucherLines::roleOf(const QString& SubOrderNo) const {
    const QString s = SubOrderNo.trimmed();
    // Without the test for an empty prepaymentLine, a line with a blank sub_order_no would count
    // as a prepayment in kinds that take none.
    if (!kind_.prepaymentLine.isEmpty() && s == kind_.prepaymentLine)
        return LineRole::Prepayment;
    if (s == OtherFeeLine())
        return LineRole::Fee;
    return LineRole::Order;
}

void VoucherLines::updateRemaining() {
    if (lines_.isEmpty())
        return;
    // Prepayment and fee lines settle no order, so nothing can remain open on them.
    const double rest = roleOf(lines_.asString(QStringLiteral("sub_order_no"))) == LineRole::Order
                            ? RemainingOf(lines_.asFloat(QStringLiteral("money_no")),
                                          lines_.asFloat(QStringLiteral("money_pay")))
                            : 0.0;
    // Writing just on a difference leaves an up-to-date row untouched; null is tested apart so
    // that an unset field still receives its 0. The running totals are not adjusted here.
    if (lines_.value(QStringLiteral("money_cno")).isNull() ||
        lines_.asFloat(QStringLiteral("money_cno")) != rest)
        lines_.setValue(QStringLiteral("money_cno"), rest);
}

void VoucherLines::recount() {
    picked_.clear();
    // Cleared before the check for an open list, so a closed list leaves all totals at 0.
    moneySum_ = moneyPay_ = moneyNo_ = moneyM_ = 0;
    if (!lines_.isOpen())
        return;
    const int sub = lines_.fieldIndex(QStringLiteral("sub_order_no"));
    const int sum = lines_.fieldIndex(QStringLiteral("money_sum"));
    const int pay = lines_.fieldIndex(QStringLiteral("money_pay"));
    const int open = lines_.fieldIndex(QStringLiteral("money_cno"));
    const int m = lines_.fieldIndex(QStringLiteral("money_m"));
    for (int row = 0; row < lines_.recordCount(); ++row) {
        const QString s = lines_.valueAt(row, sub).toString().trimmed();
        if (roleOf(s) == LineRole::Order)
            picked_.insert(s);
        moneySum_ += lines_.valueAt(row, sum).toDouble();
        moneyPay_ += lines_.valueAt(row, pay).toDouble();
        // moneyNo_ sums what remains after payment (money_cno), not the open amount in money_no.
        // Null fields count as 0.
        moneyNo_ += lines_.valueAt(row, open).toDouble();
        moneyM_ += lines_.valueAt(row, m).toDouble();
    }
}

bool VoucherLines::pick(db::Dataset& open, double PlannedTotal) {
    if (!open.isOpen() || open.isEmpty())
        return false;
    const QString orderNo = open.asString(QStringLiteral("order_no")).trimmed();
    const QString orderKind = open.asString(QStringLiteral("ctype")).trimmed();
    bool added = false;
    if (!picked_.contains(orderNo)) {
        const double openAmount = open.asFloat(kind_.amountField);
        const bool isReturn = kind_.isReturn(orderKind);
        const double sign = isReturn ? -1.0 : 1.0;
        double pay = openAmount;
        // Caps the payment at what the plan still leaves: with 1000 planned, 800 already paid and
        // 300 open, the line pays 200 and 100 remains. Without a plan, or once moneyPay_ has
        // reached it, the full open amount is taken. Returns are not capped, since they lower the
        // total.
        if (!isReturn && PlannedTotal != 0 && PlannedTotal > moneyPay_)
            pay = std::min(openAmount, PlannedTotal - moneyPay_);
        const double moneyS = sign * open.asFloat(QStringLiteral("money_s"));
        const double moneyM = sign * open.asFloat(QStringLiteral("money_m"));
        const double moneyNo = sign * openAmount;
        // The sign is applied after the cap, which compares unsigned amounts. A return with 50
        // open becomes a line paying -50.
        pay *= sign;

        // Holds for the rest of this block, from the append to the update of the totals, which are
        // therefore kept by hand below.
        db::DatasetEventsPaused paused(lines_);
        lines_.append();
        lines_.setValue(QStringLiteral("sub_order_no"), orderNo);
        lines_.setValue(QStringLiteral("order_date"), open.value(QStringLiteral("order_date")));
        lines_.setValue(QStringLiteral("money_m"), moneyM);
        lines_.setValue(QStringLiteral("money_sum"), moneyS);
        lines_.setValue(QStringLiteral("money_pay"), pay);
        lines_.setValue(QStringLiteral("money_no"), moneyNo);
        // pick_no keeps the order's open amount without the sign, while money_no is negative for a
        // return.
        lines_.setValue(QStringLiteral("pick_no"), openAmount);
        lines_.setValue(QStringLiteral("money_cno"), RemainingOf(moneyNo, pay));
        lines_.setValue(QStringLiteral("ctype"), orderKind);
        lines_.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
        lines_.post();
        picked_.insert(orderNo);
        moneySum_ += moneyS;
        moneyPay_ += pay;
        moneyNo_ += RemainingOf(moneyNo, pay);
        moneyM_ += moneyM;
        added = true;
    }
    // Moves on even when the order was already in the list, so repeated picks walk down the open
    // orders.
    open.next();
    return added;
}

void VoucherLines::pickAll(db::Dataset& open, double PlannedTotal) {
    if (!open.isOpen() || open.isEmpty())
        return;
    open.first();
    const int count = open.recordCount();
    for (int row = 0; row < count; ++row) {
        // The row is set explicitly because pick moves the cursor itself.
        open.setCurrentRow(row);
        pick(open, PlannedTotal);
        // Stops as soon as the plan is met: with 500 planned and three orders of 300, the first
        // pays 300, the second 200 and the third is not picked.
        if (PlannedTotal != 0 && isZero(moneyPay_ - PlannedTotal))
            break;
    }
}

void VoucherLines::setLine(const QString& SubOrderNo, double MoneyPay, const QString& CType) {
    db::DatasetEventsPaused paused(lines_);
    const int sub = lines_.fieldIndex(QStringLiteral("sub_order_no"));
    int found = -1;
    // An existing line with this name is reused, so a voucher holds one prepayment and one fee
    // line however often the amounts are set.
    for (int row = 0; row < lines_.recordCount() && found < 0; ++row)
        if (lines_.valueAt(row, sub).toString().trimmed() == SubOrderNo)
            found = row;
    if (found >= 0) {
        lines_.setCurrentRow(found);
        // The old payment leaves the total before it is overwritten: a fee changed from 10 to 15
        // raises moneyPay_ by 5. The other totals stay as they are, because these lines carry 0
        // there.
        moneyPay_ -= lines_.asFloat(QStringLiteral("money_pay"));
        lines_.edit();
    } else {
        lines_.append();
        lines_.setValue(QStringLiteral("sub_order_no"), SubOrderNo);
    }
    lines_.setValue(QStringLiteral("money_sum"), 0.0);
    lines_.setValue(QStringLiteral("money_pay"), MoneyPay);
    lines_.setValue(QStringLiteral("money_no"), 0.0);
    lines_.setValue(QStringLiteral("money_cno"), 0.0);
    lines_.setValue(QStringLiteral("ctype"), CType);
    lines_.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
    lines_.post();
    moneyPay_ += MoneyPay;
}

void VoucherLines::setDeductions(double Prepayment, double Fee) {
    // The prepayment is stored negative: 200 deducted from 1000 of orders leaves 800 to pay. An
    // amount of zero writes nothing and does not take away a line already there.
    if (!kind_.prepaymentLine.isEmpty() && !isZero(Prepayment))
        setLine(kind_.prepaymentLine, -Prepayment, kind_.partnerSide);
    if (!isZero(Fee))
        setLine(OtherFeeLine(), Fee, QStringLiteral("U"));
}

std::optional<VoucherLines::LineRole> VoucherLines::removeCurrent() {
    if (!lines_.isOpen() || lines_.isEmpty())
        return std::nullopt;
    const QString sub = lines_.asString(QStringLiteral("sub_order_no")).trimmed();
    const LineRole role = roleOf(sub);
    // The amounts must be read before the row is removed, while it is still the current one.
    moneySum_ -= lines_.asFloat(QStringLiteral("money_sum"));
    moneyPay_ -= lines_.asFloat(QStringLiteral("money_pay"));
    moneyNo_ -= lines_.asFloat(QStringLiteral("money_cno"));
    moneyM_ -= lines_.asFloat(QStringLiteral("money_m"));
    if (role == LineRole::Order)
        picked_.remove(sub);
    db::DatasetEventsPaused paused(lines_);
    lines_.remove();
    return role;
}

} // namespace accounts
