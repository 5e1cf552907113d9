// The stock query over the whole catalogue (its first page and its totals) and the ending of a
// stock-taking of 10 000 counted lines under 库存全部清零.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "core/RunState.h"
#include "db/DbError.h"
#include "db/ResultList.h"
#include "stock/LibQuery.h"
#include "stock/StockTaking.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

// Registers three cases that set a project routine beside plain prepared SQL for the same work:
// the first page of a stock query, its totals, and the ending of a stock-taking. The callbacks of
// a case capture nothing, so what one leaves for the next lives in function-local statics: query()
// for the first two cases, ending() for the third. Setup fills that state, the measured bodies
// read it, and the last lambda replaces it with an empty value. Both query cases share one Query,
// so their callbacks must not be interleaved.
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// The menu's stock query of the own store, ordered by name, with nothing else filled in.
stock::LibQuerySql menuQuery(BenchData& d) {
    stock::LibQueryCriteria c;
    // The store item is the store number, a hyphen and 总店, so a store 80001 would give "80001-总店".
    c.StoreItem = d.storeNo + QStringLiteral("-总店");
    c.OrderText = QStringLiteral("名称");
    return stock::BuildLibQuerySql(c);
}

// Both query cases fill sql; list and plainList serve only the first page, plainTotals only the
// totals.
struct Query {
    stock::LibQuerySql sql;
    std::unique_ptr<db::ResultList> list;
    Plain plainList, plainTotals;
};
Query& query() {
    static Query q;
    return q;
}

Registration firstPage{{
    QStringLiteral("Stock query first page (200 rows)"),
    [](BenchData& d) {
        Query& q = query();
        q.sql = menuQuery(d);
        q.list = std::make_unique<db::ResultList>();
        // The fastest statement of these rows: the titles in name order as the outer stream, each
        // title's stock row of the store by its key.
        q.plainList = PreparePlain(
            d,
            QStringLiteral(
                "select b.publish, b.name, b.isbn, b.self_no, b.price, a.store_no, a.lib_no, a.lib, "
                "a.lib_low, "
                "a.lib_position, a.sts_time, b.author, b.in_discount, b.discount, b.sale_discount, "
                "b.fst_price, "
                "b.in_price, b.id, b.self_class, b.book_class, b.publish_date, b.in_mode, b.pub_time, "
                "b.seq_no "
                "pub_no, b.issue_no, b.pack, a.lib*b.price money_m, a.lib*b.price*b.in_discount money_s, "
                "b.trans_flag, b.busi_class, b.media, b.input_time, a.sts from wq_bookinfo b left join "
                "wq_libup "
                "a on a.store_no=:s and a.book_id=b.id and a.store_no=b.store_no where a.store_no=:s order "
                "by "
                "b.name"),
            {{QStringLiteral("s"), d.storeNo}});
    },
    [](BenchData& d) {
        Query& q = query();
        q.list->open(*d.connection, q.sql.List.text, q.sql.List.params);
        // The test is for equality, so a list reporting more than one page fails as well as a
        // short one. The store therefore needs at least a full page of stock rows.
        if (q.list->rowCount() != db::ResultList::kDefaultPageSize)
            Fail("the first page is short");
        // The list object is reused by the next run, so its result is closed here and opened again
        // there.
        q.list->close();
    },
    [](BenchData&) { RunPlain(query().plainList, db::ResultList::kDefaultPageSize); },
    [] { query() = {}; },
}};

Registration totals{{
    QStringLiteral("Stock query totals"),
    [](BenchData& d) {
        Query& q = query();
        q.sql = menuQuery(d);
        // The plain side runs the very text and parameters that ReadTotals gets, so the two differ
        // only in the code around the statement.
        q.plainTotals = PreparePlain(d, q.sql.Totals.text, q.sql.Totals.params);
    },
    [](BenchData& d) {
        const Query& q = query();
        if (db::ReadTotals(*d.connection, q.sql.Totals.text, q.sql.Totals.params).isEmpty())
            Fail("no totals");
    },
    [](BenchData&) { RunPlain(query().plainTotals, 1); },
    [] { query() = {}; },
}};

// A store of its own with 10 000 stock rows, so the other cases keep their stock.
const QString kCountStore = QStringLiteral("80099");
// Must agree with the literals "book_id<=10000" and "lib_no=1" in prepareCounts, which are not
// derived from it; change them together.
constexpr int kCounted = 10000;

// confirmed holds the row ids of the open counts: the project's ending receives them in its
// request, the plain one compares them with what it finds. The statements are kept here but
// prepared anew in each plain run.
struct Ending {
    std::vector<int> confirmed;
    std::unique_ptr<QSqlQuery> openIds, zeroLines, zeroStock, openLines, update, insert, close, log;
};
Ending& ending() {
    static Ending e;
    return e;
}

// params is taken by value so that the store can be added to it. An "s" passed by the caller is
// overwritten, which is why the setup names its source store :own.
void runSql(BenchData& d, const QString& sql, QVariantMap params = {}) {
    params.insert(QStringLiteral("s"), kCountStore);
    d.connection->execSql(sql, params);
}

// Stock back to 5 everywhere, no lines, then 10 000 open counts of 7.
void prepareCounts(BenchData& d) {
    // The counted warehouse is one of the store's: an ending refuses counts of a warehouse it has not.
    runSql(d, QStringLiteral("update or insert into wq_lib_info (id, lib_name, store_no, remark) "
                             "values (1, '一号仓', :s, '') matching (store_no, id)"));
    // Removes the lines closed by the previous ending along with the zero lines it added, so the
    // history does not grow from run to run.
    runSql(d, QStringLiteral("delete from wq_libup_history where store_no=:s"));
    // An ending leaves 7 on the counted rows and 0 on the others. Zeroing skips rows already at 0,
    // so without this a second run would have fewer rows to write.
    runSql(d, QStringLiteral("update wq_libup set lib=5 where store_no=:s"));
    // The 2 in lib_low is the count less the stock, 7 - 5. Status '9' marks a line as open.
    runSql(d, QStringLiteral(
                  "insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
                  "lib_position,operator,trans_flag) select book_id,7,2,store_no,lib_no,'9',"
                  "current_timestamp,'',cast('管理员' as varchar(20)),'0' from wq_libup where store_no=:s"
                  " and book_id<=10000 and lib_no=1"));
    // Read after the insert, because every preparation creates new lines. The plain side compares
    // element by element, so the order must be that of row_id.
    ending().confirmed = stock::OpenLineIds(*d.connection, kCountStore);
    if (int(ending().confirmed.size()) != kCounted)
        Fail("the counts are not all there");
}

// The caller owns the returned query; the plain ending puts each one straight into a unique_ptr.
QSqlQuery* prepared(BenchData& d, const QString& sql) {
    auto* q = new QSqlQuery(d.connection->database());
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        Fail("prepare failed: %s", qPrintable(q->lastError().text()));
    return q;
}

// An ending uses up its open counts and changes the stock, so prepareCounts is handed over twice,
// in the last two places, to restore the same starting state.
Registration endStockTaking{{
    QStringLiteral("End stock-taking of 10000 lines, all stock zeroed"),
    [](BenchData& d) {
        // Every stock row of the first 20 000 titles, warehouse 1 and 2, moved into a store of its own.
        runSql(d,
               QStringLiteral("insert into wq_libup (store_no,book_id,lib_no,lib,lib_low,lib_position,sts,"
                              "trans_flag) select :s,book_id,lib_no,5,0,'','0','0' from wq_libup where"
                              " store_no=:own and book_id<=20000"),
               {{QStringLiteral("own"), d.storeNo}});
    },
    [](BenchData& d) {
        stock::EndRequest r;
        r.StoreNo = kCountStore;
        r.Operator = QStringLiteral("管理员");
        // With this scope stock that nobody counted goes to zero too, which the plain side does
        // with zeroLines and zeroStock.
        r.Scope = stock::ZeroScope::All;
        r.ConfirmedLines = ending().confirmed;
        stock::EndStockTaking(*d.connection, r);
    },
    [](BenchData& d) {
        // The same statements in one transaction, prepared as the project prepares them: afresh
        // in each transaction, since the driver ties a prepared statement to the transaction it
        // was prepared in and refuses it once that has ended.
        Ending& e = ending();
        DriverTransaction tx(*d.connection);
        {
            // Each reset also destroys the statement left over from the previous run.
            e.openIds.reset(prepared(
                d, "select row_id from wq_libup_history where store_no=? and sts='9' order by row_id"));
            // Writes a closed line for each stocked row without an open count: stock 5 becomes lib
            // 0 and lib_low -5. It has to run before zeroStock, since it reads the old quantity
            // and skips rows at 0.
            e.zeroLines.reset(prepared(
                d,
                "insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,lib_position,"
                "operator,trans_flag) select a.book_id,0,-a.lib,a.store_no,a.lib_no,'0',current_timestamp,'',"
                "cast(? as varchar(20)),'0' from wq_libup a where a.store_no=? and a.lib<>0 and not exists "
                "(select 1 from wq_libup_history h where h.store_no=a.store_no and h.book_id=a.book_id and "
                "h.lib_no=a.lib_no and h.sts='9')"));
            e.zeroStock.reset(prepared(
                d, "update wq_libup a set lib=0,sts_time=current_timestamp where a.store_no=? and a.lib<>0"));
            // The lines just added by zeroLines have status '0', so this reads the counted ones
            // alone.
            e.openLines.reset(prepared(d,
                                       "select book_id,lib_no,lib,lib_position from wq_libup_history where "
                                       "store_no=? and sts='9' order by row_id"));
            // Adding gives the counted quantity only because zeroStock has run first: 0 + 7 = 7.
            e.update.reset(
                prepared(d, "update wq_libup set sts='2',sts_time=current_timestamp,lib=lib + ? where "
                            "store_no=? and book_id=? and lib_no=?"));
            e.insert.reset(
                prepared(d, "insert into wq_libup(book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
                            "trans_flag,lib_position) values(?,?,0,?,?,'0',current_timestamp,'1',?)"));
            e.close.reset(prepared(d, "update wq_libup_history set sts='0' where store_no=? and sts='9'"));
            e.log.reset(prepared(d, "insert into wq_log (op_type,order_no,op_name,op_date) values "
                                    "(?,?,?,current_timestamp)"));
        }
        e.openIds->bindValue(0, kCountStore);
        exec(*e.openIds);
        std::vector<int> ids;
        while (e.openIds->next())
            ids.push_back(e.openIds->value(0).toInt());
        // Differs on a missing, an extra or a reordered id, and is tested before anything is
        // written.
        if (ids != e.confirmed)
            Fail("the open lines changed");
        e.zeroLines->bindValue(0, QStringLiteral("管理员"));
        e.zeroLines->bindValue(1, kCountStore);
        exec(*e.zeroLines);
        e.zeroStock->bindValue(0, kCountStore);
        exec(*e.zeroStock);
        struct Line {
            int book, lib, qty;
            QString position;
        };
        // The lines are fetched to the end first, so the select is finished before the updates
        // start.
        std::vector<Line> lines;
        e.openLines->bindValue(0, kCountStore);
        exec(*e.openLines);
        while (e.openLines->next())
            lines.push_back({e.openLines->value(0).toInt(), e.openLines->value(1).toInt(),
                             e.openLines->value(2).toInt(), e.openLines->value(3).toString()});
        for (const Line& l : lines) {
            e.update->bindValue(0, l.qty);
            e.update->bindValue(1, kCountStore);
            e.update->bindValue(2, l.book);
            e.update->bindValue(3, l.lib);
            exec(*e.update);
            // No row affected means the title has no stock row in that warehouse, and one is
            // inserted. The prepared counts are copied from stock rows, so here the update finds
            // its row each time.
            if (e.update->numRowsAffected() > 0)
                continue;
            e.insert->bindValue(0, l.book);
            e.insert->bindValue(1, l.qty);
            e.insert->bindValue(2, kCountStore);
            e.insert->bindValue(3, l.lib);
            e.insert->bindValue(4, l.position);
            exec(*e.insert);
        }
        // Closing comes after openLines has been read, because that select looks for status '9'.
        e.close->bindValue(0, kCountStore);
        exec(*e.close);
        e.log->bindValue(0, QStringLiteral("库存盘点"));
        e.log->bindValue(1, QStringLiteral("库存全部清零"));
        e.log->bindValue(2, QStringLiteral("管理员"));
        exec(*e.log);
        tx.commit();
    },
    [] { ending() = {}; },
    prepareCounts,
    prepareCounts,
}};

} // namespace
} // namespace bench
