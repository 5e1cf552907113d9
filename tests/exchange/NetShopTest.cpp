/*
 * Runs the data exchange between a store's own database, reached through WQdb(), and a web shop's
 * database, and checks what ends up on both sides. Tests seed both databases, call NetShop methods
 * or click the transfer window, then compare rows, trans_flag values and report lines. NetShopTest
 * supplies the databases, options and report; one fixture derived from it covers web orders coming
 * down, another covers uploads, and the window fixture builds on the upload one. Options have to
 * be set before make() builds a NetShop. Rows of other stores are planted in several tests to
 * prove that work stays within the store's own number.
 */
#include "exchange/NetShop.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WindowFactory.h"
#include "db/DbError.h"
#include "exchange/Fm_NetOrder.h"
#include "exchange/MenuWiring.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>
#include <tuple>

using exchange::NetShop;
using exchange::NetShopOptions;

namespace {

// The store number under test. Rows written under '00002' or '00077' belong to other stores and
// have to come through a run unchanged.
const QString kOwn = QStringLiteral("00001");
// The local customer whose member_no is u1, the userid of the seeded web orders. Order types 0 and
// 2 are expected to book under this number, while the retail type books under client 1 instead.
constexpr int kCustomer = 50;

// Thrown from a checkpoint to cut a run short at a chosen point. Having its own type matters:
// EXPECT_THROW names it, so a database error at the same place would fail the test instead of
// passing for the planned stop.
struct Stop : std::runtime_error {
    Stop() : std::runtime_error("stopped here") {}
};

// Base fixture with the store's database from DbTest and a separate shop database. A derived SetUp
// has to call this one first, because its seeding already needs both connections.
class NetShopTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // A new shop per test with freshly created tables, so exact row counts over whole shop
        // tables are valid in the tests.
        shop_ = test::PeerSite::MariaDb();
        shop_->createShopTables();
        options_.storeNo = kOwn;
        // The stock location that web orders draw from: booked lines are expected to carry lib_no
        // 3, and stock() reads that location. Stock uploads are not tied to it, as their tests use
        // locations 1 and 2.
        options_.libNo = 3;
        options_.operatorName = QStringLiteral("店长");
    }
    void TearDown() override {
        // Released before the base fixture tears down, the reverse of the order in SetUp.
        shop_.reset();
        test::DbTest::TearDown();
    }
    db::Connection& shop() { return shop_->db(); }
    // Builds a NetShop over the same two databases with the current options_. Tests call it again
    // to stand for a later run, which starts without the failure state or checkpoint of the
    // earlier object. The callback captures this, so the object must not outlive the fixture.
    NetShop make() {
        return NetShop(WQdb(), shop(), options_, [this](const QString& line) { report_ << line; });
    }
    QVariant local(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p); }
    QVariant remote(const QString& sql, const QVariantMap& p = {}) { return shop().scalar(sql, p); }

    // Adds a title of the own store. The fixed figures carry into the upload checks: price 25 and
    // discount 0.8 give a unitprice of 20, in_discount 0.55 becomes unitcost, and input_time, not
    // publish_date, becomes createdate. The flag selects the pass that sends the title: 0 new, 2
    // changed, 3 price changed; 1 means already sent.
    void addTitle(int id, const QString& name, const QString& flag, const QString& selfClass = {},
                  const QString& bookClass = {}, const QString& pubTime = {}) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,name,author,isbn,publish,price,discount,in_discount,"
            "self_class,book_class,pub_time,input_time,publish_date,trans_flag,sts_time) values(:s,:id,:n,"
            ":a,:i,'人民文学',25,0.8,0.55,:sc,:bc,:pt,cast('2026-11-02 09:30:00' as timestamp),"
            "cast('2026-10-01 00:00:00' as timestamp),:f,current_timestamp)",
            {{"s", kOwn},
             {"id", id},
             {"n", name},
             {"a", QStringLiteral("作者") + name},
             {"i", test::Ean13("978", id)},
             {"sc", selfClass},
             {"bc", bookClass},
             {"pt", pubTime},
             {"f", flag}});
    }
    // The table and condition are pasted into the SQL as they stand, so pass only fixed text, and
    // a condition that picks a single row. Trimming removes any column padding, so the result can
    // be compared with a single character.
    QString flagOf(const QString& table, const QString& where) {
        return local("select trans_flag from " + table + " where " + where).toString().trimmed();
    }

    std::unique_ptr<test::PeerSite> shop_;
    // Changed by tests between runs; each change is followed by a new make() so that the next
    // NetShop is built with it.
    NetShopOptions options_;
    // Gathers the lines of every NetShop made in a test, in order, until it is cleared. Tests with
    // several runs therefore look at last() or clear it before counting lines.
    QStringList report_;
};

// ---- web orders ----

class WebOrderTest : public NetShopTest {
protected:
    // Seeds orders 1001 and 1002 with status N, 2001 and 2002 with P, 3001 and 3002 with S, and
    // 1009 as already taken. A run that picks one status should thus find exactly two orders.
    void SetUp() override {
        NetShopTest::SetUp();
        // Another store's customer of the same shop account, of a lower number, and its sale of
        // the number of the first web order, written first: neither is this store's.
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,member_no) values('00002',7,'C','他店','u1')");
        WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sent_mode,money_s) "
                       "values('00002','1001',7,'S','送货',99)");
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,member_no) values(:s,:id,'C','网客','u1')",
            {{"s", kOwn}, {"id", kCustomer}});
        // Both books start at 10 in location 3. Booking one pair of orders takes 2 + 3 of book 101
        // and 1 of book 102, which leaves 5 and 9.
        for (int book : {101, 102})
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,:b,3,10,'0')",
                           {{"s", kOwn}, {"b", book}});
        // Name, attr3 and attr4 come back as book name, ISBN and publisher of the booked lines.
        // Product ab exists on purpose: an item pointing to it is not passed over like that of the
        // missing product 999, but its id cannot serve as a book number.
        for (const char* id : {"101", "102", "ab"})
            shop().execSql("insert into PRODUCT(productid,name,attr3,attr4) values(:p,:n,:i,'出版社')",
                           {{"p", QString::fromLatin1(id)},
                            {"n", QStringLiteral("书") + QString::fromLatin1(id)},
                            {"i", QStringLiteral("isbn") + QString::fromLatin1(id)}});
        // Two orders of each status: the first with two lines, an item whose product is gone and
        // charges beside the goods expense; the second with one line and no charges.
        int base = 1000;
        for (const char* status : {"N", "P", "S"}) {
            // The first order adds up to 2 x 16 + 1 x 30 = 62, its P expense, without the 5 x 9 of
            // product 999. Of the other charges, Y 5.5 and F 2 are expected to make 7.5 in
            // other_fee, while the N amount of 100 must not show up there.
            addWebOrder(base + 1, "u1", status, "2026-12-01 10:00:00");
            addItem(base + 1, 1, "101", 2, 20, 16);
            addItem(base + 1, 2, "999", 5, 9, 9);
            addItem(base + 1, 3, "102", 1, 30, 30);
            addExpense(base + 1, "P", 62);
            addExpense(base + 1, "Y", 5.5);
            addExpense(base + 1, "F", 2);
            addExpense(base + 1, "N", 100);
            addWebOrder(base + 2, "u1", status, "2026-12-02 11:30:00");
            // 3 x 15 = 45 agrees with the P expense. Without any other charge, other_fee of this
            // order has to be 0.
            addItem(base + 2, 1, "101", 3, 20, 15);
            addExpense(base + 2, "P", 45);
            base += 1000;
        }
        // Taken by an earlier run.
        addWebOrder(1009, "u1", "N", "2026-11-30 08:00:00", "1");
        addItem(1009, 1, "101", 1, 20, 20);
    }
    // The user is matched with wq_client.member_no for the order types that need a local customer.
    // Flag 0 is an order still to be taken and 1 one already taken.
    void addWebOrder(qint64 id, const char* user, const char* status, const char* date,
                     const char* flag = "0") {
        shop().execSql(
            "insert into ORDERS(orderid,userid,orderdate,status,trans_flag) values(:o,:u,:d,:s,:f)",
            {{"o", id},
             {"u", QString::fromLatin1(user)},
             {"d", QString::fromLatin1(date)},
             {"s", QString::fromLatin1(status)},
             {"f", QString::fromLatin1(flag)}});
    }
    // Both prices matter: the booked line's discount is unit divided by list, so 16 / 20 gives
    // 0.8, 15 / 20 gives 0.75 and 30 / 30 gives 1.
    void addItem(qint64 id, int line, const char* product, int qty, double list, double unit) {
        shop().execSql("insert into ORDERITEM(orderid,linenum,productid,quantity,listprice,unitprice) "
                       "values(:o,:l,:p,:q,:lp,:up)",
                       {{"o", id},
                        {"l", line},
                        {"p", QString::fromLatin1(product)},
                        {"q", qty},
                        {"lp", list},
                        {"up", unit}});
    }
    void addExpense(qint64 id, const char* type, double amount) {
        shop().execSql("insert into ORDEREXPENSE(orderid,type,expense,flag) values(:o,:t,:e,1)",
                       {{"o", id}, {"t", QString::fromLatin1(type)}, {"e", amount}});
    }
    QString shopFlag(qint64 id) {
        return remote("select trans_flag from ORDERS where orderid=:o", {{"o", id}}).toString();
    }
    // Location 3 in the query has to agree with options_.libNo, or the tests would watch stock
    // that a run never touches.
    int stock(int book) {
        return local("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=3",
                     {{"s", kOwn}, {"b", book}})
            .toInt();
    }
    // Filters by store because SetUp plants a sale numbered 1001 for store 00002, which would
    // otherwise raise the count by one.
    int localOrders() {
        return local("select count(*) from wq_sell where store_no=:s", {{"s", kOwn}}).toInt();
    }
};

// Status item x order type: kind, partner, pay mode and stock of the booked orders.
struct Case {
    // Choice of order status: 0 takes the N orders, 1 the P orders and 2 the S orders, which is
    // why firstOrder is 1001, 2001 or 3001.
    int status;
    // Choice of booking: 0 and 2 need a customer matched by member number, 1 books for any account
    // as retail.
    int type;
    // The chosen pair is this number and the next one; the test derives the second order from it.
    int firstOrder;
    int client;
    // Expected mode_id: 4 for the retail type and 1 for the other two.
    int payMode;
    // Expected ctype of header and lines. Type 2 books as Y and the others as S; the Y bookings
    // leave the stock alone.
    const char* kind;
    // Stock of books 101 and 102 after the run, both having started at 10.
    int stock101, stock102;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case. Without it the parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "status " << c.status << " type " << c.type;
}
class WebOrderCases : public WebOrderTest, public testing::WithParamInterface<Case> {};

// Runs once for each Case. The header columns are read by position, so the select list and the
// h.value() indexes have to be changed together.
TEST_P(WebOrderCases, BooksTheChosenOrders) {
    const Case& c = GetParam();
    options_.downOrderStatus = c.status;
    options_.downOrderType = c.type;
    // The retail type takes the orders of any account.
    if (c.type == 1)
        shop().execSql("update ORDERS set userid='stranger'");
    make().DownloadWebOrders();
    // The count covers orders, not lines, and leaves out 1009 although it shares status N with the
    // first pair.
    EXPECT_EQ(report_.last(), "下载网上订单2张;");
    EXPECT_EQ(localOrders(), 2);
    const QString first = QString::number(c.firstOrder), second = QString::number(c.firstOrder + 1);
    db::Query h = WQdb().exec(
        "select client_id,mode_id,sent_mode,other_fee,rate,to_date,discount,remark,book_sum,money_s,money_m,"
        "rec_num,money_no,print_num,operator,sts,order_date,ctype,trans_flag,cflag,client_ono from wq_sell "
        "where store_no=:s and order_no=:o",
        {{"s", kOwn}, {"o", first}});
    // ASSERT ends the test here, as none of the value checks below means anything without a row.
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), c.client);
    EXPECT_EQ(h.value(1).toInt(), c.payMode);
    EXPECT_EQ(h.value(2).toString(), "网上订单");
    // 5.5 + 2 from the Y and F charges; the N charge of 100 is left out.
    EXPECT_DOUBLE_EQ(h.value(3).toDouble(), 7.5);
    // The due date is the order date plus 20 days with the time of day kept: 1 December 10:00
    // becomes 21 December 10:00.
    EXPECT_EQ(h.value(5).toDateTime(), QDateTime(QDate(2026, 12, 21), QTime(10, 0)));
    EXPECT_EQ(h.value(16).toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    EXPECT_DOUBLE_EQ(h.value(6).toDouble(), 1);
    EXPECT_EQ(h.value(7).toString(), "网上下单");
    // Copies and lines are counted apart: book_sum is 2 + 1 = 3 copies, rec_num further down is 2
    // lines. Product 999 counts in neither, or these would be 8 and 3.
    EXPECT_EQ(h.value(8).toInt(), 3);
    EXPECT_DOUBLE_EQ(h.value(9).toDouble(), 62);
    // The total at list price, 2 x 20 + 1 x 30 = 70, beside 62 at the prices charged.
    EXPECT_DOUBLE_EQ(h.value(10).toDouble(), 70);
    EXPECT_EQ(h.value(11).toInt(), 2);
    EXPECT_EQ(h.value(14).toString(), "店长");
    EXPECT_EQ(h.value(17).toString(), c.kind);
    EXPECT_EQ(h.value(18).toString(), "0");
    EXPECT_EQ(h.value(19).toString(), "N");
    EXPECT_DOUBLE_EQ(local("select other_fee from wq_sell where order_no=:o", {{"o", second}}).toDouble(), 0);
    // Line numbers run on across the orders of the run; the line of the vanished product is not taken.
    db::Query l =
        WQdb().exec("select order_no,seq_no,book_id,book_name,isbn,publish,book_num,price,discount,"
                    "money_m,money_s,lib_no,client_id,ctype,trans_time from wq_sellmemo order by seq_no");
    // Expected line; m is quantity times list price and s is quantity times the price charged.
    struct Expect {
        QString order;
        int seq, book, qty;
        double discount, m, s;
    };
    const Expect lines[] = {
        {first, 1, 101, 2, 0.8, 40, 32}, {first, 2, 102, 1, 1, 30, 30}, {second, 3, 101, 3, 0.75, 60, 45}};
    for (const Expect& e : lines) {
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toString(), e.order);
        EXPECT_EQ(l.value(1).toInt(), e.seq);
        EXPECT_EQ(l.value(2).toInt(), e.book);
        EXPECT_EQ(l.value(3).toString(), QStringLiteral("书%1").arg(e.book));
        EXPECT_EQ(l.value(4).toString(), QStringLiteral("isbn%1").arg(e.book));
        EXPECT_EQ(l.value(5).toString(), "出版社");
        EXPECT_EQ(l.value(6).toInt(), e.qty);
        EXPECT_DOUBLE_EQ(l.value(8).toDouble(), e.discount);
        EXPECT_DOUBLE_EQ(l.value(9).toDouble(), e.m);
        EXPECT_DOUBLE_EQ(l.value(10).toDouble(), e.s);
        EXPECT_EQ(l.value(11).toInt(), 3);
        EXPECT_EQ(l.value(12).toInt(), c.client);
        EXPECT_EQ(l.value(13).toString(), c.kind);
    }
    // No fourth row may follow: neither the item of product 999 nor the one of order 1009 becomes
    // a line.
    EXPECT_FALSE(l.next());
    EXPECT_EQ(stock(101), c.stock101);
    EXPECT_EQ(stock(102), c.stock102);
    // Only the chosen status is marked; the order taken before stays as it was.
    for (int base : {1000, 2000, 3000})
        for (int k : {1, 2})
            EXPECT_EQ(shopFlag(base + k), base + 1 == c.firstOrder ? "1" : "0") << base + k;
    EXPECT_EQ(local("select count(*) from wq_sell where order_no='1009'").toInt(), 0);
    // The other store's sale has the same order number 1001 as a web order. Its amount of 99 shows
    // that a booking neither overwrites it nor takes it for its own.
    EXPECT_DOUBLE_EQ(local("select money_s from wq_sell where store_no='00002'").toDouble(), 99);
}

// Covers each status and each type at least once, plus two mixed pairs showing that the two
// settings act independently: status S books as Y with type 2 but as S with type 0.
INSTANTIATE_TEST_SUITE_P(StatusAndType, WebOrderCases,
                         testing::Values(Case{0, 0, 1001, kCustomer, 1, "S", 5, 9},
                                         Case{1, 1, 2001, 1, 4, "S", 5, 9},
                                         Case{2, 2, 3001, kCustomer, 1, "Y", 10, 10},
                                         Case{0, 1, 1001, 1, 4, "S", 5, 9},
                                         Case{2, 0, 3001, kCustomer, 1, "S", 5, 9}));

// Booking lowers stock in wq_libup, and that change has to be flagged for upload again. Without
// the flag the shop would go on offering 10 copies of each book.
TEST_F(WebOrderTest, TheStockAWebOrderTakesReachesTheShopInTheSameRun) {
    // The shop offers what the store held when its stock last went up.
    WQdb().execSql("update wq_libup set trans_flag='1'");
    shop().execSql(
        "insert into INVENTORY(productid,qty,store_no,lib_no) values('101',10,:s,3),('102',10,:s,3)",
        {{"s", kOwn}});
    options_.downOrderStatus = 0;
    // One object does the download first and the stock uploads after it; in the reverse order the
    // shop would get the reduced stock only with the next run.
    NetShop run = make();
    run.DownloadWebOrders();
    // Both passes are run, new rows and then changed rows, so whichever of the two flags the
    // booking leaves on a stock row is picked up.
    run.UploadInventory("0");
    run.UploadInventory("2");
    db::Query q = shop().exec("select productid,qty from INVENTORY order by productid");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"101=5", "102=9"}));
    // No store filter is needed, as the fixture's stock rows all belong to the own store. Each has
    // to end as sent.
    EXPECT_EQ(local("select count(*) from wq_libup where trans_flag<>'1'").toInt(), 0);
}

// One order that cannot be placed must not hold up the others: 1001 is reported and keeps flag 0
// so that a later run can try it again, while 1002 is booked and marked.
TEST_F(WebOrderTest, AnOrderWithoutLocalCustomerIsReportedAndLeft) {
    options_.downOrderStatus = 0;
    // No wq_client row has member number u9, so the lookup for this order finds nobody.
    shop().execSql("update ORDERS set userid='u9' where orderid=1001");
    make().DownloadWebOrders();
    EXPECT_TRUE(report_.contains("注意: 1001号单未下取，请查询此单会员编号在网下是否有对应记录"));
    EXPECT_EQ(report_.last(), "下载网上订单1张;");
    EXPECT_EQ(shopFlag(1001), "0");
    EXPECT_EQ(shopFlag(1002), "1");
    EXPECT_EQ(local("select count(*) from wq_sellmemo where order_no='1001'").toInt(), 0);
    // The second order's lines start the run's numbering.
    EXPECT_EQ(local("select min(seq_no) from wq_sellmemo where order_no='1002'").toInt(), 1);
}

// Lines, stock and header of an order belong to one local transaction. A stop before the header
// has to undo whatever was already written, so that the next run can book the order from the start
// without doubling lines or stock.
TEST_F(WebOrderTest, AFailureBeforeTheHeaderLeavesNothingAndTheNextRunBooksIt) {
    options_.downOrderStatus = 0;
    NetShop run = make();
    // The hook receives the name of each point the run passes. Throwing at just one name lets the
    // others go by and fixes the place of the stop.
    run.checkpoint = [](const QString& point) {
        if (point == "webOrderHeader")
            throw Stop();
    };
    EXPECT_THROW(run.DownloadWebOrders(), Stop);
    EXPECT_EQ(local("select count(*) from wq_sellmemo").toInt(), 0);
    EXPECT_EQ(localOrders(), 0);
    EXPECT_EQ(stock(101), 10);
    EXPECT_EQ(shopFlag(1001), "0");

    // A new NetShop has no checkpoint set, so this run goes through to the end.
    make().DownloadWebOrders();
    EXPECT_EQ(localOrders(), 2);
    EXPECT_EQ(stock(101), 5);
    EXPECT_EQ(shopFlag(1001), "1");
}

// The two databases commit separately, local first and then the mark at the shop. A stop in
// between leaves an order that is booked here but looks untaken there; the next run has to
// recognise it, add only the mark and leave lines and stock as they are.
TEST_F(WebOrderTest, AFailedShopMarkBooksNothingTwice) {
    options_.downOrderStatus = 0;
    NetShop run = make();
    run.checkpoint = [](const QString& point) {
        if (point == "webOrderMark")
            throw Stop();
    };
    EXPECT_THROW(run.DownloadWebOrders(), Stop);
    EXPECT_EQ(localOrders(), 1); // committed before the mark
    EXPECT_EQ(shopFlag(1001), "0");

    make().DownloadWebOrders();
    EXPECT_EQ(
        local("select count(*) from wq_sell where store_no=:s and order_no='1001'", {{"s", kOwn}}).toInt(),
        1);
    // Two lines, not four, show that the repeat run did not write the lines of 1001 a second time.
    EXPECT_EQ(local("select count(*) from wq_sellmemo where order_no='1001'").toInt(), 2);
    EXPECT_EQ(stock(101), 5); // 2 + 3, once each
    EXPECT_EQ(stock(102), 9);
    EXPECT_EQ(shopFlag(1001), "1");
    EXPECT_EQ(shopFlag(1002), "1");
}

// Order 1001 meets an existing sale of the own store with other contents, client 7 and amount 98.
// Unlike a booking left by an interrupted run, this is a clash: the shop order must not be marked
// as taken, nor the local sale changed.
TEST_F(WebOrderTest, AClashOrBadShopValuesLeaveTheOrderUnmarked) {
    options_.downOrderStatus = 0;
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sent_mode,money_s) "
                   "values(:s,'1001',7,'S','送货',98)",
                   {{"s", kOwn}});
    // Turns the single item of 1002 into one whose product exists but whose id is not a number, so
    // the order as a whole is refused.
    shop().execSql("update ORDERITEM set productid='ab' where orderid=1002");
    make().DownloadWebOrders();
    // One warning for each refused order and the closing count.
    EXPECT_EQ(report_.size(), 3);
    EXPECT_TRUE(report_[0].startsWith("注意: 1001号单未下取"));
    EXPECT_TRUE(report_[1].startsWith("注意: 1002号单未下取"));
    EXPECT_EQ(report_.last(), "下载网上订单0张;");
    EXPECT_EQ(shopFlag(1001), "0");
    EXPECT_EQ(shopFlag(1002), "0");
    EXPECT_DOUBLE_EQ(
        local("select money_s from wq_sell where store_no=:s and order_no='1001'", {{"s", kOwn}}).toDouble(),
        98);
    EXPECT_EQ(local("select count(*) from wq_sellmemo").toInt(), 0);
    EXPECT_EQ(stock(101), 10);
}

// ---- uploads ----

class UploadTest : public NetShopTest {
protected:
    // Fills the dictionary behind the category codes. A WQ_BOOKSELF entry is a main class, and its
    // key_id is appended to JX_BOOKCLASS to name the list of its subclasses. Classes 1 and 12 are
    // both used because one list name is the beginning of the other, so matching names by prefix
    // would mix them up.
    void SetUp() override {
        NetShopTest::SetUp();
        // Entries that the database already holds would add categories to the exact list the tests
        // expect.
        WQdb().execSql("delete from wq_dict where name='WQ_BOOKSELF' or name starting with 'JX_BOOKCLASS'");
        dict("WQ_BOOKSELF", 1, "文学");
        dict("WQ_BOOKSELF", 12, "科技");
        dict("WQ_BOOKSELF", 2, "特价类");
        dict("JX_BOOKCLASS1", 3, "小说");
        dict("JX_BOOKCLASS12", 1, "电子");
        dict("JX_BOOKCLASS12", 15, "机械");
    }
    // The word is decoded as UTF-8 because it is Chinese; fromLatin1, which is enough for the
    // name, would garble it.
    void dict(const char* name, int id, const char* word) {
        WQdb().execSql("insert into wq_dict(name,key_id,key_word) values(:n,:i,:w)",
                       {{"n", QString::fromLatin1(name)}, {"i", id}, {"w", QString::fromUtf8(word)}});
    }
    // The column name is pasted into the SQL, so pass only fixed names. For a product that is not
    // there the result is an empty string, which the removal check relies on.
    QString product(const QString& column, int id) {
        return remote("select " + column + " from PRODUCT where productid=:p", {{"p", QString::number(id)}})
            .toString();
    }
};

// A code is 01, then the main class in two digits, then the subclass in two digits: class 12 with
// subclass 1 gives 011201. The flag gives the level, 1 or 2. The stale 0199 has to vanish, since
// the upload replaces the whole table.
TEST_F(UploadTest, CategoriesAreRebuiltWithPaddedCodes) {
    shop().execSql("insert into CATEGORY(catid,name) values('0199','旧')");
    make().UploadCategories();
    db::Query q = shop().exec("select catid,name,descn,flag from CATEGORY order by catid");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString() + "|" +
                    q.value(3).toString();
    EXPECT_EQ(rows, QStringList({"0101|文学||1", "010103|小说||2", "0102|特价类||1", "0112|科技||1",
                                 "011201|电子||2", "011215|机械||2"}));
}

// Traces the category choice. 科技 is 12 and 电子 is 1 within it, so title 1 gets 011201. An unknown
// main class falls back to 0101, and an unknown subclass of 文学 to 010101. Title 5 has flag 1 and
// stays behind.
TEST_F(UploadTest, NewTitlesGoUpWithTheirCategoriesTextsAndOffers) {
    // Quote and backslash both have a meaning inside a MariaDB string literal, so this name
    // survives only if values reach the shop unaltered by SQL parsing.
    const QString tricky = QStringLiteral("O'Neil \\ 《书》 \"引\"");
    addTitle(1, tricky, "0", "科技", "电子", " 2026年5月 ");
    addTitle(2, "乙", "0", "无此类");
    addTitle(3, "丙", "0", "文学", "未知");
    addTitle(4, "丁", "0", "特价类");
    addTitle(5, "戊", "1");
    make().UploadBooks("0");
    EXPECT_EQ(report_, QStringList{"书目信息表上传新增记录： 4 条"});
    EXPECT_EQ(product("name", 1), tricky);
    EXPECT_EQ(product("attr1", 1), "作者" + tricky);
    EXPECT_EQ(product("category", 1), "011201");
    EXPECT_EQ(product("category", 2), "0101");
    EXPECT_EQ(product("category", 3), "010101");
    EXPECT_DOUBLE_EQ(product("listprice", 1).toDouble(), 25);
    // 25 x 0.8 = 20, whereas unitprice3 keeps the full list price.
    EXPECT_DOUBLE_EQ(product("unitprice", 1).toDouble(), 20);
    EXPECT_DOUBLE_EQ(product("unitprice3", 1).toDouble(), 25);
    EXPECT_DOUBLE_EQ(product("unitcost", 1).toDouble(), 0.55);
    EXPECT_EQ(product("status", 1), "OK");
    EXPECT_EQ(product("attr3", 1), test::Ean13("978", 1));
    EXPECT_EQ(remote("select createdate from PRODUCT where productid='1'").toDateTime(),
              QDateTime(QDate(2026, 11, 2), QTime(9, 30)));
    EXPECT_EQ(remote("select extattr1 from PRODUCTEXT where productid='1'").toString(), "2026年5月");
    EXPECT_EQ(remote("select count(*) from PRODUCTEXT").toInt(), 1); // no publication time, no row
    // A title in the class 特价类 also enters the offers list, which is TOPLIST type 2.
    EXPECT_EQ(remote("select count(*) from TOPLIST where type='2' and productid='4' and linenum=1").toInt(),
              1);
    EXPECT_EQ(remote("select count(*) from PRODUCT").toInt(), 4);
    for (int id : {1, 2, 3, 4})
        EXPECT_EQ(flagOf("wq_bookinfo", QStringLiteral("id=%1").arg(id)), "1");
}

// Walks through the remaining modes of UploadBooks: 2 sends changed titles, 3 prices only, 7
// recommendations, 6 removals and temp cost discounts. The first upload puts the three titles at
// the shop so that there is something to change.
TEST_F(UploadTest, ChangedPricedRemovedAndRecommendedTitles) {
    addTitle(1, "甲", "0");
    addTitle(2, "乙", "0", "特价类");
    addTitle(3, "丙", "0");
    make().UploadBooks("0");
    WQdb().execSql("update wq_bookinfo set name='甲二',price=40,trans_flag='2' where id=1");
    WQdb().execSql("update wq_bookinfo set name='乙二',trans_flag='2' where id=2");
    WQdb().execSql("update wq_bookinfo set name='丙二',price=33,trans_flag='3' where id=3");
    // The ctype of a list entry decides which mode takes it: 1 is a removal, handled by mode 6,
    // and A a recommendation, handled by mode 7. For the latter, book_num 7 becomes the line
    // number in TOPLIST.
    WQdb().execSql(
        "insert into jx_uptbooklist(store_no,book_id,ctype,trans_flag,book_num) values(:s,2,'1','0',0)",
        {{"s", kOwn}});
    WQdb().execSql(
        "insert into jx_uptbooklist(store_no,book_id,ctype,trans_flag,book_num) values(:s,3,'A','0',7)",
        {{"s", kOwn}});
    WQdb().execSql("update wq_bookinfo set in_discount=0.6 where id=3");
    // Drops the line of the first upload so that the final comparison holds just the five later
    // ones.
    report_.clear();
    NetShop run = make();
    run.UploadBooks("2");
    run.UploadBooks("3");
    EXPECT_EQ(product("name", 1), "甲二");
    EXPECT_DOUBLE_EQ(product("listprice", 1).toDouble(), 40);
    // The new price with the old discount: 40 x 0.8 = 32.
    EXPECT_DOUBLE_EQ(product("unitprice", 1).toDouble(), 32);
    // Title 1 has no publication time, so its first upload wrote no PRODUCTEXT row; sending it as
    // a change adds one.
    EXPECT_EQ(remote("select count(*) from PRODUCTEXT where productid='1'").toInt(), 1);
    // Still a single offers row: sending a special offer again must not list it twice.
    EXPECT_EQ(remote("select count(*) from TOPLIST where type='2' and productid='2'").toInt(), 1);
    EXPECT_EQ(product("name", 3), "丙"); // a price change sends only the price
    EXPECT_DOUBLE_EQ(product("listprice", 3).toDouble(), 33);
    run.UploadBooks("7");
    EXPECT_EQ(remote("select linenum from TOPLIST where type='1' and productid='3'").toInt(), 7);
    run.UploadBooks("6");
    EXPECT_EQ(product("name", 2), "");
    EXPECT_EQ(remote("select count(*) from PRODUCT").toInt(), 2);
    EXPECT_EQ(local("select count(*) from jx_uptbooklist where trans_flag='0'").toInt(), 0);
    // The cost changed before the price pass but has not moved at the shop; it goes up only with
    // the temp pass below.
    EXPECT_DOUBLE_EQ(product("unitcost", 3).toDouble(), 0.55);
    run.UploadBooks("temp");
    EXPECT_DOUBLE_EQ(product("unitcost", 3).toDouble(), 0.6);
    // The last line counts 3 although title 2 is gone from the shop by then, so temp reports the
    // store's titles and not the products it still finds.
    EXPECT_EQ(report_, QStringList({"书目信息表修改记录： 2 条", "书目单价信息表修改记录： 1 条",
                                    "书目信息表推荐记录： 1 条", "书目信息表删除记录： 1 条",
                                    "书目成本折扣修改记录： 3 条"}));
}

// Guards against a lost edit. The name is read and sent, then changed locally before the title is
// flagged. Setting flag 1 would hide the newer name from later runs, so the title has to end with
// flag 2 instead.
TEST_F(UploadTest, ATitleEditedDuringItsUploadGoesAgainAsAChange) {
    addTitle(1, "甲", "0");
    addTitle(2, "乙", "0");
    NetShop run = make();
    bool edited = false;
    run.checkpoint = [&](const QString&) {
        // The hook can be called more than once; only the first call edits, so that the title
        // changes exactly once.
        if (edited)
            return;
        edited = true;
        // Moving sts_time on by a whole second makes the edit distinguishable from the version
        // that was read, however quickly the test runs.
        WQdb().execSql(
            "update wq_bookinfo set name='甲改',sts_time=dateadd(1 second to sts_time) where id=1");
    };
    run.UploadBooks("0");
    EXPECT_EQ(flagOf("wq_bookinfo", "id=1"), "2");
    EXPECT_EQ(flagOf("wq_bookinfo", "id=2"), "1");
    // The shop holds the name as it was read at the start; the changed one arrives with the mode 2
    // upload that follows.
    EXPECT_EQ(product("name", 1), "甲");
    make().UploadBooks("2");
    EXPECT_EQ(product("name", 1), "甲改");
    EXPECT_EQ(flagOf("wq_bookinfo", "id=1"), "1");
}

// A product and its PRODUCTEXT row go up together or not at all. The row already there for title 2
// blocks the second insert, so its product must not remain either, title 1 stays sent, and title 3
// waits.
TEST_F(UploadTest, AFailedTitleLeavesNoHalfAndStopsTheTitlesOfTheRun) {
    addTitle(1, "甲", "0", {}, {}, "2026");
    addTitle(2, "乙", "0", {}, {}, "2026");
    addTitle(3, "丙", "0", {}, {}, "2026");
    shop().execSql("insert into PRODUCTEXT(productid,extattr1) values('2','旧')"); // left by hand at the shop
    // A text waiting for upload, there to show that the failure also stops the content step of the
    // same run.
    WQdb().execSql(
        "insert into wq_bookimg(store_no,book_id,btype,bcontent,trans_flag) values(:s,1,'2',:t,'0')",
        {{"s", kOwn}, {"t", QByteArray("简介")}});
    NetShop run = make();
    run.UploadBooks("0");
    // Checked with ASSERT because the next line indexes report_.
    ASSERT_EQ(report_.size(), 2);
    EXPECT_EQ(report_[0], "上传书目有错,注意重传!书目编号:2");
    // This state stays with the object and makes its later UploadBookContents call return without
    // work.
    EXPECT_EQ(run.Ps_Return, "1");
    EXPECT_EQ(remote("select count(*) from PRODUCT where productid='2'").toInt(), 0);
    EXPECT_EQ(flagOf("wq_bookinfo", "id=1"), "1");
    EXPECT_EQ(flagOf("wq_bookinfo", "id=2"), "0");
    EXPECT_EQ(flagOf("wq_bookinfo", "id=3"), "0");
    run.UploadBookContents("0", "2"); // returns at once after the failure
    EXPECT_EQ(flagOf("wq_bookimg", "book_id=1"), "0");

    shop().execSql("delete from PRODUCTEXT where productid='2'");
    // Titles 2 and 3 still have flag 0 and go up now. With the row of title 1 from the first run
    // that makes three in each table.
    make().UploadBooks("0");
    EXPECT_EQ(remote("select count(*) from PRODUCT").toInt(), 3);
    EXPECT_EQ(remote("select count(*) from PRODUCTEXT").toInt(), 3);
}

// New titles go many to a shop transaction. A batch that fails goes again title by title: the
// titles before the failing one are sent and flagged, the failing one is named, the rest wait.
TEST_F(UploadTest, NewTitlesGoInBatchesAndAFailingBatchGoesTitleByTitle) {
    // Batches of three split the titles into 1 to 3, 4 to 6 and 7. Title 2 is a special offer, and
    // odd titles have a publication time and so a PRODUCTEXT row, which is what makes title 5
    // collide.
    for (int id = 1; id <= 7; ++id)
        addTitle(id, QStringLiteral("书%1").arg(id), "0", id == 2 ? "特价类" : "", {}, id % 2 ? "2026" : "");
    shop().execSql("insert into PRODUCT(productid,name) values('3','旧三')");      // sent before a stop
    shop().execSql("insert into PRODUCTEXT(productid,extattr1) values('5','旧')"); // left by hand
    options_.titlesPerBatch = 3;
    NetShop run = make();
    int units = 0;
    // Counts how often the hook is reached, which stands for the committed units compared below.
    run.checkpoint = [&](const QString&) { ++units; };
    run.UploadBooks("0");
    // Committed units: the first batch whole; the second fails at title 5 and goes one by one,
    // title 4 committing alone.
    EXPECT_EQ(units, 2);
    EXPECT_EQ(report_.value(0), "上传书目有错,注意重传!书目编号:5");
    EXPECT_EQ(run.Ps_Return, "1");
    // Product 3 carries the new name instead of 旧三: a product row left by an interrupted run is
    // brought up to date and does not count as a failure.
    EXPECT_EQ(remote("select group_concat(concat(productid,'/',name,'/',category) order by productid) from "
                     "PRODUCT")
                  .toString(),
              "1/书1/0101,2/书2/0102,3/书3/0101,4/书4/0101");
    // Title 5 keeps the text left by hand, so the failed attempt altered nothing there.
    EXPECT_EQ(remote("select group_concat(concat(productid,'/',extattr1) order by productid) from PRODUCTEXT")
                  .toString(),
              "1/2026,3/2026,5/旧");
    EXPECT_EQ(remote("select group_concat(productid) from TOPLIST where type='2'").toString(), "2");
    // The inner query puts the rows in id order before list() joins them, so each digit stands for
    // one title: 1 to 4 sent, 5 to 7 still waiting.
    EXPECT_EQ(
        local("select list(trans_flag,'') from (select trans_flag from wq_bookinfo order by id)").toString(),
        "1111000");
}

// The text holds a backslash followed by the letter n as well as a real line break. If the shop
// interpreted escapes on the way, the two would become the same.
TEST_F(UploadTest, TextsKeepQuotesBackslashesAndChinese) {
    const QString text = QStringLiteral("它's \\n 《目录》\n第二行");
    // Title 1 already has a PRODUCTEXT row and title 2 has none, so one text has to update and the
    // other has to insert. The update must leave extattr1 as it is.
    addTitle(1, "甲", "1", {}, {}, "2026");
    shop().execSql("insert into PRODUCTEXT(productid,extattr1) values('1','2026')");
    // Another store's text of book 1 first: not this store's to send or flag.
    WQdb().execSql(
        "insert into wq_bookimg(store_no,book_id,btype,bcontent,trans_flag) values('00002',1,'1',:t,'0')",
        {{"t", QByteArray("他店")}});
    for (int id : {1, 2})
        WQdb().execSql(
            "insert into wq_bookimg(store_no,book_id,btype,bcontent,trans_flag) values(:s,:b,'1',:t,'0')",
            {{"s", kOwn}, {"b", id}, {"t", text.toUtf8()}});
    make().UploadBookContents("0", "1");
    EXPECT_EQ(report_, QStringList{"书目内容目录上传新增记录： 2 条"});
    EXPECT_EQ(remote("select text2 from PRODUCTEXT where productid='1'").toString(), text);
    EXPECT_EQ(remote("select extattr1 from PRODUCTEXT where productid='1'").toString(), "2026");
    EXPECT_EQ(remote("select text2 from PRODUCTEXT where productid='2'").toString(), text);
    // Counted over all stores, so the result 2 also leaves out the other store's text.
    EXPECT_EQ(local("select count(*) from wq_bookimg where trans_flag='1'").toInt(), 2);
    EXPECT_EQ(flagOf("wq_bookimg", "store_no='00002'"), "0");
}

// The flag does not settle whether the shop already has the row. Book 2 is flagged new but present
// and must be updated; book 4 is flagged changed but absent and must be inserted. Each pass still
// reports the two rows it handled.
TEST_F(UploadTest, StockInsertsUpdatesAndMissingRows) {
    auto libRow = [&](int book, int lib, const char* flag) {
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts,trans_flag,sts_time) "
                       "values(:s,:b,2,:l,'0',:f,current_timestamp)",
                       {{"s", kOwn}, {"b", book}, {"l", lib}, {"f", QString::fromLatin1(flag)}});
    };
    libRow(1, 5, "0");
    libRow(2, 6, "0");
    libRow(3, 7, "2");
    libRow(4, 8, "2");
    // Another store's stock of books 2 and 3 at the shop first: not this store's to change.
    shop().execSql(
        "insert into INVENTORY(productid,qty,store_no,lib_no) values('2',40,'00002',2),('3',41,'00002',2)");
    // Book 2 went up in a run that stopped before its flag; book 3 is at the shop already.
    shop().execSql("insert into INVENTORY(productid,qty,store_no,lib_no) values('2',1,:s,2),('3',1,:s,2)",
                   {{"s", kOwn}});
    NetShop run = make();
    run.UploadInventory("0");
    run.UploadInventory("2");
    EXPECT_EQ(report_, QStringList({"库存表新增记录： 2 条", "库存表修改记录： 2 条"}));
    // Reads the rows of both stores, so an update that matched on product and location without the
    // store number would show up as a changed 40 or 41.
    db::Query q = shop().exec("select store_no,productid,qty from INVENTORY order by store_no,productid");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "/" + q.value(1).toString() + "=" + q.value(2).toString();
    EXPECT_EQ(rows,
              QStringList({"00001/1=5", "00001/2=6", "00001/3=7", "00001/4=8", "00002/2=40", "00002/3=41"}));
    EXPECT_EQ(local("select count(*) from wq_libup where trans_flag<>'1'").toInt(), 0);
}

// The order type decides who becomes a shop account: type 1 sends members, ctype M, and type 0
// sends customers, ctype C. The same upload call is made under both settings.
TEST_F(UploadTest, AccountsAreCustomersOrMembersByTheOrderType) {
    // Another store's new and changed customers of those numbers first: they are not this store's.
    for (const char* flag : {"0", "2"})
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,trans_flag) values('00002',:id,'C','他店',:f)",
            {{"id", QString(flag) == "0" ? 60 : 61}, {"f", flag}});
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,city,email,trans_flag) "
                   "values(:s,60,'C','客甲','北京','a@b','0')",
                   {{"s", kOwn}});
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,trans_flag) values(:s,61,'M','会员乙','0')",
                   {{"s", kOwn}});
    options_.downOrderType = 1;
    make().UploadAccounts("0");
    EXPECT_EQ(remote("select name from ACCOUNT where userid='61'").toString(), "会员乙");
    EXPECT_EQ(remote("select count(*) from ACCOUNT").toInt(), 1);
    options_.downOrderType = 0;
    make().UploadAccounts("0");
    // In MariaDB concat() is null as soon as one part is null, so this single comparison also
    // shows that each of the columns was filled. The country is not in the local row; the upload
    // supplies it.
    EXPECT_EQ(
        remote("select concat(name,city,email,country,status) from ACCOUNT where userid='60'").toString(),
        "客甲北京a@b中国0");
    EXPECT_EQ(remote("select concat(username,password,status) from SIGNON where username='60'").toString(),
              "60600");
    WQdb().execSql("update wq_client set name='客甲改',trans_flag='2' where store_no='00001' and id=60");
    make().UploadAccounts("2");
    EXPECT_EQ(remote("select name from ACCOUNT where userid='60'").toString(), "客甲改");
    EXPECT_EQ(flagOf("wq_client", "id=60 and store_no='00001'"), "1");
    EXPECT_EQ(report_.last(), "客户/供应商/会员表修改记录： 1 条");
    // The other store's clients 60 and 61 keep flags 0 and 2, read in id order.
    EXPECT_EQ(local("select list(trans_flag,'') from (select trans_flag from wq_client where "
                    "store_no='00002' order by id)")
                  .toString(),
              "02");
}

// The list is rebuilt on each upload, so without sales it ends up empty rather than keeping old
// entries. Type 1 rows, the recommendations, share the table and have to stay.
TEST_F(UploadTest, BestSellersHoldAtMost21AndEmptyWithoutSales) {
    NetShop run = make();
    shop().execSql("insert into TOPLIST(type,productid,linenum) values('0','999',1),('1','5',1)");
    run.UploadTopList();
    EXPECT_EQ(remote("select count(*) from TOPLIST where type='0'").toInt(), 0);
    EXPECT_EQ(remote("select count(*) from TOPLIST where type='1'").toInt(), 1);
    // Book n sells n copies, so the ranking runs from 25 downwards and place 21 goes to book 25 -
    // 20 = 5.
    for (int book = 1; book <= 25; ++book)
        WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,ctype,sts_time) "
                       "values(:s,'S1',:b,:b,:n,'S',current_timestamp)",
                       {{"s", kOwn}, {"b", book}, {"n", book}});
    // 500 copies would put book 77 first, but the sale is 8 days old and falls outside the week.
    // Book 78 below is kept out by its ctype Y.
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,ctype,sts_time) "
                   "values(:s,'S0',1,77,500,'S',dateadd(-8 day to current_timestamp))",
                   {{"s", kOwn}});
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,ctype,sts_time) "
                   "values(:s,'Y0',1,78,500,'Y',current_timestamp)",
                   {{"s", kOwn}});
    run.UploadTopList();
    EXPECT_EQ(remote("select count(*) from TOPLIST where type='0'").toInt(), 21);
    EXPECT_EQ(remote("select productid from TOPLIST where type='0' and linenum=1").toString(), "25");
    EXPECT_EQ(remote("select productid from TOPLIST where type='0' and linenum=21").toString(), "5");
}

TEST_F(UploadTest, BestSellersCountTheLastSevenDaysExactly) {
    // Each of 80 and 81 is the biggest seller if it counts. 81 was sold a second before the week
    // the upload reckons back from its own reading of the clock, which comes after `before` (a
    // second, not less: the wall clock of a virtual machine may be set back by a few milliseconds).
    // 80 was sold inside that week as long as the upload read the clock no later than a minute
    // after `before`; a run where the clock read after it shows otherwise proves nothing and runs
    // again.
    for (;;) {
        // Clears the sales of a repeated pass, which would otherwise add to the counts or collide
        // with the new rows.
        WQdb().execSql("delete from wq_sellmemo where order_no='S9'");
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime inside = before.addDays(-7).addSecs(60);
        // 82 sells a single copy and serves as a control: it has to appear in second place, which
        // shows that the list was built and that 81 was left out by its date alone.
        for (const auto& [book, num, at] :
             {std::tuple{80, 900, inside}, std::tuple{81, 900, before.addDays(-7).addSecs(-1)},
              std::tuple{82, 1, before}})
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,ctype,sts_time) "
                "values(:s,'S9',:b,:b,:n,'S',:t)",
                {{"s", kOwn}, {"b", book}, {"n", num}, {"t", at}});
        make().UploadTopList();
        // The clock is read after the upload. If 80 still lies within seven days of this later
        // reading, it did so when the upload read the clock too, and the result can be judged.
        if (inside >= QDateTime::currentDateTime().addDays(-7))
            break;
    }
    db::Query q = shop().exec("select productid from TOPLIST where type='0' order by linenum");
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    EXPECT_EQ(ids, QStringList({"80", "82"}));
}

// Courses are neither held back by trans_flag nor cleared at the shop first, so a second run adds
// a second row, and each run reports its one record.
TEST_F(UploadTest, CoursesGoAgainEveryRun) {
    WQdb().execSql("insert into tblplus1(book_id,profes_id,profes_name,class_id,class_name,trans_flag) "
                   "values(7,'P1','计算机','C1','数据库','0')");
    make().UploadCourses();
    make().UploadCourses();
    EXPECT_EQ(
        remote("select count(*) from TBLPLUS1 where productid='7' and attr2='计算机' and attr4='数据库'")
            .toInt(),
        2);
    EXPECT_EQ(report_.last(), "记录： 1 条");
}

// The shop's order id is a number made of the client id followed by the local order number: 35 and
// 120008 give 35120008. H0007 cannot form one, so it is reported and keeps flag 0 while the rest
// go up.
TEST_F(UploadTest, PurchaseOrdersSkipLetterHeadsAndSendTheRest) {
    // The client with ctype U supplies the delivery address of the uploaded orders.
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,address,city,province,postcode,phone) "
                   "values(:s,2,'U','本公司','长安街1号','北京','北京市','100000','010-1')",
                   {{"s", kOwn}});
    // The two lines are worth 1 x 22 + 2 x 22 = 66, unlike the header's money_m of 88, so the
    // check on the P expense shows which of the two is sent.
    auto order = [&](const char* no, const char* date) {
        WQdb().execSql(
            "insert into wq_loading(store_no,order_no,client_id,ctype,order_date,money_m,trans_flag) "
            "values(:s,:o,3,'X',cast(:d as timestamp),88,'0')",
            {{"s", kOwn}, {"o", QString::fromLatin1(no)}, {"d", QString::fromLatin1(date)}});
        for (int seq : {1, 2})
            WQdb().execSql(
                "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price) "
                "values(:s,:o,:q,:b,'书',:q,22)",
                {{"s", kOwn}, {"o", QString::fromLatin1(no)}, {"q", seq}, {"b", 100 + seq}});
    };
    order("H0007", "2026-12-01 09:00:00");
    order("120008", "2026-12-02 09:00:00");
    // The blanks around the client id have to be trimmed before it is joined with an order number.
    options_.clientId = QStringLiteral(" 35 ");
    options_.clientName = QStringLiteral("本店");
    make().UploadPurchaseOrders();
    EXPECT_TRUE(report_.first().contains("H0007"));
    EXPECT_EQ(report_.last(), "报订单上传新增记录： 1 条");
    EXPECT_EQ(remote("select concat(userid,shipaddr,billstate,shiptoname,paymode,status) from ORDERS where "
                     "orderid=35120008")
                  .toString(),
              "35长安街1号北京市本店货到付款N");
    EXPECT_EQ(remote("select count(*) from ORDERITEM where orderid=35120008").toInt(), 2);
    EXPECT_DOUBLE_EQ(
        remote("select expense from ORDEREXPENSE where orderid=35120008 and type='P'").toDouble(), 88);
    EXPECT_EQ(flagOf("wq_loading", "order_no='120008'"), "1");
    EXPECT_EQ(flagOf("wq_loading", "order_no='H0007'"), "0");

    // The shop's id holds 18 digits: the account's 2 and an order number of 16 go, of 17 do not.
    report_.clear();
    // 2 + 16 digits make exactly 18 and fit; one more digit in the next order makes 19, which has
    // to be reported instead of being cut or overflowing.
    order("1234567890123456", "2026-12-03 09:00:00");
    order("12345678901234567", "2026-12-04 09:00:00");
    make().UploadPurchaseOrders();
    EXPECT_EQ(remote("select count(*) from ORDERS where orderid=351234567890123456").toInt(), 1);
    EXPECT_EQ(flagOf("wq_loading", "order_no='1234567890123456'"), "1");
    EXPECT_EQ(flagOf("wq_loading", "order_no='12345678901234567'"), "0");
    EXPECT_TRUE(report_.join(u'\n').contains("12345678901234567")) << report_.join(u'\n').toStdString();
    // 35120008 and the 18-digit order only: nothing went up under a wrong number, and the order
    // already flagged was not sent again.
    EXPECT_EQ(remote("select count(*) from ORDERS").toInt(), 2);
}

} // namespace

namespace {

// Drives the same exchange through the window's fields and buttons. It builds on UploadTest for
// the category dictionary and the title helpers.
class NetOrderWindowTest : public UploadTest {
protected:
    // Opens a window pointed at the test's shop. The store number is a global and is set before
    // the window is built.
    std::unique_ptr<exchange::TFm_NetOrder> open() {
        core::G().Gs_StoreNo = kOwn;
        auto w = std::make_unique<exchange::TFm_NetOrder>();
        w->Et_ServerIP->setText(QStringLiteral("127.0.0.1:%1").arg(shop_->port()));
        w->Et_Database->setText(shop_->path());
        w->Et_User->setText("root");
        w->Et_Pass->clear();
        // Clears each box the window starts with, so a test transfers only what it ticks itself.
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            box->setChecked(false);
        return w;
    }
    static QStringList lines(const exchange::TFm_NetOrder& w) { return w.Report->toPlainText().split(u'\n'); }
};

TEST_F(NetOrderWindowTest, ARunSendsTheTickedDataAndEndsWithItsTimes) {
    addTitle(1, "甲", "0");
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts,trans_flag,sts_time) "
                   "values(:s,1,1,4,'0','0',current_timestamp)",
                   {{"s", kOwn}});
    auto w = open();
    w->cbx_bookinfo->setChecked(true);
    w->cbx_Libup->setChecked(true);
    w->cbx_Order->setChecked(true);
    // click() runs the connected handler before it returns, so the report can be read straight
    // away.
    w->btn_trans->click();
    const QStringList out = lines(*w);
    // The checks below index the first lines, so a shorter report has to end the test here with
    // its text shown.
    ASSERT_GE(out.size(), 6) << out.join('\n').toStdString();
    EXPECT_TRUE(out[0].endsWith(" - 传送启动 ...")) << out[0].toStdString();
    EXPECT_EQ(out[1], "已连接到后台服务器... ");
    EXPECT_TRUE(out.contains("书目信息表上传新增记录： 1 条")) << out.join(u'\n').toStdString();
    EXPECT_TRUE(out.contains("库存表新增记录： 1 条"));
    EXPECT_TRUE(out.contains("下载网上订单0张;"));
    EXPECT_TRUE(out.last().endsWith(" - 数据传送完毕!"));
    EXPECT_EQ(remote("select count(*) from PRODUCT").toInt(), 1);
}

// A failed login must leave the store's flags alone, since a title marked as sent would never
// reach the shop. The report may show an error but not the password.
TEST_F(NetOrderWindowTest, AFailedConnectionWritesNothingAndHidesThePassword) {
    addTitle(1, "甲", "0");
    auto w = open();
    w->cbx_bookinfo->setChecked(true);
    // Set after open(), which clears this field.
    w->Et_Pass->setText("Geheim-42");
    w->btn_trans->click();
    const QString out = w->Report->toPlainText();
    EXPECT_FALSE(out.contains("Geheim-42"));
    EXPECT_FALSE(out.contains("数据传送完毕"));
    EXPECT_FALSE(out.contains("已连接到后台服务器"));
    EXPECT_EQ(flagOf("wq_bookinfo", "id=1"), "0");
}

// Another store's unsent titles and stock, written first, count for nothing.
TEST_F(NetOrderWindowTest, UnsentCountsTakeNewChangedAndPricedRowsOfThisStore) {
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name,trans_flag) values('00077',9,'外','0')");
    // The book number is derived from the flag, so 0, 2 and 1 become books 1, 3 and 2 and the rows
    // of one store do not repeat a book.
    for (const QString& store : {QStringLiteral("00077"), kOwn})
        for (const char* flag : {"0", "2", "1"})
            WQdb().execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,trans_flag) values(:s,:b,1,1,:f)",
                {{"s", store}, {"b", flag[0] - '0' + 1}, {"f", QString::fromLatin1(flag)}});
    for (int id = 1; id <= 5; ++id)
        addTitle(id, "甲", QString::number(id - 1)); // flags 0 to 4
    auto w = open();
    w->btn_notrans->click();
    const QStringList out = lines(*w);
    // Titles with flags 0, 2 and 3 count, those with 1 and 4 do not, which gives 3. For stock,
    // flags 0 and 2 of the own store give 2.
    EXPECT_EQ(out[out.size() - 2], "书目未传记录：3");
    EXPECT_EQ(out.last(), "库存未传记录：2");
}

// Missing entries are caught before any connection is made: first the shop login, then the client
// id and name, which are required as soon as purchase orders are ticked.
TEST_F(NetOrderWindowTest, RefusalsBeforeARun) {
    auto w = open();
    w->Et_User->clear();
    w->btn_trans->click();
    EXPECT_EQ(lines(*w).last(), "第一次登录，请填写网上帐号和密码！");
    w->Et_User->setText("root");
    w->cbx_UpOrder->setChecked(true);
    w->btn_trans->click();
    EXPECT_EQ(lines(*w).last(), "请填写客户编号和客户名称！");
    EXPECT_FALSE(w->SQLConnDesc.connected());
}

// Saves the window's settings and reads them back through a second window. The blanks typed around
// the password and client id are expected to be gone.
TEST_F(NetOrderWindowTest, DefaultsAreStoredWithoutThePasswordInPlain) {
    auto w = open();
    w->cbx_Order->setChecked(true);
    w->cbx_Content->setChecked(true);
    w->cb_DownOrderType->setCurrentIndex(1);
    w->Et_Pass->setText(" shop-pass ");
    w->Et_ClientID->setText(" 35 ");
    w->Btn_SetDef->click();
    // Compares the raw configuration value, which must differ from the typed password, while the
    // new window below has to show it readable again.
    EXPECT_NE(core::GetConfigValue("NETSTORE_PASS", ""), "shop-pass");
    EXPECT_EQ(core::GetConfigValue("NETSTORE_CLIENTID", ""), "35");
    // Built directly and not through open(), which would overwrite the loaded fields and untick
    // the boxes under test.
    exchange::TFm_NetOrder again;
    EXPECT_EQ(again.Et_Pass->text(), "shop-pass");
    EXPECT_EQ(again.cb_DownOrderType->currentIndex(), 1);
    EXPECT_TRUE(again.cbx_Order->isChecked());
    EXPECT_TRUE(again.cbx_Content->isChecked());
    EXPECT_FALSE(again.cbx_Libup->isChecked());
    EXPECT_FALSE(again.cbx_ClassInfo->isChecked());
}

// The menu finds its windows by name, and registration has to come before the lookup.
TEST_F(NetOrderWindowTest, OpensFromTheMenuAndEscCloses) {
    exchange::RegisterMenuWindows();
    const core::WindowFactory factory = core::FindWindowFactory("TFm_NetOrder");
    // An empty factory must end the test here, as the next line calls it.
    ASSERT_TRUE(factory);
    // The caller owns the window the factory returns, so Esc may close it but must not delete it;
    // isVisible() is still called on it afterwards.
    std::unique_ptr<QWidget> w(factory());
    EXPECT_EQ(w->windowTitle(), "网上书店数据传送");
    w->show();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

} // namespace
