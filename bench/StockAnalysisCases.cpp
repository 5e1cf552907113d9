// The stock value, the stock list-value check and the category statistics on the generated
// wholesale orders (200 000 orders, 2 000 000 lines over two years); the stock value window's
// opening on a large operation log.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "core/OpLog.h"
#include "db/Dataset.h"
#include "db/ResultList.h"
#include "stock/BookAnalysis.h"
#include "stock/ClassTotals.h"
#include "stock/StockCheck.h"
#include "stock/StockValue.h"

#include <map>
#include <vector>

namespace bench {
namespace {

// The plain statements of each case, apart: every case sets up before any is timed.
std::vector<Plain>& plains(const char* key) {
    // A first use creates an empty list, so a key spelled differently in the setup and in the
    // plain side would run nothing and raise no error. Adding a key to a std::map leaves the other
    // lists in place, so references handed out earlier stay valid.
    static std::map<QString, std::vector<Plain>> byCase;
    return byCase[QLatin1String(key)];
}

// Runs the statements in the order the setup added them, passing -1 where the analysis case passes
// a page size.
void runPlains(const char* key) {
    for (Plain& p : plains(key))
        RunPlain(p, -1);
}

// Cut to midnight, so calls made at different times of one day agree and the bounds bound at setup
// match those of the timed run. From 29 February it gives 28 February of the year before.
QDateTime yearAgo() {
    return QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0));
}

Registration stockValue{{
    QStringLiteral("Stock value: the movements of a year"),
    [](BenchData& d) {
        GenerateOrders(d);
        // One map serves the four statements, which therefore all use :s and :t. Purchases are
        // summed over money_s and sales over money_pf, the field the costing fills.
        const QVariantMap params{{QStringLiteral("s"), d.storeNo}, {QStringLiteral("t"), yearAgo()}};
        for (const char* sql :
             {"select sum(money_s) from wq_loading where store_no=:s and ctype='I' and order_date>:t",
              "select sum(money_s) from wq_loading where store_no=:s and ctype='B' and order_date>:t",
              "select sum(money_pf) from wq_sell where store_no=:s and ctype='S' and order_date>:t",
              "select sum(money_pf) from wq_sell where store_no=:s and ctype='C' and order_date>:t"})
            plains("stockValue").push_back(PreparePlain(d, QString::fromLatin1(sql), params));
    },
    [](BenchData& d) {
        // One entry is expected for each of the four plain sums; their amounts are not compared.
        if (stock::StockMovements(d.storeNo, yearAgo()).size() != 4)
            Fail("movements missing");
    },
    [](BenchData&) { runPlains("stockValue"); },
    [] { plains("stockValue").clear(); },
}};

Registration stockCheck{{
    QStringLiteral("Stock check: a year of movements against the stock"),
    [](BenchData& d) {
        GenerateOrders(d);
        // The end of the period is fixed here at setup, while the project side takes the current
        // time anew on each run.
        const QVariantMap params{{QStringLiteral("s"), d.storeNo},
                                 {QStringLiteral("f"), yearAgo()},
                                 {QStringLiteral("t"), QDateTime::currentDateTime()}};
        // Two sums over purchases, three over sales and the two statements below make seven per
        // run. The kind goes into the text, the store and dates are bound.
        for (const char* kind : {"I", "B"})
            plains("stockCheck")
                .push_back(
                    PreparePlain(d,
                                 QStringLiteral("select sum(book_sum), sum(money_m) from wq_loading where "
                                                "ctype='%1' and order_date>=:f and order_date<=:t and "
                                                "store_no=:s")
                                     .arg(QLatin1String(kind)),
                                 params));
        for (const char* kind : {"S", "C", "K"})
            plains("stockCheck")
                .push_back(
                    PreparePlain(d,
                                 QStringLiteral("select sum(book_sum), sum(money_m) from wq_sell where "
                                                "ctype='%1' and order_date>=:f and order_date<=:t and "
                                                "store_no=:s")
                                     .arg(QLatin1String(kind)),
                                 params));
        // Takes neither a store nor a date, so its parameter map is empty.
        plains("stockCheck")
            .push_back(PreparePlain(
                d,
                QStringLiteral(
                    "select sum(book_num), sum(money_m) from wq_sellmemo where ctype='D' and sts='0' and "
                    "book_num<>0"),
                {}));
        // The stock at list price, copies times price: 3 copies at 20 add 60. The inner join
        // leaves out stock rows that have no title in the same store.
        plains("stockCheck")
            .push_back(
                PreparePlain(d,
                             QStringLiteral("select sum(a.lib), sum(a.lib*b.price) from wq_libup a join "
                                            "wq_bookinfo b on a.book_id=b.id and a.store_no=b.store_no "
                                            "where a.lib<>0"),
                             {}));
    },
    [](BenchData& d) {
        stock::CheckScope scope{d.storeNo};
        // Only an empty result fails; the rows themselves are not checked against the plain sums.
        if (stock::RunStockCheck({}, scope, yearAgo(), QDateTime::currentDateTime()).isEmpty())
            Fail("no check rows");
    },
    [](BenchData&) { runPlains("stockCheck"); },
    [] { plains("stockCheck").clear(); },
}};

// Builds the project's statement for sales grouped by publisher. The grouping is found by its
// displayed name, so the text here must equal the one ClassGroupings returns; with no match the
// criteria would keep their default grouping.
stock::ClassTotalsSql publisherTotals(BenchData& d) {
    stock::ClassTotalsCriteria c;
    for (const stock::Grouping& g : stock::ClassGroupings({}, {}))
        if (g.name == u"出版社")
            c.grouping = g;
    c.storeNo = d.storeNo;
    return *stock::BuildClassTotalsSql(c);
}

Registration classTotals{{
    QStringLiteral("Category statistics of 销售单 by 出版社"),
    [](BenchData& d) {
        GenerateOrders(d);
        // Built here just for its parameters: the plain statement below is written by hand but
        // bound with them, so its one placeholder has to keep the builder's name, store_no.
        const stock::ClassTotalsSql sql = publisherTotals(d);
        // The fastest statement of the groups: the lines summed per book first, the title read
        // once per book; the window's totals are the sums of its groups.
        plains("classTotals")
            .push_back(PreparePlain(
                d,
                QStringLiteral(
                    "select b.publish, sum(t.money_m), sum(t.money_s), sum(t.book_num), "
                    "sum(t.discount), sum(t.cost), sum(t.profit) from (select a.store_no, a.book_id, "
                    "sum(a.money_m) money_m, sum(a.money_s) money_s, sum(a.book_num) book_num, "
                    "sum(a.money_m-a.money_s) discount, sum(a.exch_rate) cost, "
                    "sum(a.money_s-a.exch_rate) profit from wq_sellmemo a where a.store_no=:store_no "
                    "and a.ctype='S' group by a.store_no, a.book_id) t left join wq_bookinfo b on "
                    "b.id=t.book_id and b.store_no=t.store_no group by b.publish order by 3 desc"),
                sql.grouped.params));
    },
    [](BenchData& d) {
        // What the window does: the groups loaded whole, their sums the totals.
        const stock::ClassTotalsSql sql = publisherTotals(d);
        db::ResultList list;
        list.open(*d.connection, sql.grouped.text, sql.grouped.params);
        // Opening reads the first page only, so without this the total would leave out the
        // publishers after it.
        list.loadAll();
        double total = 0;
        // Looked up once before the loop, by the column name of the project's statement.
        const int field = list.fieldIndex(QStringLiteral("MONEY_SSUM"));
        for (int r = 0; r < list.rowCount(); ++r)
            total += list.value(r, field).toDouble();
        // A zero total fails as well as an empty list, since groups without amounts would mean the
        // sales lines were not summed.
        if (list.rowCount() == 0 || total == 0)
            Fail("no groups");
    },
    [](BenchData&) { runPlains("classTotals"); },
    [] { plains("classTotals").clear(); },
}};

// Ranked by 实洋, which the plain statement matches with "order by 6 desc": the sixth column of its
// inner select is sum(a.money_s). Changing the one means changing the other, or the two first
// pages hold different books.
stock::AnalysisSql yearOfSales(BenchData& d) {
    stock::AnalysisCriteria c;
    c.kind = stock::AnalysisKinds::Sale;
    c.storeNo = d.storeNo;
    c.from = yearAgo();
    c.to = QDateTime::currentDateTime();
    c.rankBy = QStringLiteral("实洋");
    return stock::BuildAnalysisSql(c);
}

Registration analysisPage{{
    QStringLiteral("Book analysis first page, one year of 销售单 ranked by 实洋"),
    [](BenchData& d) {
        GenerateOrders(d);
        // The inner select also groups by name, publisher and ISBN, so all lines of a group carry
        // the same texts, and min(rdb$db_key) can pick any one of them to read them from. The left
        // joins keep a book that has no title or stock row.
        const QVariantMap params{{QStringLiteral("s"), d.storeNo},
                                 {QStringLiteral("f"), yearAgo()},
                                 {QStringLiteral("t"), QDateTime::currentDateTime()}};
        // By hand: the lines grouped with their texts, only the sums the window shows (each once)
        // and one line's key carried into the ranking; the texts, title and stock row read for the
        // rows fetched.
        plains("analysisPage")
            .push_back(PreparePlain(
                d,
                QStringLiteral(
                    "select t.store_no, t.book_id, x.publish, x.book_name, x.isbn, t.price, c.lib, "
                    "t.money_m, t.money_s, t.book_num, t.originnumber, t.ordermoney_sum, t.tempnumber, "
                    "t.money_cost, t.money_pf, b.self_no, b.author, b.publish_date, b.self_class "
                    "from (select a.store_no, a.book_id, a.price, a.lib_no, sum(a.money_m) money_m, "
                    "sum(a.money_s) money_s, sum(a.book_num) book_num, sum(a.originnumber) originnumber, "
                    "sum(a.originnumber*a.price) ordermoney_sum, sum(a.tempnumber) tempnumber, "
                    "sum(a.exch_rate) money_cost, sum(a.money_s-a.exch_rate) money_pf, min(a.rdb$db_key) k "
                    "from "
                    "wq_sellmemo a where a.store_no=:s and a.ctype='S' and a.lib_no=1 and a.sts_time>=:f "
                    "and a.sts_time<:t group by a.store_no, a.book_id, a.price, a.lib_no, a.book_name, "
                    "a.publish, a.isbn order by 6 desc) t left join wq_sellmemo x on x.rdb$db_key=t.k "
                    "left join wq_bookinfo b on b.id=t.book_id and b.store_no=t.store_no left join "
                    "wq_libup c on c.store_no=t.store_no and c.book_id=t.book_id and c.lib_no=t.lib_no"),
                params));
    },
    [](BenchData& d) {
        const stock::AnalysisSql sql = yearOfSales(d);
        db::ResultList list;
        // No loadAll as in the category case: opening stops after the first page, and the plain
        // side is held to the same kDefaultPageSize rows.
        list.open(*d.connection, sql.list.text, sql.list.params);
        if (list.rowCount() == 0)
            Fail("no books");
    },
    [](BenchData&) { RunPlain(plains("analysisPage").front(), db::ResultList::kDefaultPageSize); },
    [] { plains("analysisPage").clear(); },
}};

// The stock value window opens on the records of its kind among a large operation log.
constexpr int kValueLogRows = 1'000'000;
// Every 10 000th row (1 000 000 / 100) is a stock value record: rows 0, 10 000 and so on to 990
// 000, exactly 100. The rest are split by parity between the two other operation types.
constexpr int kValueRecords = 100;
// Kept because the clean-up function takes no argument and still needs the connection. It owns
// nothing, so the BenchData must live until the clean-up has run.
BenchData* g_valueData = nullptr;

void addValueLog(BenchData& d) {
    // Set before the load, so removeValueLog can reach the connection from the first inserted row
    // on.
    g_valueData = &d;
    const BulkLoad bulk(d);
    db::Connection& c = *d.connection;
    DriverTransaction tx(c);
    // Rows are one second apart, from 2024-01-01 00:00:00 to 2024-01-12 13:46:39, so no two share
    // a date and the order by op_date is definite among them.
    const QString text =
        QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                       "insert into wq_log (op_type,order_no,op_name,op_date) values (iif(mod(:i,%2)=0,"
                       "'记录库存实洋',iif(mod(:i,2)=0,'新增批销单','登录系统')), 'SV' || :i, '管理员', "
                       "dateadd(:i second to timestamp '2024-01-01')); i = i + 1; end end")
            .arg(kValueLogRows)
            .arg(kValueLogRows / kValueRecords);
    RunAsItStands(c, text);
    tx.commit();
    // After the commit, so the selectivity counts the new rows, and before the plain statement is
    // prepared, as its plan is chosen then.
    c.execSql(QStringLiteral("set statistics index wq_log_typedate_idx"));
}

// Deletes by the SV prefix, which the generator gives to all its rows. The null test makes a call
// without a load, or a second call, do nothing.
void removeValueLog() {
    if (g_valueData)
        g_valueData->connection->execSql(
            QStringLiteral("delete from wq_log where order_no starting with 'SV'"));
    g_valueData = nullptr;
}

Registration valueOpening{{
    QStringLiteral("Stock value window opening"),
    [](BenchData& d) {
        // Has to come first: the statement prepared next gets its plan from the filled table and
        // the fresh index statistics.
        addValueLog(d);
        plains("valueOpening")
            .push_back(PreparePlain(d,
                                    QStringLiteral("select op_date, order_no, op_name from wq_log where "
                                                   "op_type=:t order by op_date desc"),
                                    {{QStringLiteral("t"), core::OpLogType::RecordStockValue}}));
    },
    // The window's list opened as the window opens it. Building the window's widgets (about 2 ms,
    // no data) is left out: the plain side builds none.
    [](BenchData&) {
        db::Dataset log;
        stock::OpenValueRecords(log, core::OpLogType::RecordStockValue);
        // At least 100, not exactly 100, because the log may hold records of this type besides the
        // generated ones.
        if (log.recordCount() < kValueRecords)
            Fail("the window lists %d records", int(log.recordCount()));
    },
    [](BenchData&) { runPlains("valueOpening"); },
    [] {
        // The prepared select is dropped before the rows it reads are deleted.
        plains("valueOpening").clear();
        removeValueLog();
    },
}};

} // namespace
} // namespace bench
