/*
 * Saves a new or reopened retail sale from two datasets, header and lines, together with
 * everything that depends on it. run() fixes the order number and the stored values of a reopened
 * sale, stamps the lines, fills the header and hands both datasets with their SQL to the document
 * writer. The writer calls effects() with its connection, and from there prepaid booking, stock,
 * cost, member spending and log follow. Changes to a reopened sale are worked out as differences
 * between the datasets' current and old values, so those old values must survive until the save is
 * through. result_ collects what the steps produce.
 */
#include "retail/SaleSave.h"

#include "core/CostMatching.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "db/Connection.h"
#include "db/DatasetEvents.h"
#include "db/DbError.h"
#include "retail/TillMembers.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace retail {

namespace {

// A null becomes an empty string and padding is dropped, so flags and numbers read from the
// database can be compared directly with literals such as "1".
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

// Rounds to two decimals, halves away from zero. Amounts are compared through this function
// because sums of doubles can differ in their last bits.
double cents(double v) {
    return std::round(v * 100.0) / 100.0;
}

} // namespace

double SaleOtherFee(const QString& TypedFee, const QString& ChangeText, bool ChangeSave, bool UseRound,
                    bool Reopened, double N, double SumSPre) {
    bool ok = false;
    double fee = TypedFee.trimmed().toDouble(&ok);
    if (!ok)
        fee = 0;
    // Negative change is money still missing, and it is booked as a negative fee: with no fee
    // typed and a change of "-0.5" the fee becomes -0.5. A typed fee other than 0 wins.
    if (ChangeSave && fee == 0) {
        const double change = ChangeText.trimmed().toDouble(&ok);
        if (ok && change < 0)
            fee = change;
    }
    if (UseRound) {
        // A reopened sale may bring back its earlier rounding difference as the fee. With N 10.04
        // and SumSPre 10.0 the first save gives -0.04; on reopening, that -0.04 is dropped first
        // and computed anew below, otherwise it would grow to -0.08.
        if (Reopened && std::fabs(fee) > 0 && std::fabs(fee) <= 0.05)
            fee = 0;
        if (cents(N) != cents(SumSPre))
            fee = cents(SumSPre - N + fee);
    }
    return fee;
}

// The datasets are held by reference and must outlive this object; the input is copied, so later
// changes at the till do not reach a save already prepared.
SaleSave::SaleSave(db::Dataset& header, db::Dataset& lines, const SaleSaveInput& input)
    : header_(header), lines_(lines), in_(input) {}

db::UpdateSql SaleSave::HeaderUpdateSql(bool totals) {
    db::UpdateSql s;
    // The two nested calls exchange the order_date and to_date placeholders for the server's time,
    // so the workstation clock values that setHeaderValues puts into the dataset are not what gets
    // stored.
    s.insertSql = core::ReplaceServerTime(
        core::ReplaceServerTime(
            QStringLiteral("insert into wq_sell(order_no,client_id,order_date,mode_id,other_fee,rate,to_date,"
                           "discount,remark,book_sum,money_m,money_s,money_no,money_pf,rec_num,print_num,"
                           "operator,salesman,store_no,ctype,cflag,client_ono) values(:order_no,:client_id,"
                           ":order_date,:mode_id,:other_fee,:rate,:to_date,:discount,:remark,:book_sum,"
                           ":money_m,:money_s,:money_no,:money_pf,:rec_num,:print_num,:operator,:salesman,"
                           ":store_no,:ctype,:cflag,:client_ono)"),
            QStringLiteral(":order_date")),
        QStringLiteral(":to_date"));
    // Without a changed line the totals stay as stored: a costing run or another change made
    // meanwhile keeps what it wrote.
    const QString totalsSql =
        totals ? QStringLiteral("discount=:discount,book_sum=:book_sum,money_m=:money_m,money_s=:money_s,"
                                "money_no=:money_no,rec_num=:rec_num,")
               : QString();
    // Operator, salesman and money_pf are missing here on purpose of the rule that an update
    // leaves them as stored: money_pf changes only by the increment in moveStockAndCost. Each
    // update renews sts_time, and the condition at the end compares it, which is how a change made
    // elsewhere is noticed. The totals fragment must keep its trailing comma.
    s.modifySql =
        QStringLiteral("update wq_sell set client_id=:client_id,order_date=:order_date,"
                       "mode_id=:mode_id,other_fee=:other_fee,rate=:rate,to_date=") +
        core::sql::ServerClock() + QStringLiteral(",remark=:remark,") + totalsSql +
        QStringLiteral("print_num=:print_num,sts_time=") + core::sql::ServerClock() +
        QStringLiteral(",ctype=:ctype,cflag=:cflag,client_ono=:client_ono,last_uptname=:last_uptname "
                       "where store_no=:OLD_store_no and order_no=:OLD_order_no and ") +
        core::StsTimeUnchangedCondition();
    s.deleteSql =
        QStringLiteral("delete from wq_sell where store_no=:OLD_store_no and order_no=:OLD_order_no");
    return s;
}

db::UpdateSql SaleSave::LineUpdateSql(bool newSale) {
    db::UpdateSql s;
    const QString insert = QStringLiteral(
        "insert into wq_sellmemo(order_no,lib_no,seq_no,book_id,isbn,book_name,money_m,price,money_s,"
        "exch_rate,lib_position,publish,in_mode,book_num,discount,store_no,sts,sts_time,trans_flag,"
        "client_id,ctype) values(:order_no,:lib_no,:seq_no,:book_id,:isbn,:book_name,:money_m,:price,"
        ":money_s,:exch_rate,:lib_position,:publish,:in_mode,:book_num,:discount,:store_no,:sts,:sts_time,"
        ":trans_flag,:client_id,:ctype)");
    // Lines of a new sale take the server's time. A line added to a reopened sale keeps the bound
    // value instead, which stampLines sets to the sale's original order date.
    s.insertSql = newSale ? core::ReplaceServerTime(insert, QStringLiteral(":sts_time")) : insert;
    // exch_rate (the line's cost) is left alone: a costing run made while the sale was open wrote
    // it, and only the save's own cost increment changes it.
    s.modifySql = QStringLiteral(
        "update wq_sellmemo set lib_no=:lib_no,book_id=:book_id,isbn=:isbn,price=:price,"
        "book_name=:book_name,lib_position=:lib_position,publish=:publish,in_mode=:in_mode,"
        "money_m=:money_m,money_s=:money_s,book_num=:book_num,discount=:discount,trans_flag=:trans_flag,"
        "client_id=:client_id,ctype=:ctype where store_no=:OLD_store_no and order_no=:OLD_order_no and "
        "seq_no=:OLD_seq_no");
    s.deleteSql = QStringLiteral("delete from wq_sellmemo where store_no=:OLD_store_no and "
                                 "order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    return s;
}

double SaleSave::PrepaidAmount(const QString& preMoneyType, bool classExempt, double shownBalance,
                               double sumSPre, double otherFee) {
    // The result is signed as a booking: negative takes money off the balance. Any type other than
    // "0" uses the split payment.
    if (preMoneyType.trimmed() != u"0") {
        // 差额另付: the balance pays what it can, the rest is paid at the counter.
        if (sumSPre <= 0)
            return 0;
        // With 50 due, a balance of 80 gives -50 and a balance of 30 gives -30, leaving 20 for the
        // counter. A balance of 0 or less pays nothing.
        const double due = sumSPre + otherFee;
        if (shownBalance > due)
            return -due;
        return shownBalance > 0 ? -shownBalance : 0;
    }
    // 追加再扣: the whole net amount comes off the balance (the other fee does not).
    return classExempt || sumSPre == 0 ? 0 : -sumSPre;
}

bool SaleSave::linesChanged() const {
    // Deleted rows are no longer among the rows counted below, so they have to be asked for
    // separately.
    if (lines_.deletedCount() > 0)
        return true;
    for (int r = 0; r < lines_.recordCount(); ++r)
        if (lines_.rowStatus(r) != db::RowStatus::Unchanged)
            return true;
    return false;
}

// Gives the lines their keys and marks before the write. In a new sale each row is stamped
// whatever its status; in a reopened one unchanged rows are skipped, so that they are not turned
// into modified ones. The row the cashier stood on is restored at the end.
void SaleSave::stampLines() {
    db::DatasetEventsPaused paused(lines_);
    db::DatasetRowsBatched batched(lines_);
    const int keep = lines_.currentRow();
    auto field = [this](const char* name) {
        const int f = lines_.fieldIndex(QLatin1String(name));
        // A missing field stops the save with its name instead of letting an invalid index reach
        // the writes below.
        if (f < 0)
            throw db::DbError(QStringLiteral("数据集中没有字段 %1").arg(QLatin1String(name)), lines_.sql());
        return f;
    };
    const int fClient = field("client_id"), fCtype = field("ctype"), fOrder = field("order_no"),
              fStore = field("store_no"), fSeq = field("seq_no"), fTransFlag = field("trans_flag"),
              fStsTime = field("sts_time"), fExch = field("exch_rate");
    const QVariant kind(in_.kind), orderNo(result_.orderNo), store(in_.storeNo);
    const QVariant lineTime =
        isNew() ? QVariant(QDateTime::currentDateTime()) : header_.oldValue(QStringLiteral("order_date"));
    // New lines continue after the highest stored number: with a maximum of 4 they become 5, 6 and
    // so on, while existing lines keep the number that identifies them in the database.
    int nextSeq = isNew() ? 0 : maxSeqNo_;
    for (int r = 0; r < lines_.recordCount(); ++r) {
        // The status is read before the first setValue, because the writes below may change it and
        // the numbering depends on what the row was before.
        const db::RowStatus status = lines_.rowStatus(r);
        if (!isNew() && status == db::RowStatus::Unchanged)
            continue;
        lines_.setCurrentRow(r);
        lines_.setValue(fClient, 1);
        lines_.setValue(fCtype, kind);
        lines_.setValue(fOrder, orderNo);
        lines_.setValue(fStore, store);
        if (isNew() || status == db::RowStatus::Inserted) {
            // A retried save numbers its lines again from the same base.
            lines_.setValue(fSeq, ++nextSeq);
            lines_.setValue(fTransFlag, QStringLiteral("0"));
            lines_.setValue(fStsTime, lineTime);
            // A null cost has to become 0, since moveStockAndCost adds to this column in SQL and
            // null plus a number stays null.
            if (lines_.valueAt(r, fExch).isNull())
                lines_.setValue(fExch, 0.0);
        } else if (text(lines_.valueAt(r, fTransFlag)) == u"1") {
            lines_.setValue(fTransFlag, QStringLiteral("2"));
        }
        if (lines_.state() != db::Dataset::State::Browse)
            lines_.post();
    }
    if (keep >= 0 && keep < lines_.recordCount())
        lines_.setCurrentRow(keep);
}

// Totals are summed again from all rows, unchanged ones included, so the header does not rely on
// figures kept elsewhere. The rows must already be stamped and posted.
void SaleSave::setHeaderValues() {
    const core::RunState& g = core::G();
    qint64 bookSum = 0;
    double moneyM = 0, moneyS = 0;
    const int fNum = lines_.fieldIndex(QStringLiteral("book_num"));
    const int fM = lines_.fieldIndex(QStringLiteral("money_m"));
    const int fS = lines_.fieldIndex(QStringLiteral("money_s"));
    for (int r = 0; r < lines_.recordCount(); ++r) {
        bookSum += lines_.valueAt(r, fNum).toLongLong();
        moneyM += lines_.valueAt(r, fM).toDouble();
        moneyS += lines_.valueAt(r, fS).toDouble();
    }
    if (isNew()) {
        // Reopening on an empty result supplies the table's fields without any row. It also throws
        // away a header row appended by an earlier failed attempt, so a retry still inserts
        // exactly one.
        header_.close();
        header_.setSql(core::sql::NoRows(QStringLiteral("select * from wq_sell")));
        header_.open();
        header_.append();
        header_.setValue(QStringLiteral("order_no"), result_.orderNo);
        header_.setValue(QStringLiteral("order_date"), QDateTime::currentDateTime());
        header_.setValue(QStringLiteral("to_date"), QDateTime::currentDateTime());
        header_.setValue(QStringLiteral("money_pf"), 0.0);
        header_.setValue(QStringLiteral("operator"), g.Gs_Operator);
        header_.setValue(QStringLiteral("salesman"), g.Gs_Operator);
        header_.setValue(QStringLiteral("store_no"), in_.storeNo);
        header_.setValue(QStringLiteral("cflag"), QString());
    } else {
        // The loaded row is edited in place. Its old values feed the WHERE clause of the update
        // and the comparisons in effects().
        header_.edit();
        header_.setValue(QStringLiteral("last_uptname"), g.Gs_Operator);
    }
    header_.setValue(QStringLiteral("client_id"), 1);
    header_.setValue(QStringLiteral("mode_id"), in_.modeId);
    header_.setValue(QStringLiteral("other_fee"), in_.otherFee);
    header_.setValue(QStringLiteral("rate"), 12);
    header_.setValue(QStringLiteral("discount"), in_.discount);
    header_.setValue(QStringLiteral("remark"), in_.remark);
    header_.setValue(QStringLiteral("book_sum"), bookSum);
    header_.setValue(QStringLiteral("money_m"), moneyM);
    // Rounded here because memberSpending reads this value back as the sale's new net total.
    header_.setValue(QStringLiteral("money_s"), cents(moneyS));
    header_.setValue(QStringLiteral("money_no"), 0.0);
    header_.setValue(QStringLiteral("rec_num"), lines_.recordCount());
    header_.setValue(QStringLiteral("print_num"), 0);
    header_.setValue(QStringLiteral("ctype"), in_.kind);
    header_.setValue(QStringLiteral("client_ono"), in_.memberNo);
    header_.post();
}

// Turns line changes into stock moves and, for a sale already costed, into cost differences. Kind
// "S" takes stock out and "C" brings it in; any other kind leaves both untouched.
void SaleSave::moveStockAndCost(db::Connection& c) {
    const core::RunState& g = core::G();
    const QString& kind = in_.kind;
    const QString op = kind == u"S" ? QStringLiteral("-") : kind == u"C" ? QStringLiteral("+") : QString();
    if (op.isEmpty())
        return;
    const QString reverse = op == u"-" ? QStringLiteral("+") : QStringLiteral("-");
    const QString& store = in_.storeNo;
    const QString& orderNo = result_.orderNo;
    // The costing run may have costed the sale while it was open here: the stored mark counts.
    const bool costing =
        !isNew() && g.PROFIT_CAL.trimmed() != u"0" &&
        text(c.scalar(QStringLiteral("select cal_flag from wq_sell where store_no=:s and order_no=:o"),
                      {{QStringLiteral("s"), store}, {QStringLiteral("o"), orderNo}})) == u"1";
    const int fBook = lines_.fieldIndex(QStringLiteral("book_id"));
    const int fName = lines_.fieldIndex(QStringLiteral("book_name"));
    const int fLib = lines_.fieldIndex(QStringLiteral("lib_no"));
    const int fNum = lines_.fieldIndex(QStringLiteral("book_num"));
    const int fPos = lines_.fieldIndex(QStringLiteral("lib_position"));
    const int fSeq = lines_.fieldIndex(QStringLiteral("seq_no"));
    const int fPrice = lines_.fieldIndex(QStringLiteral("price"));
    const int fDisc = lines_.fieldIndex(QStringLiteral("discount"));
    const int fStsTime = lines_.fieldIndex(QStringLiteral("sts_time"));

    // Applied in one order of store, book and warehouse, like every document save.
    std::vector<core::StockMove> moves;
    core::PreparedSql addCost(c,
                              QStringLiteral("update wq_sellmemo set exch_rate=exch_rate+:cost where "
                                             "store_no=:store_no and order_no=:order_no and seq_no=:seq_no"));
    // Matches the cost of one quantity change and adds it to the sale's total. A change of 0, such
    // as a new price alone, costs nothing. A deleted line passes lineKept as false: it has no row
    // left to update, but its cost still counts in the total.
    auto cost = [&](const QString& name, int book, int q, double price, double discount, int seq,
                    const QDateTime& lineTime, bool lineKept) {
        if (!costing || q == 0)
            return;
        const double matched = core::MatchSaleCost(store, name, book, q, price, discount, kind, store,
                                                   orderNo, seq, lineTime, 1);
        if (lineKept)
            addCost.exec({{QStringLiteral("cost"), matched},
                          {QStringLiteral("store_no"), store},
                          {QStringLiteral("order_no"), orderNo},
                          {QStringLiteral("seq_no"), seq}});
        result_.cost += matched;
    };
    for (int r = 0; r < lines_.recordCount(); ++r) {
        const db::RowStatus status = lines_.rowStatus(r);
        if (!isNew() && status == db::RowStatus::Unchanged)
            continue;
        const int book = lines_.valueAt(r, fBook).toInt();
        const int lib = lines_.valueAt(r, fLib).toInt();
        const int num = lines_.valueAt(r, fNum).toInt();
        const QString position = text(lines_.valueAt(r, fPos));
        int costQty = num;
        if (isNew() || status == db::RowStatus::Inserted) {
            moves.push_back({store, book, lib, num, op, position});
        } else {
            const int oldLib = lines_.oldValueAt(r, fLib).toInt();
            const int oldNum = lines_.oldValueAt(r, fNum).toInt();
            if (lib == oldLib) {
                // Only the difference moves. A sold line cut from 5 to 3 gives -2 with "-", which
                // puts 2 copies back.
                moves.push_back({store, book, lib, num - oldNum, op, position});
            } else {
                // When the warehouse changes, the whole old quantity is returned to the old one
                // and the whole new quantity is taken from the new one; a difference would mix two
                // stocks.
                moves.push_back({store, book, oldLib, oldNum, reverse, QString(), true});
                moves.push_back({store, book, lib, num, op, position});
            }
            // The copies costed before stay costed; only the change is matched.
            costQty = num - oldNum;
        }
        cost(text(lines_.valueAt(r, fName)), book, costQty, lines_.valueAt(r, fPrice).toDouble(),
             lines_.valueAt(r, fDisc).toDouble(), lines_.valueAt(r, fSeq).toInt(),
             lines_.valueAt(r, fStsTime).toDateTime(), true);
    }
    // A deleted line is undone with its old values and a negated quantity: 4 copies sold become -4
    // with "-", so 4 return to stock.
    for (int i = 0; i < lines_.deletedCount(); ++i) {
        auto old = [&](const char* f) { return lines_.deletedValue(i, QLatin1String(f)); };
        const int oldNum = old("book_num").toInt();
        moves.push_back(
            {store, old("book_id").toInt(), old("lib_no").toInt(), -oldNum, op, text(old("lib_position"))});
        cost(text(old("book_name")), old("book_id").toInt(), -oldNum, old("price").toDouble(),
             old("discount").toDouble(), old("seq_no").toInt(), old("sts_time").toDateTime(), false);
    }
    core::ApplyStockMoves(c, std::move(moves));

    // Added to the stored value rather than written over it, so what the costing run put there
    // stays. A new sale is not costed here and leaves its cost at 0.
    if (!isNew() && kind == u"S" && g.PROFIT_CAL.trimmed() != u"0" && result_.cost != 0)
        c.execSql(QStringLiteral("update wq_sell set money_pf=money_pf+:pf_Profit where store_no=:s and "
                                 "order_no=:o"),
                  {{QStringLiteral("pf_Profit"), result_.cost},
                   {QStringLiteral("s"), store},
                   {QStringLiteral("o"), orderNo}});
}

// Settles the member's spending for four cases: a new sale, the same member, another member, and a
// member removed. Without a member before or after, nothing is written.
void SaleSave::memberSpending(db::Connection& c) {
    const double n = header_.value(QStringLiteral("money_s")).toDouble();
    const QString& m = in_.memberNo;
    const QString& o = oldMember_;
    const double s = oldMoneyS_;
    const bool shared = core::G().USESALEMONEYPRESHARE.trimmed() != u"0";
    // A member who is no longer the sale's gives back what the sale had added.
    auto takeBack = [&](std::optional<double> total) {
        // The former member is not the one loaded at the till, so discount and spending are looked
        // up; if no row is found, 1.0 and 0 stand in.
        const std::optional<TillMemberRow> old = MemberByNumber(o, shared);
        const double discount = old ? old->ibdiscount : 1.0;
        const double spent = old ? old->sub_money : 0.0;
        core::UpdateMemberSpending(o, discount, -s, total.value_or(spent - s), c);
    };
    if (isNew()) {
        if (!m.isEmpty())
            core::UpdateMemberSpending(m, in_.memDiscount, n + in_.otherFee, in_.subMoney + n + in_.otherFee,
                                       c);
        return;
    }
    if (!m.isEmpty() && m == o) {
        // The same member gets only the difference: a total going from 100 to 80 books -20.
        core::UpdateMemberSpending(m, in_.memDiscount, n - s, in_.subMoney + n - s, c);
    } else if (!m.isEmpty()) {
        if (!o.isEmpty())
            takeBack(std::nullopt);
        core::UpdateMemberSpending(m, in_.memDiscount, n + in_.otherFee, in_.subMoney + n + in_.otherFee, c);
    } else if (!o.isEmpty()) {
        takeBack(in_.subMoney - s);
    }
}

// Runs inside the document transaction, so an exception thrown here undoes header and lines as
// well. Whatever it leaves in result_ has to be set afresh on entry.
void SaleSave::effects(db::Connection& c) {
    // May run again when a conflict with another workstation restarts the transaction.
    result_.cost = 0;
    result_.booked = false;
    result_.preMoney = in_.preMoneyShown;
    const core::RunState& g = core::G();
    const QString& orderNo = result_.orderNo;

    // Only a new sale books prepaid money; saving a reopened one leaves the balance alone.
    if (isNew() && g.SALEUSEPREMONEY.trimmed() == u"1" && in_.memberClientId != 0) {
        const bool exempt = in_.memberCclass == in_.preMoneyCclass;
        const double shown =
            PrepaidAmount(in_.preMoneyType, exempt, in_.preMoneyShown, in_.sumSPre, in_.otherFee);
        // The amount by the balance on screen is worked out first, so a sale that books nothing
        // takes no member lock.
        if (shown != 0) {
            // The balance shown may be spent meanwhile by another till: it is read again here, under
            // the member's lock, and the booking must be the one the cashier charged for.
            LockMemberRow(c, in_.storeNo, in_.memberNo);
            TillMemberRow member;
            member.id = in_.memberClientId;
            member.store_no = in_.memberStore;
            // A caller that names no store of the member still reads the member's balance, not 0:
            // the member's row of that id and number (any copy of it, each one row) vouches for it.
            if (member.store_no.isEmpty())
                member.store_no = c.scalar(QStringLiteral("select first 1 store_no from wq_client where "
                                                          "ctype='M' and member_no=:member_no and id=:id"),
                                           {{QStringLiteral("member_no"), in_.memberNo},
                                            {QStringLiteral("id"), in_.memberClientId}})
                                      .toString();
            member.member_no = in_.memberNo;
            const double balance =
                cents(MemberPreMoney(member, in_.storeNo, g.USESALEMONEYPRESHARE.trimmed() == u"1"));
            const double amount = PrepaidAmount(in_.preMoneyType, exempt, balance, in_.sumSPre, in_.otherFee);
            // In this mode the amount does not depend on the balance, so the comparison below
            // could not notice a shortage: shown 100, sale 50, and 30 left now must be refused
            // here.
            if (in_.preMoneyType.trimmed() == u"0" && !exempt && balance < cents(in_.sumSPre))
                throw PrepaidBalanceError(QStringLiteral("预收款不够,请追加预收款!"), balance);
            // What counts is the amount, not the balance. With 50 due, a balance that fell from
            // 100 to 80 still books -50 and passes; one that fell to 30 would book -30 and is
            // refused with the new balance.
            if (cents(amount) != cents(shown))
                throw PrepaidBalanceError(QStringLiteral("此会员余额已发生变化，最新余额为:") +
                                              QLocale::c().toString(balance, 'f', 2) +
                                              QStringLiteral(",请在会员编号处回车读取最新数据!"),
                                          balance);
            const double local = core::AddPayOther(in_.memberNo, in_.memberClientId, QStringLiteral("insert"),
                                                   in_.modeId, QStringLiteral("M"), in_.storeNo,
                                                   QLocale::c().toString(amount, 'f', 2), orderNo, QString());
            // The sharing server holds the whole balance; this database only its own part.
            result_.preMoney = g.USESALEMONEYPRESHARE.trimmed() == u"1" ? balance + amount : local;
            result_.booked = true;
        }
    }

    // Applies to reopened sales older than the last costing time, and only to stored lines whose
    // discount really changed. Added and deleted lines are left to the cost matching in
    // moveStockAndCost.
    if (!isNew() && g.USEMONEYPFDTLCAL.trimmed() == u"1" && g.PROFIT_CAL.trimmed() != u"0" &&
        header_.oldValue(QStringLiteral("order_date")).toDateTime() < g.Gd_MoneyPfLastTime) {
        const int fSeq = lines_.fieldIndex(QStringLiteral("seq_no"));
        const int fDisc = lines_.fieldIndex(QStringLiteral("discount"));
        for (int r = 0; r < lines_.recordCount(); ++r)
            if (lines_.rowStatus(r) == db::RowStatus::Modified &&
                lines_.valueAt(r, fDisc).toDouble() != lines_.oldValueAt(r, fDisc).toDouble())
                core::UpdateMoneyPfMemo(in_.storeNo, orderNo, lines_.valueAt(r, fSeq).toInt(),
                                        lines_.valueAt(r, fDisc).toDouble(), 0, in_.kind);
    }

    moveStockAndCost(c);
    memberSpending(c);
    core::WriteOpLog(result_.logText, orderNo);
    if (!isNew() && g.USEORDERINUPTSTS.trimmed() == u"1")
        core::ClearEditingLog(in_.kind, orderNo, QStringLiteral("1"));
}

SaleSaveResult SaleSave::run(const std::function<void()>& afterCommit) {
    // Everything from an earlier attempt is cleared, so the same object can be run again after a
    // failure.
    result_ = {};
    result_.preMoney = in_.preMoneyShown;
    result_.logText = isNew() ? QStringLiteral("新增零售单") : QStringLiteral("修改零售单");
    if (isNew()) {
        // Drawn (and committed by its counter) first: a failed save leaves a gap, never a duplicate.
        result_.orderNo = in_.orderNo.isEmpty() ? core::NewOrderNo(QStringLiteral("A")) : in_.orderNo;
    } else {
        if (!header_.isOpen() || header_.isEmpty())
            throw db::DbError(QStringLiteral("要修改的零售单表头没有读入，不能保存。"));
        // Old values are used because the current ones may already be overwritten by a failed
        // attempt, while the differences must be taken from what the database holds.
        result_.orderNo = text(header_.oldValue(QStringLiteral("order_no")));
        oldMember_ = text(header_.oldValue(QStringLiteral("client_ono")));
        oldMoneyS_ = header_.oldValue(QStringLiteral("money_s")).toDouble();
        maxSeqNo_ = core::GetMaxSeqNo(QStringLiteral("wq_sellmemo"), in_.storeNo, result_.orderNo);
    }
    // Decided for the header statement: a reopened sale without line changes gets an update that
    // leaves its stored totals out.
    const bool totals = isNew() || linesChanged();
    stampLines();
    setHeaderValues();
    header_.setUpdateSql(HeaderUpdateSql(totals));
    lines_.setUpdateSql(LineUpdateSql(isNew()));

    core::DocumentSave save;
    save.header = &header_;
    save.lines = &lines_;
    save.effects = [this](db::Connection& c) { effects(c); };
    save.headerCheck.table = QStringLiteral("wq_sell");
    // A failure leaves run() here by exception, so the header is not reloaded and afterCommit is
    // not called.
    core::DocumentWriter().write(save);

    // The header as stored: server times, and the sts_time a later change compares with.
    header_.close();
    header_.setSql(QStringLiteral("select * from wq_sell where store_no=:store_no and order_no=:order_no"));
    header_.setParams(
        {{QStringLiteral("store_no"), in_.storeNo}, {QStringLiteral("order_no"), result_.orderNo}});
    header_.open();
    // The sale is already stored at this point, so the callback is for follow-up work and cannot
    // refuse the save.
    if (afterCommit)
        afterCommit();
    return result_;
}

} // namespace retail
