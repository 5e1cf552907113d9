/*
 * Checks how sales, customer returns and returns to a supplier are costed against the stock-in
 * lines of a book. A test writes lines into wq_loadmemo with addStockIn, calls MatchSaleCost or
 * MatchReturnCost, then reads back the effects: the returned cost, the counters of a line through
 * line(), and the match rows of jx_moneypfmemo through details(). Settings in G() and the
 * configure values steer the matching, so they must be in place before the call. The last test
 * lets a second connection take the copies in between, to show that they are not costed twice.
 */
#include "core/CostMatching.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"

#include <vector>

using namespace core;

namespace {

// One stock-in line as it stands before the call. The copies still free are bookNum - sellNum -
// payNum: {"OLD", 5, 1, 3, ...} has one copy left to sell, because three went back to the
// supplier.
struct StockIn {
    QString orderNo;
    int bookNum;
    int sellNum;
    int payNum;
    double discount;
    int daysOld; // stored this many days ago
    int clientId = 7;
    int libNo = 1;
};

// The counters a match may change. exchRate sums the sales value matched to the line: addStockIn
// starts it at 0, a sale adds 16 per copy and a return subtracts 16 per copy.
struct LineAfter {
    int sellNum;
    int payNum;
    double exchRate;
};

// One match row. An empty inOrderNo marks the remainder, the copies for which no stock-in line was
// found.
struct Detail {
    QString inOrderNo;
    int inBookNum;
    int outBookNum;
    double inDiscount;
};

} // namespace

// Fixture with one book and fixed prices, so that expected costs can be worked out by hand: a copy
// from a line with discount 0.6 costs 10 x 0.6 = 6.
class CostMatchingTest : public test::DbTest {
protected:
    static constexpr int kBook = 501;
    static constexpr double kPurchasePrice = 10.0;
    static constexpr double kSalePrice = 20.0;
    static constexpr double kSaleDiscount = 0.8;

    // The base set-up has to run first, since the store number and the server time are taken from
    // what it prepares.
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = G().Gs_StoreNo;
        // Read once, so that the ages of the lines in a test are measured from the same moment and
        // their order by time follows daysOld.
        now_ = GetServerDateTime();
        // With "1" the match rows are written. The tests that read details() depend on it.
        G().USEMONEYPFDTLCAL = "1";
    }

    // Writes the line with seq_no 1 under its own order number, so within a store the order number
    // alone identifies it; line() relies on that. The storing time lies daysOld days before now_,
    // which gives the order for first in, first out.
    void addStockIn(const StockIn& s, int bookId = kBook, const QString& store = {}) {
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,"
            "sell_num,pay_num,exch_rate,sts_time,client_id,ctype,lib_no) values(:s,:o,1,:b,:n,:p,:d,:bn,"
            ":sn,:pn,0,:t,:c,'I',:l)",
            {{"s", store.isEmpty() ? store_ : store},
             {"o", s.orderNo},
             {"b", bookId},
             {"n", QStringLiteral("进货书")},
             {"p", kPurchasePrice},
             {"d", s.discount},
             {"bn", s.bookNum},
             {"sn", s.sellNum},
             {"pn", s.payNum},
             {"t", now_.addDays(-s.daysOld)},
             {"c", s.clientId},
             {"l", s.libNo}});
    }

    LineAfter line(const QString& orderNo) {
        db::Query q = WQdb().exec("select sell_num,pay_num,exch_rate from wq_loadmemo where store_no=:s and "
                                  "order_no=:o",
                                  {{"s", store_}, {"o", orderNo}});
        EXPECT_TRUE(q.next()) << orderNo.toStdString();
        return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble()};
    }

    // Sorted by seq_no, so the position in the vector shows the order in which the lines were
    // used. The expected rows of the cases are listed in that order.
    std::vector<Detail> details() {
        db::Query q =
            WQdb().exec("select in_order_no,in_book_num,out_book_num,in_discount from jx_moneypfmemo "
                        "order by seq_no");
        std::vector<Detail> rows;
        while (q.next())
            rows.push_back(
                {q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble()});
        return rows;
    }

    double sale(const QString& ctype, int qty, const QString& bookName = QStringLiteral("测试书")) {
        return MatchSaleCost(store_, bookName, kBook, qty, kSalePrice, kSaleDiscount, ctype, store_, "S0001",
                             3, now_, 42);
    }

    QString store_;
    QDateTime now_;
};

// Two stock-in lines of the book: OLD (older, dearer) and NEW (newer, cheaper), with copies
// already sold from each as the case says; one sale-side call; every effect checked.
TEST_F(CostMatchingTest, SalesNegativeSalesAndReturnsAgainstSeveralLines) {
    struct Case {
        const char* name;
        QString profitCal;
        StockIn older;
        StockIn newer;
        QString ctype;
        int qty;
        double cost;
        LineAfter olderAfter;
        LineAfter newerAfter;
        std::vector<Detail> rows;
    };
    const double unit = kSalePrice * kSaleDiscount; // sales value of one copy: 16
    // Worked example, the shortfall: five copies are asked for, NEW has 2 free and OLD 3 - 2 = 1.
    // The cost is 2 x 5 + 1 x 6, and the two missing copies are costed at the sale price of 20
    // with discount 1.0, 56 in all. A return is limited by what was sold instead: with 2 sold from
    // OLD, a negative sale of 4 gives 2 back there and the other 2 to NEW.
    const std::vector<Case> cases{
        {"lowest discount first takes all from the cheaper line",
         "1",
         {"OLD", 2, 0, 0, 0.6, 20},
         {"NEW", 10, 0, 0, 0.5, 2},
         "S",
         5,
         25.0,
         {0, 0, 0},
         {5, 0, 5 * unit},
         {{"NEW", 5, 5, 0.5}}},
        {"first in first out takes the older line first",
         "2",
         {"OLD", 2, 0, 0, 0.6, 20},
         {"NEW", 10, 0, 0, 0.5, 2},
         "S",
         5,
         2 * 6.0 + 3 * 5.0,
         {2, 0, 2 * unit},
         {3, 0, 3 * unit},
         {{"OLD", 2, 2, 0.6}, {"NEW", 3, 3, 0.5}}},
        {"copies returned to the supplier are not free",
         "2",
         {"OLD", 5, 1, 3, 0.6, 20},
         {"NEW", 4, 0, 0, 0.5, 2},
         "S",
         3,
         1 * 6.0 + 2 * 5.0,
         {2, 3, unit},
         {2, 0, 2 * unit},
         {{"OLD", 1, 1, 0.6}, {"NEW", 2, 2, 0.5}}},
        {"a shortfall is costed at the fallback discount",
         "1",
         {"OLD", 3, 2, 0, 0.6, 20},
         {"NEW", 2, 0, 0, 0.5, 2},
         "S",
         5,
         2 * 5.0 + 1 * 6.0 + 2 * kSalePrice * 1.0,
         {3, 0, unit},
         {2, 0, 2 * unit},
         {{"NEW", 2, 2, 0.5}, {"OLD", 1, 1, 0.6}, {"", 2, 2, 1.0}}},
        {"a negative sale gives back to the dearest line first",
         "1",
         {"OLD", 5, 2, 0, 0.6, 20},
         {"NEW", 10, 5, 0, 0.5, 2},
         "S",
         -4,
         -(2 * 6.0) - (2 * 5.0),
         {0, 0, -2 * unit},
         {3, 0, -2 * unit},
         {{"OLD", -2, -2, 0.6}, {"NEW", -2, -2, 0.5}}},
        {"a customer return gives back to the newest line first",
         "2",
         {"OLD", 5, 2, 0, 0.6, 20},
         {"NEW", 10, 3, 0, 0.5, 2},
         "C",
         4,
         -(3 * 5.0) - (1 * 6.0),
         {1, 0, -unit},
         {0, 0, -3 * unit},
         {{"NEW", -3, -3, 0.5}, {"OLD", -1, -1, 0.6}}},
        {"a return larger than what was sold leaves a negative remainder",
         "1",
         {"OLD", 5, 1, 0, 0.6, 20},
         {"NEW", 10, 0, 0, 0.5, 2},
         "C",
         3,
         -6.0 - 2 * kSalePrice,
         {0, 0, -unit},
         {0, 0, 0},
         {{"OLD", -1, -1, 0.6}, {"", -2, -2, 1.0}}},
        {"a reduced return takes copies again from the free ones",
         "1",
         {"OLD", 5, 0, 0, 0.6, 20},
         {"NEW", 10, 10, 0, 0.5, 2},
         "C",
         -2,
         2 * 6.0,
         {2, 0, 2 * unit},
         {10, 0, 0},
         {{"OLD", 2, 2, 0.6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the order numbers OLD and NEW, so rows left by the case before would be
        // read as this one's.
        WQdb().execSql("delete from wq_loadmemo");
        WQdb().execSql("delete from jx_moneypfmemo");
        // "1" orders the lines by discount, lowest first, and "2" by storing time, oldest first.
        // Copies coming back go through the lines in the opposite order.
        G().PROFIT_CAL = c.profitCal;
        addStockIn(c.older);
        addStockIn(c.newer);

        EXPECT_NEAR(sale(c.ctype, c.qty), c.cost, 1e-9);

        const LineAfter o = line("OLD");
        const LineAfter n = line("NEW");
        EXPECT_EQ(o.sellNum, c.olderAfter.sellNum);
        EXPECT_EQ(o.payNum, c.olderAfter.payNum);
        EXPECT_NEAR(o.exchRate, c.olderAfter.exchRate, 1e-9);
        EXPECT_EQ(n.sellNum, c.newerAfter.sellNum);
        EXPECT_EQ(n.payNum, c.newerAfter.payNum);
        EXPECT_NEAR(n.exchRate, c.newerAfter.exchRate, 1e-9);
        const std::vector<Detail> rows = details();
        // Stops here on a different count, because the loop below indexes c.rows with the
        // positions of rows.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].inOrderNo.trimmed(), c.rows[i].inOrderNo) << "row " << i;
            EXPECT_EQ(rows[i].inBookNum, c.rows[i].inBookNum) << "row " << i;
            EXPECT_EQ(rows[i].outBookNum, c.rows[i].outBookNum) << "row " << i;
            EXPECT_NEAR(rows[i].inDiscount, c.rows[i].inDiscount, 1e-9) << "row " << i;
        }
    }
}

// A quantity of 0 costs nothing, leaves the line alone and writes no row. With USEMONEYPFDTLCAL at
// "0" a sale is still costed, 2 x 10 x 0.5 = 10, and still counted in sell_num; just the match row
// is left out.
TEST_F(CostMatchingTest, ZeroQuantityAndNoDetailSettingWriteNothingExtra) {
    addStockIn({"NEW", 10, 0, 0, 0.5, 2});
    EXPECT_EQ(sale("S", 0), 0.0);
    EXPECT_EQ(line("NEW").sellNum, 0);
    EXPECT_TRUE(details().empty());

    G().USEMONEYPFDTLCAL = "0";
    EXPECT_NEAR(sale("S", 2), 10.0, 1e-9);
    EXPECT_EQ(line("NEW").sellNum, 2);
    EXPECT_TRUE(details().empty());
}

TEST_F(CostMatchingTest, EachMatchIsRoundedToTheCent) {
    // Each 1 x 10 x 0.3333 = 3.333 is costed 3.33: 6.66 in all, not 6.67.
    addStockIn({"OLD", 1, 0, 0, 0.3333, 20});
    // One copy per line forces the sale of two into two matches. Rounding the sum instead would
    // turn 6.666 into 6.67.
    addStockIn({"NEW", 1, 0, 0, 0.3333, 2});
    G().PROFIT_CAL = "2";
    EXPECT_NEAR(sale("S", 2), 6.66, 1e-9);
}

TEST_F(CostMatchingTest, SettlementLimitsAreReadFromTheSettingsEveryTime) {
    G().PROFIT_CAL = "2";
    // First in, first out would begin with OLD, and LIB2 is recent enough for the time limit. So
    // each limit has one line that nothing else keeps out: OLD is too old at 20 days, LIB2 is in
    // warehouse 2.
    addStockIn({"OLD", 5, 0, 0, 0.6, 20});
    addStockIn({"NEW", 5, 0, 0, 0.5, 2});
    addStockIn({"LIB2", 5, 0, 0, 0.4, 1, 7, 2});
    // Only lines stored in the last ten days, and never warehouse 2 of this store.
    SetConfigValue("CAL_MONEYPFUSEFSTTIME", "1");
    SetConfigValue("CAL_LIBMONEYLASTTIME", now_.addDays(-10).toString("yyyy/MM/dd hh:mm:ss"));
    SetConfigValue("CAL_MONEYPFNOTINCLLIBNO", "2");
    EXPECT_NEAR(sale("S", 2), 2 * 5.0, 1e-9);
    EXPECT_EQ(line("OLD").sellNum, 0);
    EXPECT_EQ(line("LIB2").sellNum, 0);
    EXPECT_EQ(line("NEW").sellNum, 2);

    // The same run, settings changed since: the next sale follows the new values at once.
    SetConfigValue("CAL_MONEYPFUSEFSTTIME", "0");
    SetConfigValue("CAL_MONEYPFNOTINCLLIBNO", "");
    // The time limit is off again although its date is still stored, so OLD is the oldest free
    // line and one copy costs 10 x 0.6 = 6.
    EXPECT_NEAR(sale("S", 1), 6.0, 1e-9);
    EXPECT_EQ(line("OLD").sellNum, 1);
}

// There is no stock-in line at all, so both copies are a remainder and the discount comes from
// wq_bookinfo. The same book id exists in another store with 0.3, which must not be picked: the
// cost is 2 x 20 x 0.45 = 18. The quotes in the name show that it is stored as plain text.
TEST_F(CostMatchingTest, FallbackUsesTheBooksOwnPurchaseDiscountOfTheStore) {
    G().PROFIT_CAL = "1";
    G().PROFCALUSEINDISC = "1";
    G().MULTIBOOKIDTYPE = "0";
    const QString name = "O'Reilly's \"Qt\" 指南";
    const auto addBook = [&](const QString& store, double inDiscount, const QString& bookName) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name,price,in_discount) values(:s,:i,:n,20,:d)",
                       {{"s", store}, {"i", kBook}, {"n", bookName}, {"d", inDiscount}});
    };
    addBook("99999", 0.3, "别店的书");
    addBook(store_, 0.45, name);
    EXPECT_NEAR(sale("S", 2, name), 2 * kSalePrice * 0.45, 1e-9);
    const std::vector<Detail> rows = details();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].inOrderNo, "");
    EXPECT_EQ(WQdb().scalar("select book_name from jx_moneypfmemo").toString(), name);
    EXPECT_EQ(WQdb().scalar("select in_client_id from jx_moneypfmemo").toInt(), 0);
}

// The two sides get different stores, dates, prices, partners and line numbers, so a value written
// to the wrong side shows up.
TEST_F(CostMatchingTest, DetailRowCarriesBothSides) {
    G().PROFIT_CAL = "1";
    addStockIn({"NEW", 10, 0, 0, 0.5, 2, 9});
    const QDateTime saleDate(QDate(2026, 3, 4), QTime(10, 0));
    // Taken before the call as the lower bound for cal_time.
    const QDateTime before = GetServerDateTime();
    MatchSaleCost(store_, "书", kBook, 2, kSalePrice, kSaleDiscount, "S", "OUT01", "S9", 7, saleDate, 42);
    db::Query q = WQdb().exec("select in_store_no,in_seq_no,in_order_date,in_ctype,in_price,in_client_id,"
                              "out_store_no,out_order_no,out_seq_no,out_order_date,out_ctype,out_price,"
                              "out_discount,out_client_id,cal_time from jx_moneypfmemo");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), store_);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toDateTime().date(), now_.addDays(-2).date());
    EXPECT_EQ(q.value(3).toString().trimmed(), "I");
    EXPECT_EQ(q.value(4).toDouble(), kPurchasePrice);
    EXPECT_EQ(q.value(5).toInt(), 9);
    EXPECT_EQ(q.value(6).toString().trimmed(), "OUT01");
    EXPECT_EQ(q.value(7).toString(), "S9");
    EXPECT_EQ(q.value(8).toInt(), 7);
    EXPECT_EQ(q.value(9).toDateTime(), saleDate);
    EXPECT_EQ(q.value(10).toString().trimmed(), "S");
    EXPECT_EQ(q.value(11).toDouble(), kSalePrice);
    EXPECT_EQ(q.value(12).toDouble(), kSaleDiscount);
    EXPECT_EQ(q.value(13).toInt(), 42);
    // Stamped by the server's clock while it ran, however long that took.
    EXPECT_TRUE(test::TakenBetween(q.value(14).toDateTime(), before, GetServerDateTime()))
        << q.value(14).toDateTime().toString().toStdString();
}

// OTHER is the oldest and cheapest line but belongs to supplier 8, so a return to supplier 7
// passes it by. OLD has 3 - 1 = 2 free copies and gives both, NEW gives the other 2. Such copies
// are counted in pay_num and leave exch_rate at 0, since nothing was sold.
TEST_F(CostMatchingTest, ReturnToSupplierTakesOnlyItsOwnOldestLines) {
    addStockIn({"OTHER", 10, 0, 0, 0.4, 30, 8});
    addStockIn({"OLD", 3, 1, 0, 0.6, 20, 7});
    addStockIn({"NEW", 10, 0, 0, 0.5, 2, 7});
    MatchReturnCost(store_, "书", kBook, 4, kPurchasePrice, 0.6, "B", store_, "B0001", 1, now_, 7);
    EXPECT_EQ(line("OTHER").payNum, 0);
    EXPECT_EQ(line("OLD").payNum, 2);
    EXPECT_EQ(line("NEW").payNum, 2);
    EXPECT_EQ(line("OLD").exchRate, 0.0);
    EXPECT_EQ(line("NEW").exchRate, 0.0);
    const std::vector<Detail> rows = details();
    ASSERT_EQ(rows.size(), 2u);
    // Copies going back to the supplier lower the incoming side, and the outgoing side stays 0.
    EXPECT_EQ(rows[0].inBookNum, -2);
    EXPECT_EQ(rows[0].outBookNum, 0);

    // More than the supplier's free copies: the rest becomes a remainder row.
    MatchReturnCost(store_, "书", kBook, 10, kPurchasePrice, 0.6, "B", store_, "B0002", 1, now_, 7);
    // OLD is used up and NEW has 10 - 2 = 8 free copies, so 2 of the 10 find no line. The call
    // adds two rows, one for NEW and one for the remainder, which makes four.
    EXPECT_EQ(line("NEW").payNum, 10);
    const std::vector<Detail> after = details();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3].inOrderNo, "");
    EXPECT_EQ(after[3].inBookNum, 2);
    EXPECT_EQ(after[3].outBookNum, 2);
}

// The type chooses the side of the match row: "S" finds it by the sale's order and line number and
// changes the out_ columns, "I" finds it by the stock-in line and changes the in_ columns. Each
// call must leave the other side's discount as it was.
TEST_F(CostMatchingTest, UpdateMoneyPfMemoFollowsTheLineSide) {
    G().PROFIT_CAL = "1";
    addStockIn({"NEW", 10, 0, 0, 0.5, 2, 9});
    sale("S", 2);
    UpdateMoneyPfMemo(store_, "S0001", 3, 0.7, 0, "S");
    db::Query q = WQdb().exec(
        "select out_discount,out_client_id,in_discount,in_client_id,upt_date from jx_moneypfmemo");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 0.7);
    EXPECT_EQ(q.value(1).toInt(), 42); // ClientId 0 leaves the partner
    EXPECT_EQ(q.value(2).toDouble(), 0.5);
    EXPECT_FALSE(q.value(4).isNull());

    UpdateMoneyPfMemo(store_, "NEW", 1, 0.55, 11, "I");
    q = WQdb().exec("select out_discount,in_discount,in_client_id from jx_moneypfmemo");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 0.7);
    EXPECT_EQ(q.value(1).toDouble(), 0.55);
    EXPECT_EQ(q.value(2).toInt(), 11);
}

TEST_F(CostMatchingTest, CopiesTakenByAnotherSaveMeanwhileFailTheSaveForItsRetry) {
    G().PROFIT_CAL = "1";
    addStockIn({"NEW", 3, 0, 0, 0.5, 2});
    WQdb().startTransaction();
    WQdb().scalar("select count(*) from wq_loadmemo"); // this save has begun
    {
        // The other desk sells all three copies and commits while this transaction is open. Its
        // connection is gone at the end of the block, before the sale is tried.
        auto other = secondConnection("otherDesk");
        other->startTransaction();
        other->execSql("update wq_loadmemo set sell_num=sell_num+3 where order_no='NEW'");
        other->commit();
    }
    try {
        sale("S", 2);
        FAIL() << "the same copies were costed twice";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("update conflicts with concurrent update", Qt::CaseInsensitive))
            << e.text().toStdString();
    }
    // The failed transaction has to end before the line is read, otherwise the other desk's commit
    // would not be visible here.
    WQdb().rollback();
    EXPECT_EQ(line("NEW").sellNum, 3);

    // The retry sees the other save's work and costs the sale as a shortfall.
    WQdb().startTransaction();
    // No copy is free any more, so both are costed at 20 x 1.0, 40 in all, and sell_num stays 3.
    EXPECT_NEAR(sale("S", 2), 2 * kSalePrice * 1.0, 1e-9);
    WQdb().commit();
    EXPECT_EQ(line("NEW").sellNum, 3);
}
