#include "admin/Maintenance.h"
#include "admin/TFM_Backup.h"

#include "AdminFixture.h"
#include "core/RunState.h"
#include "stock/OrderActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <array>

namespace {

QDateTime day(int d, int hour = 9) {
    return QDateTime(QDate(2024, 1, d), QTime(hour, 0));
}

class MaintenanceStockTest : public test::AdminTest {
protected:
    const QString other_ = QStringLiteral("00002");

    void SetUp() override {
        AdminTest::SetUp();
        addStore(other_);
        for (int id = 1; id <= 3; ++id) {
            addBook(store_, id, "978730000000" + QString::number(id));
            addBook(other_, id, "978730000000" + QString::number(id));
        }
    }

    // One order line; lines need no header for the stock routines.
    void line(db::Connection& c, const QString& table, const QString& storeNo, const QString& orderNo,
              const QString& ctype, int book, int libNo, int num, const QDateTime& when, int from = 0,
              const QString& sts = "0", const QString& resp = {}, int clientId = 7) {
        c.execSql("insert into " + table +
                      " (store_no, order_no, seq_no, book_id, isbn, book_name, price, book_num, ctype, "
                      "client_id, sts_time, lib_no, tempnumber, sts, resp_no) values (:s, :o, :q, :b, '978', "
                      "'书', 10, :n, :c, :cl, :d, :l, :t, :sts, :r)",
                  {{"s", storeNo},
                   {"o", orderNo},
                   {"q", ++seq_},
                   {"b", book},
                   {"n", num},
                   {"c", ctype},
                   {"cl", clientId},
                   {"d", when},
                   {"l", libNo},
                   {"t", from},
                   {"sts", sts},
                   {"r", resp}});
    }
    void load(const QString& orderNo, const QString& ctype, int book, int libNo, int num,
              const QDateTime& when, int from = 0) {
        line(WQdb(), "wq_loadmemo", store_, orderNo, ctype, book, libNo, num, when, from);
    }
    void sell(const QString& orderNo, const QString& ctype, int book, int libNo, int num,
              const QDateTime& when, const QString& sts = "0", const QString& resp = {}) {
        line(WQdb(), "wq_sellmemo", store_, orderNo, ctype, book, libNo, num, when, 0, sts, resp);
    }
    void countLine(const QString& storeNo, int book, int libNo, int lib, int libLow, const QDateTime& when) {
        WQdb().execSql("insert into wq_libup_history (row_id, store_no, book_id, lib_no, lib, lib_low, sts, "
                       "sts_time, trans_flag) values (:id, :s, :b, :l, :lib, :low, '0', :d, '0')",
                       {{"id", ++seq_},
                        {"s", storeNo},
                        {"b", book},
                        {"l", libNo},
                        {"lib", lib},
                        {"low", libLow},
                        {"d", when}});
    }
    // The figure, or nothing when the stock row does not exist.
    std::optional<int> figure(const QString& storeNo, int book, int libNo, const QString& column = "lib") {
        db::Query q =
            WQdb().exec("select " + column + " from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                        {{"s", storeNo}, {"b", book}, {"l", libNo}});
        if (!q.next())
            return std::nullopt;
        return q.value(0).toInt();
    }
    admin::MaintenanceInputs inputs(const QString& name, const QString& classType = {}) {
        admin::MaintenanceInputs in;
        in.ProcessData = name;
        in.ClassType = classType;
        in.Other = &window().wqback_src;
        return in;
    }

    // Lines of every kind for book 1 in warehouse 1 after 2024/1/2, one before it, a transfer
    // from warehouse 2, a converted distribution, and a sale of book 2 made from a distribution
    // converted before the date.
    void everyKind() {
        load("P0", "I", 1, 1, 100, day(1));
        load("P1", "I", 1, 1, 10, day(5));
        load("T1", "L", 1, 1, 5, day(6), 2);
        load("B1", "B", 1, 1, 2, day(7));
        sell("D1", "D", 1, 1, 3, day(8), "2", "S1");
        sell("S1", "S", 1, 1, 3, day(9), "0", "D1");
        sell("C1", "C", 1, 1, 1, day(10));
        sell("K1", "K", 1, 1, 1, day(10));
        sell("R1", "R", 1, 1, 1, day(10));
        sell("D2", "D", 2, 1, 4, day(11));
        sell("D3", "D", 2, 1, 2, day(1), "2", "S2");
        sell("S2", "S", 2, 1, 2, day(12), "0", "D3");
        line(WQdb(), "wq_loadmemo", other_, "P9", "I", 1, 1, 50, day(5));
        setStock(store_, 1, 1, 7);
        setStock(store_, 1, 2, 1);
        setStock(other_, 1, 1, 6);
    }

    int seq_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Replaying order lines

TEST_F(MaintenanceStockTest, RecalculationFollowsItsBoxes) {
    struct Case {
        const char* what;
        bool cleared, fstLib, convert;
        int book1Lib1, book1Lib2, book2Lib1;
    };
    // Book 1 warehouse 1 moves +10 +5 -2 -3 +1 +1 -1 = 11 (the converted distribution never
    // counts); the transfer takes 5 from warehouse 2; book 2 loses its distribution and the sale
    // unless that sale came from a distribution converted before the date.
    const Case cases[] = {
        {"cleared", true, false, false, 11, -5, -6},
        {"on top", false, false, false, 18, -4, -6},
        {"check figure cleared", true, true, false, 11, -5, -6},
        {"converted distributions", true, false, true, 11, -5, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WQdb().execSql("delete from wq_libup");
        WQdb().execSql("delete from wq_loadmemo");
        WQdb().execSql("delete from wq_sellmemo");
        everyKind();
        admin::MaintenanceInputs in = inputs("重算库存", " 2024/01/02 ");
        in.LibBegIs0 = c.cleared;
        in.IsCalFstLib = c.fstLib;
        in.UseOrderConvert = c.convert;
        EXPECT_TRUE(admin::RunMaintenance(in).closingMessage);
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        const QString col = c.fstLib ? "fst_lib" : "lib";
        EXPECT_EQ(figure(store_, 1, 1, col), c.book1Lib1);
        EXPECT_EQ(figure(store_, 1, 2, col), c.book1Lib2);
        EXPECT_EQ(figure(store_, 2, 1, col), c.book2Lib1);
        if (c.fstLib) {
            EXPECT_EQ(figure(store_, 1, 1), 7);
            EXPECT_EQ(figure(store_, 2, 1), 0);
        }
        EXPECT_EQ(figure(other_, 1, 1), 6);
    }
}

TEST_F(MaintenanceStockTest, AMissingOrUnreadableDateChangesNothing) {
    everyKind();
    for (const char* name : {"重算库存", "重算库存1", "检验库存"}) {
        admin::RunMaintenance(inputs(name, "  "));
        EXPECT_EQ(prompts->lastText(), "时间不能为空") << name;
        admin::RunMaintenance(inputs(name, "2024/13/01"));
        EXPECT_EQ(prompts->lastText(), "起始日期不是有效的日期：2024/13/01") << name;
    }
    EXPECT_EQ(figure(store_, 1, 1), 7);
    EXPECT_EQ(figure(store_, 1, 1, "fst_lib"), 0);
}

TEST_F(MaintenanceStockTest, TheFamilyCountsAConvertedSaleOnceWithTheBoxAndTwiceWithout) {
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert);
        WQdb().execSql("delete from wq_libup");
        WQdb().execSql("delete from wq_loadmemo");
        WQdb().execSql("delete from wq_sellmemo");
        everyKind();
        admin::MaintenanceInputs in = inputs("按客户单号重算库存", "S1");
        in.QryStr2 = "2024-01-02";
        in.LibBegIs0 = true;
        in.UseOrderConvert = convert;
        admin::RunMaintenance(in);
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        // +10 +5 -2, the distribution -3 and the sale -3 unless it came from it, +1 +1.
        EXPECT_EQ(figure(store_, 1, 1), convert ? 12 : 9);
        EXPECT_EQ(figure(store_, 1, 2), -5);
        EXPECT_EQ(figure(store_, 2, 1), std::nullopt); // book 2 is not on order S1
    }
    admin::RunMaintenance(inputs("按客户编号重算库存", ""));
    EXPECT_EQ(prompts->lastText(), "单号或编号或时间不能为空");
    admin::MaintenanceInputs bad = inputs("按客户编号重算库存", "7");
    bad.QryStr2 = "昨天";
    admin::RunMaintenance(bad);
    EXPECT_EQ(prompts->lastText(), "起始日期不是有效的日期：昨天");
}

TEST_F(MaintenanceStockTest, LoadingTheCountStartsFromTheCountedFigure) {
    countLine(other_, 1, 3, 40, 0, day(3)); // another store's count, first
    load("P1", "I", 1, 1, 10, day(5));
    setStock(store_, 1, 1, 99);
    setStock(store_, 1, 3, 50);
    countLine(store_, 1, 3, 4, 0, day(3));
    countLine(store_, 1, 3, 2, 0, day(4));
    countLine(store_, 1, 3, 1, 0, day(2, 0)); // at the typed moment: counted
    admin::MaintenanceInputs in = inputs("按供应商单号重算库存", "P1");
    in.QryStr2 = "2024/1/2";
    in.LoadCheckNum = true;
    in.CheckLibNo = "3";
    admin::RunMaintenance(in);
    EXPECT_EQ(figure(store_, 1, 1), 109);
    EXPECT_EQ(figure(store_, 1, 3), 7);
}

TEST_F(MaintenanceStockTest, EachCountLineRestartsItsOwnWarehouse) {
    setStock(store_, 1, 1, 99);
    setStock(store_, 1, 2, 99);
    load("P0", "I", 1, 1, 30, day(3)); // before the counts
    countLine(store_, 1, 1, 20, 0, day(4));
    countLine(store_, 1, 2, 8, 0, day(4));
    load("P1", "I", 1, 1, 3, day(5));
    load("T1", "L", 1, 1, 2, day(6), 2);
    sell("S1", "S", 1, 2, 1, day(7));
    admin::RunMaintenance(inputs("按盘点记录重算库存", "2024/01/01"));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(figure(store_, 1, 1), 25);
    EXPECT_EQ(figure(store_, 1, 2), 5);
}

// Each book starts from its own latest count, not from the typed date: a distribution counted
// before it (the count of 17 already lacks its copies) and billed by a sale after it leaves 17.
TEST_F(MaintenanceStockTest, TheCountPathCountsASaleFromADistributionOnceWithTheBox) {
    struct Case {
        const char* what;
        QDateTime distributed;
        int counted;
    } const cases[] = {{"distribution after the count", day(5), 20},
                       {"distribution after the typed date, before the count", day(3), 17}};
    for (const Case& c : cases) {
        for (const bool convert : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (convert ? ", with the box" : ", without the box"));
            WQdb().execSql("delete from wq_libup");
            WQdb().execSql("delete from wq_sellmemo");
            WQdb().execSql("delete from wq_libup_history");
            setStock(store_, 1, 1, 99);
            setStock(other_, 1, 1, 40);
            countLine(store_, 1, 1, c.counted, 0, day(4));
            sell("D1", "D", 1, 1, 3, c.distributed, "2", "S1"); // a distribution of 3, billed by the sale S1
            sell("S1", "S", 1, 1, 3, day(6));
            admin::MaintenanceInputs in = inputs("按盘点记录重算库存", "2024/01/01");
            in.UseOrderConvert = convert;
            admin::RunMaintenance(in);
            EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
            EXPECT_EQ(figure(store_, 1, 1), convert ? 17 : 14);
            EXPECT_EQ(figure(other_, 1, 1), 40);
        }
    }
}

// With 使用分发转批销 all six recalculations count a sale billed from a distribution by one rule:
// the handed-over distribution line counts nothing; the sale's lines of the book count their copies
// less those of the distributions the sale billed that lie at or before the start (their copies had
// left before the figure the replay starts from), however many distributions one line billed. 20 received on
// day 2, the distribution D1 of 3, a count at the start (00:00 of day 4), the sale S1 billing D1 on day 6,
// which takes no stock when saved. Another store's lines, counts and stock under the same numbers, written
// first, change nothing.
TEST_F(MaintenanceStockTest, EveryRecalculationCountsABilledDistributionByOneRule) {
    const QDateTime start = day(4, 0);
    struct Routine {
        const char* name;
        const char* key;
    } const routines[] = {{"重算库存", "2024/01/04"},     {"按盘点记录重算库存", "2024/01/04"},
                          {"按供应商单号重算库存", "P1"}, {"按客户单号重算库存", "D1"},
                          {"按供应商编号重算库存", "7"},  {"按客户编号重算库存", "7"}};
    struct Position {
        const char* what;
        QDateTime distributed;
        bool beforeStart;
    } const positions[] = {{"distribution the last moment before the start", start.addMSecs(-500), true},
                           {"distribution at the start", start, true},
                           {"distribution after the start", day(5), false}};
    enum class Sale { Whole, WithOwnCopies, RestOnDistribution, Deleted, Voided };
    // A deleted or voided sale leaves no line: from a start after its distribution the figure stays
    // the one at the start, which the distribution had already lowered. The grouped summary bills
    // further distributions of the book on the same sale line, naming D1 only: D2 of 2 copies the
    // last moment before the start, D3 of 4 after it.
    struct State {
        const char* what;
        Sale sale;
        int ifBefore, ifAfter;
        int alsoBefore = 0, alsoAfter = 0;
    } const states[] = {
        {"billed whole", Sale::Whole, 17, 17},
        {"billed in part, 2 more from stock", Sale::WithOwnCopies, 15, 15},
        {"billed in part, 1 left on the distribution", Sale::RestOnDistribution, 17, 17},
        {"sale deleted", Sale::Deleted, 17, 20},
        {"sale voided", Sale::Voided, 17, 20},
        {"one line billing D1 and D2 before the start", Sale::Whole, 15, 15, 2, 0},
        {"one line billing D1 and D3 after the start", Sale::Whole, 13, 13, 0, 4},
        {"one line billing D1, D2 and D3 on both sides", Sale::Whole, 11, 11, 2, 4},
        {"one line billing D1, D2 and D3, 2 more from stock", Sale::WithOwnCopies, 9, 9, 2, 4}};

    // Another store's orders under the same numbers, its counts at the start (a larger figure) and
    // after it, and its stock. Its distribution D1 has a second line of the book, left open: a sale
    // of that store took copies from it without handing it over, which would make this store's S1
    // count nothing if it were taken for this store's.
    line(WQdb(), "wq_loadmemo", other_, "P1", "I", 1, 1, 50, day(5));
    line(WQdb(), "wq_loadmemo", other_, "P1", "I", 2, 1, 5, day(3));
    line(WQdb(), "wq_sellmemo", other_, "D1", "D", 1, 1, 4, day(1), 0, "2", "S1");
    line(WQdb(), "wq_sellmemo", other_, "D1", "D", 1, 1, 6, day(1));
    line(WQdb(), "wq_sellmemo", other_, "D1", "D", 2, 1, 1, day(1));
    line(WQdb(), "wq_sellmemo", other_, "S1", "S", 1, 1, 4, day(6), 0, "0", "D1");
    countLine(other_, 1, 1, 99, 0, start);
    countLine(other_, 1, 1, 98, 0, day(7));
    countLine(other_, 2, 1, 5, 0, start); // a book this store never counted
    setStock(other_, 1, 1, 40);

    for (const Position& p : positions) {
        for (const State& st : states) {
            const QVariantMap mine{{"s", store_}};
            for (const char* table :
                 {"wq_libup", "wq_loadmemo", "wq_sellmemo", "wq_sell", "wq_libup_history"})
                WQdb().execSql(QStringLiteral("delete from ") + QLatin1String(table) +
                                   QStringLiteral(" where store_no=:s"),
                               mine);
            const int atStart = 20 - (p.beforeStart ? 3 : 0) - st.alsoBefore;
            load("P1", "I", 1, 1, 20, day(2));
            countLine(store_, 1, 1, atStart, 0, start);
            setStock(store_, 2, 1, 9); // a book only the other store's orders hold
            const bool rest = st.sale == Sale::RestOnDistribution;
            // Billing in part through the conversion lowers the distribution and leaves it open.
            sell("D1", "D", 1, 1, rest ? 1 : 3, p.distributed, rest ? "0" : "2", rest ? "" : "S1");
            WQdb().execSql("insert into wq_sell (store_no, order_no, ctype, client_id, order_date, sts_time, "
                           "trans_flag) values (:s, 'S1', 'S', 7, :d, :d, '0')",
                           {{"s", store_}, {"d", day(6)}});
            if (st.alsoBefore)
                sell("D2", "D", 1, 1, st.alsoBefore, start.addMSecs(-500), "2", "S1");
            if (st.alsoAfter)
                sell("D3", "D", 1, 1, st.alsoAfter, day(5), "2", "S1");
            sell("S1", "S", 1, 1, (rest ? 2 : 3) + st.alsoBefore + st.alsoAfter, day(6), "0", "D1");
            if (st.sale == Sale::WithOwnCopies)
                sell("S1", "S", 1, 1, 2, day(6));
            if (st.sale == Sale::Deleted || st.sale == Sale::Voided) {
                stock::DeleteOptions drop;
                drop.clearData = st.sale == Sale::Deleted;
                stock::DeleteOrder({5, store_, "S1",
                                    WQdb().scalar("select sts_time from wq_sell where store_no=:s and "
                                                  "order_no='S1'",
                                                  mine)},
                                   drop);
            }
            for (const Routine& r : routines) {
                SCOPED_TRACE(std::string(r.name) + ", " + p.what + ", " + st.what);
                const bool byDate = QString::fromUtf8(r.name) == u"重算库存";
                // 重算库存 adds onto the figure at the start; the others load it from the count.
                WQdb().execSql("delete from wq_libup where store_no=:s and book_id=1", mine);
                setStock(store_, 1, 1, byDate ? atStart : 99);
                admin::MaintenanceInputs in = inputs(r.name, r.key);
                in.QryStr2 = "2024/01/04";
                in.LoadCheckNum = true;
                in.CheckLibNo = "1";
                in.UseOrderConvert = true;
                admin::RunMaintenance(in);
                EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
                EXPECT_EQ(figure(store_, 1, 1), p.beforeStart ? st.ifBefore : st.ifAfter);
                EXPECT_EQ(figure(store_, 2, 1), 9);
                EXPECT_EQ(figure(other_, 1, 1), 40);
            }
        }
    }
}

// With 使用分发转批销 the billed copies come back to the warehouse their distribution took them
// from, where its billing line stands, and never more than the sale's lines there hold; the sale's
// copies from stock elsewhere count where they were taken. Received on day 2: 10 in warehouse 1, 20
// in warehouse 2 and 5 in warehouse 3; the start 00:00 of day 4; the sale S1 on day 6, its lines
// naming their distributions. Another store's distribution D1 in warehouse 1, handed over to its own
// S1, and its count and stock, written first, change nothing here.
TEST_F(MaintenanceStockTest, BilledCopiesComeBackToTheirOwnWarehouse) {
    const QDateTime start = day(4, 0);
    const QDateTime before = start.addMSecs(-500);
    struct Routine {
        const char* name;
        const char* key;
    } const routines[] = {{"重算库存", "2024/01/04"},     {"按盘点记录重算库存", "2024/01/04"},
                          {"按供应商单号重算库存", "P1"}, {"按客户单号重算库存", "S1"},
                          {"按供应商编号重算库存", "7"},  {"按客户编号重算库存", "7"}};
    struct Distribution {
        const char* order;
        int lib, num;
        QDateTime at;
    };
    struct SaleLine {
        int lib, num;
        const char* resp;
    };
    struct Case {
        const char* what;
        std::vector<Distribution> distributions;
        std::vector<SaleLine> sale;
        std::array<int, 3> expected;
    } const cases[] = {
        {"billing line in the distribution's warehouse, 2 more from stock elsewhere",
         {{"D1", 2, 3, before}},
         {{2, 3, "D1"}, {1, 2, ""}},
         {8, 17, 5}},
        {"three warehouses, a distribution from two of them before the start, 1 more from stock",
         {{"D1", 2, 3, before}, {"D2", 3, 2, start}},
         {{2, 3, "D1"}, {3, 2, "D2"}, {1, 1, ""}},
         {9, 17, 3}},
        {"three warehouses, a distribution on each side of the start",
         {{"D1", 2, 3, before}, {"D3", 3, 4, day(5)}},
         {{2, 3, "D1"}, {3, 4, "D3"}, {1, 1, ""}},
         {9, 17, 1}},
        {"billed whole, the sale's line lowered to 2 afterwards",
         {{"D1", 2, 3, before}},
         {{2, 2, "D1"}},
         {10, 17, 5}},
        {"the billing line lowered to 2, 2 more from stock elsewhere",
         {{"D1", 2, 3, before}},
         {{2, 2, "D1"}, {1, 2, ""}},
         {8, 17, 5}},
    };
    const int received[] = {10, 20, 5};

    line(WQdb(), "wq_sellmemo", other_, "D1", "D", 1, 1, 5, day(1), 0, "2", "S1");
    line(WQdb(), "wq_sellmemo", other_, "S1", "S", 1, 1, 5, day(6), 0, "0", "D1");
    countLine(other_, 1, 1, 99, 0, start);
    setStock(other_, 1, 1, 40);

    for (const Case& c : cases) {
        const QVariantMap mine{{"s", store_}};
        for (const char* table : {"wq_loadmemo", "wq_sellmemo", "wq_libup_history"})
            WQdb().execSql(QStringLiteral("delete from ") + QLatin1String(table) +
                               QStringLiteral(" where store_no=:s"),
                           mine);
        int atStart[] = {received[0], received[1], received[2]};
        for (int w = 1; w <= 3; ++w)
            load("P1", "I", 1, w, received[w - 1], day(2));
        for (const Distribution& d : c.distributions) {
            sell(d.order, "D", 1, d.lib, d.num, d.at, "2", "S1");
            if (d.at <= start)
                atStart[d.lib - 1] -= d.num;
        }
        for (int w = 1; w <= 3; ++w)
            countLine(store_, 1, w, atStart[w - 1], 0, start);
        for (const SaleLine& s : c.sale)
            sell("S1", "S", 1, s.lib, s.num, day(6), "0", s.resp);
        for (const Routine& r : routines) {
            SCOPED_TRACE(std::string(r.name) + ", " + c.what);
            // The count path loads the figures from the counts; the others add onto them.
            const bool byCount = QString::fromUtf8(r.name) == u"按盘点记录重算库存";
            WQdb().execSql("delete from wq_libup where store_no=:s", mine);
            for (int w = 1; w <= 3; ++w)
                setStock(store_, 1, w, byCount ? 99 : atStart[w - 1]);
            admin::MaintenanceInputs in = inputs(r.name, r.key);
            in.QryStr2 = "2024/01/04";
            in.UseOrderConvert = true;
            admin::RunMaintenance(in);
            EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
            for (int w = 1; w <= 3; ++w)
                EXPECT_EQ(figure(store_, 1, w), c.expected[w - 1]) << "warehouse " << w;
            EXPECT_EQ(figure(other_, 1, 1), 40);
        }
    }
}

// On the count path each warehouse starts from its own latest count, whichever the other
// warehouses' counts are: a distribution at or before its warehouse's count had left that count,
// its copies come back there when the sale billing it is replayed; one later never left it. The
// figures always end at what the lines left: received on day 2, 10 in warehouse 1, 20 in warehouse
// 2 and 5 in warehouse 3; D1 of 3 from warehouse 2 and D2 of 2 from warehouse 3, both billed by the
// sale S1 on day 9, which also takes 1 copy from warehouse 1.
TEST_F(MaintenanceStockTest, TheCountPathJudgesEachWarehousesDistributionsByItsOwnCount) {
    struct Case {
        const char* what;
        std::array<QDateTime, 3> counted;
        QDateTime d1, d2;
    } const cases[] = {
        {"warehouse 2 counted before its distribution, the others after theirs",
         {day(8), day(4), day(8)},
         day(6),
         day(6)},
        {"warehouse 2 counted after its distribution, the others before theirs",
         {day(4), day(8), day(4)},
         day(6),
         day(6)},
        {"a distribution at the very moment of its warehouse's count",
         {day(4), day(6), day(4)},
         day(6),
         day(6)},
        {"a distribution half a second after its warehouse's count",
         {day(4), day(6), day(4)},
         day(6).addMSecs(500),
         day(6)},
    };
    countLine(other_, 1, 2, 50, 0, day(8)); // another store's count, first
    setStock(other_, 1, 2, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap mine{{"s", store_}};
        for (const char* table : {"wq_libup", "wq_loadmemo", "wq_sellmemo", "wq_libup_history"})
            WQdb().execSql(QStringLiteral("delete from ") + QLatin1String(table) +
                               QStringLiteral(" where store_no=:s"),
                           mine);
        const int received[] = {10, 20, 5};
        for (int w = 1; w <= 3; ++w)
            load("P1", "I", 1, w, received[w - 1], day(2));
        sell("D1", "D", 1, 2, 3, c.d1, "2", "S1");
        sell("D2", "D", 1, 3, 2, c.d2, "2", "S1");
        sell("S1", "S", 1, 2, 3, day(9), "0", "D1");
        sell("S1", "S", 1, 3, 2, day(9), "0", "D2");
        sell("S1", "S", 1, 1, 1, day(9));
        for (int w = 1; w <= 3; ++w) {
            int counted = received[w - 1];
            if (w == 2 && c.d1 <= c.counted[1])
                counted -= 3;
            if (w == 3 && c.d2 <= c.counted[2])
                counted -= 2;
            countLine(store_, 1, w, counted, 0, c.counted[w - 1]);
            setStock(store_, 1, w, 99);
        }
        admin::MaintenanceInputs in = inputs("按盘点记录重算库存", "2024/01/01");
        in.UseOrderConvert = true;
        admin::RunMaintenance(in);
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        EXPECT_EQ(figure(store_, 1, 1), 9);
        EXPECT_EQ(figure(store_, 1, 2), 17);
        EXPECT_EQ(figure(store_, 1, 3), 3);
        EXPECT_EQ(figure(other_, 1, 2), 40);
    }
}

// The replays take the lines later than the typed moment: a line stamped at it was counted
// before; another store's lines never count.
TEST_F(MaintenanceStockTest, ReplaysTakeTheStoresLinesAfterTheStartOnly) {
    const QDateTime start(QDate(2024, 1, 2), QTime(0, 0));
    line(WQdb(), "wq_loadmemo", other_, "P1", "I", 1, 1, 50, day(5)); // another store's, first
    load("P1", "I", 1, 1, 100, start);
    load("P1", "I", 1, 1, 3, start.addMSecs(1));
    struct Case {
        const char* routine;
        const char* column;
    } const cases[] = {
        {"重算库存", "lib"}, {"重算库存1", "lib"}, {"检验库存", "fst_lib"}, {"按供应商单号重算库存", "lib"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        WQdb().execSql("delete from wq_libup");
        setStock(other_, 1, 1, 0);
        setStock(store_, 1, 1, 0);
        admin::MaintenanceInputs in =
            inputs(c.routine, QString::fromUtf8(c.routine).startsWith("按") ? "P1" : "2024/01/02");
        in.QryStr2 = "2024/01/02";
        admin::RunMaintenance(in);
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        EXPECT_EQ(figure(store_, 1, 1, c.column), 3);
        EXPECT_EQ(figure(other_, 1, 1, c.column), 0);
    }
}

// A distribution line without a state has handed nothing over: every replay takes it, with
// 使用分发转批销 ticked.
TEST_F(MaintenanceStockTest, ADistributionLineWithoutAStateCountsInEveryReplay) {
    load("P1", "I", 1, 1, 10, day(5));
    sell("D1", "D", 1, 1, 2, day(5));
    WQdb().execSql("update wq_sellmemo set sts=null");
    countLine(store_, 1, 1, 0, 0, day(4));
    struct Case {
        const char* routine;
        const char* key;
        const char* column;
    } const cases[] = {{"重算库存", "2024/01/04", "lib"},     {"重算库存1", "2024/01/04", "lib"},
                       {"检验库存", "2024/01/04", "fst_lib"}, {"按盘点记录重算库存", "2024/01/04", "lib"},
                       {"按供应商单号重算库存", "P1", "lib"}, {"按客户单号重算库存", "D1", "lib"},
                       {"按供应商编号重算库存", "7", "lib"},  {"按客户编号重算库存", "7", "lib"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        WQdb().execSql("delete from wq_libup");
        setStock(store_, 1, 1, 0);
        admin::MaintenanceInputs in = inputs(c.routine, c.key);
        in.QryStr2 = "2024/01/04";
        in.UseOrderConvert = true;
        admin::RunMaintenance(in);
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        EXPECT_EQ(figure(store_, 1, 1, c.column), 10 - 2);
    }
}

// A sale made from a distribution converted before the date was counted then; its lines of other
// books were not.
TEST_F(MaintenanceStockTest, AConvertedSaleLeavesOutOnlyTheDistributedBook) {
    // Another store's distribution D3 of book 3, converted into its own S2, first.
    line(WQdb(), "wq_sellmemo", other_, "D3", "D", 3, 1, 1, day(1), 0, "2", "S2");
    sell("D3", "D", 2, 1, 2, QDateTime(QDate(2024, 1, 2), QTime(0, 0)), "2",
         "S2"); // at the date: counted then
    sell("S2", "S", 2, 1, 2, day(12), "0", "D3");
    sell("S2", "S", 3, 1, 1, day(12), "0", "D3");
    setStock(store_, 2, 1, 8);
    setStock(store_, 3, 1, 8);
    admin::MaintenanceInputs in = inputs("重算库存", "2024/01/02");
    in.UseOrderConvert = true;
    admin::RunMaintenance(in);
    EXPECT_EQ(figure(store_, 2, 1), 8);
    EXPECT_EQ(figure(store_, 3, 1), 7);
}

// A count made at the very start of the typed day is one of the counts loaded.
TEST_F(MaintenanceStockTest, TheCountPathTakesACountAtTheStartOfTheDay) {
    const QDateTime start(QDate(2024, 1, 2), QTime(0, 0));
    setStock(store_, 1, 1, 99);
    countLine(store_, 1, 1, 20, 0, start);
    load("P1", "I", 1, 1, 3, day(5));
    admin::RunMaintenance(inputs("按盘点记录重算库存", "2024/01/02"));
    EXPECT_EQ(figure(store_, 1, 1), 23);
}

// The server keeps fractions of a second: a line saved in the second of the count but before it
// was counted, one saved a moment after it was not.
TEST_F(MaintenanceStockTest, TheCountPathSplitsTheSecondOfTheCount) {
    const QDateTime counted = day(4).addMSecs(500);
    setStock(store_, 1, 1, 99);
    countLine(store_, 1, 1, 20, 0, counted);
    load("P1", "I", 1, 1, 4, counted.addMSecs(-300)); // in the count
    sell("S1", "S", 1, 1, 1, counted);                // at the very moment: in the count
    load("P2", "I", 1, 1, 2, counted.addMSecs(300));  // after it
    sell("S2", "S", 1, 1, 5, day(4).addSecs(1).addMSecs(100));
    admin::RunMaintenance(inputs("按盘点记录重算库存", "2024/01/04"));
    EXPECT_EQ(figure(store_, 1, 1), 20 + 2 - 5);
}

TEST_F(MaintenanceStockTest, CheckingAddsIntoTheCheckFigure) {
    everyKind();
    admin::RunMaintenance(inputs("检验库存", "2024/01/02"));
    // I, B, L and the transfer's source, S, D (not converted) and C; no K, no R.
    EXPECT_EQ(figure(store_, 1, 1, "fst_lib"), 11);
    EXPECT_EQ(figure(store_, 1, 2, "fst_lib"), -5);
    EXPECT_EQ(figure(store_, 2, 1, "fst_lib"), -6);
    EXPECT_EQ(figure(store_, 1, 1), 7);
}

TEST_F(MaintenanceStockTest, TheDefaultWarehouseCanBeReplayedFromTheOtherDatabase) {
    db::Connection& second = connectedSecond();
    setStock(store_, 1, 1, 7);
    line(second, "wq_loadmemo", store_, "P1", "I", 1, 1, 4, day(5));
    line(second, "wq_loadmemo", store_, "P2", "I", 1, 2, 9, day(5));
    line(second, "wq_sellmemo", store_, "D1", "D", 1, 1, 3, day(6), 0, "2");
    admin::MaintenanceInputs in = inputs("重算库存1", "2024/01/02");
    in.ServerPort = "目的";
    admin::RunMaintenance(in);
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(figure(store_, 1, 1), 11);
    EXPECT_EQ(figure(store_, 1, 2), std::nullopt);
    // Without the switch the main database's own lines (none) are replayed.
    in.ServerPort = "3050";
    admin::RunMaintenance(in);
    EXPECT_EQ(figure(store_, 1, 1), 11);
}

TEST_F(MaintenanceStockTest, AFailingMovementLeavesEverythingAsItWas) {
    for (int id = 4; id <= 60; ++id) {
        addBook(store_, id, "9787300001" + QString::number(id));
        load("P" + QString::number(id), "I", id, 1, 1, day(5));
    }
    setStock(store_, 1, 1, 7);
    WQdb().execSql("alter table wq_libup add constraint ck_test_lib check (book_id<>50)");
    window().cbb_ProcessData->setEditText("重算库存");
    window().cb_ClassType->setEditText("2024/01/02");
    window().cbx_LibBegIs0->setChecked(true);
    window().Btn_SpecClick();
    EXPECT_NE(prompts->lastText(), "数据处理完毕!");
    EXPECT_TRUE(prompts->lastText().contains("CK_TEST_LIB", Qt::CaseInsensitive))
        << prompts->lastText().toStdString();
    EXPECT_EQ(figure(store_, 1, 1), 7);
    EXPECT_EQ(count("select count(*) from wq_libup"), 1);
}

// ---------------------------------------------------------------------------------------------
// Merging and restoring

TEST_F(MaintenanceStockTest, MergesIntoTheDefaultWarehouseAndSelfMergesAreRefused) {
    setStock(other_, 2, 3, 7); // another store's row in the warehouse merged locally, first
    setStock(store_, 1, 1, 2);
    setStock(store_, 1, 3, 5);
    setStock(other_, 1, 1, 6);
    setStock(other_, 2, 1, 4);
    admin::RunMaintenance(inputs("合并本地库存", "1"));
    EXPECT_EQ(prompts->lastText(), "仓库1就是默认仓库，不能合并到它自己。");
    admin::RunMaintenance(inputs("合并分店库存", store_));
    EXPECT_EQ(prompts->lastText(),
              "分店" + store_ + "就是当前分店，它的1号仓库就是默认仓库，不能合并到它自己。");
    EXPECT_EQ(figure(store_, 1, 1), 2);

    admin::RunMaintenance(inputs("合并本地库存", "3"));
    EXPECT_EQ(figure(store_, 1, 1), 7);
    EXPECT_EQ(figure(store_, 1, 3), 0);
    admin::RunMaintenance(inputs("合并分店库存", other_));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(figure(store_, 1, 1), 13);
    EXPECT_EQ(figure(store_, 2, 1), 4);
    EXPECT_EQ(figure(other_, 1, 1), 0);
    EXPECT_EQ(figure(other_, 2, 1), 0);
    EXPECT_EQ(figure(other_, 2, 3), 7);
}

TEST_F(MaintenanceStockTest, MergingTheOtherDatabaseTakesItsOwnStore) {
    db::Connection& second = connectedSecond();
    second.execSql("update wq_configure set myvalue='00009' where name='STORE_NO'");
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values ('00009', 2, 3, 4, 0, 0, '0', '1')");
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 1, 1, 9, 0, 0, '0', '1')",
                   {{"s", store_}});
    admin::RunMaintenance(inputs("合并库存"));
    EXPECT_EQ(figure(store_, 2, 1), 4);
    EXPECT_EQ(figure(store_, 1, 1), std::nullopt);
    EXPECT_EQ(second.scalar("select lib from wq_libup where store_no='00009'").toInt(), 4);
}

TEST_F(MaintenanceStockTest, MissingStockRowsAreCreatedInTheDefaultWarehouse) {
    setStock(store_, 1, 2, 3);
    admin::RunMaintenance(inputs("检查库存记录"));
    EXPECT_EQ(figure(store_, 1, 1), std::nullopt);
    EXPECT_EQ(figure(store_, 2, 1), 0);
    EXPECT_EQ(figure(store_, 3, 1), 0);
    EXPECT_EQ(figure(other_, 2, 1), std::nullopt);
    admin::RunMaintenance(inputs("检查库存记录", other_));
    EXPECT_EQ(figure(other_, 1, 1), 0);
}

TEST_F(MaintenanceStockTest, OpeningQuantitiesReplaceOnlyTheCurrentStoresStock) {
    for (const char* idType : {"0", "1"}) {
        SCOPED_TRACE(idType);
        core::G().MULTIBOOKIDTYPE = idType;
        WQdb().execSql("delete from wq_libup");
        WQdb().execSql("update wq_bookinfo set fst_lib=5 where store_no=:s and id=1", {{"s", store_}});
        WQdb().execSql("update wq_bookinfo set fst_lib=9 where store_no=:s and id=2", {{"s", other_}});
        setStock(store_, 1, 1, 3);
        setStock(store_, 1, 2, 4);
        setStock(other_, 1, 1, 6);
        admin::RunMaintenance(inputs("期初库存替换现在库存"));
        EXPECT_EQ(figure(store_, 1, 1), 5);
        EXPECT_EQ(figure(store_, 1, 2), 0);
        // Book 2's opening quantity is on another store's card: with ids per store it is
        // another book.
        EXPECT_EQ(figure(store_, 2, 1), std::string(idType) == "0" ? std::nullopt : std::optional<int>(9));
        EXPECT_EQ(figure(other_, 1, 1), 6);

        admin::RunMaintenance(inputs("清除期初库存"));
        EXPECT_EQ(figure(store_, 1, 1), 0);
        EXPECT_EQ(figure(other_, 1, 1), 6);
    }
}

TEST_F(MaintenanceStockTest, CountDifferencesRestoreStockWithoutCreatingRows) {
    setStock(other_, 1, 1, 77); // another store's row, first: its counts restore nothing here
    setStock(store_, 1, 1, 99);
    setStock(store_, 1, 2, 99);
    countLine(store_, 1, 1, 10, 3, day(3));
    countLine(store_, 1, 1, 4, 1, day(6));
    countLine(store_, 1, 2, 8, 2, day(3));
    countLine(store_, 2, 1, 5, 0, day(3));
    countLine(other_, 1, 1, 50, 0, day(3));
    countLine(store_, 1, 1, 100, 0, day(4, 0)); // at the typed moment: not after it
    admin::MaintenanceInputs in = inputs("盈亏数恢复库存", "2024/01/04");
    in.QryStr2 = "1, 3";
    admin::RunMaintenance(in);
    EXPECT_EQ(figure(store_, 1, 1), 3);
    EXPECT_EQ(figure(store_, 1, 2), 99);
    in.QryStr2 = "1;2";
    admin::RunMaintenance(in);
    EXPECT_EQ(prompts->lastText(), "仓库列表中的仓库编号不是有效的整数：1;2");

    admin::RunMaintenance(inputs("盈亏数恢复库存"));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(figure(store_, 1, 1), 110);
    EXPECT_EQ(figure(store_, 1, 2), 6);
    EXPECT_EQ(figure(store_, 2, 1), std::nullopt);
    EXPECT_EQ(figure(other_, 1, 1), 77);
}

TEST_F(MaintenanceStockTest, CountDifferencesAgainstTheOtherDatabase) {
    db::Connection& second = connectedSecond();
    const QDateTime after(QDate(2005, 1, 1), QTime(9, 0));
    countLine(other_, 1, 2, 9, 1, after); // another store's count line of the pair, first
    countLine(store_, 1, 2, 7, 7, after);
    countLine(store_, 2, 2, 6, 6, after);
    countLine(store_, 2, 2, 5, 5, after); // two such lines: left alone
    // Another store's stock in the other database, first: book 3 has none of this store there.
    countLine(store_, 3, 2, 8, 8, after);
    // Count lines stamped at the routine's date or just before are no pair's lines and stay as
    // they are: beside the pair of book 1 in warehouse 2, and book 1 in warehouse 3, whose only
    // line with lib = lib_low is stamped at the date.
    const QDateTime since(QDate(2004, 11, 19), QTime(0, 0));
    countLine(store_, 1, 2, 5, 1, since.addMSecs(-500));
    countLine(store_, 1, 2, 5, 1, since);
    countLine(store_, 1, 3, 6, 6, since);
    countLine(store_, 1, 3, 9, 2, after);
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 1, 3, 3, 0, 0, '0', '1')",
                   {{"s", store_}});
    for (int book : {1, 3})
        second.execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
            "values (:s, :b, 2, 30, 0, 0, '0', '1')",
            {{"s", other_}, {"b", book}});
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, :b, 2, 3, 0, 0, '0', '1')",
                   {{"s", store_}, {"b", 1}});
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, :b, 2, 3, 0, 0, '0', '1')",
                   {{"s", store_}, {"b", 2}});
    admin::RunMaintenance(inputs("重算盈亏"));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    const QString bookOne = "select sum(lib_low) from wq_libup_history where store_no=:s and book_id=1 and ";
    EXPECT_EQ(count(bookOne + "lib_no=2 and sts_time=:t", {{"s", store_}, {"t", after}}), 4);
    EXPECT_EQ(count(bookOne + "lib_no=2 and sts_time<=:t", {{"s", store_}, {"t", since}}), 2);
    EXPECT_EQ(count(bookOne + "lib_no=3", {{"s", store_}}), 6 + 2);
    EXPECT_EQ(count("select lib_low from wq_libup_history where store_no=:s", {{"s", other_}}), 1);
    EXPECT_EQ(count("select lib_low from wq_libup_history where book_id=3"), 8);
    EXPECT_EQ(count("select sum(lib_low) from wq_libup_history where book_id=2"), 11);

    setStock(store_, 1, 2, 5);
    EXPECT_ANY_THROW(admin::RunMaintenance(inputs("重算盈亏old")));
    EXPECT_EQ(count(second, "select count(*) from wq_libup_history"), 0);
}

TEST_F(MaintenanceStockTest, OpeningRecordsComeFromTheOtherDatabase) {
    db::Connection& second = connectedSecond();
    setStock(other_, 2, 1, 1); // another store's, first
    setStock(store_, 1, 1, 1);
    WQdb().execSql("update wq_libup set fst_lib=8");
    // The other database's stock of another store, first: none of it is this store's opening.
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 1, 1, 6, 0, 0, '0', '1')",
                   {{"s", other_}});
    setStock(store_, 2, 1, 1);
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 2, 1, 4, 0, 0, '0', '1')",
                   {{"s", store_}});
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 3, 1, 5, 0, 0, '0', '1')",
                   {{"s", store_}});
    admin::RunMaintenance(inputs("替换期初记录"));
    EXPECT_EQ(figure(store_, 1, 1, "fst_lib"), 0);
    EXPECT_EQ(figure(store_, 2, 1, "fst_lib"), 4);
    EXPECT_EQ(figure(store_, 3, 1), std::nullopt);
    EXPECT_EQ(second.scalar("select sts from wq_libup where book_id=3").toString(), "9");
    EXPECT_EQ(second.scalar("select sts from wq_libup where book_id=2").toString(), "0");
    EXPECT_EQ(figure(other_, 2, 1, "fst_lib"), 8);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Prices, headers, costing and counters

class MaintenanceOrdersTest : public MaintenanceStockTest {
protected:
    QString sts(db::Connection& c, const QString& storeNo, int id) {
        return c
            .scalar("select sts from wq_bookinfo where store_no=:s and id=:id", {{"s", storeNo}, {"id", id}})
            .toString()
            .trimmed();
    }
    void price(db::Connection& c, const QString& storeNo, int id, double value) {
        c.execSql("update wq_bookinfo set price=:p, sts='0' where store_no=:s and id=:id",
                  {{"p", value}, {"s", storeNo}, {"id", id}});
    }
};

TEST_F(MaintenanceOrdersTest, DifferingPricesAreMarkedInTheirDatabase) {
    db::Connection& second = connectedSecond();
    // The other database: book 1 the same price, book 2 a different one, book 3 missing in the
    // main database's store (it reads as price 0 there).
    addBook(second, store_, 1, "9787300000001");
    addBook(second, store_, 2, "9787300000002", {{"price", 12.5}});
    addBook(second, store_, 4, "9787300000004");
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 4, 1, 2, 0, 0, '0', '1')",
                   {{"s", store_}});
    // Another store holds its book 2 there; the own store's book 2 is not in stock there.
    second.execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
                   "values (:s, 2, 1, 5, 0, 0, '0', '1')",
                   {{"s", other_}});
    setStock(store_, 2, 1, 3);
    struct Case {
        const char* routine;
        const char* other2;
        const char* other4;
        const char* main2;
    };
    const Case cases[] = {
        {"检查单价", "6", "6", "6"},
        {"比对有库存单价", "0", "6", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        second.execSql("update wq_bookinfo set sts='0'");
        WQdb().execSql("update wq_bookinfo set sts='0'");
        admin::RunMaintenance(inputs(c.routine));
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        EXPECT_EQ(sts(second, store_, 1), "0");
        EXPECT_EQ(sts(second, store_, 2), c.other2);
        EXPECT_EQ(sts(second, store_, 4), c.other4);
        EXPECT_EQ(sts(WQdb(), store_, 2), c.main2);
        EXPECT_EQ(sts(WQdb(), store_, 1), "0");
    }

    // Line prices against the other database's stocked books: book 4 is stocked there at 10.
    addBook(store_, 4, "9787300000004");
    load("P1", "I", 4, 1, 1, day(5)); // the line's price is 10: the same
    line(WQdb(), "wq_sellmemo", store_, "S1", "S", 4, 1, 1, day(5));
    WQdb().execSql("update wq_sellmemo set price=11");
    WQdb().execSql("update wq_bookinfo set sts='0'");
    for (const char* side : {"", "*"}) {
        admin::MaintenanceInputs in = inputs("比对进出单据单价", "2024/01/01");
        in.QryStr2 = side;
        admin::RunMaintenance(in);
        EXPECT_EQ(sts(WQdb(), store_, 4), QString(side) == "*" ? "6" : "0") << side;
    }
    // Lines later than the typed start: one at its very instant is not compared, one half a
    // second on is.
    for (const auto& [at, marked] : {std::pair{QTime(0, 0), "0"}, std::pair{QTime(0, 0, 0, 500), "6"}}) {
        WQdb().execSql("update wq_sellmemo set sts_time=:t", {{"t", QDateTime(QDate(2024, 1, 1), at)}});
        WQdb().execSql("update wq_bookinfo set sts='0'");
        admin::MaintenanceInputs in = inputs("比对进出单据单价", "2024/01/01");
        in.QryStr2 = "*";
        admin::RunMaintenance(in);
        EXPECT_EQ(sts(WQdb(), store_, 4), marked) << at.toString("hh:mm:ss.zzz").toStdString();
    }
}

TEST_F(MaintenanceOrdersTest, HeadersAreRebuiltFromTheirLines) {
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 7, {1}, day(5));
    line(WQdb(), "wq_sellmemo", store_, "S2", "S", 1, 1, 2, day(6), 0, "0", {}, 8);
    line(WQdb(), "wq_sellmemo", store_, "S2", "S", 2, 1, 3, day(7), 0, "0", {}, 8);
    line(WQdb(), "wq_sellmemo", store_, "S2", "S", 3, 1, 5, day(7), 0, "0", {}, 9); // another partner
    line(WQdb(), "wq_sellmemo", store_, "R1", "R", 1, 1, 1, day(7));
    WQdb().execSql("update wq_sellmemo set money_m=book_num*10, money_s=book_num*8");
    core::G().Gs_Operator = "张三";
    admin::RunMaintenance(inputs("重新生成总单", " *")); // not exactly "*": the sales side
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(count("select count(*) from wq_sell"), 2);
    db::Query h =
        WQdb().exec("select client_id, order_date, to_date, mode_id, discount, book_sum, money_s, money_m, "
                    "money_no, rec_num, operator, ctype, trans_flag, money_pf from wq_sell where "
                    "order_no='S2'");
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 8);
    EXPECT_EQ(h.value(1).toDateTime(), day(6));
    EXPECT_EQ(h.value(2).toDateTime(), day(26));
    EXPECT_EQ(h.value(3).toInt(), 1);
    EXPECT_EQ(h.value(4).toDouble(), 1.0);
    EXPECT_EQ(h.value(5).toInt(), 5);
    EXPECT_EQ(h.value(6).toDouble(), 40.0);
    EXPECT_EQ(h.value(7).toDouble(), 50.0);
    EXPECT_EQ(h.value(8).toDouble(), 40.0);
    EXPECT_EQ(h.value(9).toInt(), 2);
    EXPECT_EQ(h.value(10).toString(), "张三");
    EXPECT_EQ(h.value(11).toString(), "S");
    EXPECT_EQ(h.value(12).toString(), "0");
    EXPECT_EQ(h.value(13).toDouble(), 0.0);

    load("P1", "I", 1, 1, 4, day(5));
    admin::RunMaintenance(inputs("重新生成总单", "*"));
    EXPECT_EQ(count("select book_sum from wq_loading where order_no='P1'"), 4);
    // Every purchase order gets one: P1 has its header now, so the run stops and adds nothing.
    EXPECT_ANY_THROW(admin::RunMaintenance(inputs("重新生成总单1")));
    EXPECT_EQ(count("select count(*) from wq_loading"), 1);
}

// Lines without an order number make no order: the run says how many it left, on the status line
// rather than in the port box, where "目的" steers another routine.
TEST_F(MaintenanceOrdersTest, PurchaseHeadersLeaveUnnumberedLinesAndSaySo) {
    load("P1", "I", 1, 1, 4, day(5));
    load("", "I", 2, 1, 1, day(5));
    window().Et_ServerPort->setText("目的");
    window().cbb_ProcessData->setEditText("重新生成总单1");
    window().Btn_SpecClick();
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(count("select count(*) from wq_loading"), 1);
    EXPECT_EQ(count("select book_sum from wq_loading where order_no='P1'"), 4);
    EXPECT_EQ(window().StatusBar1->currentMessage(), "1张单据没有单号，没有生成总单");
    EXPECT_EQ(window().Et_ServerPort->text(), "目的");
}

TEST_F(MaintenanceOrdersTest, RenumberingLeavesOrdersWithHeadersAlone) {
    addOrder("wq_loading", "wq_loadmemo", store_, "H1", "I", 7, {1, 2}, day(5));
    line(WQdb(), "wq_loadmemo", store_, "X1", "I", 3, 1, 1, day(6), 0, "0", {}, 7);
    line(WQdb(), "wq_loadmemo", store_, "X2", "B", 3, 1, 1, day(6), 0, "0", {}, 8);
    admin::RunMaintenance(inputs("重新生成总单abcd"));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(count("select count(*) from wq_loadmemo where order_no='H1'"), 2);
    EXPECT_EQ(count("select count(*) from wq_loadmemo where order_no in ('X1','X2')"), 0);
    EXPECT_EQ(count("select count(distinct order_no) from wq_loadmemo"), 3);
}

TEST_F(MaintenanceOrdersTest, HeaderValuesGoOntoTheLines) {
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 7, {1, 2}, day(5));
    addOrder("wq_loading", "wq_loadmemo", store_, "P1", "I", 7, {1}, day(5));
    WQdb().execSql("update wq_sell set client_id=9, ctype='C', order_date=:d, to_date=:t",
                   {{"d", day(3)}, {"t", day(20)}});
    WQdb().execSql("update wq_loading set client_id=8, order_date=:d", {{"d", day(4)}});
    line(WQdb(), "wq_sellmemo", store_, "S9", "S", 1, 1, 1, day(5)); // no header: unchanged
    admin::RunMaintenance(inputs("同步数据"));
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='S1' and client_id=9 and ctype='C'"), 2);
    EXPECT_EQ(WQdb().scalar("select max(sts_time) from wq_sellmemo where order_no='S1'").toDateTime(),
              day(3));
    EXPECT_EQ(WQdb().scalar("select max(trans_time) from wq_sellmemo where order_no='S1'").toDateTime(),
              day(20));
    EXPECT_EQ(count("select client_id from wq_loadmemo where order_no='P1'"), 8);
    EXPECT_EQ(count("select client_id from wq_sellmemo where order_no='S9'"), 7);
}

TEST_F(MaintenanceOrdersTest, CountersTakeTheLargestIdOfEveryStore) {
    addBook(other_, 40, "9787300000040");
    addPartner(WQdb(), store_, 5, "C");
    addPartner(WQdb(), other_, 12, "C");
    WQdb().execSql("update wq_maxid set max_id=1 where ctype in ('BOOKINFO','CLIENT','PAYOTHER')");
    admin::RunMaintenance(inputs("检查系统设置"));
    EXPECT_EQ(count("select max_id from wq_maxid where ctype='BOOKINFO'"), 40);
    EXPECT_EQ(count("select max_id from wq_maxid where ctype='CLIENT'"), 12);
    EXPECT_EQ(count("select max_id from wq_maxid where ctype='PAYOTHER'"), 0);
}

TEST_F(MaintenanceOrdersTest, CostingIsResetWithItsHint) {
    load("P1", "I", 1, 1, 4, day(5));
    WQdb().execSql("update wq_loadmemo set sell_num=2, pay_num=1");
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 7, {1}, day(5));
    WQdb().execSql("update wq_sell set cal_flag='1'");
    admin::RunMaintenance(inputs("重算毛利"));
    const QStringList texts = prompts->texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[texts.size() - 2], "请到结算窗口点击 计算毛利 按钮即可!");
    EXPECT_EQ(texts.last(), "数据处理完毕!");
    EXPECT_EQ(count("select sum(sell_num)+sum(pay_num) from wq_loadmemo"), 0);
    EXPECT_EQ(count("select count(*) from wq_sell where cal_flag='0'"), 1);
    EXPECT_EQ(WQdb().scalar("select myvalue from wq_configure where name='CAL_MONEYPFLASTTIME'").toString(),
              "2000/1/1 00:00:01");
    EXPECT_EQ(core::G().Gd_MoneyPfLastTime, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)));
}

TEST_F(MaintenanceOrdersTest, IsbnLettersAreUpperCased) {
    WQdb().execSql("update wq_bookinfo set isbn='753660001x' where id=1");
    WQdb().execSql("update wq_bookinfo set isbn='953660001x' where id=2");
    admin::RunMaintenance(inputs("转换ISBN小写x为大写X"));
    EXPECT_EQ(count("select count(*) from wq_bookinfo where isbn='753660001X'"), 2);
    EXPECT_EQ(count("select count(*) from wq_bookinfo where isbn='953660001x'"), 2);
    admin::RunMaintenance(inputs("转换ISBN小写为大写"));
    EXPECT_EQ(count("select count(*) from wq_bookinfo where isbn='953660001X'"), 2);
}

TEST_F(MaintenanceOrdersTest, ConvertedDistributionsFindTheirSale) {
    // Another store's converted distribution and the sale naming it, first: that store links its own.
    line(WQdb(), "wq_sellmemo", other_, "D1", "D", 1, 1, 3, day(5), 0, "2", "");
    line(WQdb(), "wq_sellmemo", other_, "S1", "S", 1, 1, 3, day(6), 0, "0", "D1");
    sell("D1", "D", 1, 1, 3, day(5), "2", "");
    sell("S1", "S", 1, 1, 3, day(6), "0", "D1"); // names the distribution
    sell("D2", "D", 2, 1, 4, day(5), "2", "");
    sell("S2", "S", 2, 1, 4, day(6));             // unlinked, same quantity
    sell("D3", "D", 3, 1, 4, day(5), "2", "04X"); // already linked by the till
    sell("S3", "S", 3, 1, 4, day(6));
    admin::RunMaintenance(inputs("检查分发销售关联", "2024/01/01"));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(
        WQdb()
            .scalar("select resp_no from wq_sellmemo where store_no=:s and order_no='D1'", {{"s", store_}})
            .toString(),
        "S1");
    EXPECT_EQ(WQdb().scalar("select resp_no from wq_sellmemo where order_no='D2'").toString(), "S2");
    EXPECT_EQ(WQdb().scalar("select resp_no from wq_sellmemo where order_no='D3'").toString(), "04X");
    EXPECT_EQ(
        WQdb()
            .scalar("select resp_no from wq_sellmemo where store_no=:s and order_no='D1'", {{"s", other_}})
            .toString(),
        "");
}

TEST_F(MaintenanceOrdersTest, OtherDatabaseCopies) {
    db::Connection& second = connectedSecond();
    // Purchase prices of store 80001.
    addBook(second, "80001", 1, "9787300000001", {{"price", 10.0}});
    second.execSql("update wq_bookinfo set in_price=6.5 where store_no='80001'");
    admin::RunMaintenance(inputs("同步进货价"));
    EXPECT_EQ(WQdb()
                  .scalar("select in_price from wq_bookinfo where store_no=:s and id=1", {{"s", store_}})
                  .toDouble(),
              6.5);
    // Print columns: missing ones added, existing ones kept.
    second.execSql(
        "insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) "
        "values ('测试单', 1, '书名', 'book_name', 30, 'C', 'left')");
    second.execSql(
        "insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) "
        "values ('测试单', 2, '定价', 'price', 8, 'N', 'right')");
    WQdb().execSql(
        "insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) "
        "values ('测试单', 5, '价', 'price', 6, 'N', 'right')");
    admin::RunMaintenance(inputs("同步打印项目", " 测试单 "));
    EXPECT_EQ(count("select count(*) from wq_prn_dict where name='测试单'"), 2);
    EXPECT_EQ(count("select item_len from wq_prn_dict where name='测试单' and field_name='price'"), 6);
    // Sales headers.
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 7, {1}, day(5));
    WQdb().execSql("update wq_sell set remark='它''s'");
    admin::RunMaintenance(inputs("复制总单"));
    EXPECT_EQ(second.scalar("select remark from wq_sell where order_no='S1'").toString(), "它's");
    // Earlier other fees, one row per line, the sign reversed, the voucher's operator kept.
    second.execSql(
        "insert into wq_pay (store_no, order_no, client_id, operator) values (:s, 'F1', 7, '李四')",
        {{"s", store_}});
    second.execSql(
        "insert into wq_paymemo (store_no, order_no, seq_no, sub_order_no, money_pay, sts_time) values "
        "(:s, 'F1', 1, '其它费用', 12.5, :d)",
        {{"s", store_}, {"d", day(3)}});
    second.execSql(
        "insert into wq_paymemo (store_no, order_no, seq_no, sub_order_no, money_pay, sts_time) values "
        "(:s, 'F1', 2, 'X1', 99, :d)",
        {{"s", store_}, {"d", day(3)}});
    admin::RunMaintenance(inputs("同步以前其它费用", "2024/01/04"));
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    db::Query q = WQdb().exec("select money_m, ctype, client_id, remark, operator from jx_payother");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), -12.5);
    EXPECT_EQ(q.value(1).toString(), "U");
    EXPECT_EQ(q.value(2).toInt(), 7);
    EXPECT_EQ(q.value(3).toString(), "F1");
    EXPECT_EQ(q.value(4).toString(), "李四");
    EXPECT_FALSE(q.next());
}

} // namespace
