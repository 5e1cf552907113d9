#pragma once

#include "db/Dataset.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace accounts {

struct VoucherKind;

// What a voucher save takes from the voucher window once its checks and question are done.
struct VoucherSaveInput {
    QString storeNo;
    int clientId = 0;
    int payId = -1;
    QString remark; // trimmed, at most RMKLEN_PAYORDER characters
    QString checkNbr;
    QString invoiceNbr;
    QString operatorName;  // 业务员
    QDateTime voucherDate; // the date picker: the voucher's sts_time, read as its payment date
};

struct VoucherSaveResult {
    QString orderNo;
    double moneyPay = 0; // the voucher's paid total
};

// The voucher the order query refused, naming the order that changed since it was picked.
class SettledMeanwhileError : public db::DbError {
public:
    explicit SettledMeanwhileError(const QString& text) : db::DbError(text) {}
};

// The message of a deduction larger than the prepaid balance.
QString PrepaymentShortMessage();

// The database work of saving a voucher (header TQ_pay and lines TQ_right of the voucher window;
// no widgets here). The number comes from its counter first; then one transaction writes the
// header, the lines, the new open amounts of the settled orders, the prepayment movement and the
// log, or nothing at all.
//
// Each settled order is updated only while its open amount is still the one read at the pick
// (within 0.001): an order settled or changed meanwhile refuses the save (SettledMeanwhileError
// naming it). The prepaid balance is read again inside the transaction, under the partner's lock
// (LockedPrepaidBalance), so two workstations cannot both spend it: a deduction it no longer
// covers refuses the save with PrepaymentShortMessage. On any failure the datasets keep the voucher
// as entered and the next save books it once.
class VoucherSave {
public:
    VoucherSave(const VoucherKind& kind, db::Dataset& header, db::Dataset& lines,
                const VoucherSaveInput& input);
    VoucherSaveResult run(const std::function<void()>& afterCommit = {});

    // The empty header statement and the statements of both datasets.
    static QString HeaderSql();
    static db::UpdateSql HeaderUpdateSql();
    static db::UpdateSql LineUpdateSql();

private:
    struct OrderUpdate {
        QString orderNo;
        double newAmount = 0;
        double pickedAmount = 0;
    };
    void stampLines(const QDateTime& now);
    void setHeaderValues(const QDateTime& now);
    void effects(db::Connection& c);

    const VoucherKind& kind_;
    db::Dataset& header_;
    db::Dataset& lines_;
    VoucherSaveInput in_;
    VoucherSaveResult result_;
    std::vector<OrderUpdate> orders_;
    double deduction_ = 0; // the prepayment line's money_pay (negative when one is used)
    double moneySum_ = 0;
    int lineCount_ = 0;
};

} // namespace accounts
