#include "stock/BookHistory.h"
#include "stock/FM_BookHistory.h"

#include "core/BookLookup.h"
#include "core/PackLabelOpener.h"
#include "core/Period.h"
#include "db/Dataset.h"
#include "db/ResultList.h"
#include "masterdata/ProviderForm.h"
#include "printing/FM_PrintOrder.h"
#include "stock/StockFixture.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <set>
#include <stdexcept>

using namespace stock;

namespace {

// Purchases by line: I001/1 has 10 of book 1, I001/2 has 5 of book 2 and I002/1 has 3 of book 1,
// which gives 18 copies and 300 + 50 + 90 = 440 at list price. B001 returns 2 of book 1, worth 60.
class BookHistoryTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function; going on would write into a
        // database that is not ready.
        if (HasFatalFailure())
            return;
        addBook(1, "红楼梦", 30);
        addBook(2, "数学", 10);
        addStock(1, 1, 4);
        addStock(2, 1, 9);
        addClient(10, "P", "新华供货");
        addClient(20, "C", "一中");
        // Purchases, a purchase return, sales, a sales return, a report order and customer
        // orders placed through it, a rental line; one purchase in another store.
        header("wq_loading", "I001", 10, "I", "张三");
        line("wq_loadmemo", "I001", 1, 1, 10, "I", 10, "A-1");
        line("wq_loadmemo", "I001", 2, 2, 10, "I", 5, "");
        header("wq_loading", "I002", 10, "I", "张三");
        // The one line with a pack size of 0. The label total divides by the pack size, so this
        // line tests that division.
        line("wq_loadmemo", "I002", 1, 1, 10, "I", 3, "B-2", 0);
        header("wq_loading", "B001", 10, "B", "张三");
        line("wq_loadmemo", "B001", 1, 1, 10, "B", 2, "");
        header("wq_sell", "S001", 20, "S", "李四");
        line("wq_sellmemo", "S001", 1, 1, 20, "S", 4, "");
        header("wq_sell", "C001", 20, "C", "李四");
        line("wq_sellmemo", "C001", 1, 1, 20, "C", 1, "");
        // another store's report order of the same number, written first
        WQdb().execSql(
            "insert into wq_loading(store_no,order_no,client_id,ctype,operator,order_date,sts_time)"
            " values('00002','X001',10,'X','赵七',current_timestamp,current_timestamp)");
        header("wq_loading", "X001", 10, "X", "王五");
        line("wq_loadmemo", "X001", 1, 1, 10, "X", 6, "");
        line("wq_loadmemo", "X001", 2, 1, 10, "X", 2, "");
        header("wq_sell", "Y001", 20, "Y", "李四");
        // The last argument ties the customer order to the report order X001. Both lines name it,
        // although X001 itself holds only book 1.
        line("wq_sellmemo", "Y001", 1, 1, 20, "Y", 6, "", 10, "X001");
        line("wq_sellmemo", "Y001", 2, 2, 20, "Y", 6, "", 10, "X001");
        addClient(30, "M", "会员甲");
        // Two rental lines in different states: 6 is out on loan, 7 has been returned. No header
        // is written for them.
        line("wq_sellmemo", "R001", 1, 1, 30, "R", 1, "", 10, "", "6");
        line("wq_sellmemo", "R001", 2, 2, 30, "R", 1, "", 10, "", "7");
        WQdb().execSql(
            "insert into wq_loading(store_no,order_no,client_id,ctype,operator,order_date,sts_time)"
            " values('00002','I009',10,'I','张三',current_timestamp,current_timestamp)");
        // A purchase in the second store under the same partner number. It may appear only when
        // the criteria are not limited to one store.
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,"
            "book_num,money_m,money_s,lib_no,client_id,ctype,sts,sts_time) values('00002','I009',1,1,"
            "'红楼梦',30,0.6,7,210,126,1,10,'I','0',current_timestamp)");
    }
    // Order headers, partner and book classes for the criteria that ask them.
    void classify() {
        // Every statement below uses :s, so one parameter map serves them all. I001 and I002 get
        // opposite values, for example 0 and 5 in money_no, so a criterion on the header splits
        // the purchases instead of taking all or none.
        const QVariantMap s{{"s", store_}};
        for (const char* sql :
             {"update wq_loading set money_no=0,salesman='赵六',mode_id=2,to_date='2026-03-01' "
              "where store_no=:s and order_no='I001'",
              "update wq_loading set money_no=5,sts='1',sent_mode='快递' where store_no=:s and "
              "order_no='I002'",
              "update wq_loadmemo set sts='3' where store_no=:s and order_no='I002'",
              "update wq_client set department='一部',member_class='甲',ff_man='小王',busiman='老李',"
              "cclass='批发',province='广东',city='广州' where store_no=:s and id=10",
              "update wq_bookinfo set busi_class='教辅' where store_no=:s and id=2"})
            WQdb().execSql(QString::fromUtf8(sql), s);
    }
    // The member number follows from the id, for example M30 for client 30. A supplier is also
    // written to store 00002, because a line whose partner is not found in its own store is not
    // listed, and the purchase I009 there needs one.
    void addClient(int id, const char* ctype, const char* name) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,member_no) values(:s,:id,:c,:n,:m)",
            {{"s", store_}, {"id", id}, {"c", ctype}, {"n", name}, {"m", QStringLiteral("M%1").arg(id)}});
        if (QByteArray(ctype) == "P")
            WQdb().execSql("insert into wq_client(store_no,id,ctype,name) values('00002',:id,'P',:n)",
                           {{"id", id}, {"n", name}});
    }
    // Order date and time stamp are both 5 January 2026, 9:00, whereas line() stamps its lines
    // with the current time. A test can therefore tell whether a date criterion looks at the
    // header or at the line.
    void header(const char* table, const char* orderNo, int client, const char* ctype, const char* op) {
        WQdb().execSql(QStringLiteral("insert into %1(store_no,order_no,client_id,ctype,operator,order_date,"
                                      "sts_time) values(:s,:o,:c,:t,:op,:d,:d)")
                           .arg(QLatin1String(table)),
                       {{"s", store_},
                        {"o", orderNo},
                        {"c", client},
                        {"t", ctype},
                        {"op", op},
                        {"d", QDateTime(QDate(2026, 1, 5), QTime(9, 0))}});
    }
    void line(const char* table, const char* orderNo, int seq, int book, int client, const char* ctype,
              int num, const char* pos, int packNum = 10, const char* respNo = "", const char* sts = "0") {
        // The price follows from the book, 30 for book 1 and 10 for any other, as addBook() was
        // given it in SetUp. With the fixed discount of 0.5, 10 copies of book 1 have money_m 300
        // and money_s 150. The id is padded to five digits, so book 1 gets the ISBN 9787000000001
        // that the criteria test asks for.
        const double price = book == 1 ? 30 : 10;
        WQdb().execSql(
            QStringLiteral(
                "insert into %1(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,discount,"
                "book_num,money_m,money_s,exch_rate,lib_no,lib_position,client_id,ctype,sts,sts_time,"
                "pack_num,resp_no,remark) values(:s,:o,:q,:b,:i,:n,'人民',:p,0.5,:num,:m,:ms,:c,1,:pos,"
                ":cl,:t,:sts,current_timestamp,:pk,:r,'')")
                .arg(QLatin1String(table)),
            {{"s", store_},
             {"o", orderNo},
             {"q", seq},
             {"b", book},
             {"i", QStringLiteral("97870000%1").arg(book, 5, 10, QLatin1Char('0'))},
             {"n", book == 1 ? QStringLiteral("红楼梦") : QStringLiteral("数学")},
             {"p", price},
             {"num", num},
             {"m", price * num},
             {"ms", price * num * 0.5},
             {"c", price * num * 0.3},
             {"pos", pos},
             {"cl", client},
             {"t", ctype},
             {"sts", sts},
             {"pk", packNum},
             {"r", respNo}});
    }
    // A kind and the store, nothing more: no dates and no partner, so each test adds only what it
    // is about.
    HistoryCriteria base(int kind) const {
        HistoryCriteria c;
        c.kind = kind;
        c.storeNo = store_;
        return c;
    }
    // The (order number, sequence number) pairs the criteria list.
    std::set<QString> rows(const HistoryCriteria& c) {
        // A set forgets order and repetition, so this helper only shows which lines are listed.
        // That they come once each and in the right order is checked by
        // ListComesInTheOrderOfItsSortKey.
        const HistorySql sql = BuildHistorySql(c);
        db::ResultList list;
        list.open(WQdb(), sql.list.text, sql.list.params);
        list.loadAll();
        std::set<QString> out;
        for (int r = 0; r < list.rowCount(); ++r)
            out.insert(list.asString(r, "order_no") + "/" + list.asString(r, "seq_no"));
        return out;
    }
    QVariantMap totals(const HistoryCriteria& c) {
        // Builds the same statement pair as rows() but runs the totals half, so list and totals
        // can be checked under equal criteria.
        const HistorySql sql = BuildHistorySql(c);
        return db::ReadTotals(WQdb(), sql.totals.text, sql.totals.params);
    }
};

TEST_F(BookHistoryTest, CriteriaSelectTheLines) {
    struct Case {
        const char* name;
        std::function<void(HistoryCriteria&)> set;
        std::set<QString> expected;
    };
    // All cases start from purchases. Extra blanks between order numbers are skipped, "*" as shelf
    // position means lines without one, and the bounds are inclusive or not only as far as the
    // numbers show: a minimum of 4 keeps 10 and 5 and drops 3.
    const std::vector<Case> cases{
        {"purchases of this store", [](HistoryCriteria&) {}, {"I001/1", "I001/2", "I002/1"}},
        {"every store",
         [](HistoryCriteria& c) { c.oneStore = false; },
         {"I001/1", "I001/2", "I002/1", "I009/1"}},
        {"two order numbers",
         [](HistoryCriteria& c) { c.orderNo = " I001  I002 "; },
         {"I001/1", "I001/2", "I002/1"}},
        {"one order number", [](HistoryCriteria& c) { c.orderNo = "I002"; }, {"I002/1"}},
        {"book id overrides the texts",
         [](HistoryCriteria& c) {
             // The name and ISBN belong to book 1 and contradict the id. Were they applied as
             // well, the list would be empty; the id alone gives the line of book 2.
             c.bookId = "2";
             c.name = "红楼梦";
             c.isbn = "9787000000001";
         },
         {"I001/2"}},
        {"name like", [](HistoryCriteria& c) { c.name = "楼"; }, {"I001/1", "I002/1"}},
        {"empty shelf position", [](HistoryCriteria& c) { c.libPosition = "*"; }, {"I001/2"}},
        {"shelf position", [](HistoryCriteria& c) { c.libPosition = "B-2"; }, {"I002/1"}},
        {"a quote is data", [](HistoryCriteria& c) { c.name = "红'楼"; }, {}},
        {"with returns",
         [](HistoryCriteria& c) { c.withReturns = true; },
         {"I001/1", "I001/2", "I002/1", "B001/1"}},
        {"quantity range", [](HistoryCriteria& c) { c.numMin = "4"; }, {"I001/1", "I001/2"}},
        {"stock range", [](HistoryCriteria& c) { c.libMax = "5"; }, {"I001/1", "I002/1"}},
        {"partner",
         [](HistoryCriteria& c) {
             // The partner number counts together with its tick box. Number 99 does not exist, so
             // a list that is not empty would mean the partner was ignored.
             c.partnerTicked = true;
             c.clientId = 99;
         },
         {}},
    };
    for (const Case& k : cases) {
        HistoryCriteria c = base(kKindPurchase);
        k.set(c);
        EXPECT_EQ(rows(c), k.expected) << k.name;
    }
    // 报订人: the customer orders placed through that operator's report orders, within the dates.
    HistoryCriteria y = base(kKindCustomerOrder);
    // Both lines of Y001 are found, also the one of book 2 that X001 does not contain: the link
    // goes by order number, not by book.
    y.baoMan = "王五";
    EXPECT_EQ(rows(y), (std::set<QString>{"Y001/1", "Y001/2"}));
    // The headers date from 5 January, so a start of 1 February shuts both lines out; the lines'
    // own stamp is the current time.
    y.from = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
    EXPECT_TRUE(rows(y).empty());
    y.from.reset();
    // This operator has purchases in the store but no report order, so no customer order leads
    // back to him.
    y.baoMan = "张三";
    EXPECT_TRUE(rows(y).empty());
    // Rental lines have no header.
    EXPECT_EQ(rows(base(kKindRental)), (std::set<QString>{"R001/1", "R001/2"}));
}

TEST_F(BookHistoryTest, HeaderPartnerAndBookClassCriteria) {
    // Without these values most of the cases below would compare with null and find nothing.
    classify();
    struct Case {
        const char* name;
        std::function<void(HistoryCriteria&)> set;
        std::set<QString> expected;
    };
    // The partner criteria can only give all three lines or none, since the purchases share
    // partner 10. Criteria on the order or the book split them.
    const std::set<QString> all{"I001/1", "I001/2", "I002/1"};
    const std::vector<Case> cases{
        {"unpaid zero", [](HistoryCriteria& c) { c.unpaidZero = true; }, {"I001/1", "I001/2"}},
        {"unpaid not zero", [](HistoryCriteria& c) { c.unpaidNotZero = true; }, {"I002/1"}},
        {"warehouse", [](HistoryCriteria& c) { c.libNo = 1; }, all},
        {"no warehouse named", [](HistoryCriteria& c) { c.libNo = -1; }, {}},
        {"department", [](HistoryCriteria& c) { c.department = "一部"; }, all},
        {"other department", [](HistoryCriteria& c) { c.department = "二部"; }, {}},
        {"member class", [](HistoryCriteria& c) { c.memberClass = "乙"; }, {}},
        {"service man like", [](HistoryCriteria& c) { c.ffMan = "王"; }, all},
        {"business manager like", [](HistoryCriteria& c) { c.busiman = "张"; }, {}},
        {"partner class", [](HistoryCriteria& c) { c.clientClass = "批发"; }, all},
        {"book business class", [](HistoryCriteria& c) { c.busiClass = "教辅"; }, {"I001/2"}},
        {"two provinces", [](HistoryCriteria& c) { c.province = "湖南 广东"; }, all},
        {"province like", [](HistoryCriteria& c) { c.province = "湖"; }, {}},
        {"city", [](HistoryCriteria& c) { c.city = "广州"; }, all},
        {"line status", [](HistoryCriteria& c) { c.lineStatus = QString("3"); }, {"I002/1"}},
        {"line status not",
         [](HistoryCriteria& c) {
             // The same status as in the case before, turned round: the two cases together must
             // give every purchase line exactly once.
             c.lineStatus = QString("3");
             c.notStatus = true;
         },
         {"I001/1", "I001/2"}},
        {"operator", [](HistoryCriteria& c) { c.operatorName = "李四"; }, {}},
        {"salesman", [](HistoryCriteria& c) { c.salesman = "赵六"; }, {"I001/1", "I001/2"}},
        {"pay mode", [](HistoryCriteria& c) { c.modeId = 2; }, {"I001/1", "I001/2"}},
        {"order status", [](HistoryCriteria& c) { c.orderStatus = QString("1"); }, {"I002/1"}},
        {"sent mode", [](HistoryCriteria& c) { c.sentMode = "快递"; }, {"I002/1"}},
        {"period from",
         [](HistoryCriteria& c) { c.limitFrom = QDateTime(QDate(2026, 2, 1), QTime(0, 0)); },
         {"I001/1", "I001/2"}},
        {"period to", [](HistoryCriteria& c) { c.limitTo = QDateTime(QDate(2026, 2, 1), QTime(0, 0)); }, {}},
        {"a quote in a partner class is data", [](HistoryCriteria& c) { c.clientClass = "批'发"; }, {}},
    };
    for (const Case& k : cases) {
        HistoryCriteria c = base(kKindPurchase);
        k.set(c);
        EXPECT_EQ(rows(c), k.expected) << k.name;
    }
    // Transfers by the warehouse they left.
    header("wq_loading", "L001", 10, "L", "张三");
    line("wq_loadmemo", "L001", 1, 1, 10, "L", 2, "");
    WQdb().execSql("update wq_loadmemo set tempnumber=2 where order_no='L001'");
    HistoryCriteria t = base(kKindTransfer);
    t.outLibNo = 2;
    EXPECT_EQ(rows(t), (std::set<QString>{"L001/1"}));
    t.outLibNo = 3;
    EXPECT_TRUE(rows(t).empty());
    // 仅查批销 leaves the till's sales out.
    header("wq_sell", "S002", 1, "S", "李四");
    line("wq_sellmemo", "S002", 1, 1, 1, "S", 1, "");
    HistoryCriteria s = base(kKindSales);
    EXPECT_EQ(rows(s), (std::set<QString>{"S001/1", "S002/1"}));
    s.wholesaleOnly = true;
    EXPECT_EQ(rows(s), (std::set<QString>{"S001/1"}));
    // Rental lines have no header: the header criteria are not asked, the period is the return date.
    HistoryCriteria r = base(kKindRental);
    // Neither criterion could hold for a rental, which has no header to compare. Both lines must
    // still come, so the criteria are passed over rather than failed.
    r.unpaidZero = true;
    r.operatorName = "张三";
    EXPECT_EQ(rows(r), (std::set<QString>{"R001/1", "R001/2"}));
    WQdb().execSql("update wq_sellmemo set trans_time='2026-03-01' where order_no='R001' and seq_no=2");
    r.limitFrom = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
    EXPECT_EQ(rows(r), (std::set<QString>{"R001/2"}));
}

TEST_F(BookHistoryTest, TotalsNetReturnsAndSkipLinesWithoutPackSize) {
    HistoryCriteria c = base(kKindPurchase);
    QVariantMap t = totals(c);
    // 10 + 5 + 3 copies; the return B001 is not part of the plain purchases.
    EXPECT_EQ(t.value("BOOK_NUM").toInt(), 18);
    EXPECT_DOUBLE_EQ(t.value("MONEY_M").toDouble(), 300 + 50 + 90);
    // 10/10 + 5/10; I002 has pack_num 0 and is left out instead of failing the statement.
    EXPECT_DOUBLE_EQ(t.value("LABEL_NUM").toDouble(), 1.5);
    // Returns are subtracted in the totals although the list shows them as lines of their own: 18
    // - 2 = 16 copies and 440 - 60 = 380 at list price, half of that after the discount of 0.5.
    c.withReturns = true;
    t = totals(c);
    EXPECT_EQ(t.value("BOOK_NUM").toInt(), 16);
    EXPECT_DOUBLE_EQ(t.value("MONEY_M").toDouble(), 440 - 60);
    EXPECT_DOUBLE_EQ(t.value("MONEY_DS").toDouble(), (440 - 60) * 0.5);
    // Criteria on the stock and the book card keep their joins in the totals.
    c = base(kKindPurchase);
    // Stock up to 5 means book 1 with its 4 copies, so the sum is 10 + 3 = 13. A totals statement
    // that dropped the stock table would fail or return 18.
    c.libMax = "5";
    EXPECT_EQ(totals(c).value("BOOK_NUM").toInt(), 13);
    WQdb().execSql("update wq_bookinfo set busi_class='教辅' where id=2");
    c = base(kKindPurchase);
    // Only book 2 is in this class, which leaves the 5 copies of I001/2.
    c.busiClass = "教辅";
    EXPECT_EQ(totals(c).value("BOOK_NUM").toInt(), 5);
}

// A rental line carries its fee in money_s: the 租金 total sums the fees, other kinds the list
// price × quantity × discount.
TEST_F(BookHistoryTest, RentalFeeTotalSumsTheFees) {
    WQdb().execSql("update wq_sellmemo set money_s=0.5 where order_no='R001' and seq_no=1");
    WQdb().execSql("update wq_sellmemo set money_s=0.3 where order_no='R001' and seq_no=2");
    // A deliberately wrong amount on a sale. The last check still expects 30 × 4 × 0.5 = 60, which
    // shows that for sales MONEY_DS is worked out from price, quantity and discount and not read
    // from money_s.
    WQdb().execSql("update wq_sellmemo set money_s=1 where order_no='S001'");
    const QVariantMap rental = totals(base(kKindRental));
    EXPECT_DOUBLE_EQ(rental.value("MONEY_DS").toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(rental.value("MONEY_S").toDouble(), 0.8);
    // List prices of the two rented books, 30 + 10, untouched by the fees.
    EXPECT_DOUBLE_EQ(rental.value("MONEY_M").toDouble(), 40);
    EXPECT_DOUBLE_EQ(totals(base(kKindSales)).value("MONEY_DS").toDouble(), 30 * 4 * 0.5);
}

// A period takes a line stamped at its first instant and one in the last half second of its last
// day, and leaves the next day's midnight out; the window's end picker ends its day so.
TEST_F(BookHistoryTest, APeriodTakesItsFirstInstantAndItsWholeLastDay) {
    // Moves a single line in time. The store is not part of the condition, which is enough here as
    // I001 and I002 exist in one store only.
    auto stamp = [&](const char* order, int seq, const QDateTime& t) {
        WQdb().execSql("update wq_loadmemo set sts_time=:t where order_no=:o and seq_no=:q",
                       {{"t", t}, {"o", QString::fromLatin1(order)}, {"q", seq}});
    };
    // Three stamps around the borders of 5 to 6 January: the very first instant, half a second
    // before midnight and midnight itself. Only the last belongs to the next day.
    stamp("I001", 1, QDateTime(QDate(2026, 1, 5), QTime(0, 0)));
    stamp("I001", 2, QDateTime(QDate(2026, 1, 6), QTime(23, 59, 59, 500)));
    stamp("I002", 1, QDateTime(QDate(2026, 1, 7), QTime(0, 0)));
    HistoryCriteria c = base(kKindPurchase);
    c.from = core::PeriodStart(QDate(2026, 1, 5));
    c.to = core::PeriodEnd(QDate(2026, 1, 6));
    EXPECT_EQ(rows(c), (std::set<QString>{"I001/1", "I001/2"}));

    TFM_BookHistory w;
    // The window lives on the stack, so it must not delete itself when it closes. The other tests
    // that create one this way switch the attribute off for the same reason.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.cbx_EndDate->setChecked(true);
    w.DateTimePicker2->setDateTime(QDateTime(QDate(2026, 1, 6), QTime(23, 59, 59)));
    // The picker cannot hold more than whole seconds, so the window has to widen 23:59:59 to the
    // end of the day; taken literally, the line stamped half a second later would be lost.
    EXPECT_EQ(w.Criteria().to, core::PeriodEnd(QDate(2026, 1, 6)));
}

// 其它信息查询 matches the lines' other information only while it is ticked.
TEST_F(BookHistoryTest, OtherInformationBoxFiltersWhenTicked) {
    WQdb().execSql("update wq_loadmemo set add_mesg='加急' where order_no='I001' and seq_no=2");
    TFM_BookHistory w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.LB_ItemSel->setCurrentRow(kKindPurchase);
    w.Et_AddMesg->setText("加急");
    // The typed text stays in the box but does not reach the criteria until the box beside it is
    // ticked.
    EXPECT_TRUE(w.Criteria().addMesg.isEmpty());
    w.cbx_QryAddMesg->setChecked(true);
    EXPECT_EQ(w.Criteria().addMesg, "加急");
    ASSERT_TRUE(w.BitBtn2Click());
    ASSERT_EQ(w.TQ_InMemo.rowCount(), 1);
    EXPECT_EQ(w.TQ_InMemo.asString(0, "order_no").trimmed(), "I001");
    EXPECT_EQ(w.TQ_InMemo.asInteger(0, "seq_no"), 2);
}

// The edit scope starts at 收报订单 for report orders; a rental's loan and return dates stand
// at the fifth and sixth places of its row.
TEST_F(BookHistoryTest, KindPresetsScopeAndRentalDates) {
    TFM_BookHistory w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.LB_ItemSel->setCurrentRow(kKindReport);
    EXPECT_EQ(w.cb_UptType->currentText(), "收报订单");
    w.LB_ItemSel->setCurrentRow(kKindSales);
    EXPECT_EQ(w.cb_UptType->currentText(), "本单本品");
    w.LB_ItemSel->setCurrentRow(kKindRental);
    ASSERT_TRUE(w.BitBtn2Click());
    const QHeaderView* header = w.DBGrid1()->horizontalHeader();
    // visualIndex gives the place on screen counted from 0, so 4 is the fifth column. It is asked
    // instead of the field index because the window moves columns without changing the order of
    // the fields.
    EXPECT_EQ(header->visualIndex(w.TQ_InMemo.fieldIndex("STS_TIME")), 4);
    EXPECT_EQ(header->visualIndex(w.TQ_InMemo.fieldIndex("TRANS_TIME")), 5);
}

// The message is shown to the user, so it has to begin with the name of the field that is wrong.
// Values such as "1-", "." and "-" begin like a number and must be refused just as letters are.
TEST_F(BookHistoryTest, BoundsThatAreNoNumbersNameTheField) {
    const std::vector<std::pair<std::function<void(HistoryCriteria&)>, QString>> cases{
        {[](HistoryCriteria& c) { c.discountMin = "x"; }, "折扣"},
        {[](HistoryCriteria& c) { c.seqMax = "1-"; }, "序号"},
        {[](HistoryCriteria& c) { c.numMin = "."; }, "数量"},
        {[](HistoryCriteria& c) { c.libMin = "-"; }, "库存"},
        {[](HistoryCriteria& c) { c.priceMax = "a"; }, "单价"},
        {[](HistoryCriteria& c) { c.bookId = "12x"; }, "书目编号"},
    };
    for (const auto& [set, field] : cases) {
        HistoryCriteria c = base(kKindPurchase);
        set(c);
        try {
            BuildHistorySql(c);
            // Reached only when no exception came, that is, when a bad bound went into the
            // statement unnoticed.
            ADD_FAILURE() << field.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(field)) << e.what();
        }
    }
}

// The list reads each line's columns after sorting the lines' keys: the rows come in the order of
// the sort asked for, whichever table its key lies in, each line once.
TEST_F(BookHistoryTest, ListComesInTheOrderOfItsSortKey) {
    // Gives I002 the smaller remark, so sorting by it puts I002 first, against the order of the
    // numbers.
    WQdb().execSql("update wq_loading set remark=iif(order_no='I002','a','b') where store_no=:s",
                   {{"s", store_}});
    // Lines without their header, and of a partner that is not there: never listed.
    line("wq_loadmemo", "I777", 1, 1, 10, "I", 1, "");
    header("wq_loading", "I888", 99, "I", "张三");
    line("wq_loadmemo", "I888", 1, 1, 99, "I", 1, "");
    // Each case sorts by a different table. Quantities 3, 5, 10 give I002/1, I001/2, I001/1; stock
    // 9 before 4 puts book 2 first; 红楼梦 sorts after 数学 and so leads when descending. In the last
    // case all partners are the same, so the later keys alone decide.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("a.order_no desc,a.seq_no asc "), "I002/1 I001/1 I001/2"},
        {QStringLiteral("a.book_num"), "I002/1 I001/2 I001/1"},
        {QStringLiteral("lib_bookname desc,a.order_no"), "I001/1 I002/1 I001/2"},
        {QStringLiteral("orderremark,a.order_no desc,a.seq_no"), "I002/1 I001/1 I001/2"},
        {QStringLiteral("c.lib desc,a.order_no"), "I001/2 I001/1 I002/1"},
        {QStringLiteral("b.name,a.order_no desc,a.seq_no desc"), "I002/1 I001/2 I001/1"},
    };
    for (const auto& [order, expected] : cases) {
        SCOPED_TRACE(order.toStdString());
        HistoryCriteria c = base(kKindPurchase);
        c.orderBy = order;
        const HistorySql sql = BuildHistorySql(c);
        db::ResultList list;
        list.open(WQdb(), sql.list.text, sql.list.params);
        list.loadAll();
        // Collected as a list, unlike in rows(), so a wrong order or a line that comes twice makes
        // the text differ.
        QStringList got;
        for (int r = 0; r < list.rowCount(); ++r)
            got << list.asString(r, "order_no") + "/" + list.asString(r, "seq_no");
        EXPECT_EQ(got.join(' '), expected);
        ASSERT_GT(list.rowCount(), 0);
        EXPECT_EQ(list.asString(0, "name"), "新华供货") << "the partner of the line";
    }
}

// A sort key names the table as well, since several joined tables share column names. Upper and
// lower case of the field do not matter, a computed column is sorted by its expression, and the
// mark column gives an empty key.
TEST_F(BookHistoryTest, SortKeys) {
    EXPECT_EQ(HistorySortKey("NAME"), "b.name");
    EXPECT_EQ(HistorySortKey("lib"), "c.lib");
    EXPECT_EQ(HistorySortKey("sts_dict"), "a.sts");
    EXPECT_EQ(HistorySortKey("author"), "e.author");
    EXPECT_EQ(HistorySortKey("discount_price"), "a.price*a.discount");
    EXPECT_EQ(HistorySortKey("book_num"), "a.book_num");
    EXPECT_TRUE(HistorySortKey("sele_sts").isEmpty());
}

// Runs one edit per combination of scope and selection and counts the lines it touched in both
// tables.
TEST_F(BookHistoryTest, RemarkScopeMatrix) {
    struct Case {
        bool bySelection;
        EditScope scope;
        int seq;
        int changed;
    };
    // X001 has two lines of book 1; customer order Y001 has one line of book 1 placed through it.
    const std::vector<Case> cases{
        {true, EditScope::ThisBook, 2, 1},    {true, EditScope::WholeOrder, 1, 2},
        {true, EditScope::ReportOrder, 1, 2}, {false, EditScope::ThisBook, 1, 2},
        {false, EditScope::WholeOrder, 1, 2}, {false, EditScope::ReportOrder, 1, 3},
    };
    // Another store's report order and customer order of the same numbers and book: not lines of
    // this report order.
    WQdb().execSql(
        "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,money_m,"
        "money_s,lib_no,client_id,ctype,sts,sts_time) values('00002','X001',1,1,'红楼梦',30,0.6,6,180,108,1,"
        "10,'X','0',current_timestamp)");
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,money_m,"
        "money_s,lib_no,client_id,ctype,sts,sts_time,resp_no) values('00002','Y001',1,1,'红楼梦',30,1,6,180,"
        "180,1,20,'Y','0',current_timestamp,'X001')");
    for (const Case& k : cases) {
        // Every case starts from empty remarks and no time of change; otherwise lines touched by
        // an earlier case would be counted again.
        WQdb().execSql("update wq_loadmemo set remark='',trans_time=null where order_no='X001'");
        WQdb().execSql("update wq_sellmemo set remark='',trans_time=null where order_no='Y001'");
        // An old date on the header, so that the check at the end of the round can tell whether
        // the edit renewed it.
        WQdb().execSql("update wq_loading set sts_time=:t where order_no='X001'",
                       {{"t", QDateTime(QDate(2020, 1, 1), QTime(0, 0))}});
        HistoryRow row{store_, "X001", "X", k.seq, 1};
        // The remark contains a quote on purpose: it has to arrive in the table as typed, which
        // the count with the doubled quote confirms.
        EXPECT_EQ(UpdateHistoryRemark(WQdb(), kKindReport, row, k.scope, k.bySelection, QString("3"),
                                      QString("到'货")),
                  k.changed);
        // Counted without regard to the store, so a line changed in store 00002 would make the
        // number too high in any of the cases.
        EXPECT_EQ(
            scalarInt("select count(*) from wq_loadmemo where order_no='X001' and trans_time is not null") +
                scalarInt(
                    "select count(*) from wq_sellmemo where order_no='Y001' and trans_time is not null"),
            k.changed);
        EXPECT_EQ(scalarInt("select count(*) from wq_loadmemo where remark='到''货'") +
                      scalarInt("select count(*) from wq_sellmemo where remark='到''货'"),
                  k.changed);
        EXPECT_GT(WQdb()
                      .scalar("select sts_time from wq_loading where store_no=:s and order_no='X001'",
                              {{"s", store_}})
                      .toDateTime()
                      .date()
                      .year(),
                  2020);
    }
    // Looks at the state after the last case, which has the widest reach of all: the whole report
    // order and the customer orders behind it.
    for (const char* table : {"wq_loadmemo", "wq_sellmemo"})
        EXPECT_EQ(
            scalarInt(QStringLiteral("select count(*) from %1 where store_no='00002' and (trans_time is not "
                                     "null or remark<>'')")
                          .arg(QLatin1String(table))),
            0)
            << table;
    // A rental line keeps its loan state.
    HistoryRow rent{store_, "R001", "R", 1, 1};
    // The call passes status "0", but for a rental the status says whether the book is out.
    // Overwriting it would lose the loan, and DeleteRentalLine() would then not put the book back
    // into stock.
    UpdateHistoryRemark(WQdb(), kKindRental, rent, EditScope::ThisBook, true, QString("0"), QString("x"));
    EXPECT_EQ(WQdb().scalar("select sts from wq_sellmemo where order_no='R001' and seq_no=1").toString(),
              "6");
}

TEST_F(BookHistoryTest, RentalDeleteReturnsOnlyBooksOnLoan) {
    EXPECT_TRUE(DeleteRentalLine(WQdb(), {store_, "R001", "R", 2, 2})); // returned: stock stays
    // Book 2 keeps its 9 copies: the line was already returned, so its stock had been booked
    // before.
    EXPECT_EQ(stock(2).toInt(), 9);
    // The grid still shows line 1 on loan, but it was returned meanwhile.
    WQdb().execSql("update wq_sellmemo set sts='7' where order_no='R001' and seq_no=1");
    // The row handed over is only a key. The state is read from the database at the moment of
    // deletion, so the stock stays at 4 even if the grid is out of date.
    EXPECT_TRUE(DeleteRentalLine(WQdb(), {store_, "R001", "R", 1, 1}));
    EXPECT_EQ(stock(1).toInt(), 4);
    // Deleted meanwhile: nothing happens.
    EXPECT_FALSE(DeleteRentalLine(WQdb(), {store_, "R001", "R", 1, 1}));
    // Still on loan, so deleting the line brings the copy back: 4 + 1 = 5.
    line("wq_sellmemo", "R002", 1, 1, 30, "R", 1, "", 10, "", "6");
    EXPECT_TRUE(DeleteRentalLine(WQdb(), {store_, "R002", "R", 1, 1}));
    EXPECT_EQ(stock(1).toInt(), 5);
}

// A receiver that records what it is handed.
class Receiver : public QWidget, public core::IBookReceiver {
public:
    explicit Receiver(core::BookReceiverKind k, bool takesLine = false) : kind(k), takes(takesLine) {}
    core::BookReceiverKind BookReceiverKindOf() const override { return kind; }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override {
        // Reads the current record of the data set during the call and keeps just the id, not a
        // reference to the data set.
        ids.push_back(Books.asInteger("id"));
        args.push_back(Args);
    }
    bool TakeHistoryLine(const core::HistoryLine& Line) override {
        lines.push_back(Line);
        return takes;
    }
    core::BookReceiverKind kind;
    bool takes;
    std::vector<int> ids;
    std::vector<core::BookHandOver> args;
    std::vector<core::HistoryLine> lines;
};

TEST_F(BookHistoryTest, HandOverPresetsRunsAndPicks) {
    // An empty opener stands for a program without this window: the call must return null and say
    // so, not fail.
    core::SetBookHistoryOpener({});
    EXPECT_EQ(core::OpenBookHistory(nullptr, core::BookHistoryRequest{}), nullptr);
    EXPECT_TRUE(prompts->sawText("图书交易历史窗口不可用"));
    core::SetBookHistoryOpener(&OpenBookHistoryWindow);

    Receiver order(core::BookReceiverKind::PurchaseOrder);
    core::BookHistoryRequest r;
    r.receiver = &order;
    r.selType = kKindPurchase;
    r.bookId = 1;
    r.clientId = 10;
    r.clientName = "10-新华供货";
    r.selBookNum = true;
    r.selDiscount = true;
    // Asks the window to query at once, so rows are there without a click.
    r.run = true;
    // Held by a QPointer because the window may delete itself when closed; the pointer then turns
    // null instead of dangling.
    QPointer<QWidget> kept = core::OpenBookHistory(&order, r);
    auto* w = qobject_cast<TFM_BookHistory*>(kept.data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Et_BookID->text(), "1");
    EXPECT_TRUE(w->ClientNameCheck->isChecked());
    EXPECT_EQ(w->Ii_Client_id, 10);
    ASSERT_EQ(w->TQ_InMemo.rowCount(), 2); // I001/1 and I002/1, last 30 days
    w->PickRow(0);
    ASSERT_EQ(order.ids, std::vector<int>{1});
    // Row 0 may be I001/1 with 10 copies or I002/1 with 3, so only a positive quantity is
    // expected. The discount is 0.5 on both.
    EXPECT_GT(order.args[0].Quantity, 0);
    EXPECT_DOUBLE_EQ(order.args[0].Discount, 0.5);

    // The opener keeps the window: a second request re-queries the same one (关联).
    r.bookId = 2;
    // Lifts the partner of the first request. Book 2 then has one purchase, I001/2.
    r.clientId = 0;
    EXPECT_EQ(core::OpenBookHistory(&order, r, kept), kept.data());
    EXPECT_EQ(w->TQ_InMemo.rowCount(), 1);

    // A deleted book is refused.
    WQdb().execSql("delete from wq_libup where book_id=2");
    w->PickRow(0);
    EXPECT_TRUE(prompts->sawText("此书已被删除!"));
    EXPECT_EQ(order.ids.size(), 1u);

    // Stock-taking takes the line itself.
    Receiver check(core::BookReceiverKind::StockTaking, true);
    w->SetFMInputOrder(&check);
    w->PickRow(0);
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0].BookId, 2);
    EXPECT_EQ(check.lines[0].LibNo, 1);
    EXPECT_TRUE(check.ids.empty());
    w->close();
    EXPECT_TRUE(kept.isNull() || !kept->isVisible());
}

TEST_F(BookHistoryTest, DefaultsPaintingMarksDetailsLabelsAndPartnerCard) {
    // 设为默认 stores the preferences; the next window starts with them.
    {
        // The block ends the first window before the second is made, so what the second shows must
        // come from the stored preferences.
        TFM_BookHistory w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        // Index 3 has to exist, or the choice below would not take effect.
        ASSERT_GT(w.cb_SelDispColorSts->count(), 3);
        w.cb_SelDispColorSts->setCurrentIndex(3);
        w.cb_SelColor->setCurrentText("蓝色");
        w.Et_PrnRemark->setText("题头备注");
        w.cbx_UptMemoSel->setChecked(true);
        w.cbx_OrderRemark->setChecked(true);
        w.Btn_SetDefClick();
    }
    TFM_BookHistory w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.cb_SelDispColorSts->currentIndex(), 3);
    EXPECT_EQ(w.Lc_ColorSel, QColor(0, 0, 0x80));
    EXPECT_EQ(w.Et_PrnRemark->text(), "题头备注");
    EXPECT_TRUE(w.cbx_UptMemoSel->isChecked());
    EXPECT_TRUE(w.cbx_OrderRemark->isChecked());
    // This box was not ticked before storing, so the defaults must not turn on everything.
    EXPECT_FALSE(w.cbx_QryUseRemark->isChecked());
    // The code behind the chosen status. It is read from the window rather than written here, so
    // the test does not depend on the list of statuses.
    const QString painted = w.Is_DispSts;
    ASSERT_FALSE(painted.isEmpty());

    // Report-order lines of the painted status are drawn in its colour, the others as usual.
    WQdb().execSql("update wq_loadmemo set sts=:s where order_no='X001' and seq_no=2", {{"s", painted}});
    w.LB_ItemSel->setCurrentRow(kKindReport);
    ASSERT_TRUE(w.BitBtn2Click());
    ASSERT_EQ(w.TQ_InMemo.rowCount(), 2);
    // The test looks for the row by its sequence number instead of relying on the order of the
    // list.
    int second = -1;
    for (int r = 0; r < 2; ++r) {
        const QVariant colour = w.TQ_InMemo.index(r, 0).data(Qt::ForegroundRole);
        if (w.TQ_InMemo.asInteger(r, "seq_no") == 2) {
            second = r;
            EXPECT_EQ(colour.value<QColor>(), QColor(0, 0, 0x80));
        } else {
            // No colour of its own: an invalid value leaves the view to draw the text as usual.
            EXPECT_FALSE(colour.isValid());
        }
    }
    ASSERT_GE(second, 0);
    // With USESPECTELLMSG, a line marked unusual is red.
    WQdb().execSql("update wq_loadmemo set sel_sts=1 where order_no='X001' and seq_no=1");
    w.TQ_InMemo.paintUnusual = true;
    ASSERT_TRUE(w.BitBtn2Click());
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(w.TQ_InMemo.index(r, 0).data(Qt::ForegroundRole).value<QColor>(),
                  w.TQ_InMemo.asInteger(r, "seq_no") == 1 ? QColor(Qt::red) : QColor(0, 0, 0x80));
    // Purchases are never painted.
    w.LB_ItemSel->setCurrentRow(kKindPurchase);
    ASSERT_TRUE(w.BitBtn2Click());
    EXPECT_FALSE(w.TQ_InMemo.index(0, 0).data(Qt::ForegroundRole).isValid());
    w.LB_ItemSel->setCurrentRow(kKindReport);
    ASSERT_TRUE(w.BitBtn2Click());
    // Each query fills the list anew, so the row found before may no longer be the right one.
    second = w.TQ_InMemo.asInteger(0, "seq_no") == 2 ? 0 : 1;

    // 是否选中 alone takes typing; a typed 1 marks the line for 按选择行修改.
    const int sele = w.TQ_InMemo.fieldIndex("sele_sts");
    EXPECT_TRUE(w.TQ_InMemo.flags(w.TQ_InMemo.index(second, sele)) & Qt::ItemIsEditable);
    EXPECT_FALSE(w.TQ_InMemo.flags(w.TQ_InMemo.index(second, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(w.TQ_InMemo.setData(w.TQ_InMemo.index(second, sele), "1"));
    // The mark is kept in the list itself. The stored default has already ticked cbx_UptMemoSel,
    // so the edit below goes by marks.
    EXPECT_EQ(w.TQ_InMemo.mark(second), 1);
    w.cbx_UptMemoSts->setChecked(false);
    w.cb_UptMemoSts->setCurrentIndex(0);
    // Without the marks this scope would change both lines of book 1 in X001. The first count
    // proves that only one changed, the second that it was the marked one.
    w.cb_UptType->setCurrentText("本单本品");
    w.Et_OrderRemark->setText("已到");
    w.Btn_SetRemark2Click();
    EXPECT_EQ(scalarInt("select count(*) from wq_loadmemo where order_no='X001' and remark='已到'"), 1);
    EXPECT_EQ(
        scalarInt("select count(*) from wq_loadmemo where order_no='X001' and seq_no=2 and remark='已到'"),
        1);

    // The order-details panel shows the header of the current line's order.
    w.DBGrid1()->selectRow(0);
    w.Btn_DispTotClick();
    EXPECT_EQ(w.Btn_DispTot->text(), "隐藏总单信息");
    // The other store has an X001 of its own, operated by 赵七 and written first, so this name shows
    // that the header was read for the right store.
    EXPECT_EQ(w.Lbl_Operator->text(), "王五");
    w.Btn_DispTotClick();
    EXPECT_EQ(w.Btn_DispTot->text(), "显示总单信息");

    // Labels: without the label window a message; with it, the listed lines under a 自定类别
    // criterion (which needs the book join).
    core::SetPackLabelOpener({});
    w.Btn_PrnlabelClick();
    EXPECT_TRUE(prompts->sawText("打印标签窗口不可用"));
    // Both lines of X001 are book 1, so the criterion keeps the two of them, and the label query
    // must list two rows as well.
    WQdb().execSql("update wq_bookinfo set self_class='文学' where id=1");
    w.SDFind->setCurrentText("文学");
    ASSERT_TRUE(w.BitBtn2Click());
    std::vector<core::PackLabelRequest> seen;
    // Records the request instead of opening a window. The lambda refers to the local vector, so
    // the opener is cleared right after the click, before that vector can go out of scope.
    core::SetPackLabelOpener([&seen](QWidget*, const core::PackLabelRequest& r) -> QWidget* {
        seen.push_back(r);
        return nullptr;
    });
    w.Btn_PrnlabelClick();
    core::SetPackLabelOpener({});
    ASSERT_EQ(seen.size(), 1u);
    // Report orders lie in the table of purchases, so the labels are not asked for the sales side.
    EXPECT_FALSE(seen[0].salesSide);
    db::ResultList labels;
    labels.open(WQdb(), seen[0].sql, seen[0].params);
    labels.loadAll();
    EXPECT_EQ(labels.rowCount(), 2);
    // The label query has to supply these fields by name; a negative index would mean that one is
    // missing from its select list.
    for (const char* f : {"name", "store_no", "order_no", "client_id", "book_id", "seq_no", "isbn",
                          "book_name", "book_num", "pack_num", "price", "publish", "remark", "add_mesg",
                          "in_mode", "lib_position", "author", "pub_time"})
        EXPECT_GE(labels.fieldIndex(f), 0) << f;

    // The partner card of the current line.
    w.Btn_ClientInfoClick();
    // The window does not hand out the card it opens, so it is looked for among the top-level
    // widgets of the application.
    masterdata::TProviderForm* card = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<masterdata::TProviderForm*>(top))
            card = c;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->TQ_Provider->asString("name"), "新华供货");
    card->close();
    delete card;
}

TEST_F(BookHistoryTest, PrintedListHeaderLines) {
    TFM_BookHistory w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // The start date is off so that the end date, when ticked, is the first thing on the date
    // line.
    w.cbx_BegDate->setChecked(false);
    ASSERT_TRUE(w.BitBtn2Click());
    struct Case {
        bool toDate, notMoneyS;
        QString remark;
    };
    for (const Case& k : {Case{true, true, "题头备注"}, Case{false, false, ""}}) {
        w.cbx_EndDate->setChecked(k.toDate);
        w.cbx_NotPrnMoneyS->setChecked(k.notMoneyS);
        w.Et_PrnRemark->setText(k.remark);
        QStringList items;
        QString title;
        // The print window is modal and the click returns only after it closes. The second
        // function therefore runs while it is open and copies what is needed out of it.
        ASSERT_TRUE(test::DriveModal<printing::TFM_PrintOrder>([&] { w.Button1Click(); },
                                                               [&](printing::TFM_PrintOrder& p) {
                                                                   items = p.Is_Items;
                                                                   title = p.edtHeaderFont->text();
                                                               }));
        EXPECT_EQ(title, "进货单明细列表");
        // The lines below are read by index, so fewer than three must stop the test here.
        ASSERT_GE(items.size(), 3);
        EXPECT_TRUE(items[0].startsWith("打印日期:")) << items[0].toStdString();
        // Only the to-date ticked: the date line begins with its own label.
        EXPECT_EQ(items[1], k.toDate ? "  终止日期:" + w.DateTimePicker2->date().toString("yyyy-MM-dd") : "");
        // The sums of the purchases, with which the window starts: 18 copies, 440 at list price, 3
        // lines. An unticked period leaves an empty line in place, so the totals keep the third
        // place in both cases.
        EXPECT_TRUE(items[2].startsWith("总数量:18  总码洋:440.00")) << items[2].toStdString();
        EXPECT_EQ(items[2].contains("总实洋:"), !k.notMoneyS);
        EXPECT_TRUE(items[2].endsWith("记录数:3")) << items[2].toStdString();
        EXPECT_EQ(items.size(), k.remark.isEmpty() ? 3 : 4);
        if (!k.remark.isEmpty()) {
            EXPECT_EQ(items.last(), k.remark);
        }
        // This text is shared through the global state, so it must not remain filled after
        // printing, where the next list could pick it up.
        EXPECT_TRUE(core::G().Gs_PrnAddQuery.isEmpty());
    }
}

TEST_F(BookHistoryTest, KindSwitchesClearThePartnerOnlyWhenItsTypeChanges) {
    TFM_BookHistory w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // Starts from a kind that deals with customers, so that partner 20 fits it.
    w.SeLOrderType(kKindSalesBack);
    w.ClientNameCheck->setChecked(true);
    w.Ii_Client_id = 20;
    w.SeLOrderType(kKindSales); // customer to customer
    EXPECT_TRUE(w.ClientNameCheck->isChecked());
    EXPECT_EQ(w.Ii_Client_id, 20);
    w.SeLOrderType(kKindPurchase); // customer to supplier
    EXPECT_FALSE(w.ClientNameCheck->isChecked());
    EXPECT_EQ(w.Ii_Client_id, 0);
    // Retail has no partner to choose, hence the disabled box, but its lines are stored with the
    // same type as sales.
    w.SeLOrderType(kKindRetail);
    EXPECT_FALSE(w.ClientNameCheck->isEnabled());
    EXPECT_EQ(w.Is_SelOrderType, "S");
}

} // namespace

namespace {

// Tab walks each criteria page as it is read: row by row from the top, left to right in a row.
TEST_F(BookHistoryTest, TabFollowsTheReadingOrderOfEachPage) {
    TFM_BookHistory w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(tabs, nullptr);
    // Shown because the geometry compared below is settled only by laying out a visible window.
    w.show();
    for (int p = 0; p < tabs->count(); ++p) {
        SCOPED_TRACE(tabs->tabText(p).toStdString());
        tabs->setCurrentIndex(p);
        // Lets the layout of the page just chosen take place before positions are read.
        QApplication::processEvents();
        QWidget* page = tabs->widget(p);
        QList<QWidget*> order;
        // The focus chain is a ring, so the walk ends where it began, at the list of kinds. Only
        // boxes that lie directly on the page, are visible and accept Tab are kept; those of the
        // other pages are passed over.
        for (QWidget* f = w.LB_ItemSel->nextInFocusChain(); f != w.LB_ItemSel; f = f->nextInFocusChain())
            if (f->parentWidget() == page && f->isVisibleTo(&w) && (f->focusPolicy() & Qt::TabFocus))
                order << f;
        // Guards against an empty success: with too few boxes found, the loop below would have
        // nothing to compare.
        ASSERT_GE(order.size(), 10);
        for (int i = 1; i < order.size(); ++i) {
            const QPoint a = order[i - 1]->geometry().center(), b = order[i]->geometry().center();
            // Boxes of different height in one row do not have quite the same centre, so up to 8
            // pixels count as level. Centres at 40 and 46 are one row and must go to the right; 40
            // and 70 are two, and the second must lie lower.
            const bool sameRow = std::abs(b.y() - a.y()) <= 8;
            EXPECT_TRUE(sameRow ? b.x() > a.x() : b.y() > a.y())
                << order[i - 1]->objectName().toStdString() << " then "
                << order[i]->objectName().toStdString();
        }
    }
}

} // namespace
