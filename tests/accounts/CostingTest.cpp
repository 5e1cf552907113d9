/*
 * Runs the costing of sales orders and the booking of supplier returns against a test database and
 * reads the results back from the tables. The fixture buys 100 copies at a cost of 10.00 each, so
 * an expected cost is the number of copies times ten. Tests add orders around the end time kEnd,
 * call RunCosting or its single-order steps, and then compare the order's flag and total, the cost
 * of each line and the copies matched on the purchases. Purchases, orders and settings must be in
 * place before the run, since it works from what is stored at that moment.
 */
#include "accounts/Costing.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

using namespace accounts;

namespace {

// The end passed to the runs is exclusive: an order dated exactly at this moment stays uncosted,
// one a second earlier is costed.
const QDateTime kEnd(QDate(2026, 3, 2), QTime(23, 59, 59));
const QString kStore2 = QStringLiteral("80009");

class CostingTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().PROFIT_CAL = QStringLiteral("2");
        core::G().Gi_StoreCnt = 1;
        // 100 copies of book 1 bought at 20.00 less 50%: each costs 10.00.
        stockIn(store_, "IN1", 1, 20, 0.5, 100);
    }
    // Binds :s to the fixture's store last, replacing any "s" the caller passed. A statement meant
    // for another store therefore has to use a name of its own, such as :st or :s2.
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", store_);
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    // Stores a purchase line with nothing sold or returned yet: sell_num and pay_num start at 0
    // and grow as costing matches copies. The cost of a copy is price times discount, so 40 at 0.5
    // gives 20.
    void stockIn(const QString& store, const char* no, int book, double price, double discount, int num) {
        exec("insert into "
             "wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,sell_num,"
             "pay_num,ctype,client_id,sts_time) values(:st,:o,1,:b,'书',:p,:d,:n,0,0,'I',6,'2025-01-01 "
             "08:00:00')",
             {{"st", store},
              {"o", QLatin1String(no)},
              {"b", book},
              {"p", price},
              {"d", discount},
              {"n", num}});
    }
    // An order of the kind with one line per quantity, each of book 1 at 30.00 less 20%.
    void order(const QString& store, const char* no, const char* kind, const QDateTime& date,
               std::initializer_list<int> quantities, const char* flag = "0") {
        exec("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,cal_flag,money_pf) "
             "values(:st,:o,5,:k,:d,:f,0)",
             {{"st", store},
              {"o", QLatin1String(no)},
              {"k", QLatin1String(kind)},
              {"d", date},
              {"f", QLatin1String(flag)}});
        int seq = 0;
        for (int n : quantities)
            exec("insert into "
                 "wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,discount,ctype,"
                 "client_id,sts_time) values(:st,:o,:q,1,'书',:n,30,0.8,:k,5,:d)",
                 {{"st", store},
                  {"o", QLatin1String(no)},
                  {"q", ++seq},
                  {"n", n},
                  {"k", QLatin1String(kind)},
                  {"d", date}});
    }
    // "cal_flag money_pf" of a sales order.
    QString state(const QString& store, const char* no) {
        db::Query q = WQdb().exec(
            QStringLiteral("select cal_flag, money_pf from wq_sell where store_no=:s and order_no=:o"),
            {{"s", store}, {"o", QLatin1String(no)}});
        // A missing order gives an empty string, while an order with a blank flag gives " 0" with
        // its leading space, so the two can be told apart. The trim removes padding from the flag.
        return q.next() ? q.value(0).toString().trimmed() + u' ' + QString::number(q.value(1).toDouble())
                        : QString();
    }
    // The cost of a line is read from exch_rate and covers all its copies: 3 copies at 10.00 read
    // as "30".
    QStringList lineCosts(const char* no) {
        QStringList out;
        db::Query q = WQdb().exec(
            QStringLiteral(
                "select exch_rate from wq_sellmemo where store_no=:s and order_no=:o order by seq_no"),
            {{"s", store_}, {"o", QLatin1String(no)}});
        while (q.next())
            out << QString::number(q.value(0).toDouble());
        return out;
    }
    // Net copies taken from the store's purchases: sales add to sell_num and customer returns take
    // from it.
    int matched(const QString& store) {
        return WQdb()
            .scalar(QStringLiteral("select sum(sell_num) from wq_loadmemo where store_no=:s and ctype='I'"),
                    {{"s", store}})
            .toInt();
    }
    // Two returns to supplier 6 of 2 copies of book 1 each, one flagged "0", one with no flag.
    void addReturns() {
        // The flag is also the end of the order number, giving RB0 and RB. Both are expected to be
        // booked, unlike sales orders, where a blank flag keeps an order out.
        for (const char* flag : {"0", ""})
            exec("insert into wq_loading(store_no,order_no,client_id,ctype,order_date,cal_flag) "
                 "values(:s,:o,6,'B',:d,:f)",
                 {{"o", QStringLiteral("RB") + QLatin1String(flag)},
                  {"d", kEnd.addDays(-1)},
                  {"f", QLatin1String(flag)}});
        for (const char* no : {"RB0", "RB"})
            exec("insert into "
                 "wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,ctype,"
                 "client_id,sts_time) values(:s,:o,1,1,'书',20,0.5,2,'B',6,:d)",
                 {{"o", QLatin1String(no)}, {"d", kEnd.addDays(-1)}});
    }
    // The copies of the purchase IN1 booked as returned.
    int returnedFromIn1() {
        return WQdb()
            .scalar(QStringLiteral("select pay_num from wq_loadmemo where store_no=:s and order_no='IN1'"),
                    {{"s", store_}})
            .toInt();
    }
    QString store_;
};

} // namespace

TEST_F(CostingTest, CostsOrdersBeforeTheEndOnceAndRecordsTheRun) {
    order(store_, "A", "S", kEnd.addSecs(-3600), {3, 2});
    order(store_, "C", "C", kEnd.addSecs(-1), {2});        // a second before the end: costed
    order(store_, "B", "S", kEnd, {1});                    // exactly at the end: not yet
    order(store_, "E", "S", kEnd.addSecs(-7200), {4}, ""); // no flag: neither counted nor costed
    // A, C and B are counted. B counts although it lies at the end, because the count takes no end
    // time.
    EXPECT_EQ(CountUncosted(), 3);

    const CostingResult r = RunCosting({kEnd, std::nullopt});
    EXPECT_EQ(r.sales, 2);
    // Five copies at 10.00 make 50, which is also the sum of the line costs 30 and 20.
    EXPECT_EQ(state(store_, "A"), QStringLiteral("1 50"));
    EXPECT_EQ(lineCosts("A"), (QStringList{"30", "20"}));
    // Two copies back, bought at 10.00 each.
    EXPECT_EQ(state(store_, "C"), QStringLiteral("1 -20"));
    EXPECT_EQ(lineCosts("C"), QStringList{"-20"});
    EXPECT_EQ(state(store_, "B"), QStringLiteral("0 0"));
    EXPECT_EQ(state(store_, "E"), QStringLiteral(" 0"));
    // Five copies sold less the two that came back.
    EXPECT_EQ(matched(store_), 3);
    EXPECT_EQ(CountUncosted(), 1);
    // The run stores its own time under this key; the test checks that it parses in the expected
    // format, not its value.
    const QString last = core::GetConfigValue(QStringLiteral("CAL_MONEYPFLASTTIME"), {});
    EXPECT_TRUE(QDateTime::fromString(last, QStringLiteral("yyyy/MM/dd hh:mm:ss")).isValid())
        << last.toStdString();

    // A second run finds nothing left before the end.
    EXPECT_EQ(RunCosting({kEnd, std::nullopt}).sales, 0);
    EXPECT_EQ(matched(store_), 3);
}

TEST_F(CostingTest, TheCutOffLeavesOrdersAtOrBeforeIt) {
    // The cut-off applies with this switch set to 1. It is exclusive from below: the order at
    // midnight stays uncosted and the one a second later is costed.
    core::SetConfigValue(QStringLiteral("CAL_MONEYPFUSEFSTTIME"), QStringLiteral("1"));
    core::SetConfigValue(QStringLiteral("CAL_LIBMONEYLASTTIME"), QStringLiteral("2024/01/01 00:00:00"));
    order(store_, "AT", "S", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), {1});
    order(store_, "AFTER", "S", QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1)), {1});
    RunCosting({kEnd, std::nullopt});
    EXPECT_EQ(state(store_, "AT").left(1), QStringLiteral("0"));
    EXPECT_EQ(state(store_, "AFTER").left(1), QStringLiteral("1"));

    // A cut-off that is not a date stops the run with an error before anything is costed. Ignoring
    // it would cost orders the cut-off is there to leave alone.
    core::SetConfigValue(QStringLiteral("CAL_LIBMONEYLASTTIME"), QStringLiteral("昨天"));
    order(store_, "LATER", "S", kEnd.addDays(-1), {1});
    EXPECT_THROW(RunCosting({kEnd, std::nullopt}), db::DbError);
    EXPECT_EQ(state(store_, "LATER").left(1), QStringLiteral("0"));
}

TEST_F(CostingTest, EachStoreCostsAgainstThePurchasesItsKeyNames) {
    core::G().Gi_StoreCnt = 2;
    exec("insert into wq_store(id,store_no,store_name,remark) values(9,:s2,'分店','')", {{"s2", kStore2}});
    // The branch buys for itself at 40.00 less 50%: 20.00 a copy.
    stockIn(kStore2, "IN2", 1, 40, 0.5, 10);
    // The key is the prefix followed by the store number, and its value names the store whose
    // purchases supply the cost. Here the branch points at itself, so its copy costs 20 and not
    // 10.
    core::SetConfigValue(QStringLiteral("CALMONEYPFSTORENO") + kStore2, kStore2);
    order(store_, "A", "S", kEnd.addDays(-1), {1});
    order(kStore2, "A", "S", kEnd.addDays(-1), {1});
    order(kStore2, "TICK", "S", kEnd.addDays(-1), {1});
    // Without a chosen store the run covers both stores. The order number A exists in each, so the
    // differing totals below also show that the two are kept apart.
    EXPECT_EQ(RunCosting({kEnd, std::nullopt}).sales, 3);
    EXPECT_EQ(state(store_, "A"), QStringLiteral("1 10"));
    EXPECT_EQ(state(kStore2, "A"), QStringLiteral("1 20"));
    // Orders A and TICK of the branch, one copy each, both matched on the branch's own purchase.
    EXPECT_EQ(matched(kStore2), 2);
    // The current store's key was created with the current store.
    EXPECT_EQ(CostingStoreOf(store_), store_);

    // The store tick: only the chosen store's orders.
    order(store_, "B", "S", kEnd.addDays(-1), {1});
    order(kStore2, "B", "S", kEnd.addDays(-1), {1});
    EXPECT_EQ(RunCosting({kEnd, kStore2}).sales, 1);
    EXPECT_EQ(state(store_, "B").left(1), QStringLiteral("0"));
    EXPECT_EQ(state(kStore2, "B").left(1), QStringLiteral("1"));
}

TEST_F(CostingTest, AFailureInsideAnOrderLeavesNothingOfItMatched) {
    order(store_, "A", "S", kEnd.addDays(-1), {3, 2});
    WQdb().execSql(QStringLiteral("create exception costing_test_failure 'injected'"));
    WQdb().execSql(
        QStringLiteral("create trigger costing_test_fail for wq_sellmemo before update as begin "
                       "if (new.seq_no = 2 and new.exch_rate <> 0) then exception costing_test_failure; "
                       "end"));
    EXPECT_THROW(RunCosting({kEnd, std::nullopt}), db::DbError);
    EXPECT_EQ(state(store_, "A"), QStringLiteral("0 0"));
    EXPECT_EQ(lineCosts("A"), (QStringList{"0", "0"}));
    EXPECT_EQ(matched(store_), 0);
}

TEST_F(CostingTest, AnOrderClaimedElsewhereIsNotCostedAgain) {
    order(store_, "A", "S", kEnd.addDays(-2), {3});
    order(store_, "B", "S", kEnd.addDays(-1), {2});
    // This workstation read its list; another one costs everything meanwhile.
    const std::vector<CostingOrder> mine = SalesToCost({kEnd, std::nullopt});
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(RunCosting({kEnd, std::nullopt}).sales, 2);
    // Each order is offered again from the outdated list. The false result means its claim failed
    // because the flag was already set, so nothing is matched a second time.
    for (const CostingOrder& o : mine)
        EXPECT_FALSE(CostSaleOrder(o)) << o.orderNo.toStdString();
    // Three and two copies; a second costing would have made it 10.
    EXPECT_EQ(matched(store_), 5); // the copies sold, matched once
    EXPECT_EQ(state(store_, "A"), QStringLiteral("1 30"));
}

TEST_F(CostingTest, ReturnsToSuppliersAreBookedAgainstTheirPurchases) {
    addReturns();
    EXPECT_EQ(RunCosting({kEnd, std::nullopt}).returns, 2);
    // Two returns of two copies each, both booked on the one purchase of that book.
    EXPECT_EQ(returnedFromIn1(), 4);
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select count(*) from wq_loading where ctype='B' and cal_flag='1'"))
                  .toInt(),
              2);
}

// A return another workstation claimed after this one listed it is left to that one: booked once.
TEST_F(CostingTest, AReturnClaimedElsewhereIsNotBookedAgain) {
    addReturns();
    const std::vector<CostingOrder> mine = ReturnsToBook({kEnd, std::nullopt});
    ASSERT_EQ(mine.size(), 2u);
    auto other = secondConnection("other");
    // Sets the flag without booking any copies, so RB0 looks claimed while pay_num shows just what
    // this connection books.
    other->execSql("update wq_loading set cal_flag='1' where order_no='RB0'");
    EXPECT_EQ(RunCosting({kEnd, std::nullopt}).returns, 1);
    EXPECT_EQ(returnedFromIn1(), 2);
    // Both are refused for different reasons: RB0 was claimed by the other connection, RB was
    // booked by the run above.
    for (const CostingOrder& o : mine)
        EXPECT_FALSE(BookReturnOrder(o)) << o.orderNo.toStdString();
    EXPECT_EQ(returnedFromIn1(), 2);
}

TEST_F(CostingTest, TheLeftOutWarehouseKeepsItsLinesOutOfTheCurrentStoresCosting) {
    core::SetConfigValue(QStringLiteral("CAL_MONEYPFNOTINCLLIBNO"), QStringLiteral("2"));
    exec("update wq_loadmemo set lib_no=1");
    order(store_, "A", "S", kEnd.addDays(-1), {3, 2});
    exec("update wq_sellmemo set lib_no=seq_no where order_no='A'"); // the second line from warehouse 2
    RunCosting({kEnd, std::nullopt});
    // The order still counts as costed, with three copies at 10.00; the line left out keeps cost 0
    // and matches no copies.
    EXPECT_EQ(state(store_, "A"), QStringLiteral("1 30"));
    EXPECT_EQ(lineCosts("A"), (QStringList{"30", "0"}));
    EXPECT_EQ(matched(store_), 3);
}
