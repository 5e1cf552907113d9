#pragma once

#include "core/SqlText.h"

#include <QSet>
#include <QString>
#include <optional>

namespace db {
class Dataset;
}

namespace accounts {

struct VoucherKind;

// The filters of the open-order list (the second tab of the voucher window), as typed.
struct OpenOrderFilter {
    QString storeNo;
    int clientId = 0;
    QString voucherNo;     // only the orders of this voucher (same store)
    QString compMoneyOp;   // "=", ">" or "<"
    QString compMoney;     // compared with money_no when not empty
    QString compInvoiceOp; // "=", ">" or "<"
    QString compInvoice;   // compared with invoice_mno when not empty
    QString remark;        // the remark contains it
    int stsKeyId = -1;     // sts equals it; -1 for any
};

struct OpenOrderQuery {
    core::SqlCondition sql;
    QString error; // a compare box that holds no number: the message; sql is empty then
};

// The partner's open orders of the kind's order table, oldest first; every typed value bound.
OpenOrderQuery BuildOpenOrdersSql(const VoucherKind& kind, const OpenOrderFilter& filter);

// The empty statement of the voucher lines: the wq_paymemo columns plus the order's list value
// and date for display, its open amount as read at the pick (pick_no, as stored: positive for a
// return) and the amount it keeps open after this voucher (money_cno).
QString VoucherLinesSql();

// The lines of a voucher being entered: picks from the open list, the deduction and fee lines and
// the running sums. The sums and the set of picked orders are kept as lines come and go, so a pick
// costs the same however many lines there are; an edit in the grid recounts them (recount()).
class VoucherLines {
public:
    VoucherLines(const VoucherKind& kind, db::Dataset& lines);

    // After the line dataset was reopened, emptied or edited by hand: the sums, the picked set and
    // each line's remaining amount worked out again from the rows.
    void recount();

    // Picks the current row of the open list (nothing on an empty list or an order already a line)
    // and moves the open list to the next row. PlannedTotal 0 means no plan. True when a line was
    // added.
    bool pick(db::Dataset& open, double PlannedTotal);
    // Picks from the first open order down until the list ends or, with a plan, the lines' paid
    // total reaches it.
    void pickAll(db::Dataset& open, double PlannedTotal);

    // The deduction and fee lines: an amount other than 0 (within 0.001) updates or appends its
    // line; 0 leaves an existing line alone.
    void setDeductions(double Prepayment, double Fee);

    enum class LineRole { Order, Prepayment, Fee };
    LineRole roleOf(const QString& SubOrderNo) const;
    // Deletes the current line; what it was, or nothing on an empty list.
    std::optional<LineRole> removeCurrent();

    // The amount the line keeps open: 0 for deduction and fee lines and within 0.001 of zero.
    static double RemainingOf(double MoneyNo, double MoneyPay);
    // Sets money_cno of the current line from its money_no and money_pay.
    void updateRemaining();

    double moneySumTotal() const { return moneySum_; } // 总实洋合计
    double moneyPayTotal() const { return moneyPay_; } // 实付款合计
    // 未付款合计: what the lines keep open after this voucher (money_cno), so that it follows each
    // typed amount and equals the stored money_no once the voucher is saved.
    double moneyNoTotal() const { return moneyNo_; }
    double moneyMTotal() const { return moneyM_; } // 总码洋合计
    bool contains(const QString& OrderNo) const { return picked_.contains(OrderNo); }

private:
    void setLine(const QString& SubOrderNo, double MoneyPay, const QString& CType);

    const VoucherKind& kind_;
    db::Dataset& lines_;
    QSet<QString> picked_;
    double moneySum_ = 0, moneyPay_ = 0, moneyNo_ = 0, moneyM_ = 0;
};

} // namespace accounts
