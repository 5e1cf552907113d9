/*
 * Turns allotted lines into distribution orders, one per client, and hands headers, lines and all
 * follow-up changes to a single document save. run() first numbers, then writes: number() groups
 * in_.lines into orders_ and fills lineOrders_ and lineSeq_, which run parallel to in_.lines and
 * which write() reads by index. The save calls effects() back to lower the customer orders served,
 * check and move stock, record payments and log entries, and lower the wq_loadmemo lines. Input
 * lines with bookId 0 produce nothing but keep their slot, so that the indexes match.
 */
#include "orders/DistGenerate.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/OrderLines.h"
#include "core/Payments.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "orders/OrderAmounts.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orders {

namespace {

QString trimmed(const QVariant& v) {
    return v.toString().trimmed();
}

// A line's key as (store, order, seq).
using LineKey = std::tuple<QString, QString, int>;

} // namespace

DistGenerate::DistGenerate(DistInput input) : in_(std::move(input)) {}

// The parameter names must match the fields write() sets. It sets no sts_time on a line, because
// that placeholder is replaced by the server's time here.
QString DistGenerate::LineInsertSql() {
    return core::ReplaceServerTime(
        QStringLiteral(
            "insert into "
            "wq_sellmemo(tempnumber,originnumber,order_no,lib_no,pack,pack_num,seq_no,book_id,isbn,"
            "price,exch_rate,lib_position,publish,in_mode,remark,add_mesg,resp_no,book_name,money_m,money_s,"
            "book_num,discount,store_no,sts,sts_time,trans_flag,client_id,ctype) values(:tempnumber,"
            ":originnumber,:order_no,:lib_no,:pack,:pack_num,:seq_no,:book_id,:isbn,:price,:exch_rate,"
            ":lib_position,:publish,:in_mode,:remark,:add_mesg,:resp_no,:book_name,:money_m,:money_s,"
            ":book_num,:discount,:store_no,:sts,:sts_time,:trans_flag,:client_id,:ctype)"),
        QStringLiteral(":sts_time"));
}

// Here the replaced placeholder is :order_date, while :sts_time stays a parameter that write()
// fills from the local clock. The two need not be equal.
QString DistGenerate::HeaderInsertSql() {
    return core::ReplaceServerTime(
        QStringLiteral("insert into wq_sell (order_no,client_id,order_date,mode_id,sent_mode,other_fee,rate,"
                       "to_date,discount,remark,book_sum,money_s,money_m,money_no,invoice_mno,rec_num,"
                       "print_num,operator,salesman,sts,sts_time,ctype,trans_flag,store_no,money_pf,"
                       "client_ono,cflag) values(:order_no,:client_id,:order_date,:mode_id,:sent_mode,"
                       ":other_fee,:rate,:to_date,:discount,:remark,:book_sum,:money_s,:money_m,:money_no,"
                       ":invoice_mno,:rec_num,:print_num,:operator,:salesman,:sts,:sts_time,:ctype,"
                       ":trans_flag,:store_no,:money_pf,:client_ono,:cflag)"),
        QStringLiteral(":order_date"));
}

// Returns -1 when the client has no order yet, which tells number() to open one.
int DistGenerate::orderIndexOf(int clientId) const {
    for (int i = 0; i < orders_.size(); ++i)
        if (orders_[i].clientId == clientId)
            return i;
    return -1;
}

// Groups the lines by client in order of first appearance: clients 5, 8, 5 give two orders, and
// their lines get the sequence numbers 1, 1, 2. Earlier results are cleared first, so calling this
// again draws new order numbers.
void DistGenerate::number() {
    const core::RunState& g = core::G();
    orders_.clear();
    lineOrders_.clear();
    lineSeq_.clear();
    QHash<QString, QString> salesmen; // source store + order -> salesman, read once per order
    for (const DistLine& l : in_.lines) {
        // The blank entries keep lineOrders_ and lineSeq_ as long as in_.lines; without them every
        // later line would be written under its neighbour's number.
        if (l.bookId == 0) {
            lineOrders_ << QString();
            lineSeq_ << 0;
            continue;
        }
        int i = orderIndexOf(l.clientId);
        if (i < 0) {
            DistOrder o;
            o.clientId = l.clientId;
            o.orderNo = core::NewOrderNo(in_.kind);
            // Drawn once per order and not per line, and only for kind S when the setting is on.
            if (in_.kind == u"S" && g.USECLIENTONO.trimmed() == u"1")
                o.clientOno = core::NewClientSubNo(g.Gs_StoreNo, l.clientId, QStringLiteral("C"));
            // The salesman comes from the source order of the client's first line; later lines
            // with other sources do not change it. If that source order is not found, the operator
            // is used instead.
            if (!l.sourceOrderNo.isEmpty()) {
                const QString key = l.sourceStoreNo + u'\x1f' + l.sourceOrderNo;
                if (!salesmen.contains(key)) {
                    db::Query q = core::MainDb().exec(
                        QStringLiteral("select salesman from wq_sell where store_no=:s and order_no=:o"),
                        {{QStringLiteral("s"), l.sourceStoreNo}, {QStringLiteral("o"), l.sourceOrderNo}});
                    salesmen.insert(key, q.next() ? trimmed(q.value(0)) : g.Gs_Operator);
                }
                o.salesman = salesmen.value(key);
            }
            orders_ << o;
            i = int(orders_.size()) - 1;
        }
        // Taken after the append above, because appending can move the list's elements and would
        // leave an earlier reference dangling.
        DistOrder& o = orders_[i];
        // recNum serves both as the sequence number of this line and, after the last one, as the
        // line count in the header.
        ++o.recNum;
        o.bookSum += l.bookNum;
        o.moneyM += l.moneyM;
        o.moneyS += l.moneyS;
        lineOrders_ << o.orderNo;
        lineSeq_ << o.recNum;
    }
    numbered_ = true;
}

// Failures are reported by throwing, so that the surrounding save is given up as a whole. The
// stock check has to come before the stock moves, or it would compare the demand with stock
// already reduced by it.
void DistGenerate::effects(db::Connection& c) {
    const QString& store = in_.storeNo;
    const bool wholesale = in_.kind == u"S";

    // Customer-order lines served: what each line gets in all, never more than it still owes, and
    // only while it orders the title the allotment read there (the line's own unless the clerk
    // allotted it as another title's order).
    struct Served {
        int distributed = 0;
        int outstanding = 0; // as read
        QString bookName;
    };
    // The book is part of the key, so lines that treat the same source line as orders for
    // different titles are checked separately. The map is sorted, so source lines are updated in
    // key order whatever the order of the input.
    QMap<std::tuple<QString, QString, int, int>, Served> served; // (store, order, seq, book) ->
    for (const DistLine& l : in_.lines) {
        if (l.bookId == 0 || l.sourceOrderNo.isEmpty())
            continue;
        // A sourceBookId of 0 means that the customer ordered the same title the line distributes.
        const int ordered = l.sourceBookId != 0 ? l.sourceBookId : l.bookId;
        Served& s = served[{l.sourceStoreNo, l.sourceOrderNo, l.sourceSeqNo, ordered}];
        // Several lines can serve one source line, so their copies are summed. The outstanding
        // quantity is replaced instead, because it describes the source line as a whole and would
        // otherwise be counted once per line.
        s.distributed += l.bookNum;
        s.outstanding = l.sourceOutstanding;
        s.bookName = l.bookName;
    }
    if (!served.isEmpty()) {
        core::PreparedSql lower(
            c, QStringLiteral("update wq_sellmemo set book_num=book_num-:qty,trans_time=") +
                   core::sql::ServerClock() +
                   QStringLiteral(" where store_no=:store_no and order_no=:order_no and seq_no=:seq_no and "
                                  "ctype='Y' and book_id=:book_id and book_num>=:qty"));
        core::PreparedSql bookOf(
            c, QStringLiteral("select book_id from wq_sellmemo where store_no=:store_no and "
                              "order_no=:order_no and seq_no=:seq_no and ctype='Y'"));
        core::PreparedSql stamp(c, QStringLiteral("update wq_sell set sts_time=") + core::sql::ServerClock() +
                                       QStringLiteral(" where store_no=:store_no and order_no=:order_no"));
        QList<std::pair<QString, QString>> orders;
        for (auto it = served.cbegin(); it != served.cend(); ++it) {
            const auto& [s, o, seq, book] = it.key();
            const QVariantMap line{{QStringLiteral("store_no"), s},
                                   {QStringLiteral("order_no"), o},
                                   {QStringLiteral("seq_no"), seq}};
            // Lines of 30 and 20 copies against 40 outstanding take off 40. The other 10 are still
            // distributed, but the customer order is not lowered by them.
            const int taken = std::min(it->distributed, it->outstanding);
            QVariantMap lowering = line;
            lowering.insert(QStringLiteral("qty"), taken);
            lowering.insert(QStringLiteral("book_id"), book);
            // Entered when there is nothing to take or when the update changed no row. The title
            // is looked up first: a source line now ordering another book is refused even with
            // nothing to take. If the title agrees, only a failed update is an error, since a
            // source that owes nothing needs no change.
            if (taken <= 0 || lower.execRows(lowering) != 1) {
                if (db::Query q = bookOf.exec(line); q.next() && q.value(0).toInt() != book)
                    throw db::DbError(QStringLiteral("收订单 %1 第 %2 条不是《%3》的收订，不能分给它。")
                                          .arg(o)
                                          .arg(seq)
                                          .arg(it->bookName));
                if (taken > 0)
                    throw db::DbError(
                        QStringLiteral("收订单 %1 的《%2》已被其他窗口或工作站改过，请重新检索后再分发。")
                            .arg(o, it->bookName));
            }
            if (!orders.contains(std::pair{s, o}))
                orders << std::pair{s, o};
        }
        // Waits until all source lines are lowered, so that each order is stamped and checked for
        // closing once, with its final quantities.
        for (const auto& [s, o] : orders) {
            stamp.exec({{QStringLiteral("store_no"), s}, {QStringLiteral("order_no"), o}});
            core::CloseOrderIfDone(s, o, QStringLiteral("C"));
        }
    }
    if (in_.checkStock)
        checkStock(c);
    // Each move takes the distributed copies out of the line's own warehouse. The full bookNum is
    // used here, including copies beyond what the customer order still owed.
    std::vector<core::StockMove> moves;
    for (const DistLine& l : in_.lines)
        if (l.bookId != 0)
            moves.push_back({store, l.bookId, l.libNo, l.bookNum, QStringLiteral("-"), QString()});
    core::ApplyStockMoves(c, std::move(moves));

    for (const DistOrder& o : orders_) {
        // A payment is recorded only for a settled order of kind S; the log entry below is written
        // for each order of both kinds.
        if (wholesale && in_.settled)
            core::SyncOrderPayment(store, o.orderNo, QStringLiteral("S"), QStringLiteral("insert"));
        core::WriteOpLog(wholesale ? core::OpLogType::DistributionMadeWholesale
                                   : core::OpLogType::DistributionMadeSale,
                         o.orderNo);
    }

    if (!in_.reductions.isEmpty()) {
        // Several rows may lower one X line: each line once, by their sum.
        QMap<LineKey, DistReduction> byLine;
        for (const DistReduction& r : in_.reductions) {
            const LineKey k{r.storeNo, r.orderNo, r.seqNo};
            auto it = byLine.find(k);
            if (it == byLine.end()) {
                byLine.insert(k, r);
            } else {
                // The sum is worked out before the assignment, which overwrites the quantity held
                // so far. Rows of 10 and 15 for one line become a single reduction of 25, with the
                // title, price and outstanding quantity of the last row.
                const int sum = it->bookNum + r.bookNum;
                *it = r;
                it->bookNum = sum;
            }
        }
        // Besides lowering the quantity, this writes the title, isbn, price and publisher from the
        // reduction into the line. The book id is a condition, so a line that now holds another
        // book is not overwritten.
        core::PreparedSql lower(
            c, QStringLiteral("update wq_loadmemo set book_num=book_num-:qty,book_name=:book_name,isbn=:isbn,"
                              "price=:price,publish=:publish where store_no=:store_no and order_no=:order_no "
                              "and seq_no=:seq_no and book_id=:book_id and book_num>=:qty"));
        core::PreparedSql stamp(c, QStringLiteral("update wq_loading set sts_time=") +
                                       core::sql::ServerClock() +
                                       QStringLiteral(" where store_no=:store_no and order_no=:order_no"));
        QList<std::pair<QString, QString>> orders;
        for (const DistReduction& r : byLine) {
            // Capped at what was outstanding when it was read: a reduction of 25 against 20 takes
            // 20. A line with nothing to take is skipped and does not cause its order to be
            // stamped.
            const int taken = std::min(r.bookNum, r.outstanding);
            if (taken <= 0)
                continue;
            // No changed row means that the line is gone, holds another book or has fewer copies
            // left than were read, so the distribution is refused.
            if (lower.execRows({{QStringLiteral("qty"), taken},
                                {QStringLiteral("book_name"), r.bookName},
                                {QStringLiteral("isbn"), r.isbn},
                                {QStringLiteral("price"), r.price},
                                {QStringLiteral("publish"), r.publish},
                                {QStringLiteral("store_no"), r.storeNo},
                                {QStringLiteral("order_no"), r.orderNo},
                                {QStringLiteral("seq_no"), r.seqNo},
                                {QStringLiteral("book_id"), r.bookId}}) != 1)
                throw db::DbError(
                    QStringLiteral("报订单 %1 的《%2》已被其他窗口或工作站改过，请重新检索后再分发。")
                        .arg(r.orderNo, r.bookName));
            if (!orders.contains(std::pair{r.storeNo, r.orderNo}))
                orders << std::pair{r.storeNo, r.orderNo};
        }
        for (const auto& [s, o] : orders)
            stamp.exec({{QStringLiteral("store_no"), s}, {QStringLiteral("order_no"), o}});
    }
}

// Adds up the demand before comparing, so that lines which fit one by one but not together are
// caught: 6 and 7 copies of a book in one warehouse need 13 and fail against a stock of 10.
void DistGenerate::checkStock(db::Connection& c) const {
    // What the lines take, by book and warehouse, in the order they first appear.
    QList<std::pair<int, int>> order;
    QHash<std::pair<int, int>, std::pair<qint64, QString>> demand; // -> (copies, book name)
    for (const DistLine& l : in_.lines) {
        if (l.bookId == 0 || l.bookNum == 0)
            continue;
        const std::pair<int, int> key{l.bookId, l.libNo};
        // Has to be tested before demand[key] below, because that access creates the entry and the
        // key would then not be listed.
        if (!demand.contains(key))
            order << key;
        auto& d = demand[key];
        d.first += l.bookNum;
        d.second = l.bookName;
    }
    core::PreparedSql stock(c, QStringLiteral("select lib from wq_libup where store_no=:store_no and "
                                              "book_id=:book_id and lib_no=:lib_no"));
    for (const auto& key : order) {
        db::Query q = stock.exec({{QStringLiteral("store_no"), in_.storeNo},
                                  {QStringLiteral("book_id"), key.first},
                                  {QStringLiteral("lib_no"), key.second}});
        // A book without a stock row for the warehouse counts as 0 copies.
        const qint64 have = q.next() ? q.value(0).toLongLong() : 0;
        const auto& [need, name] = demand.value(key);
        // Stops at the first shortage in the order of the input lines, so the message names the
        // title that comes first there.
        if (have < need)
            throw db::DbError(QStringLiteral("此书目库存不够：《%1》要分发 %2 册，库存只有 %3 册。")
                                  .arg(name)
                                  .arg(need)
                                  .arg(have));
    }
}

void DistGenerate::write() {
    // The per-line lists are filled by number(); without them the index access below would run
    // past their end.
    if (!numbered_)
        throw db::DbError(QStringLiteral("分发单还没有编号，不能生成。"));
    const core::RunState& g = core::G();
    const QDateTime now = QDateTime::currentDateTime();

    db::Dataset headers, lines;
    // Both datasets start without rows and serve as buffers with the table's columns. Rows are
    // only appended to them, so of the three statements just the insert is given.
    headers.setSql(core::sql::NoRows(QStringLiteral("select * from wq_sell")));
    headers.setUpdateSql({HeaderInsertSql(), QString(), QString()});
    headers.open();
    lines.setSql(core::sql::NoRows(QStringLiteral("select * from wq_sellmemo")));
    lines.setUpdateSql({LineInsertSql(), QString(), QString()});
    lines.open();

    // Runs by index and not by element, because the order number and sequence number come from the
    // parallel lists at the same position.
    for (int i = 0; i < in_.lines.size(); ++i) {
        const DistLine& l = in_.lines[i];
        if (l.bookId == 0)
            continue;
        lines.append();
        lines.setValue(QStringLiteral("tempnumber"), 0);
        // Together with resp_no below this points back to the customer order line served. It is 0
        // when the line has no source order.
        lines.setValue(QStringLiteral("originnumber"), l.sourceOrderNo.isEmpty() ? 0 : l.sourceSeqNo);
        lines.setValue(QStringLiteral("order_no"), lineOrders_[i]);
        lines.setValue(QStringLiteral("lib_no"), l.libNo);
        lines.setValue(QStringLiteral("pack"), l.pack);
        lines.setValue(QStringLiteral("pack_num"), l.packNum);
        lines.setValue(QStringLiteral("seq_no"), lineSeq_[i]);
        lines.setValue(QStringLiteral("book_id"), l.bookId);
        lines.setValue(QStringLiteral("isbn"), l.isbn);
        lines.setValue(QStringLiteral("price"), l.price);
        lines.setValue(QStringLiteral("exch_rate"), 0);
        lines.setValue(QStringLiteral("lib_position"), l.libPosition);
        lines.setValue(QStringLiteral("publish"), l.publish);
        lines.setValue(QStringLiteral("in_mode"), l.inMode);
        lines.setValue(QStringLiteral("remark"), l.remark);
        lines.setValue(QStringLiteral("add_mesg"), l.addMesg);
        lines.setValue(QStringLiteral("resp_no"), l.sourceOrderNo);
        lines.setValue(QStringLiteral("book_name"), l.bookName);
        lines.setValue(QStringLiteral("money_m"), l.moneyM);
        lines.setValue(QStringLiteral("money_s"), l.moneyS);
        lines.setValue(QStringLiteral("book_num"), l.bookNum);
        lines.setValue(QStringLiteral("discount"), l.discount);
        lines.setValue(QStringLiteral("store_no"), in_.storeNo);
        lines.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        lines.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
        lines.setValue(QStringLiteral("client_id"), l.clientId);
        lines.setValue(QStringLiteral("ctype"), in_.kind);
        lines.post();
    }
    for (const DistOrder& o : orders_) {
        // The open amounts are worked out from the discounted total and whether the distribution
        // is settled, not from the list value.
        const OpenAmounts amounts = NewOrderOpenAmounts(o.moneyS, in_.settled, QString());
        headers.append();
        headers.setValue(QStringLiteral("order_no"), o.orderNo);
        headers.setValue(QStringLiteral("client_id"), o.clientId);
        headers.setValue(QStringLiteral("mode_id"), 1);
        headers.setValue(QStringLiteral("sent_mode"), in_.sentMode);
        headers.setValue(QStringLiteral("other_fee"), 0);
        headers.setValue(QStringLiteral("rate"), 0);
        // The date falls 20 days after the save, by the local clock.
        headers.setValue(QStringLiteral("to_date"), now.addDays(20));
        // The discount the lines give, as the order windows show it.
        headers.setValue(QStringLiteral("discount"),
                         o.moneyM != 0 ? std::round(o.moneyS / o.moneyM * 1000.0) / 1000.0 : 0.0);
        headers.setValue(QStringLiteral("remark"), QString());
        headers.setValue(QStringLiteral("book_sum"), o.bookSum);
        headers.setValue(QStringLiteral("money_s"), o.moneyS);
        headers.setValue(QStringLiteral("money_m"), o.moneyM);
        headers.setValue(QStringLiteral("money_no"), amounts.money_no);
        headers.setValue(QStringLiteral("invoice_mno"), amounts.invoice_mno);
        headers.setValue(QStringLiteral("rec_num"), o.recNum);
        headers.setValue(QStringLiteral("print_num"), 0);
        headers.setValue(QStringLiteral("operator"), g.Gs_Operator);
        headers.setValue(QStringLiteral("salesman"), o.salesman);
        headers.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        headers.setValue(QStringLiteral("sts_time"), now);
        headers.setValue(QStringLiteral("ctype"), in_.kind);
        headers.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
        headers.setValue(QStringLiteral("store_no"), in_.storeNo);
        headers.setValue(QStringLiteral("money_pf"), 0);
        headers.setValue(QStringLiteral("client_ono"), o.clientOno);
        headers.setValue(QStringLiteral("cflag"), QStringLiteral("J"));
        headers.post();
    }

    core::DocumentSave save;
    // The save holds pointers to the two local datasets, so it is usable only within this
    // function.
    save.header = &headers;
    save.lines = &lines;
    // Passing effects() as a callback lets its updates run on the connection the writer hands
    // over, as part of the same save as the headers and lines.
    save.effects = [this](db::Connection& c) { effects(c); };
    core::DocumentWriter().write(save);
}

// Numbers already drawn by an earlier call of number() are kept, so the orders are written under
// those and no second set is used up.
void DistGenerate::run() {
    if (!numbered_)
        number();
    write();
}

} // namespace orders
