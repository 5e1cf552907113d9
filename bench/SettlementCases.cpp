// The settlement of one day over a million sales orders and half a million vouchers (store tick
// on and off) beside the same sums as plain SQL; the gross-profit costing of 2 000 orders of 5
// lines against 50 000 stock-in lines beside plain SQL doing the same per order; the first page
// of the gross-profit detail list and its sums over a million match records beside the plain
// select and aggregate.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "accounts/Costing.h"
#include "accounts/MoneyPfQueries.h"
#include "accounts/Settlement.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "db/ResultList.h"
#include "db/SqlParams.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace bench {
namespace {

// The sizes reach the generating SQL as numbers, but the case names spell them out as text, so a
// change needs both. kCostOrders is also the count the costing run must report. The costing setup
// spreads its stock-in lines over a fixed 10 000 titles: 50 000 lines give five per title.
constexpr int kSales = 1000000;
constexpr int kVouchers = 500000;
constexpr int kCostOrders = 2000;
constexpr int kCostLines = 5;
constexpr int kStockInLines = 50000;
constexpr int kMatches = 1000000;
// Must lie in the year from 2025-01-01 that makeSales fills. Its orders stand 31 seconds apart, so
// about 2 790 of the million fall on this day, and its vouchers 63 seconds apart, about 1 370 of
// the half million, both stores together.
const QDate kDay(2025, 6, 1);

// Each statement prepared once and run again, as the project's connection does.
double plainSum(db::Connection& c, const QString& sql, const QVariantMap& params) {
    // Kept to the end of the run: the queries must not outlive the driver at exit.
    static auto* prepared = new QHash<QString, QSqlQuery>;
    // Looked up by SQL text alone, so a statement stays with the connection that first prepared it
    // and callers must keep to one connection. Bound values, such as :k for pay modes 2 and 4,
    // share one entry; values written into the text, such as ctype, make entries of their own.
    auto it = prepared->find(sql);
    if (it == prepared->end()) {
        QSqlQuery fresh(c.database());
        fresh.setForwardOnly(true);
        // A failed prepare throws before the insert, so the cache holds no statement that could
        // not be prepared.
        if (!fresh.prepare(sql))
            throw db::DbError(fresh.lastError(), sql);
        it = prepared->insert(sql, fresh);
    }
    // The maps hold bare names and the colon is added here: key f is bound to :f. A reused
    // statement keeps its earlier bindings, so the map has to name every placeholder of the text.
    QSqlQuery& q = *it;
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec())
        throw db::DbError(q.lastError(), sql);
    // Fetching the row makes the server finish the aggregate; the callers here drop the number. A
    // sum over no rows comes back as NULL and turns into 0.
    return q.next() ? q.value(0).toDouble() : 0;
}

// Criteria of the project side. The window, 00:00:01 to 23:59:59, is bound again by hand in
// plainSettlement and plainClassLines, so the three must change together or the two sides sum
// different rows. Without the tick storeNo keeps its default, while rentStoreNo is set either way.
accounts::SettlementCriteria day(const BenchData& d, bool storeTick) {
    accounts::SettlementCriteria c;
    c.from = QDateTime(kDay, QTime(0, 0, 1));
    c.to = QDateTime(kDay, QTime(23, 59, 59));
    if (storeTick)
        c.storeNo = d.storeNo;
    c.rentStoreNo = d.storeNo;
    c.profitCal = true;
    return c;
}

// Setup shared by the three settlement cases. The flag lets the first call load the rows and the
// later ones return at once; a second load would repeat the same SB and PB order numbers.
void makeSales(BenchData& d) {
    static bool made = false;
    if (made)
        return;
    made = true;
    // Declared before the transaction, so it is destroyed after it and spans the whole load.
    const BulkLoad bulk(d);
    db::Connection& c = *d.connection;
    // The store numbers go into the block as quoted literals, since the colon names there refer to
    // the block's own variable i.
    const QString store = db::QuoteLiteral(d.storeNo);
    const QString other = db::QuoteLiteral(d.otherStoreNo);
    // Worked row of the sales block, i = 30: even, so storeNo; divisible by 3, so client 1;
    // divisible by 10, so a return; mode 1 + 0 = 1. The last offset is 31 000 000 seconds, under
    // the 31 536 000 of a year, so the dates do not wrap round.
    DriverTransaction tx(c);
    // A year of orders in two stores, every third of the walk-in client, every tenth a return;
    // vouchers of the four kinds over the pay modes.
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, mode_id, "
               "book_sum, money_m, money_s, money_no, other_fee, money_pf, salesman, sts, cal_flag) values "
               "(iif(mod(:i, 2) = 0, %2, %3), 'SB' || :i, iif(mod(:i, 3) = 0, 1, 101 + mod(:i, 500)), "
               "iif(mod(:i, 10) = 0, 'C', 'S'), dateadd(mod(:i * 31, 86400 * 365) second to timestamp "
               "'2025-01-01'), 1 + mod(:i, 5), 2, 12, 10, 10, 0, 6, 'b', '0', '1'); i = i + 1; end end")
               .arg(kSales)
               .arg(store, other));
    // Worked row, i = 7: odd, so the other store; client 108; the fourth letter, Q; pay mode 3.
    // Kinds repeat every 4 rows and modes every 5, so every kind meets every mode within 20 rows.
    // Even rows go to storeNo, which therefore gets kinds G and P, the other store H and Q.
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_pay (store_no, order_no, client_id, ctype, pay_id, money_pay, operator, "
               "order_date, sts) values (iif(mod(:i, 2) = 0, %2, %3), 'PB' || :i, 101 + mod(:i, 500), "
               "substring('GHPQ' from 1 + mod(:i, 4) for 1), 1 + mod(:i, 5), 10, 'b', "
               "dateadd(mod(:i * 63, 86400 * 365) second to timestamp '2025-01-01'), '0'); "
               "i = i + 1; end end")
               .arg(kVouchers)
               .arg(store, other));
    tx.commit();
    // Firebird keeps index selectivity as stored figures that a bulk insert does not refresh, and
    // the optimizer picks its plans by them. Recomputed after the commit, they count the new rows;
    // earlier they would describe the tables as they were before the load.
    RunAsItStands(c, QStringLiteral("set statistics index wq_sell_orderdate_idx"));
    RunAsItStands(c, QStringLiteral("set statistics index wq_sell_walkin_idx"));
    RunAsItStands(c, QStringLiteral("set statistics index wq_pay_orderdate_idx"));
}

// The same sums as the report, statement by statement, as plain SQL.
void plainSettlement(BenchData& d, bool storeTick) {
    db::Connection& c = *d.connection;
    QVariantMap p{{QStringLiteral("f"), QDateTime(kDay, QTime(0, 0, 1))},
                  {QStringLiteral("t"), QDateTime(kDay, QTime(23, 59, 59))}};
    QString store;
    // The placeholder :s and its value are added together, so the map holds no name that the text
    // lacks.
    if (storeTick) {
        store = QStringLiteral(" and store_no=:s");
        p.insert(QStringLiteral("s"), d.storeNo);
    }
    // Starts with "and", so it can only follow an existing where condition; statements with no
    // condition of their own say "where 1=1". The jx_payother statements filter on log_time
    // instead, so they write out their range and append the store part alone.
    const QString period = QStringLiteral(" and order_date between :f and :t") + store;
    // A repeated name runs the same text again: seven executions, three on wq_loading and four on
    // wq_sell, from two prepared statements.
    for (const char* table :
         {"wq_loading", "wq_loading", "wq_loading", "wq_sell", "wq_sell", "wq_sell", "wq_sell"})
        plainSum(c,
                 QStringLiteral("select sum(book_sum), sum(money_m), sum(money_s), sum(money_m-money_s), "
                                "sum(money_no) from ") +
                     QLatin1String(table) + QStringLiteral(" where ctype='S'") + period,
                 p);
    // Nine statements per pay mode, 18 for both; with the seven above and the six below, one call
    // executes 31.
    for (int mode : {2, 4}) {
        // A copy, because the statements after the loop take p and have no :k.
        QVariantMap m = p;
        m.insert(QStringLiteral("k"), mode);
        for (const char* kind : {"G", "H", "P", "Q"})
            plainSum(c,
                     QStringLiteral("select sum(money_pay) from wq_pay where ctype='") + QLatin1String(kind) +
                         QStringLiteral("' and pay_id=:k") + period,
                     m);
        // Client 1 is the walk-in client that makeSales gives to every third order.
        for (const char* kind : {"S", "C"})
            plainSum(c,
                     QStringLiteral("select sum(money_s) from wq_sell where client_id=1 and ctype='") +
                         QLatin1String(kind) + QStringLiteral("' and mode_id=:k") + period,
                     m);
        for (const char* kind : {"C", "P"})
            plainSum(c,
                     QStringLiteral("select sum(money_m) from jx_payother where ctype='") +
                         QLatin1String(kind) +
                         QStringLiteral("' and pay_id=:k and log_time between :f and :t") + store,
                     m);
        plainSum(
            c,
            QStringLiteral("select sum(money_m) from jx_payother where ctype='U' and pay_id=:k and log_time "
                           "between :f and :t") +
                store,
            m);
    }
    plainSum(c, QStringLiteral("select sum(other_fee) from wq_sell where client_id=1 and ctype='S'") + period,
             p);
    plainSum(c,
             QStringLiteral(
                 "select sum(money_m) from jx_payother where ctype='M' and log_time between :f and :t") +
                 store,
             p);
    plainSum(c, QStringLiteral("select sum(money_pf) from wq_sell where ctype in ('S','C')") + period, p);
    plainSum(c, QStringLiteral("select sum(other_fee) from wq_loading where 1=1") + period, p);
    plainSum(c, QStringLiteral("select sum(other_fee) from wq_sell where 1=1") + period, p);
    plainSum(c,
             QStringLiteral(
                 "select sum(money_m) from jx_payother where ctype='U' and log_time between :f and :t") +
                 store,
             p);
}

void projectSettlement(BenchData& d, bool storeTick) {
    const std::vector<accounts::SettlementRow> rows = accounts::Settlement(day(d, storeTick)).Run();
    // Fewer than 20 rows fails the case, so a report cut short is not timed as a fast one. The
    // amounts are not compared with the plain side.
    if (rows.size() < 20)
        throw db::DbError(QStringLiteral("settlement rows missing"));
}

Registration settlementTick{{
    QStringLiteral("Settlement of a day, 1 000 000 sales, store tick on"),
    makeSales,
    [](BenchData& d) { projectSettlement(d, true); },
    [](BenchData& d) { plainSettlement(d, true); },
}};

// The same data as the case above; without a store filter both sides sum the two stores together.
Registration settlementAll{{
    QStringLiteral("Settlement of a day, 1 000 000 sales, every store"),
    makeSales,
    [](BenchData& d) { projectSettlement(d, false); },
    [](BenchData& d) { plainSettlement(d, false); },
}};

// The day's book and non-book line sums of the order kinds (分类) over every store, on the
// generated orders' two million lines (ten a day per order over two years).
void plainClassLines(BenchData& d) {
    db::Connection& c = *d.connection;
    const QVariantMap p{{QStringLiteral("f"), QDateTime(kDay, QTime(0, 0, 1))},
                        {QStringLiteral("t"), QDateTime(kDay, QTime(23, 59, 59))},
                        {QStringLiteral("busi"), QStringLiteral("图书")}};
    // The two conditions split the lines with no overlap and no gap. A line whose title is not
    // found, or has no class, gets NULL from the left join; coalesce turns it into an empty
    // string, which differs from 图书, so it counts as non-book. Two conditions by six kinds make 12
    // statements.
    for (const char* condition : {"b.busi_class=:busi", "coalesce(b.busi_class,'')<>:busi"})
        for (const char* kind : {"X", "I", "B", "Y", "S", "C"}) {
            const bool purchase = QByteArray("XIB").contains(kind);
            plainSum(
                c,
                QStringLiteral("select sum(a.book_num), sum(a.money_m), sum(a.money_s), "
                               "sum(a.money_m-a.money_s) from ") +
                    (purchase ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo")) +
                    QStringLiteral(" a left join wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id "
                                   "where a.ctype='") +
                    QLatin1String(kind) + QStringLiteral("' and a.sts_time between :f and :t and ") +
                    QLatin1String(condition),
                p);
        }
}

Registration settlementClasses{{
    QStringLiteral("Settlement 分类 of a day, every store"),
    [](BenchData& d) {
        // Both loads are needed: makeSales inserts orders and vouchers without lines, and the
        // class sums read lines.
        makeSales(d);
        GenerateOrders(d);
    },
    [](BenchData& d) {
        accounts::SettlementCriteria c = day(d, false);
        c.byClass = true;
        // With byClass the floor is 32 rows, against 20 for the report without it.
        if (accounts::Settlement(c).Run().size() < 32)
            throw db::DbError(QStringLiteral("settlement rows missing"));
    },
    [](BenchData& d) {
        plainSettlement(d, false);
        plainClassLines(d);
    },
}};

// ---- costing ----------------------------------------------------------------------------------

// Orders and stock-in lines of their own late day, after the costing cut-off, so the orders of
// the other cases (costed or not) stay out of the run.
const QDateTime kCostEnd(QDate(2030, 1, 1), QTime(0, 0));
// The same moment as the CAL_LIBMONEYLASTTIME text in the setup, and the two must move together
// for both sides to cost the same orders. The plain side compares with a strict "later than", so
// the first generated stock-in line, one second after it, is in.
const QDateTime kCostCut(QDate(2029, 12, 31), QTime(0, 0));

// Puts the costing data back as the setup left it; the CB and CI prefixes keep it off other
// orders. Both sides cost only what is unflagged and use up stock, so without it the next run
// would find no orders to cost. One transaction covers the three tables, so flags, costs and sold
// counts go back together.
void resetCosting(BenchData& d) {
    db::Connection& c = *d.connection;
    c.startTransaction();
    c.execSql(
        QStringLiteral("update wq_sell set cal_flag='0', money_pf=0 where order_no starting with 'CB'"));
    c.execSql(QStringLiteral("update wq_sellmemo set exch_rate=0 where order_no starting with 'CB'"));
    c.execSql(
        QStringLiteral("update wq_loadmemo set sell_num=0, exch_rate=0 where order_no starting with 'CI'"));
    c.commit();
}

Registration costing{{
    QStringLiteral("Costing 2 000 orders of 5 lines, 50 000 stock-in lines"),
    [](BenchData& d) {
        db::Connection& c = *d.connection;
        const QString store = db::QuoteLiteral(d.storeNo);
        // These settings belong to the whole process, and resetCosting does not put them back.
        core::G().PROFIT_CAL = QStringLiteral("2");
        core::G().Gi_StoreCnt = 1;
        core::SetConfigValue(QStringLiteral("CAL_MONEYPFUSEFSTTIME"), QStringLiteral("1"));
        core::SetConfigValue(QStringLiteral("CAL_LIBMONEYLASTTIME"), QStringLiteral("2029/12/31 00:00:00"));
        // Lines of one title are 10 000 rows apart, so they share a discount: title 1 has rows 0,
        // 10 000 to 40 000, all at 20 * 0.5 = 10 a copy. The last line is dated 50 000 seconds
        // into the day, 13:53:20.
        DriverTransaction tx(c);
        // 5 stock-in lines of each of 10 000 titles, 100 copies each.
        RunAsItStands(c,
                      QStringLiteral(
                          "execute block as declare i integer = 0; begin while (i < %1) do begin "
                          "insert into wq_loadmemo (store_no, order_no, seq_no, book_id, book_name, price, "
                          "discount, book_num, sell_num, pay_num, ctype, client_id, sts_time) values (%2, "
                          "'CI' || (:i / 5), mod(:i, 5) + 1, 1 + mod(:i, 10000), 'b', 20, 0.5 + mod(:i, 5) / "
                          "10.0, 100, 0, 0, 'I', 105, dateadd(:i + 1 second to timestamp '2029-12-31')); "
                          "i = i + 1; end end")
                          .arg(kStockInLines)
                          .arg(store));
        // Orders start 60 000 seconds into the day and run from 16:40:00 to 17:13:19, after the
        // last stock-in line and before kCostEnd.
        RunAsItStands(
            c,
            QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                           "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, cal_flag, "
                           "money_pf, sts) values (%2, 'CB' || :i, 106, 'S', dateadd(:i + 60000 second to "
                           "timestamp '2029-12-31'), '0', 0, '0'); i = i + 1; end end")
                .arg(kCostOrders)
                .arg(store));
        RunAsItStands(
            c, QStringLiteral(
                   "execute block as declare i integer = 0; begin while (i < %1) do begin "
                   "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_name, book_num, "
                   "price, discount, ctype, client_id, sts_time) values (%2, 'CB' || (:i / %3), "
                   "mod(:i, %3) + 1, 1 + mod(:i * 7, 10000), 'b', 2, 30, 0.8, 'S', 106, "
                   "timestamp '2029-12-31 20:00:00'); i = i + 1; end end")
                   .arg(kCostOrders * kCostLines)
                   .arg(store)
                   .arg(kCostLines));
        // Committed before the setup returns, because the timed runs and resetCosting work in
        // transactions of their own.
        tx.commit();
    },
    [](BenchData&) {
        const accounts::CostingResult r = accounts::RunCosting({kCostEnd, std::nullopt});
        // The count must match exactly: a run on data that was not reset, or one that picks up
        // foreign orders, fails here.
        if (r.sales != kCostOrders)
            throw db::DbError(QStringLiteral("costed %1 orders").arg(r.sales));
    },
    [](BenchData& d) {
        // Per order in one transaction: claim it, read its lines, take each line's copies from the
        // oldest stock-in line with copies left, write the line's cost and the order's.
        db::Connection& c = *d.connection;
        // The list is read to its end and the query closed before the first order's transaction
        // starts, so no cursor on wq_sell stays open while its flags are updated.
        std::vector<std::pair<QString, QString>> todo;
        {
            db::Query q =
                c.exec(QStringLiteral("select store_no, order_no from wq_sell where cal_flag='0' and ctype "
                                      "in ('S','C') and order_date>:c and order_date<:e order by "
                                      "order_date"),
                       {{QStringLiteral("c"), kCostCut}, {QStringLiteral("e"), kCostEnd}});
            while (q.next())
                todo.emplace_back(q.value(0).toString(), q.value(1).toString());
        }
        for (const auto& [store, no] : todo) {
            const QVariantMap key{{QStringLiteral("s"), store}, {QStringLiteral("o"), no}};
            c.startTransaction();
            // Claimed first, in the same transaction as the costs, so the flag and the amounts
            // become visible together.
            c.execSql(QStringLiteral("update wq_sell set cal_flag='1' where store_no=:s and order_no=:o and "
                                     "cal_flag='0'"),
                      key);
            std::vector<std::array<int, 3>> items;
            {
                db::Query q = c.exec(QStringLiteral("select seq_no, book_id, book_num from wq_sellmemo where "
                                                    "store_no=:s and order_no=:o order by seq_no"),
                                     key);
                while (q.next())
                    items.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
            }
            double total = 0;
            for (const auto& [seq, book, num] : items) {
                int left = num;
                double cost = 0;
                // The takes are collected here and written once the cursor is closed, so
                // wq_loadmemo is not updated while it is being read.
                std::vector<std::tuple<QString, int, int>> takes;
                {
                    // Adding 0 leaves the timestamp unchanged but keeps Firebird from using an
                    // index on sts_time for this condition. The order number and line number after
                    // the date settle ties, so equal dates give the same takes on each run.
                    db::Query q = c.exec(
                        QStringLiteral("select order_no, seq_no, book_num-sell_num-pay_num, "
                                       "price*discount from wq_loadmemo where store_no=:s and "
                                       "book_id=:b and ctype='I' and sts_time+0>:c and "
                                       "book_num>sell_num+pay_num order by sts_time, order_no, seq_no"),
                        {{QStringLiteral("s"), store},
                         {QStringLiteral("b"), book},
                         {QStringLiteral("c"), kCostCut}});
                    // Testing left first avoids fetching a row that is not needed. For 2 copies of
                    // title 1 the first line has 100 left, so n = 2, cost = 2 * 10 = 20 and left =
                    // 0. If the stock ran out, the loop would end with left above 0 and the cost
                    // would cover the copies found.
                    while (left > 0 && q.next()) {
                        const int n = std::min(left, q.value(2).toInt());
                        cost += n * q.value(3).toDouble();
                        takes.emplace_back(q.value(0).toString(), q.value(1).toInt(), n);
                        left -= n;
                    }
                }
                // 24.0 is the price 30 times the discount 0.8 of the generated sale lines, so it
                // has to follow them if they change: two copies add 48 to the stock-in line.
                for (const auto& [inNo, inSeq, n] : takes)
                    c.execSql(
                        QStringLiteral("update wq_loadmemo set sell_num=sell_num+:n, exch_rate=exch_rate+:m "
                                       "where store_no=:s and order_no=:o and seq_no=:q"),
                        {{QStringLiteral("n"), n},
                         {QStringLiteral("m"), n * 24.0},
                         {QStringLiteral("s"), store},
                         {QStringLiteral("o"), inNo},
                         {QStringLiteral("q"), inSeq}});
                c.execSql(
                    QStringLiteral("update wq_sellmemo set exch_rate=:m where store_no=:s and order_no=:o "
                                   "and seq_no=:q"),
                    {{QStringLiteral("m"), cost},
                     {QStringLiteral("s"), store},
                     {QStringLiteral("o"), no},
                     {QStringLiteral("q"), seq}});
                total += cost;
            }
            // money_pf receives the summed cost of the order's lines, not sales less cost.
            c.execSql(
                QStringLiteral("update wq_sell set money_pf=:m where store_no=:s and order_no=:o"),
                {{QStringLiteral("m"), total}, {QStringLiteral("s"), store}, {QStringLiteral("o"), no}});
            c.commit();
        }
    },
    {},
    resetCosting,
    resetCosting,
}};

// ---- detail list --------------------------------------------------------------------------------

void makeMatches(BenchData& d) {
    // Shared by the two detail cases; the flag keeps the million rows from being inserted twice.
    static bool made = false;
    if (made)
        return;
    made = true;
    db::Connection& c = *d.connection;
    const QString store = db::QuoteLiteral(d.storeNo);
    DriverTransaction tx(c);
    // The store stands on both the stock-in and the sale side, so the store filter of everyMatch
    // keeps all these rows. Titles repeat every 100 000 rows, ten matches each, and the sale dates
    // cover 300 days from 2025-01-01.
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 0; begin while (i < %1) do begin "
               "insert into jx_moneypfmemo (book_id, book_name, in_store_no, in_order_no, in_seq_no, "
               "in_order_date, in_ctype, in_book_num, in_price, in_discount, in_client_id, out_store_no, "
               "out_order_no, out_seq_no, out_order_date, out_ctype, out_book_num, out_price, "
               "out_discount, out_client_id, cal_time) values (1 + mod(:i, 100000), 'b', %2, "
               "'MI' || (:i / 10), 1, timestamp '2025-01-01', 'I', 10, 20, 0.6, 105, %2, 'MS' || :i, 1, "
               "dateadd(mod(:i, 300) day to timestamp '2025-01-01'), 'S', 1, 20, 0.8, 106, "
               "current_timestamp); i = i + 1; end end")
               .arg(kMatches)
               .arg(store));
    tx.commit();
}

// Narrows by store and leaves the other criteria at their defaults; both sides of the two detail
// cases build their SQL from it.
accounts::MoneyPfCriteria everyMatch(const BenchData& d) {
    accounts::MoneyPfCriteria c;
    c.queryStore = d.storeNo;
    return c;
}

Registration detailList{{
    QStringLiteral("Gross-profit details, first rows of 1 000 000"),
    makeMatches,
    [](BenchData& d) {
        const core::SqlCondition sql = accounts::MoneyPfDetailSql(everyMatch(d));
        db::ResultList list;
        list.open(*d.connection, sql.text, sql.params);
        // The million matches fill more than one page, so any other count means that opening did
        // not stop at the page size.
        if (list.loadedCount() != db::ResultList::kDefaultPageSize)
            throw db::DbError(QStringLiteral("first page missing"));
    },
    [](BenchData& d) {
        // The project's own statement, so the difference between the sides is the work of
        // ResultList. The query is created and prepared anew on each run, unlike those in
        // plainSum.
        const core::SqlCondition sql = accounts::MoneyPfDetailSql(everyMatch(d));
        QSqlQuery q(d.connection->database());
        q.setForwardOnly(true);
        q.prepare(sql.text);
        for (auto it = sql.params.begin(); it != sql.params.end(); ++it)
            q.bindValue(u':' + it.key(), it.value());
        if (!q.exec())
            throw db::DbError(q.lastError(), sql.text);
        int n = 0;
        // The count is tested before next(), so no row beyond the page is fetched.
        while (n < db::ResultList::kDefaultPageSize && q.next())
            ++n;
    },
}};

Registration detailSums{{
    QStringLiteral("Gross-profit detail sums over 1 000 000"),
    makeMatches,
    [](BenchData& d) {
        const core::SqlCondition sql = accounts::MoneyPfDetailSumSql(everyMatch(d));
        if (db::ReadTotals(*d.connection, sql.text, sql.params).isEmpty())
            throw db::DbError(QStringLiteral("no sums"));
    },
    [](BenchData& d) {
        // The same text on both sides again; plainSum prepares it on the first run and reuses it
        // afterwards.
        const core::SqlCondition sql = accounts::MoneyPfDetailSumSql(everyMatch(d));
        plainSum(*d.connection, sql.text, sql.params);
    },
}};

} // namespace
} // namespace bench
