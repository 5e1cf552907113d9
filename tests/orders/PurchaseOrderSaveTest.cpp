// The purchase-side save worker on its own, with the two datasets as the order window keeps them
// and no window.
#include "orders/PurchaseOrderSave.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "orders/PurchaseLines.h"
#include "support/DbFixture.h"

using namespace orders;

namespace {

// Each test fills the two datasets through openOrder and addLine, hands them to a
// PurchaseOrderSave with the values of input, and then reads the result back with SQL, so that
// what is checked is what was stored and not what the datasets claim.
class PurchaseOrderSaveTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        // Book i costs 10 x i and starts with 100 copies in stock, so every expected total and
        // stock figure below can be worked out from the book number and the quantity.
        for (int i = 1; i <= 3; ++i) {
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,discount,"
                "in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,:n,'','人民',:p,"
                ":ip,1,0.6,'图书','',10,0)",
                {{"s", store_},
                 {"id", i},
                 {"isbn", QStringLiteral("978700000000%1").arg(i)},
                 {"n", QStringLiteral("书%1").arg(i)},
                 {"p", 10.0 * i},
                 {"ip", 6.0 * i}});
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                           "values(:s,:b,1,100,'A-1')",
                           {{"s", store_}, {"b", i}});
        }
        // Two suppliers, so that a changed order can be moved from 7 to 8.
        for (int id : {7, 8})
            WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,sts) "
                           "values(:s,:id,'P',:n,'',1,'0')",
                           {{"s", store_}, {"id", id}, {"n", QStringLiteral("供货商%1").arg(id)}});
    }

    // The datasets as the window opens them: empty for a new order, the saved order otherwise.
    void openOrder(const QString& kind, const QString& orderNo = {}) {
        // Closing first lets one test open several orders in turn on the same two datasets.
        header_.close();
        header_.setSql("select * from wq_loading where store_no=:store_no and order_no=:order_no");
        header_.setParam("store_no", orderNo.isEmpty() ? QString() : store_);
        header_.setParam("order_no", orderNo);
        // The update statements depend on the kind, so the kind given here has to match the one
        // later passed to input.
        header_.setUpdateSql(PurchaseHeaderUpdateSql(kind));
        header_.open();
        lines_.close();
        lines_.setSql(PurchaseLinesSql(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no")));
        lines_.setParam("store_no", orderNo.isEmpty() ? QString() : store_);
        lines_.setParam("order_no", orderNo);
        // The lines are set up before they are opened, and addLine relies on the open dataset.
        SetupPurchaseLines(lines_);
        lines_.open();
    }
    // A line as the window adds it, before the save stamps it.
    void addLine(int book, int quantity, double discount = 0.6) {
        const double price = 10.0 * book;
        lines_.append();
        lines_.setValue("tempnumber", 0);
        lines_.setValue("originnumber", 0);
        lines_.setValue("book_id", book);
        lines_.setValue("isbn", QStringLiteral("978700000000%1").arg(book));
        lines_.setValue("book_name", QStringLiteral("书%1").arg(book));
        lines_.setValue("publish", "人民");
        lines_.setValue("lib_no", 1);
        lines_.setValue("lib_position", "A-1");
        lines_.setValue("price", price);
        lines_.setValue("book_num", quantity);
        lines_.setValue("discount", discount);
        // The line carries its own money, which the order totals are built from: 3 copies of book
        // 1 at 0.6 give 30 at list price and 18 after discount.
        lines_.setValue("money_m", price * quantity);
        lines_.setValue("money_s", price * quantity * discount);
        lines_.setValue("exch_rate", 0);
        lines_.setValue("sts", "0");
        lines_.setValue("pack_num", 10);
        lines_.post();
    }
    // The settling fields newSettled and cashText keep their defaults here; a test that settles
    // the order sets them itself.
    PurchaseSaveInput input(const QString& kind, const QString& opType, int client) const {
        PurchaseSaveInput in;
        in.kind = kind;
        in.opType = opType;
        in.storeNo = store_;
        in.clientId = client;
        in.modeId = 0;
        in.salesman = "张三";
        in.sentMode = "自提";
        in.respNo = "R-1";
        in.remark = "备注";
        in.toDate = QDateTime(QDate(2026, 1, 31), QTime(0, 0));
        return in;
    }
    int stock(int book) {
        return WQdb()
            .scalar("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=1",
                    {{"s", store_}, {"b", book}})
            .toInt();
    }
    QVariant scalar(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p); }
    // "seq:book:quantity:client:ctype" of the stored lines, in sequence.
    QStringList storedLines(const QString& orderNo) {
        // Ordered by seq_no, so a comparison with the returned list also checks how the lines were
        // numbered.
        db::Query q = WQdb().exec("select seq_no,book_id,book_num,client_id,ctype from wq_loadmemo "
                                  "where store_no=:s and order_no=:o order by seq_no",
                                  {{"s", store_}, {"o", orderNo}});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toInt())
                       .arg(q.value(4).toString().trimmed());
        return out;
    }

    QString store_;
    // The save works on these datasets directly and leaves its outcome in them, such as the order
    // number in the header, so their state carries over from one save to the next until openOrder
    // is called again.
    db::Dataset header_;
    db::Dataset lines_;
};

TEST_F(PurchaseOrderSaveTest, NewOrderIsNumberedStampedAndBookedWithItsTotals) {
    openOrder("I");
    addLine(1, 3);
    addLine(2, 5, 0.5);
    bool committed = false;
    // The callback runs inside run(), after the pending changes of the lines have been cleared.
    // The flag proves that it ran at all, without which the expectation inside it would pass
    // unnoticed.
    const PurchaseSaveResult r = PurchaseOrderSave(header_, lines_, input("I", "insert", 7)).run([&] {
        committed = true;
        EXPECT_FALSE(lines_.updatesPending()) << "the datasets show the saved state by then";
    });
    EXPECT_TRUE(committed);
    ASSERT_FALSE(r.orderNo.isEmpty());
    EXPECT_EQ(header_.asString("order_no").trimmed(), r.orderNo);

    const QVariantMap o{{"s", store_}, {"o", r.orderNo}};
    EXPECT_EQ(storedLines(r.orderNo), (QStringList{"1:1:3:7:I", "2:2:5:7:I"}));
    // rec_num counts the lines, here 2, while book_sum adds up the copies, 3 + 5 = 8.
    EXPECT_EQ(scalar("select ctype||'/'||cflag||'/'||client_id||'/'||rec_num||'/'||book_sum||'/'||operator "
                     "from wq_loading where store_no=:s and order_no=:o",
                     o)
                  .toString(),
              "I/J/7/2/8/管理员");
    // 3 x 10 x 0.6 + 5 x 20 x 0.5 = 18 + 50; list value 30 + 100.
    EXPECT_DOUBLE_EQ(scalar("select money_s from wq_loading where store_no=:s and order_no=:o", o).toDouble(),
                     68);
    EXPECT_DOUBLE_EQ(scalar("select money_m from wq_loading where store_no=:s and order_no=:o", o).toDouble(),
                     130);
    EXPECT_DOUBLE_EQ(
        scalar("select money_no from wq_loading where store_no=:s and order_no=:o", o).toDouble(), 68)
        << "an unsettled pay mode leaves the whole total open";
    EXPECT_EQ(scalar("select salesman||'/'||sent_mode||'/'||resp_no||'/'||remark from wq_loading "
                     "where store_no=:s and order_no=:o",
                     o)
                  .toString(),
              "张三/自提/R-1/备注");
    // Both lines must carry the stamps, which addLine leaves unset, so they can only come from the
    // save.
    EXPECT_EQ(scalar("select count(*) from wq_loadmemo where store_no=:s and order_no=:o and trans_flag='0' "
                     "and trans_time is not null and sts_time is not null",
                     o)
                  .toInt(),
              2);
    // A purchase adds to the stock: 100 + 3 and 100 + 5.
    EXPECT_EQ(stock(1), 103);
    EXPECT_EQ(stock(2), 105);

    // The next new order takes the next number.
    openOrder("I");
    addLine(3, 1);
    const PurchaseSaveResult second = PurchaseOrderSave(header_, lines_, input("I", "insert", 7)).run();
    EXPECT_NE(second.orderNo, r.orderNo);
}

// A settled pay mode: the cash typed settles the order (blank: all of it), never below 0.
TEST_F(PurchaseOrderSaveTest, SettledNewOrderLeavesOpenWhatTheCashDidNotPay) {
    // The order comes to 18: 10 in cash leaves 8 open, and 500 leaves 0 where plain subtraction
    // would give -482.
    const struct {
        const char* cash;
        double open;
    } cases[] = {{"", 0}, {"10", 8}, {"500", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cash);
        // Every case needs a fresh order, because the datasets still hold the one saved in the
        // round before.
        openOrder("I");
        addLine(1, 3); // 18
        PurchaseSaveInput in = input("I", "insert", 7);
        in.newSettled = true;
        in.cashText = QString::fromUtf8(c.cash);
        const PurchaseSaveResult r = PurchaseOrderSave(header_, lines_, in).run();
        EXPECT_DOUBLE_EQ(scalar("select money_no from wq_loading where store_no=:s and order_no=:o",
                                {{"s", store_}, {"o", r.orderNo}})
                             .toDouble(),
                         c.open);
    }
}

// A changed order keeps its number, numbers added lines after the stored ones, moves the partner
// onto every line and moves only the stock differences.
TEST_F(PurchaseOrderSaveTest, ChangedOrderKeepsItsNumberAndMovesOnlyTheDifferences) {
    openOrder("I");
    addLine(1, 3);
    addLine(2, 5);
    const QString orderNo = PurchaseOrderSave(header_, lines_, input("I", "insert", 7)).run().orderNo;

    // Opened again from the database, so that the change starts from the stored lines as it does
    // when a user returns to an order.
    openOrder("I", orderNo);
    ASSERT_EQ(lines_.recordCount(), 2);
    // Moves the cursor to the line of book 2; the values set next go to the current line.
    ASSERT_TRUE(lines_.locate("book_id", 2));
    lines_.setValue("book_num", 2);
    // Nothing recalculates the money when the quantity is set on the bare dataset, so it is given
    // to match: 2 x 20 = 40, and 40 x 0.6 = 24.
    lines_.setValue("money_m", 40.0);
    lines_.setValue("money_s", 24.0);
    lines_.post();
    addLine(3, 4);
    PurchaseOrderSave save(header_, lines_, input("I", "update", 8));
    // For an update the number is known before anything is saved, and run() has to return the same
    // one.
    EXPECT_EQ(save.number().orderNo, orderNo);
    const PurchaseSaveResult r = save.run();
    EXPECT_EQ(r.orderNo, orderNo);
    EXPECT_EQ(storedLines(orderNo), (QStringList{"1:1:3:8:I", "2:2:2:8:I", "3:3:4:8:I"}));
    EXPECT_EQ(scalar("select client_id||'/'||last_uptname||'/'||rec_num||'/'||book_sum from wq_loading "
                     "where store_no=:s and order_no=:o",
                     {{"s", store_}, {"o", orderNo}})
                  .toString(),
              "8/管理员/3/9");
    // Book 1 is not booked a second time, book 2 goes from 105 back by 3 to 102 as its quantity
    // fell from 5 to 2, and the new line adds 4.
    EXPECT_EQ(stock(1), 103);
    EXPECT_EQ(stock(2), 102);
    EXPECT_EQ(stock(3), 104);
}

// A save that fails in the database leaves nothing behind and the datasets as typed; the next
// save of the new order drops the header left over and books it once under a fresh number.
TEST_F(PurchaseOrderSaveTest, FailedSaveLeavesNothingAndTheNextOneBooksOnce) {
    openOrder("I");
    addLine(1, 3);
    WQdb().execSql("create exception e_injected 'injected failure'");
    // Fires when a line is inserted, so the failure comes from the database in the middle of the
    // save and not from a check made before it.
    WQdb().execSql(
        "create trigger t_injected for wq_loadmemo before insert as begin exception e_injected; end");
    QString failedNo;
    {
        PurchaseOrderSave save(header_, lines_, input("I", "insert", 7));
        // Taken before the failing call, since the exception leaves no result to read the number
        // from.
        failedNo = save.number().orderNo;
        EXPECT_THROW(save.save(), db::DbError);
    }
    // Counted over the whole table without an order number, so a row left under any number would
    // be found.
    EXPECT_EQ(scalar("select count(*) from wq_loading").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from wq_loadmemo").toInt(), 0);
    EXPECT_EQ(stock(1), 100);
    // The line must still be pending, otherwise the next save would have nothing to insert.
    EXPECT_TRUE(lines_.updatesPending());
    EXPECT_EQ(lines_.recordCount(), 1);

    // The trigger goes first, because Firebird refuses to drop an exception that a trigger still
    // uses.
    WQdb().execSql("drop trigger t_injected");
    WQdb().execSql("drop exception e_injected");
    // openOrder is deliberately not called in between: the retry has to work with the datasets
    // just as the failed save left them.
    const PurchaseSaveResult r = PurchaseOrderSave(header_, lines_, input("I", "insert", 7)).run();
    EXPECT_NE(r.orderNo, failedNo);
    EXPECT_EQ(scalar("select count(*) from wq_loading").toInt(), 1);
    EXPECT_EQ(storedLines(r.orderNo), (QStringList{"1:1:3:7:I"}));
    // 103 and not 106: the three copies are booked by the second save alone.
    EXPECT_EQ(stock(1), 103);
}

} // namespace
