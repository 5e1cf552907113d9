// The list windows' default statements read their first page along an index, without sorting
// every row the conditions let through first.
#include "core/OpLog.h"
#include "db/SqlParams.h"
#include "stock/BookAnalysis.h"
#include "stock/LibQuery.h"
#include "stock/LibTotCalForm.h"
#include "stock/OrderFind.h"
#include "stock/StockCheck.h"
#include "stock/StockFixture.h"
#include "support/QueryPlan.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

using namespace stock;

namespace {

// Works in three steps: fill() loads rows in bulk, statistics() recomputes index selectivity, and
// plan() returns the plan text of a statement for substring checks. The order matters because
// Firebird's optimizer weighs indexes by their stored selectivity. A plan read before the
// statistics are refreshed may rest on figures from an empty table.
class ListPlanTest : public test::StockTest {
protected:
    // A plan needs the statement's text but no values, so the named parameters are only rewritten
    // and nothing is bound.
    std::string plan(const QString& sql) {
        return test::QueryPlan(databasePath(), db::parseNamedParams(sql).sql.toUtf8().constData());
    }
    // Run as it stands: the block's own variables are no parameters.
    void fill(const QString& block) {
        // ASSERT_TRUE leaves this helper alone, so the calling test goes on to its next line with
        // the failure recorded.
        QSqlQuery q(WQdb().database());
        ASSERT_TRUE(q.exec(block)) << q.lastError().text().toStdString();
    }
    // Index names are identifiers and cannot be bound as parameters, so they are joined into the
    // text.
    void statistics(std::initializer_list<const char*> indexes) {
        for (const char* index : indexes)
            WQdb().execSql(QStringLiteral("set statistics index ") + QLatin1String(index));
    }
};

// The block gives 3000 titles and 4500 stock rows, 3000 of them here and 1500 in S0002. Title 1
// gets the ISBN 978 followed by 0000000001.
TEST_F(ListPlanTest, WholeStoreStockByNameWalksTheTitlesUnlessFewHaveStock) {
    // Three thousand titles, each stocked here; another store stocks every second one.
    fill(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 3000) do begin "
                        "insert into wq_bookinfo (store_no, id, isbn, name, price) values ('%1', :i, "
                        "'978' || lpad(:i, 10, '0'), '书' || lpad(:i, 6, '0'), 10); "
                        "insert into wq_libup (store_no, book_id, lib_no, lib) values ('%1', :i, 1, 5); "
                        "if (mod(:i, 2) = 0) then insert into wq_libup (store_no, book_id, lib_no, lib) "
                        "values ('S0002', :i, 1, 5); i = i + 1; end end")
             .arg(store_));
    statistics({"wq_bookinfo_name_idx", "wq_libup_trans_idx", "wq_libup_book_idx"});
    LibQueryCriteria c;
    c.StoreItem = store_ + QStringLiteral("-总店");
    c.OrderText = QStringLiteral("名称");

    // FewTitlesStocked still has its default here, which counts as false and lets the title walk
    // be chosen.
    const LibQuerySql walk = BuildLibQuerySql(c);
    EXPECT_TRUE(walk.TitleWalk);
    EXPECT_TRUE(walk.CountsTitles);
    const std::string walkPlan = plan(walk.List.text);
    // In a Firebird plan ORDER before an index name means the rows come out in index order, while
    // INDEX (...) only filters. Looking for the name alone would accept both.
    EXPECT_NE(walkPlan.find("ORDER WQ_BOOKINFO_NAME_IDX"), std::string::npos) << walkPlan;
    EXPECT_EQ(walkPlan.find("SORT"), std::string::npos) << walkPlan;

    // With few stocked titles a walk in name order would pass many titles without stock before it
    // filled a page, so the join is expected instead.
    c.FewTitlesStocked = true;
    const LibQuerySql join = BuildLibQuerySql(c);
    EXPECT_FALSE(join.TitleWalk);
    EXPECT_TRUE(join.CountsTitles) << "the totals keep counting for the next choice";
    // Any condition beyond the store leaves the walk: an indexed title condition or a sparse
    // stock condition would otherwise pass the whole catalogue in name order.
    c.FewTitlesStocked = false;
    // This ISBN belongs to title 1 of the filled rows.
    c.Isbn = QStringLiteral("9780000000001");
    EXPECT_FALSE(BuildLibQuerySql(c).TitleWalk);
    // The ISBN is cleared again so that the sort order alone decides the next check.
    c.Isbn.clear();
    c.OrderText = QStringLiteral("定价");
    EXPECT_FALSE(BuildLibQuerySql(c).TitleWalk);

    // Half the titles stocked is not most of them.
    EXPECT_TRUE(FewTitlesStocked({{"KIND_SUM", 1499}, {"TITLE_SUM", 3000}}));
    // The limit is exactly half: 1499 of 3000 counts as few, 1500 of 3000 does not.
    EXPECT_FALSE(FewTitlesStocked({{"KIND_SUM", 1500}, {"TITLE_SUM", 3000}}));
    EXPECT_FALSE(FewTitlesStocked({{"KIND_SUM", 0}})) << "totals that counted no titles decide nothing";
}

// The seeded rows cover two warehouses for one title, zero and negative stock, a title without
// stock here, another store's title and a stock row without a title. Both statements have to treat
// each of these alike.
TEST_F(ListPlanTest, WholeStoreStockGivesTheSameRowsAndTotalsWalkedOrJoined) {
    addBook(1, "乙", 30);
    addBook(2, "甲", 20);
    addBook(3, "丙", 10);
    addBook(4, "丁", 5); // no stock here
    addBook(5, "戊", 8, {}, QStringLiteral("图书"), QStringLiteral("人民"), QStringLiteral("S0002"));
    addStock(1, 1, 5);
    addStock(1, 2, 3);
    addStock(2, 1, 0);
    addStock(3, 1, -2);
    addStock(4, 1, 9, 0, QStringLiteral("S0002")); // another store's stock of a title of this one
    addStock(5, 1, 7, 0, QStringLiteral("S0002"));
    addStock(99, 1, 4); // no title
    for (const bool perStore : {true, false}) {
        SCOPED_TRACE(perStore ? "books per store" : "books shared");
        LibQueryCriteria c;
        c.StoreItem = store_ + QStringLiteral("-总店");
        c.OrderText = QStringLiteral("名称");
        c.BookPerStore = perStore;
        // Each row becomes text such as 乙/1/5, so that name, warehouse and quantity are compared
        // together.
        auto rows = [&](const LibQuerySql& sql) {
            QStringList v;
            db::Query q = WQdb().exec(sql.List.text, sql.List.params);
            while (q.next())
                v << q.value(QStringLiteral("name")).toString() + u'/' +
                         q.value(QStringLiteral("lib_no")).toString() + u'/' +
                         q.value(QStringLiteral("lib")).toString();
            return v;
        };
        const LibQuerySql walk = BuildLibQuerySql(c);
        c.FewTitlesStocked = true;
        const LibQuerySql join = BuildLibQuerySql(c);
        // These two checks make sure that two different statements are compared; otherwise equal
        // rows would prove nothing.
        ASSERT_TRUE(walk.TitleWalk);
        ASSERT_FALSE(join.TitleWalk);
        QStringList walked = rows(walk), joined = rows(join);
        // The four rows are title 1 in warehouses 1 and 2, title 2 with zero and title 3 with -2.
        // Stock of S0002 and of the missing title 99 stays out.
        EXPECT_EQ(walked.size(), 4) << walked.join(u' ').toStdString();
        // The order of a title's warehouses is not fixed by the name: compare as sets.
        walked.sort();
        joined.sort();
        EXPECT_EQ(walked, joined);

        db::Query t = WQdb().exec(walk.Totals.text, walk.Totals.params);
        ASSERT_TRUE(t.next());
        EXPECT_EQ(t.value(QStringLiteral("kind_sum")).toInt(), 4);
        // 5 + 3 + 0 - 2 = 6, so negative stock lowers the sum.
        EXPECT_EQ(t.value(QStringLiteral("book_num")).toInt(), 6);
        // Titles 1 to 4 belong to this store; with shared books title 5 of S0002 counts as well.
        EXPECT_EQ(t.value(QStringLiteral("title_sum")).toInt(), perStore ? 4 : 5);
    }
}

TEST_F(ListPlanTest, NewestOrdersFirstAndTheStockValueRecordsReadTheirIndexes) {
    // The last order lies 2999 × 10000 seconds, about 347 days, after the first, so the whole set
    // falls into 2025. Even numbers go to this store, which leaves it 1500 orders, 300 of them of
    // type C.
    fill(QStringLiteral(
             "execute block as declare i integer = 0; begin while (i < 3000) do begin "
             "insert into wq_client (store_no, id, ctype, name) values ('%1', 100 + :i, 'C', 'K' || :i); "
             "insert into wq_sell (store_no, order_no, client_id, ctype, order_date) values "
             "(iif(mod(:i, 2) = 0, '%1', 'S0002'), 'P' || :i, 100 + :i, iif(mod(:i, 10) = 0, 'C', 'S'), "
             "dateadd(:i * 10000 second to timestamp '2025-01-01')); "
             "insert into wq_log (op_type, order_no, op_name, op_date) values (iif(mod(:i, 100) = 0, "
             "'%2', '登录系统'), :i, '01', dateadd(:i minute to timestamp '2025-01-01')); "
             "i = i + 1; end end")
             .arg(store_, core::OpLogType::RecordStockValue));
    statistics({"wq_sell_datedesc_idx", "wq_sell_date_idx", "wq_sell_orderdate_idx", "wq_sell_client_idx",
                "wq_sell_walkin_idx", "wq_log_typedate_idx", "wqlog_opdate_idx"});
    OrderFindCriteria c;
    c.kind = 5;
    c.storeNo = store_;
    // The range spans all the filled orders, so the date condition narrows nothing and reading in
    // index order has to save the sort.
    c.from = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    c.to = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59));
    const std::string orders = plan(BuildOrderFindSql(c).list.text);
    EXPECT_NE(orders.find("ORDER WQ_SELL_DATEDESC_IDX"), std::string::npos) << orders;
    EXPECT_EQ(orders.find("SORT"), std::string::npos) << orders;

    const TFM_LibTotCal window;
    // Constructing the window has already run its query. Every hundredth of the 3000 log rows has
    // the stock value type, which makes 30.
    EXPECT_EQ(window.TQ_Log.recordCount(), 30);
    const std::string log = plan(window.TQ_Log.sql());
    EXPECT_NE(log.find("WQ_LOG_TYPEDATE_IDX"), std::string::npos) << log;
    // NATURAL in a plan means reading the whole table. A sort is not ruled out here, unlike for
    // the orders above.
    EXPECT_EQ(log.find("NATURAL"), std::string::npos) << log;
}

TEST_F(ListPlanTest, StockCheckReadsTheOpenDistributionsOfEveryStoreByTheirKind) {
    // Three thousand sale lines in two stores, thirty of them open distributions.
    fill(QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                        "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, ctype, sts, book_num, "
                        "money_m) values (iif(mod(:i, 2) = 0, '%1', 'S0002'), 'P' || :i, 1, 1, "
                        "iif(mod(:i, 100) = 0, 'D', 'S'), '0', 2, 20); i = i + 1; end end")
             .arg(store_));
    statistics({"wq_sellmemo_kind_idx", "wq_sellmemo_rent_idx", "wq_sellmemo_book_idx",
                "wq_sellmemo_client_idx", "wq_sellmemo_ststime_idx", "wq_sellmemo_time_idx",
                "wq_sellmemo_trans_idx"});
    CheckScope scope{store_};
    scope.stockOfStore = false; // the store box not ticked: every store's distributions
    const QList<CheckRow> rows = RunStockCheck({}, scope, QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                               QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    const auto open =
        std::find_if(rows.begin(), rows.end(), [](const CheckRow& r) { return r.typeName == u"已分未转"; });
    // Must stop the test on failure, as the lines below dereference the iterator.
    ASSERT_NE(open, rows.end());
    // Thirty lines of 2 copies and 20 money each give 60 and 600.
    EXPECT_EQ(open->quantity, 60);
    EXPECT_EQ(open->value, 600);
    // The plan is that of the text written here, not of a statement handed back by RunStockCheck.
    const std::string p =
        plan(QStringLiteral("select sum(book_num), sum(money_m) from wq_sellmemo where ctype='D' "
                            "and sts='0' and book_num<>0"));
    EXPECT_NE(p.find("WQ_SELLMEMO_KIND_IDX"), std::string::npos) << p;
    EXPECT_EQ(p.find("NATURAL"), std::string::npos) << p;
}

} // namespace

// The book analysis ranks its groups before it reads the texts, titles and stock rows: the
// statement's sort happens below the joins, which read one line of each group by its key and the
// title and stock row by theirs.
TEST_F(ListPlanTest, BookAnalysisRanksItsGroupsBeforeReadingTheTitles) {
    // No rows are filled in here: the checks are about the shape of the plan, meaning which step
    // encloses which.
    AnalysisCriteria c;
    c.kind = AnalysisKinds::Sale;
    c.storeNo = store_;
    c.rankBy = QStringLiteral("实洋");
    const std::string p = plan(BuildAnalysisSql(c).list.text);
    // Plans read from the inside out. SORT innermost means the groups are ranked first, and the
    // three joins around it add X, B and C.
    EXPECT_NE(p.find("PLAN JOIN (JOIN (JOIN (SORT ("), std::string::npos) << p;
    // A SORT at the outermost level would mean that the joined rows were sorted.
    EXPECT_EQ(p.find("PLAN SORT"), std::string::npos) << p;
    // Firebird prints an empty index list for a row fetched by its RDB$DB_KEY.
    EXPECT_NE(p.find("X INDEX ()"), std::string::npos) << p;
    EXPECT_NE(p.find("B INDEX (PK_WQ_BOOKINFO)"), std::string::npos) << p;
    EXPECT_NE(p.find("C INDEX (PK_WQ_LIBUP)"), std::string::npos) << p;
    EXPECT_EQ(p.find("NATURAL"), std::string::npos) << p;
}
