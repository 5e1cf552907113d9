/*
 * Books an entered voucher: it draws a number, stamps it and the server time into the line and
 * header datasets, and hands both to a document writer together with a callback. The pass over the
 * lines also adds up the totals and the line count the header takes, and lists each settled order
 * with its picked and its new open amount. The callback later works from that list to update the
 * orders, and from the summed deduction to check and book the prepayment movement.
 */
#include "accounts/VoucherSave.h"

#include "accounts/Balances.h"
#include "accounts/VoucherKinds.h"
#include "accounts/VoucherLines.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "db/Connection.h"
#include "db/DatasetEvents.h"

#include <cmath>

namespace accounts {

namespace {

// Amounts are doubles, so a sum such as 0.1 + 0.2 misses its decimal value by a hair; whatever
// lies within this distance of zero counts as zero. The order update in effects() spells the same
// tolerance out as text, so the two have to change together.
constexpr double kZero = 0.001;

} // namespace

QString PrepaymentShortMessage() {
    return QStringLiteral("预收预付款不够扣除");
}

// The columns here have to cover what setHeaderValues() sets and HeaderUpdateSql() binds; a new
// column goes into all three.
QString VoucherSave::HeaderSql() {
    return core::sql::NoRows(
        QStringLiteral("select order_no,client_id,order_date,remark,pay_id,check_nbr,invoice_nbr,money_sum,"
                       "money_pay,money_no,ctype,rec_num,operator,print_num,store_no,trans_flag,sts,sts_time "
                       "from wq_pay"));
}

db::UpdateSql VoucherSave::HeaderUpdateSql() {
    db::UpdateSql u;
    u.insertSql = QStringLiteral(
        "insert into wq_pay "
        "(order_no,client_id,order_date,remark,pay_id,check_nbr,invoice_nbr,money_sum,money_pay,"
        "money_no,ctype,rec_num,operator,print_num,store_no,trans_flag,sts,sts_time) values "
        "(:order_no,:client_id,"
        ":order_date,:remark,:pay_id,:check_nbr,:invoice_nbr,:money_sum,:money_pay,:money_no,:ctype,:rec_num,"
        ":operator,:print_num,:store_no,:trans_flag,:sts,:sts_time)");
    return u;
}

// Only stored columns are bound: pick_no and money_cno serve the entry and are not written.
// money_no goes in as stampLines() left it, which is the remaining amount.
db::UpdateSql VoucherSave::LineUpdateSql() {
    db::UpdateSql u;
    u.insertSql = QStringLiteral(
        "insert into wq_paymemo (order_no,seq_no,store_no,sub_order_no,money_sum,money_pay,money_no,ctype,"
        "trans_flag,sts,sts_time,order_type) values (:order_no,:seq_no,:store_no,:sub_order_no,:money_sum,"
        ":money_pay,:money_no,:ctype,:trans_flag,:sts,:sts_time,:order_type)");
    return u;
}

VoucherSave::VoucherSave(const VoucherKind& kind, db::Dataset& header, db::Dataset& lines,
                         const VoucherSaveInput& input)
    : kind_(kind), header_(header), lines_(lines), in_(input) {}

void VoucherSave::stampLines(const QDateTime& now) {
    // Each row is made current and posted below; pausing the events until this method returns
    // keeps their handlers from running for every row.
    db::DatasetEventsPaused paused(lines_);
    VoucherLines roles(kind_, lines_);
    orders_.clear();
    orders_.reserve(size_t(lines_.recordCount()));
    // Without these resets a second run after a failed save would count the same lines again, and
    // a total of 100 would become 200.
    deduction_ = 0;
    moneySum_ = 0;
    result_.moneyPay = 0;
    lineCount_ = lines_.recordCount();
    const int keep = lines_.currentRow();
    const auto f = [this](const char* name) { return lines_.fieldIndex(QLatin1String(name)); };
    const int fOrderNo = f("order_no"), fSeq = f("seq_no"), fStore = f("store_no"), fSts = f("sts"),
              fStsTime = f("sts_time"), fType = f("order_type"), fNo = f("money_no"),
              fSub = f("sub_order_no"), fPay = f("money_pay"), fSum = f("money_sum"), fPick = f("pick_no"),
              fCType = f("ctype");
    const QString zero = QStringLiteral("0");
    for (int row = 0; row < lineCount_; ++row) {
        const QString sub = lines_.valueAt(row, fSub).toString().trimmed();
        const double pay = lines_.valueAt(row, fPay).toDouble();
        const VoucherLines::LineRole role = roles.roleOf(sub);
        const bool isReturn = kind_.isReturn(lines_.valueAt(row, fCType).toString());
        // From the open amount read at the pick, not from money_no: a failed save has already
        // stamped that with the remaining amount, and the retry must work out the same figures.
        const double openAmount = (isReturn ? -1.0 : 1.0) * lines_.valueAt(row, fPick).toDouble();
        // An order with 100 open and 40 paid keeps 60. A return picked at 50 with -20 paid has an
        // open amount of -50 and keeps -30. Deduction and fee lines settle no order and keep 0.
        const double rest =
            role == VoucherLines::LineRole::Order ? VoucherLines::RemainingOf(openAmount, pay) : 0.0;
        lines_.setCurrentRow(row);
        lines_.setValue(fOrderNo, result_.orderNo);
        // Numbered from 1 in row order at each save, so lines removed during entry leave no gap.
        lines_.setValue(fSeq, row + 1);
        lines_.setValue(fStore, in_.storeNo);
        lines_.setValue(fSts, zero);
        lines_.setValue(fStsTime, now);
        lines_.setValue(fType, kind_.code);
        lines_.setValue(fNo, rest);
        lines_.post();
        moneySum_ += lines_.valueAt(row, fSum).toDouble();
        result_.moneyPay += pay;
        if (role == VoucherLines::LineRole::Prepayment)
            deduction_ += pay;
        if (role != VoucherLines::LineRole::Order)
            continue;
        // The order's own amounts stay positive: a return line's remaining amount is negated back.
        double newAmount = isReturn ? -rest : rest;
        // Negating a rest of 0 gives -0.0, which passes this test too and becomes a plain 0.
        if (std::fabs(newAmount) <= kZero)
            newAmount = 0;
        // The picked amount goes along as stored, positive for a return as well, because it is
        // compared with the order's own column. The return of 50 with 20 paid back is listed with
        // 30 and 50.
        orders_.push_back({sub, newAmount, lines_.valueAt(row, fPick).toDouble()});
    }
    if (keep >= 0 && keep < lines_.recordCount())
        lines_.setCurrentRow(keep);
}

void VoucherSave::setHeaderValues(const QDateTime& now) {
    if (!header_.isOpen()) {
        header_.setSql(HeaderSql());
        header_.open();
    }
    // A retry finds the row of the failed attempt and overwrites it, so the dataset never gains a
    // second header for the same voucher.
    if (header_.isEmpty())
        header_.append();
    else
        header_.edit();
    header_.setValue(QStringLiteral("order_no"), result_.orderNo);
    header_.setValue(QStringLiteral("client_id"), in_.clientId);
    // The moment of saving by the server's clock, which the lines carry as their sts_time. The
    // date picked in the window goes into the header's sts_time instead.
    header_.setValue(QStringLiteral("order_date"), now);
    header_.setValue(QStringLiteral("remark"), in_.remark);
    header_.setValue(QStringLiteral("pay_id"), in_.payId);
    header_.setValue(QStringLiteral("check_nbr"), in_.checkNbr);
    header_.setValue(QStringLiteral("invoice_nbr"), in_.invoiceNbr);
    header_.setValue(QStringLiteral("money_sum"), moneySum_);
    header_.setValue(QStringLiteral("money_pay"), result_.moneyPay);
    header_.setValue(QStringLiteral("money_no"), 0.0);
    header_.setValue(QStringLiteral("ctype"), kind_.code);
    header_.setValue(QStringLiteral("rec_num"), lineCount_);
    header_.setValue(QStringLiteral("operator"), in_.operatorName);
    header_.setValue(QStringLiteral("print_num"), 0);
    header_.setValue(QStringLiteral("store_no"), in_.storeNo);
    header_.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
    header_.setValue(QStringLiteral("sts"), QStringLiteral("0"));
    header_.setValue(QStringLiteral("sts_time"), in_.voucherDate);
    header_.post();
}

void VoucherSave::effects(db::Connection& c) {
    // Guarded by the amount read at the pick, so a settlement made meanwhile is never overwritten.
    const QString update = QStringLiteral("update ") + kind_.orderTable + QStringLiteral(" set ") +
                           kind_.amountField +
                           QStringLiteral("=:new_amount where store_no=:store_no and order_no=:order_no "
                                          "and abs(") +
                           kind_.amountField + QStringLiteral("-:picked)<=0.001");
    // The store stays the same for the whole loop; insert() replaces the other three values on
    // each round.
    QVariantMap params{{QStringLiteral("store_no"), in_.storeNo}};
    for (const OrderUpdate& o : orders_) {
        params.insert(QStringLiteral("new_amount"), o.newAmount);
        params.insert(QStringLiteral("order_no"), o.orderNo);
        params.insert(QStringLiteral("picked"), o.pickedAmount);
        // The number of changed rows is the test. An order picked at 100 with 40 paid becomes 60
        // only while its field still holds 100; if it holds 70 by now, no row matches and the
        // throw ends the save.
        if (c.execSql(update, params) != 1)
            throw SettledMeanwhileError(
                QStringLiteral(
                    "单据 %1 "
                    "的未结金额在选单后已被修改（可能已被其他单据结算），本单没有保存，请新单后重新选择。")
                    .arg(o.orderNo));
    }
    if (std::fabs(deduction_) > kZero) {
        // Read again here, under the partner's lock: a deduction spent elsewhere since the check,
        // or by another workstation saving at this moment, must not pass.
        const double balance = LockedPrepaidBalance(in_.storeNo, in_.clientId, kind_.partnerSide);
        // The deduction is negative when prepaid money is used: against a balance of 100, -100
        // leaves 0 and passes, while -150 leaves -50 and is refused.
        if (balance + deduction_ < -kZero)
            throw db::DbError(PrepaymentShortMessage());
        // The movement keeps the sign of the line, so -150 is booked as "-150.00". The payment
        // type and date are read back from the header row, which setHeaderValues() must have
        // filled.
        core::AddPayOther(
            QString(), in_.clientId, QStringLiteral("insert"), header_.asInteger(QStringLiteral("pay_id")),
            kind_.partnerSide, in_.storeNo, QString::number(deduction_, 'f', 2),
            VoucherPrepaymentRemark(kind_, result_.orderNo),
            header_.asDateTime(QStringLiteral("order_date")).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    }
    core::WriteOpLog(core::OpLogType::Add + kind_.caption, result_.orderNo);
}

VoucherSaveResult VoucherSave::run(const std::function<void()>& afterCommit) {
    // The number first, committed by its counter: a failed save leaves a gap, never a duplicate.
    result_ = {};
    result_.orderNo = core::NewOrderNo(kind_.code);
    // One time serves lines and header alike. The order of the next two calls is fixed, since the
    // header takes the sums that stampLines() works out.
    const QDateTime now = core::GetServerDateTime();
    stampLines(now);
    setHeaderValues(now);
    header_.setUpdateSql(HeaderUpdateSql());
    lines_.setUpdateSql(LineUpdateSql());

    core::DocumentSave save;
    save.header = &header_;
    save.lines = &lines_;
    save.effects = [this](db::Connection& c) { effects(c); };
    save.afterCommit = afterCommit;
    core::DocumentWriter().write(save);
    return result_;
}

} // namespace accounts
