/*
 * Saves an order and its lines as one document and carries out what follows from it: stock moves,
 * cost matching, marking of source lines, the log and payments. run() numbers the order, stamps
 * the lines, fills the header and hands both datasets to the document writer, with effects() as
 * the work to do on the writer's connection. numberOrder() comes first because the later steps use
 * the number, the partner change and the highest line number it stores. After the write the header
 * is read back and the caller's callback runs.
 */
#include "orders/SellSave.h"

#include "core/CostMatching.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/OrderKinds.h"
#include "core/OrderLines.h"
#include "core/Payments.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "db/Connection.h"
#include "db/DatasetEvents.h"
#include "db/DbError.h"
#include "orders/ConversionSources.h"
#include "orders/OrderAmounts.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

namespace orders {

namespace {

// Reads one order by its full key, store and number; run() uses it to reload the header after the
// write.
const QString kHeaderKey =
    QStringLiteral("select * from wq_sell where store_no=:store_no and order_no=:order_no");

// Cost corrections, cost matching, payments and the partner's own numbering apply to these two
// kinds only; the other kinds pass those steps by.
bool isSaleOrReturn(const QString& kind) {
    return kind == u"S" || kind == u"C";
}

// A null value gives an empty string, so callers can test for "nothing there" without a separate
// null check, and padding blanks do not spoil comparisons.
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

} // namespace

SellOrderSave::SellOrderSave(db::Dataset& header, db::Dataset& lines, const SellSaveInput& input)
    : header_(header), lines_(lines), in_(input) {}

// An empty kind is logged as S; the test also keeps front() from being called on an empty string.
QString SellOrderSave::LogText(const QString& kind, bool newOrder) {
    const QString& action = newOrder ? core::OpLogType::Add : core::OpLogType::Modify;
    return action + core::orderKind(kind.isEmpty() ? QChar(u'S') : kind.front()).caption;
}

db::UpdateSql SellOrderSave::HeaderUpdateSql(const QString& kind) {
    db::UpdateSql s;
    s.insertSql = core::ReplaceServerTime(
        QStringLiteral(
            "insert into wq_sell(order_no,client_id,order_date,mode_id,sent_mode,other_fee,to_date,discount,"
            "remark,rate,book_sum,money_m,money_s,money_no,invoice_mno,money_pf,rec_num,print_num,operator,"
            "salesman,store_no,ctype,cflag,client_ono,resp_no) values(:order_no,:client_id,:order_date,"
            ":mode_id,:sent_mode,:other_fee,:to_date,:discount,:remark,:rate,:book_sum,:money_m,:money_s,"
            ":money_no,:invoice_mno,:money_pf,:rec_num,:print_num,:operator,:salesman,:store_no,:ctype,"
            ":cflag,:client_ono,:resp_no)"),
        QStringLiteral(":order_date"));
    // A customer order owes nothing; the others keep what was paid and invoiced meanwhile.
    const QString amounts = kind == u"Y" ? QStringLiteral("money_no=:money_no,invoice_mno=:invoice_mno")
                                         : QStringLiteral("money_no=") + ChangedMoneyNoSql() +
                                               QStringLiteral(",invoice_mno=") + ChangedInvoiceMnoSql();
    // money_pf, print_num, operator, cflag and client_ono are left out, so a change keeps what is
    // stored; money_pf is moved only by the cost step in effects(). The OLD_ key finds the row
    // even when store_no itself is being changed, and the sts_time condition stops the update from
    // matching a row that somebody else has saved since it was read.
    s.modifySql =
        QStringLiteral("update wq_sell set store_no=:store_no,client_id=:client_id,order_date=:order_date,"
                       "mode_id=:mode_id,sent_mode=:sent_mode,resp_no=:resp_no,other_fee=:other_fee,"
                       "to_date=:to_date,remark=:remark,rate=:rate,discount=:discount,book_sum=:book_sum,"
                       "money_m=:money_m,money_s=:money_s,") +
        amounts +
        QStringLiteral(",rec_num=:rec_num,salesman=:salesman,sts_time=:sts_time,ctype=:ctype,"
                       "last_uptname=:last_uptname where store_no=:OLD_store_no and "
                       "order_no=:OLD_order_no and ") +
        core::StsTimeUnchangedCondition();
    s.deleteSql =
        QStringLiteral("delete from wq_sell where store_no=:OLD_store_no and order_no=:OLD_order_no");
    return s;
}

db::UpdateSql SellOrderSave::LineUpdateSql(const QString& kind, bool newOrder, bool writeOriginNumber) {
    db::UpdateSql s;
    QString insert = QStringLiteral(
        "insert into wq_sellmemo(tempnumber,originnumber,order_no,lib_no,seq_no,book_id,isbn,price,exch_rate,"
        "lib_position,publish,pack,book_name,money_m,money_s,book_num,discount,store_no,sts,sts_time,"
        "trans_flag,trans_time,remark,in_mode,add_mesg,resp_no,client_id,ctype,pack_num) values(");
    // Only a customer order keeps a working quantity in tempnumber.
    insert += kind == u"Y" ? QStringLiteral(":tempnumber") : QStringLiteral("0");
    insert += QStringLiteral(
        ",:originnumber,:order_no,:lib_no,:seq_no,:book_id,:isbn,:price,:exch_rate,:lib_position,:publish,"
        ":pack,:book_name,:money_m,:money_s,:book_num,:discount,:store_no,:sts,:sts_time,:trans_flag,"
        ":trans_time,:remark,:in_mode,:add_mesg,:resp_no,:client_id,:ctype,:pack_num)");
    // Only a new order swaps :sts_time for the server clock. On a changed order the parameter
    // stays, because stampLines() gives an added line the order's own date there.
    s.insertSql = newOrder ? core::ReplaceServerTime(insert, QStringLiteral(":sts_time")) : insert;
    // exch_rate is not written here, because effects() adds matched cost to it in the database and
    // a value from the window would overwrite that sum. seq_no, sts_time, resp_no and tempnumber
    // also stay as first saved; originnumber follows only when the caller asks for it.
    s.modifySql =
        QStringLiteral(
            "update wq_sellmemo set store_no=:store_no,lib_no=:lib_no,book_id=:book_id,price=:price,"
            "isbn=:isbn,book_name=:book_name,lib_position=:lib_position,publish=:publish,pack=:pack,"
            "money_m=:money_m,money_s=:money_s,book_num=:book_num,discount=:discount,"
            "trans_flag=:trans_flag,client_id=:client_id,ctype=:ctype,remark=:remark,in_mode=:in_mode,"
            "add_mesg=:add_mesg,pack_num=:pack_num") +
        (writeOriginNumber ? QStringLiteral(",originnumber=:originnumber") : QString()) +
        QStringLiteral(" where store_no=:OLD_store_no and order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    s.deleteSql = QStringLiteral("delete from wq_sellmemo where store_no=:OLD_store_no and "
                                 "order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    return s;
}

// Fixes the identity of the document before anything is written. A changed order takes its number
// from the header's old values, so edits in the window cannot redirect the save to another order;
// a new one draws fresh numbers.
void SellOrderSave::numberOrder() {
    result_ = {};
    result_.logText = LogText(in_.kind, isNew());
    if (!isNew()) {
        if (!header_.isOpen() || header_.isEmpty())
            throw db::DbError(QStringLiteral("要修改的单据表头没有读入，不能保存。"));
        result_.orderNo = text(header_.oldValue(QStringLiteral("order_no")));
        result_.clientOno = text(header_.oldValue(QStringLiteral("client_ono")));
        // Compared with the stored partner, because a change of partner must reach every line,
        // including those the operator did not touch; stampLines() and the cost corrections both
        // depend on this flag.
        partnerChanged_ = header_.oldValue(QStringLiteral("client_id")).toInt() != in_.clientId;
        maxSeqNo_ = core::GetMaxSeqNo(QStringLiteral("wq_sellmemo"),
                                      text(header_.oldValue(QStringLiteral("store_no"))), result_.orderNo);
        return;
    }
    // Numbers first, each committed by its counter: a failed save leaves a gap, never a duplicate.
    result_.orderNo = core::NewOrderNo(in_.clientId == 1 ? QStringLiteral("A") : in_.kind);
    // The partner's own number is drawn only for S and C, only when the setting is "1" and never
    // for partner 1; otherwise clientOno stays empty and is stored so.
    if (core::G().USECLIENTONO.trimmed() == u"1" && in_.clientId != 1 && isSaleOrReturn(in_.kind))
        result_.clientOno = core::NewClientSubNo(core::G().Gs_StoreNo, in_.clientId, QStringLiteral("C"));
}

// Gives the lines the key, partner and kind of the order and fills the columns an insert needs. It
// must run after numberOrder(), and before the write, which sends the rows as they stand here.
void SellOrderSave::stampLines() {
    // Events stay off during the walk, so the handlers attached to the dataset do not react to
    // each row change and each stamped value; the current row is put back at the end for the same
    // reason of leaving the window as it was.
    db::DatasetEventsPaused paused(lines_);
    const int keep = lines_.currentRow();
    const QDateTime now = QDateTime::currentDateTime();
    const bool y = in_.kind == u"Y";
    // Added lines continue after the highest number found: with 7 as the highest, the first added
    // line gets 8. A new order starts at 1, as the counter is raised before use.
    int nextSeq = isNew() ? 0 : maxSeqNo_;
    // Every line of a new order is stamped: the fields are found once, not per line.
    auto field = [this](const char* name) {
        const int f = lines_.fieldIndex(QLatin1String(name));
        // A missing column stops the save before any line is stamped, with the query's text in the
        // error.
        if (f < 0)
            throw db::DbError(QStringLiteral("数据集中没有字段 %1").arg(QLatin1String(name)), lines_.sql());
        return f;
    };
    const int fClient = field("client_id"), fCtype = field("ctype"), fOrder = field("order_no"),
              fStore = field("store_no"), fSeq = field("seq_no"), fTransFlag = field("trans_flag"),
              fTransTime = field("trans_time"), fStsTime = field("sts_time"), fSts = field("sts"),
              fExch = field("exch_rate"), fTemp = field("tempnumber"), fOrigin = field("originnumber"),
              fNum = field("book_num");
    const QVariant client(in_.clientId), kind(in_.kind), orderNo(result_.orderNo), store(in_.storeNo);
    const QVariant lineTime = isNew() ? QVariant(now) : header_.oldValue(QStringLiteral("order_date"));
    for (int r = 0; r < lines_.recordCount(); ++r) {
        // Read before the values are set, since setting them can turn an unchanged row into a
        // modified one; the branches below need the status the operator left.
        const db::RowStatus status = lines_.rowStatus(r);
        // Untouched lines of a changed order are skipped, so they are neither rewritten nor looked
        // at by the stock step. With a new partner they are stamped too; their quantity is the
        // same as before, so they move no stock.
        if (!isNew() && !partnerChanged_ && status == db::RowStatus::Unchanged)
            continue;
        lines_.setCurrentRow(r);
        lines_.setValue(fClient, client);
        lines_.setValue(fCtype, kind);
        lines_.setValue(fOrder, orderNo);
        lines_.setValue(fStore, store);
        if (status == db::RowStatus::Inserted) {
            lines_.setValue(fSeq, ++nextSeq);
            lines_.setValue(fTransFlag, QStringLiteral("0"));
            lines_.setValue(fTransTime, now);
            // A line added to a saved order is as old as the order; a new order's lines take the
            // server clock through the insert statement.
            lines_.setValue(fStsTime, lineTime);
            if (lines_.valueAt(r, fSts).isNull())
                lines_.setValue(fSts, QStringLiteral("0"));
            // The cost step adds to this column inside the database, and a null plus a number
            // would stay null there, so it must start from 0.
            if (lines_.valueAt(r, fExch).isNull())
                lines_.setValue(fExch, 0.0);
            if (lines_.valueAt(r, fTemp).isNull())
                lines_.setValue(fTemp, 0);
            // A Y line remembers the quantity it was first saved with; for the other kinds a value
            // already present is kept and only a null becomes 0.
            if (y)
                lines_.setValue(fOrigin, lines_.valueAt(r, fNum));
            else if (lines_.valueAt(r, fOrigin).isNull())
                lines_.setValue(fOrigin, 0);
            if (in_.kind == u"S")
                nameDistributionSource(r);
        } else {
            // A line that already carries "1" goes to "2" when it is changed; "0" and "2" stay as
            // they are, so repeated changes do not move it further.
            if (text(lines_.valueAt(r, fTransFlag)) == u"1")
                lines_.setValue(fTransFlag, QStringLiteral("2"));
            // The status is asked again here, after the stamping. The quantities are compared
            // first, so a line where both numbers are already equal, say 5 and 5, is not set
            // again.
            if (in_.writeOriginNumber && lines_.rowStatus() == db::RowStatus::Modified &&
                lines_.valueAt(r, fOrigin).toInt() != lines_.valueAt(r, fNum).toInt())
                lines_.setValue(fOrigin, lines_.valueAt(r, fNum));
        }
        if (lines_.state() != db::Dataset::State::Browse)
            lines_.post();
    }
    if (keep >= 0 && keep < lines_.recordCount())
        lines_.setCurrentRow(keep);
}

void SellOrderSave::nameDistributionSource(int row) {
    // A line copied from the grouped distribution summary stands for several distribution lines
    // and arrives without a source order. It names the first of them, so that the saved line
    // still tells which distribution its copies came from.
    const int fCov = lines_.fieldIndex(QStringLiteral("covstsnum"));
    const int fResp = lines_.fieldIndex(QStringLiteral("resp_no"));
    const int fIndex = lines_.fieldIndex(QStringLiteral("tempnumber"));
    if (fCov < 0 || fResp < 0 || fIndex < 0)
        return;
    const QString cov = text(lines_.valueAt(row, fCov));
    // Lines that carry no conversion mark, and lines that already name a source order, are left
    // alone.
    if (cov.isEmpty() || cov == u"0" || !text(lines_.valueAt(row, fResp)).isEmpty())
        return;
    // For these lines tempnumber is a position in covSources counted from 1: 3 reads entry 2 of
    // the list. 0 or a number past the end names no source. The insert for S writes 0 to the
    // column, so the position is never stored.
    const int index = lines_.valueAt(row, fIndex).toInt();
    if (index < 1 || index > in_.covSources.size() || in_.covSources[index - 1].SourceKind != u"D")
        return;
    const int book = lines_.valueAt(row, lines_.fieldIndex(QStringLiteral("book_id"))).toInt();
    for (const ConversionSourceLine& s : in_.covSources[index - 1].Lines)
        if (s.BookId == book) {
            // effects() later reads this number to find the distribution header it has to stamp,
            // so the name must be in place before the write.
            lines_.setValue(fResp, s.OrderNo);
            return;
        }
}

// Fills the header row from the input. A new order is built on an empty result, while a changed
// one edits the row already loaded, whose old values supply the key and the earlier amounts.
void SellOrderSave::setHeaderValues() {
    core::RunState& g = core::G();
    // The open amounts rest on goods plus other fee: 180 for the books and 20 for the fee make
    // 200.
    const double total = in_.moneyS + in_.otherFee;
    OpenAmounts amounts;
    if (isNew()) {
        // A new order starts from an empty header, whatever an earlier attempt left there.
        header_.close();
        header_.setSql(core::sql::NoRows(QStringLiteral("select * from wq_sell")));
        header_.open();
        header_.append();
        header_.setValue(QStringLiteral("order_no"), result_.orderNo);
        header_.setValue(QStringLiteral("order_date"), QDateTime::currentDateTime());
        header_.setValue(QStringLiteral("client_ono"), result_.clientOno);
        header_.setValue(QStringLiteral("money_pf"), 0.0);
        header_.setValue(QStringLiteral("print_num"), 0);
        header_.setValue(QStringLiteral("operator"), g.Gs_Operator);
        header_.setValue(QStringLiteral("cflag"),
                         in_.kind == u"Y" ? QStringLiteral("B") : QStringLiteral("J"));
        // A Y order skips the calculation, here and on a change, and keeps the amounts as they
        // were constructed.
        if (in_.kind != u"Y")
            amounts = NewOrderOpenAmounts(total, in_.newSettled, in_.cashText);
    } else {
        header_.setValue(QStringLiteral("sts_time"), QDateTime::currentDateTime());
        header_.setValue(QStringLiteral("last_uptname"), g.Gs_Operator);
        if (in_.kind != u"Y")
            amounts = ChangedOrderOpenAmounts(total, in_.oldSettled, in_.newSettled,
                                              header_.oldValue(QStringLiteral("money_s")).toDouble(),
                                              header_.oldValue(QStringLiteral("other_fee")).toDouble(),
                                              header_.oldValue(QStringLiteral("money_no")).toDouble(),
                                              header_.oldValue(QStringLiteral("invoice_mno")).toDouble());
        // These two are statement parameters and not columns of the row. The second is 1 only when
        // the order goes from unsettled to settled in this save; an order that was settled before,
        // or is still unsettled, passes 0.
        header_.setParam(QStringLiteral("Pr_OrderTotal"), total);
        header_.setParam(QStringLiteral("Pr_ZeroIfUnpaid"), in_.newSettled && !in_.oldSettled ? 1 : 0);
    }
    header_.setValue(QStringLiteral("store_no"), in_.storeNo);
    header_.setValue(QStringLiteral("client_id"), in_.clientId);
    header_.setValue(QStringLiteral("salesman"), in_.salesman);
    header_.setValue(QStringLiteral("mode_id"), in_.modeId);
    header_.setValue(QStringLiteral("sent_mode"), in_.sentMode);
    header_.setValue(QStringLiteral("rate"), in_.packNum);
    header_.setValue(QStringLiteral("to_date"), in_.toDate);
    header_.setValue(QStringLiteral("discount"), in_.discount);
    header_.setValue(QStringLiteral("resp_no"), in_.respNo);
    header_.setValue(QStringLiteral("remark"), in_.remark);
    header_.setValue(QStringLiteral("book_sum"), in_.bookSum);
    header_.setValue(QStringLiteral("money_m"), in_.moneyM);
    header_.setValue(QStringLiteral("money_s"), in_.moneyS);
    header_.setValue(QStringLiteral("other_fee"), in_.otherFee);
    header_.setValue(QStringLiteral("rec_num"), in_.recNum);
    header_.setValue(QStringLiteral("ctype"), in_.kind);
    // On a changed order the statement works these out from the row as stored; the values here
    // are what the window shows until the saved row is read back.
    header_.setValue(QStringLiteral("money_no"), amounts.money_no);
    header_.setValue(QStringLiteral("invoice_mno"), amounts.invoice_mno);
    header_.post();
}

// Does everything that must stand or fall with the order: cost corrections, source marking, stock,
// cost, log and payment. Changes are found by comparing each line with its old values, so the
// datasets must still hold their pending state when this runs.
void SellOrderSave::effects(db::Connection& c) {
    // May run again when a conflict with another workstation restarts the transaction.
    result_.cost = 0;
    core::RunState& g = core::G();
    const QString& kind = in_.kind;
    const QString& orderNo = result_.orderNo;
    const QString& store = in_.storeNo;
    // Only "0" turns costing off; a blank setting counts as on.
    const bool profit = g.PROFIT_CAL.trimmed() != u"0";
    const QVariantMap key{{QStringLiteral("store_no"), store}, {QStringLiteral("order_no"), orderNo}};

    const int fBook = lines_.fieldIndex(QStringLiteral("book_id"));
    const int fName = lines_.fieldIndex(QStringLiteral("book_name"));
    const int fLib = lines_.fieldIndex(QStringLiteral("lib_no"));
    const int fNum = lines_.fieldIndex(QStringLiteral("book_num"));
    const int fPos = lines_.fieldIndex(QStringLiteral("lib_position"));
    const int fSeq = lines_.fieldIndex(QStringLiteral("seq_no"));
    const int fPrice = lines_.fieldIndex(QStringLiteral("price"));
    const int fDisc = lines_.fieldIndex(QStringLiteral("discount"));
    const int fCov = lines_.fieldIndex(QStringLiteral("covstsnum"));
    const int fResp = lines_.fieldIndex(QStringLiteral("resp_no"));
    const int fStsTime = lines_.fieldIndex(QStringLiteral("sts_time"));
    const int fClient = lines_.fieldIndex(QStringLiteral("client_id"));

    // Cost-record corrections of re-discounted lines of a costed sale or return.
    if (!isNew() && isSaleOrReturn(kind) && profit && g.USEMONEYPFDTLCAL.trimmed() == u"1") {
        // Applies when the order is older than the last costing run, or when its partner changed.
        // Only lines whose discount differs are corrected, for example 0.75 changed to 0.70; a
        // changed quantity is dealt with by cost matching further down. The partner is passed as 0
        // when it has not changed.
        const bool afterCosting =
            header_.oldValue(QStringLiteral("order_date")).toDateTime() < g.Gd_MoneyPfLastTime;
        if (afterCosting || partnerChanged_)
            for (int r = 0; r < lines_.recordCount(); ++r)
                if (lines_.rowStatus(r) == db::RowStatus::Modified &&
                    lines_.valueAt(r, fDisc).toDouble() != lines_.oldValueAt(r, fDisc).toDouble())
                    core::UpdateMoneyPfMemo(store, orderNo, lines_.valueAt(r, fSeq).toInt(),
                                            lines_.valueAt(r, fDisc).toDouble(),
                                            partnerChanged_ ? in_.clientId : 0, kind);
    }

    // Lines handed over from distribution orders: their source lines are marked in this same
    // transaction, and the distribution headers stamped as changed.
    QSet<QString> distributionSources;
    // Customer orders and distributions summarised by the conversion window into a distribution.
    QHash<int, int> takenFromDistribution;
    // The result tells, by row, how many copies of a new D line were already taken from stock by
    // the distributions it gathers; the stock step subtracts them.
    if (kind == u"D" && !in_.covSources.isEmpty())
        takenFromDistribution = ApplyConversionSources(lines_, in_.covSources, orderNo, kind);
    if (kind == u"S") {
        // One marked line is enough. Both branches below apply the sources, but only lines handed
        // over with a mark also need their source headers stamped.
        bool handedOver = false;
        for (int r = 0; r < lines_.recordCount() && !handedOver; ++r)
            handedOver = !text(lines_.valueAt(r, fCov)).isEmpty() && text(lines_.valueAt(r, fCov)) != u"0";
        if (handedOver) {
            ApplyConversionSources(lines_, in_.covSources, orderNo, QStringLiteral("S"));
            core::PreparedSql stamp(
                c, QStringLiteral("update wq_sell set sts_time=") + core::sql::ServerClock() +
                       QStringLiteral(" where store_no=:store_no and order_no=:order_no"));
            // Several lines often come from one order; three lines with the same source give one
            // update. The new sts_time also makes a save from a window that read that order
            // earlier fail its unchanged check.
            QSet<QString> stamped;
            for (int r = 0; r < lines_.recordCount(); ++r) {
                const QString source = text(lines_.valueAt(r, fResp));
                if (!source.isEmpty() && text(lines_.valueAt(r, fCov)) != u"0" && !stamped.contains(source)) {
                    stamped.insert(source);
                    stamp.exec(
                        {{QStringLiteral("store_no"), g.Gs_StoreNo}, {QStringLiteral("order_no"), source}});
                }
            }
        } else if (!in_.covSources.isEmpty()) {
            ApplyConversionSources(lines_, in_.covSources, orderNo, kind);
        }
        // Lines of a distribution order handed over now take no stock here: the distribution did.
        // Once saved they hold the copies like any other line, so a later change or deletion
        // moves them as it does the others (the distribution line gives back none of them).
        core::PreparedSql isDistribution(
            c, QStringLiteral("select count(*) from wq_sell where store_no=:store_no and order_no=:order_no "
                              "and ctype='D'"));
        // Each source is looked up once however many lines name it. resp_no can hold the number of
        // an order that is not a distribution, so its kind is asked from the database.
        QSet<QString> checked;
        auto check = [&](const QString& source) {
            if (source.isEmpty() || checked.contains(source))
                return;
            checked.insert(source);
            db::Query q = isDistribution.exec(
                {{QStringLiteral("store_no"), store}, {QStringLiteral("order_no"), source}});
            if (q.next() && q.value(0).toInt() > 0)
                distributionSources.insert(source);
        };
        for (int r = 0; r < lines_.recordCount(); ++r)
            if (lines_.rowStatus(r) == db::RowStatus::Inserted)
                check(text(lines_.valueAt(r, fResp)));
    }

    // Stock, and the cost of changed quantities of an order already costed.
    const core::OrderKind& orderKind = core::orderKind(kind.front());
    const QString op = orderKind.stockOp();
    const QString reverse = orderKind.reverseOp();
    bool costing = false;
    // Cost is matched here only for a saved S or C order whose cal_flag is "1". For a new order
    // costing stays false, and the calls to cost() below do nothing.
    if (!isNew() && isSaleOrReturn(kind) && profit)
        costing = text(c.scalar(QStringLiteral("select cal_flag from wq_sell where store_no=:store_no and "
                                               "order_no=:order_no"),
                                key)) == u"1";
    core::PreparedSql addCost(c,
                              QStringLiteral("update wq_sellmemo set exch_rate=exch_rate+:cost where "
                                             "store_no=:store_no and order_no=:order_no and seq_no=:seq_no"));
    // Stock rows and the purchase lines cost matching draws on are shared with every other
    // workstation: they are written after the walk over the lines, by book, so saves holding the
    // same books in other line orders take them in the same order.
    std::vector<core::StockMove> moves;
    std::vector<std::pair<int, std::function<void()>>> costs; // by book id
    // Collects a move instead of writing it; a quantity of 0 is dropped, so a line changed only in
    // price or remark touches no stock row.
    auto move = [&](int book, int lib, int q, const QString& sign, const QString& position,
                    bool leaves = false) {
        if (q != 0)
            moves.push_back({store, book, lib, q, sign, position, leaves});
    };
    // Matches q copies and adds the result to the line's exch_rate and to the order's total. q is
    // the change in quantity and can be negative, as when a line goes from 8 to 5 and q is -3.
    auto costNow = [&](int row, int q) {
        const int seq = lines_.valueAt(row, fSeq).toInt();
        const double matched = core::MatchSaleCost(
            store, text(lines_.valueAt(row, fName)), lines_.valueAt(row, fBook).toInt(), q,
            lines_.valueAt(row, fPrice).toDouble(), lines_.valueAt(row, fDisc).toDouble(), kind, store,
            orderNo, seq, lines_.valueAt(row, fStsTime).toDateTime(), lines_.valueAt(row, fClient).toInt());
        addCost.exec({{QStringLiteral("cost"), matched},
                      {QStringLiteral("store_no"), store},
                      {QStringLiteral("order_no"), orderNo},
                      {QStringLiteral("seq_no"), seq}});
        result_.cost += matched;
    };
    // Row and quantity are copied into the stored call because the loop has moved on by the time
    // it runs; costNow is held by reference and lives until the end of effects().
    auto cost = [&](int row, int q) {
        if (costing && q != 0)
            costs.push_back({lines_.valueAt(row, fBook).toInt(), [&costNow, row, q] { costNow(row, q); }});
    };
    // Applies to S only: either the line carries a conversion mark, or its source order was found
    // to be a distribution. It is asked for inserted lines alone, as saved ones hold their copies
    // themselves.
    auto tookNoStock = [&](const QVariant& cov, const QVariant& resp) {
        if (kind != u"S")
            return false;
        const QString mark = text(cov);
        return (!mark.isEmpty() && mark != u"0") || distributionSources.contains(text(resp));
    };
    // A kind without a stock operation moves nothing, and its lines are not costed here either.
    if (!op.isEmpty()) {
        for (int r = 0; r < lines_.recordCount(); ++r) {
            const db::RowStatus status = lines_.rowStatus(r);
            if (status == db::RowStatus::Unchanged ||
                (status == db::RowStatus::Inserted &&
                 tookNoStock(lines_.valueAt(r, fCov), lines_.valueAt(r, fResp))))
                continue;
            const int book = lines_.valueAt(r, fBook).toInt();
            const int lib = lines_.valueAt(r, fLib).toInt();
            const int num = lines_.valueAt(r, fNum).toInt();
            const QString position = text(lines_.valueAt(r, fPos));
            if (status == db::RowStatus::Inserted) {
                // A row absent from the map counts as 0. A line of 10 copies with 4 already taken
                // by the distributions moves 6.
                move(book, lib, num - takenFromDistribution.value(r), op, position);
                cost(r, num);
                continue;
            }
            const int oldLib = lines_.oldValueAt(r, fLib).toInt();
            const int oldNum = lines_.oldValueAt(r, fNum).toInt();
            // In the same warehouse only the difference moves: 5 changed to 8 moves 3, and 8
            // changed to 5 moves -3. When the line goes from warehouse 1 with 5 to warehouse 2
            // with 8, the 5 are reversed in the first and the full 8 booked in the second, while
            // cost is still matched for the difference of 3.
            if (lib == oldLib) {
                move(book, lib, num - oldNum, op, position);
            } else {
                move(book, oldLib, oldNum, reverse, QString(), true);
                move(book, lib, num, op, position);
            }
            cost(r, num - oldNum);
        }
        for (int i = 0; i < lines_.deletedCount(); ++i) {
            auto old = [&](const char* f) { return lines_.deletedValue(i, QLatin1String(f)); };
            const int oldNum = old("book_num").toInt();
            // A deleted line is undone by its old quantity with the sign turned: 5 deleted copies
            // are booked as -5 under the same operation. The values come from the deleted rows,
            // which the loop above does not see.
            move(old("book_id").toInt(), old("lib_no").toInt(), -oldNum, op, text(old("lib_position")));
            if (costing && oldNum != 0)
                costs.push_back(
                    {old("book_id").toInt(), [&, i, oldNum] {
                         // The reader is built again inside the stored call, because the outer one
                         // refers to the loop's i, which is gone when the call runs; i and oldNum
                         // are copied for that reason. The line no longer exists, so the matched
                         // cost goes to the order's total only.
                         auto old = [&](const char* f) { return lines_.deletedValue(i, QLatin1String(f)); };
                         result_.cost += core::MatchSaleCost(
                             store, text(old("book_name")), old("book_id").toInt(), -oldNum,
                             old("price").toDouble(), old("discount").toDouble(), kind, store, orderNo,
                             old("seq_no").toInt(), old("sts_time").toDateTime(), old("client_id").toInt());
                     }});
        }
    }
    core::ApplyStockMoves(c, std::move(moves));
    // A stable sort keeps calls for the same book in the order they were collected, lines first
    // and deletions after them, while different books follow their ids.
    std::stable_sort(costs.begin(), costs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [book, run] : costs)
        run();
    // Adds the change to the stored figure and does not replace it, so an order at 50 with a
    // matched difference of -8 ends at 42. A sum of 0 needs no statement.
    if (!isNew() && isSaleOrReturn(kind) && profit && result_.cost != 0) {
        QVariantMap params = key;
        params.insert(QStringLiteral("pf_Profit"), result_.cost);
        c.execSql(
            QStringLiteral("update wq_sell set money_pf=money_pf+:pf_Profit where store_no=:store_no and "
                           "order_no=:order_no"),
            params);
    }

    core::WriteOpLog(result_.logText, orderNo);

    // Walk-in sales are settled by pay mode at the till, never by a voucher.
    if (in_.clientId != 1 && isSaleOrReturn(kind)) {
        // The settlement before and after the change decides the action; an empty answer means the
        // payment records need no change.
        const QString action = core::OrderPaymentAction(
            isNew() ? QStringLiteral("insert") : QStringLiteral("update"), in_.oldSettled, in_.newSettled);
        if (!action.isEmpty())
            core::SyncOrderPayment(store, orderNo, kind, action);
    }

    // Only a change releases the editing entry of the order, and only where the setting is "1"; it
    // is done with the rest of the save, so a failed save does not reach it.
    if (!isNew() && g.USEORDERINUPTSTS.trimmed() == u"1")
        core::ClearEditingLog(kind, orderNo, QStringLiteral("0"));
}

// Runs the save once from start to end. The callback can be empty; when given, it is called after
// the header has been reloaded, so it sees the stored values.
SellSaveResult SellOrderSave::run(const std::function<void()>& afterCommit) {
    numberOrder();
    stampLines();
    setHeaderValues();
    header_.setUpdateSql(HeaderUpdateSql(in_.kind));
    lines_.setUpdateSql(LineUpdateSql(in_.kind, isNew(), in_.writeOriginNumber));

    core::DocumentSave save;
    save.header = &header_;
    save.lines = &lines_;
    // The captured object must outlive the write, which it does because write() is called before
    // run() returns.
    save.effects = [this](db::Connection& c) { effects(c); };
    save.headerCheck.table = QStringLiteral("wq_sell");
    // If the write throws, the code below is skipped: the header keeps the values entered, the
    // callback is not called and no result is returned.
    core::DocumentWriter().write(save);

    // The header as stored: the server's order date, the open amount worked out by the
    // statement, the sts_time a later change compares with.
    header_.close();
    header_.setSql(kHeaderKey);
    header_.setParam(QStringLiteral("store_no"), in_.storeNo);
    header_.setParam(QStringLiteral("order_no"), result_.orderNo);
    header_.open();
    if (afterCommit)
        afterCommit();
    return result_;
}

} // namespace orders
