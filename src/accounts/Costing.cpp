/*
 * Matches waiting sales and supplier returns against purchases, one order per transaction.
 * RunCosting makes sure the store keys exist, lists the orders, passes them one by one to
 * CostSaleOrder or BookReturnOrder, and finally records its start time. The lists are only
 * candidates, read before the order's own transaction; the update of cal_flag inside that
 * transaction decides who handles the order. The keys have to come first, because with several
 * stores the listing joins on them.
 */
#include "accounts/Costing.h"

#include "core/CostMatching.h"
#include "core/DateFormat.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"

namespace accounts {

namespace {

// The trimmed store number follows this prefix, so store 01 uses CALMONEYPFSTORENO01. OrdersToCost
// spells the same prefix inside its SQL, and the two must change together.
const QString kStoreKey = QStringLiteral("CALMONEYPFSTORENO");

// The orders of one header table waiting for the run, with their costing store.
std::vector<CostingOrder> OrdersToCost(const CostingCriteria& c, const QString& table,
                                       const QString& waiting) {
    const core::RunState& g = core::G();
    // With a single store no key is consulted and the order's own store supplies the purchases.
    // Either way the costing store is the fourth column, so the reading loop below need not care.
    const bool stores = g.Gi_StoreCnt > 1;
    QString sql = QStringLiteral("select a.store_no, a.order_no, a.order_date, ") +
                  (stores ? QStringLiteral("k.myvalue") : QStringLiteral("a.store_no")) +
                  QStringLiteral(" from ") + table + QStringLiteral(" a");
    if (stores) {
        // Trimmed in SQL because CostingStoreOf builds the key from the trimmed number; a padded
        // store_no would not match it.
        const QString store = core::sql::IsFirebird() ? QStringLiteral("trim(a.store_no)")
                                                      : QStringLiteral("rtrim(a.store_no)");
        sql += QStringLiteral(" join wq_configure k on k.name=") +
               core::sql::Concat({QStringLiteral("'CALMONEYPFSTORENO'"), store});
    }
    sql += QStringLiteral(" where ") + waiting + QStringLiteral(" and a.order_date<:end_time");
    QVariantMap p{{QStringLiteral("end_time"), c.end}};
    // An optional lower bound, exclusive like the end time. RunCosting records its time under a
    // different key, CAL_MONEYPFLASTTIME, so finishing a run does not move this cut.
    if (core::GetConfigValue(QStringLiteral("CAL_MONEYPFUSEFSTTIME"), QStringLiteral("0")).trimmed() ==
        u"1") {
        const QString text = core::GetConfigValue(QStringLiteral("CAL_LIBMONEYLASTTIME"),
                                                  QStringLiteral("2000/01/01 00:00:00"));
        const QDateTime cut = core::ParseDateTimeText(text);
        // An unreadable time stops the run, because carrying on without the bound would take in
        // orders older than the cut.
        if (!cut.isValid())
            throw db::DbError(QStringLiteral("设置 CAL_LIBMONEYLASTTIME 的时间“%1”无法识别").arg(text));
        sql += QStringLiteral(" and a.order_date>:cut_time");
        p.insert(QStringLiteral("cut_time"), cut);
    }
    if (c.storeNo) {
        sql += QStringLiteral(" and a.store_no=:store_no");
        p.insert(QStringLiteral("store_no"), *c.storeNo);
    }
    // Orders are handled in list sequence, so earlier dates are matched first. Orders with the
    // same date have no fixed sequence among themselves.
    sql += QStringLiteral(" order by a.order_date");
    // The warehouse left out of the current store's costing, read once for the run.
    const QString lib = core::GetConfigValue(QStringLiteral("CAL_MONEYPFNOTINCLLIBNO"), QString()).trimmed();
    std::vector<CostingOrder> orders;
    // The rows are copied out completely before the list is returned, so this query is no longer
    // open when the orders' transactions start.
    db::Query q = core::MainDb().exec(sql, p);
    while (q.next()) {
        // The fields are filled by position, and costStore comes before orderDate, hence column 3
        // before column 2. The order number stays untrimmed and goes back into later where clauses
        // exactly as read.
        CostingOrder o{q.value(0).toString().trimmed(),
                       q.value(1).toString(),
                       q.value(3).toString().trimmed(),
                       q.value(2).toDateTime(),
                       {}};
        if (o.storeNo == g.Gs_StoreNo.trimmed())
            o.excludedLib = lib;
        orders.push_back(std::move(o));
    }
    return orders;
}

struct Line {
    int seqNo = 0;
    int bookId = 0;
    QString bookName;
    int bookNum = 0;
    double price = 0, discount = 0;
    QString ctype;
    QDateTime stsTime;
    int clientId = 0;
};

std::vector<Line> LinesOf(const QString& lineTable, const CostingOrder& order) {
    const QString& lib = order.excludedLib;
    QVariantMap p{{QStringLiteral("store_no"), order.storeNo}, {QStringLiteral("order_no"), order.orderNo}};
    QString sql =
        QStringLiteral("select seq_no, book_id, book_name, book_num, price, discount, ctype, sts_time, "
                       "client_id from ") +
        lineTable + QStringLiteral(" where store_no=:store_no and order_no=:order_no");
    // A null lib_no makes <> neither true nor false, so without the second test lines with no
    // warehouse would drop out. Lines excluded here are not matched, yet their order still counts
    // as handled.
    if (!lib.isEmpty()) {
        sql += QStringLiteral(" and (lib_no<>:lib_no or lib_no is null)");
        p.insert(QStringLiteral("lib_no"), lib.toInt());
    }
    sql += QStringLiteral(" order by seq_no");
    std::vector<Line> lines;
    db::Query q = core::MainDb().exec(sql, p);
    while (q.next())
        lines.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(),
                         q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toString().trimmed(),
                         q.value(7).toDateTime(), q.value(8).toInt()});
    return lines;
}

} // namespace

std::vector<CostingOrder> SalesToCost(const CostingCriteria& c) {
    return OrdersToCost(c, QStringLiteral("wq_sell"),
                        QStringLiteral("a.cal_flag='0' and a.ctype in ('S','C')"));
}

std::vector<CostingOrder> ReturnsToBook(const CostingCriteria& c) {
    return OrdersToCost(
        c, QStringLiteral("wq_loading"),
        QStringLiteral("a.ctype='B' and (a.cal_flag='0' or a.cal_flag='' or a.cal_flag is null)"));
}

bool CostSaleOrder(const CostingOrder& order) {
    db::Connection& c = core::MainDb();
    bool costed = false;
    db::RunInRetriedTransaction(c, [&] {
        // Reset on entry because the body can run again after a conflict. Otherwise a first
        // attempt that got to the end and failed to commit would leave true behind, even if the
        // next attempt finds the order already claimed.
        costed = false;
        const QVariantMap key{{QStringLiteral("store_no"), order.storeNo},
                              {QStringLiteral("order_no"), order.orderNo}};
        // The claim comes first: of two workstations running at once only one gets the order.
        if (c.execSql(QStringLiteral("update wq_sell set cal_flag='1' where store_no=:store_no and "
                                     "order_no=:order_no and cal_flag='0'"),
                      key) == 0)
            return;
        const QDateTime& orderDate = order.orderDate;
        double total = 0;
        for (const Line& l : LinesOf(QStringLiteral("wq_sellmemo"), order)) {
            // A line without a time of its own is matched at the order's date.
            const double cost = core::MatchSaleCost(
                order.costStore, l.bookName, l.bookId, l.bookNum, l.price, l.discount, l.ctype, order.storeNo,
                order.orderNo, l.seqNo, l.stsTime.isValid() ? l.stsTime : orderDate, l.clientId);
            total += cost;
            c.execSql(QStringLiteral("update wq_sellmemo set exch_rate=:cost where store_no=:store_no and "
                                     "order_no=:order_no and seq_no=:seq_no"),
                      {{QStringLiteral("cost"), cost},
                       {QStringLiteral("store_no"), order.storeNo},
                       {QStringLiteral("order_no"), order.orderNo},
                       {QStringLiteral("seq_no"), l.seqNo}});
        }
        // Lines costing 30 and 12.5 give 42.5. An order with no lines to match gets 0 and is still
        // reported as costed.
        c.execSql(QStringLiteral(
                      "update wq_sell set money_pf=:cost where store_no=:store_no and order_no=:order_no"),
                  {{QStringLiteral("cost"), total},
                   {QStringLiteral("store_no"), order.storeNo},
                   {QStringLiteral("order_no"), order.orderNo}});
        costed = true;
    });
    return costed;
}

bool BookReturnOrder(const CostingOrder& order) {
    db::Connection& c = core::MainDb();
    bool booked = false;
    db::RunInRetriedTransaction(c, [&] {
        booked = false;
        const QVariantMap key{{QStringLiteral("store_no"), order.storeNo},
                              {QStringLiteral("order_no"), order.orderNo}};
        // This condition has to accept the same flags as ReturnsToBook; an order listed there but
        // refused here would turn up in every run and never be booked.
        if (c.execSql(
                QStringLiteral("update wq_loading set cal_flag='1' where store_no=:store_no and "
                               "order_no=:order_no and (cal_flag='0' or cal_flag='' or cal_flag is null)"),
                key) == 0)
            return;
        // The supplier is not part of CostingOrder, so the header is read here, inside the
        // transaction that claimed it.
        db::Query h =
            c.exec(QStringLiteral("select order_date, client_id from wq_loading where store_no=:store_no and "
                                  "order_no=:order_no"),
                   key);
        QDateTime orderDate;
        int supplier = 0;
        if (h.next()) {
            orderDate = h.value(0).toDateTime();
            supplier = h.value(1).toInt();
        }
        h.finish();
        for (const Line& l : LinesOf(QStringLiteral("wq_loadmemo"), order))
            core::MatchReturnCost(order.costStore, l.bookName, l.bookId, l.bookNum, l.price, l.discount,
                                  l.ctype, order.storeNo, order.orderNo, l.seqNo,
                                  l.stsTime.isValid() ? l.stsTime : orderDate,
                                  l.clientId != 0 ? l.clientId : supplier);
        booked = true;
    });
    return booked;
}

QString CostingStoreOf(const QString& storeNo) {
    return core::GetConfigValue(kStoreKey + storeNo.trimmed(), core::G().Gs_StoreNo).trimmed();
}

CostingResult RunCosting(const CostingCriteria& c) {
    // Taken before the orders are listed, so an order saved while the run is going on is dated
    // after the recorded time rather than before it.
    const QDateTime started = core::GetServerDateTime();
    if (core::G().Gi_StoreCnt > 1) {
        QStringList stores;
        db::Query q = core::MainDb().exec(QStringLiteral("select store_no from wq_store order by store_no"));
        while (q.next())
            stores << q.value(0).toString().trimmed();
        q.finish();
        // Called for its side effect of creating a missing key; the returned store is not needed
        // here. The store list was read to its end and closed first.
        for (const QString& store : stores)
            CostingStoreOf(store);
    }
    // The counts cover orders this run claimed itself: of 10 listed with 2 taken by another
    // workstation, 8 are counted.
    CostingResult result;
    for (const CostingOrder& order : SalesToCost(c))
        result.sales += CostSaleOrder(order) ? 1 : 0;
    for (const CostingOrder& order : ReturnsToBook(c))
        result.returns += BookReturnOrder(order) ? 1 : 0;
    // Reached only when no order threw. After a failure the earlier time stays in place, while
    // orders already committed remain costed and are not listed again.
    core::SetConfigValue(QStringLiteral("CAL_MONEYPFLASTTIME"),
                         started.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    return result;
}

// Uses the same flag and kinds as SalesToCost but neither its date bounds nor its key join, so the
// count can stay above zero after a complete run.
int CountUncosted() {
    return core::MainDb()
        .scalar(QStringLiteral("select count(*) from wq_sell where cal_flag='0' and ctype in ('S','C')"))
        .toInt();
}

} // namespace accounts
