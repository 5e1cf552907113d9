/*
 * Runs the order-rediscount window against a test database and checks what it writes. A typical
 * test inserts an order with its lines, opens the window through OpenForOrder, changes a line or
 * the batch discount, saves, and then reads the tables back with SQL. The cases cover refused
 * orders, recalculated header amounts, the cost rows that carry a copied discount, the edit marks
 * in wq_log, and a header that changes while the window is open. The expected figures derive from
 * the two-line order that the fixture inserts, so they change whenever that order does.
 */
#include "orders/Fm_UptOrderDiscount.h"
#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "support/DbFixture.h"

#include <QLabel>
#include <QLineEdit>

using namespace orders;

namespace {

// Shared fixture: order() inserts the data, header() and editMarks() read results back. store_
// steers both the insert and the header lookup, so a test can work on another store's rows by
// swapping it for a while.
class UptOrderDiscountTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Read after the base SetUp, so it holds the store number in force once that has run.
        store_ = core::G().Gs_StoreNo;
        // The save test expects this same name in last_uptname. order() leaves that column unset,
        // so a match shows that the save filled it.
        core::G().Gs_Operator = QStringLiteral("系统管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        core::G().USEORDERINUPTSTS = QStringLiteral("1");
    }

    // An order of two lines: 3 x 10 at 0.8 and 1 x 20 at 1, other fee 2; open and not invoiced
    // amounts as given.
    void order(const QString& table, const QString& memo, const QString& orderNo, const QString& kind,
               double moneyNo, double invoiceMno, const QString& sts = "0") {
        // The totals are fixed text and must agree with the lines inserted below: 30 + 20 = 50
        // gross, 24 + 20 = 44 net, 44 / 50 = 0.88. With the fee of 2 the full amount is 46, which
        // is why tests pass 46 for an order with nothing paid or invoiced.
        WQdb().execSql(
            "insert into " + table +
                "(store_no,order_no,client_id,ctype,sts,money_m,money_s,other_fee,money_no,invoice_mno,"
                "discount,operator,trans_flag,sts_time) values(:s,:o,5,:k,:st,50,44,2,:mn,:im,0.88,"
                "'系统管理员','1',current_timestamp)",
            {{"s", store_}, {"o", orderNo}, {"k", kind}, {"st", sts}, {"mn", moneyNo}, {"im", invoiceMno}});
        for (auto [seq, qty, price, discount] : {std::tuple{1, 3, 10.0, 0.8}, std::tuple{2, 1, 20.0, 1.0}})
            WQdb().execSql(
                "insert into " + memo +
                    "(store_no,order_no,seq_no,book_id,book_name,book_num,price,discount,money_m,money_s,"
                    "ctype,trans_flag,sts) values(:s,:o,:q,:b,'书',:n,:p,:d,:mm,:ms,:k,'1','0')",
                {{"s", store_},
                 {"o", orderNo},
                 {"q", seq},
                 {"b", seq},
                 {"n", qty},
                 {"p", price},
                 {"d", discount},
                 {"mm", qty * price},
                 {"ms", qty * price * discount},
                 {"k", kind}});
    }
    // Table and column names are spliced into the statement because only values can be bound. The
    // row is looked up under the current store_.
    QVariant header(const QString& table, const QString& orderNo, const QString& column) {
        return WQdb().scalar("select " + column + " from " + table + " where store_no=:s and order_no=:o",
                             {{"s", store_}, {"o", orderNo}});
    }
    // The first line's discount typed and the order saved, as the clerk does in the window.
    static void saveFirstLineDiscount(TFm_UptOrderDiscount& w, double discount) {
        // The edit is posted before the save, because posting is the step that recalculates the
        // line's money_s and checks the discount.
        w.TQ_BookSInfo.first();
        w.TQ_BookSInfo.setValue("discount", discount);
        w.TQ_BookSInfo.post();
        w.Btn_SaveClick();
    }
    // Counts the log rows whose op_type begins with the edit marker, whatever text follows it. The
    // order number is the only other filter, so marks of the same number in another store would
    // count too.
    int editMarks(const QString& orderNo) {
        return WQdb()
            .scalar("select count(*) from wq_log where order_no=:o and op_type like '在改%'",
                    {{"o", orderNo}})
            .toInt();
    }

    QString store_;
};

// Each order has one reason to be refused and is otherwise acceptable, so the message shows which
// check fired. S4 is asked for as kind S while its row carries Z.
TEST_F(UptOrderDiscountTest, OpenerRefusesOrdersThatMayNotBeRediscounted) {
    order("wq_sell", "wq_sellmemo", "S1", "S", 40, 46);      // partly paid
    order("wq_sell", "wq_sellmemo", "S2", "S", 46, 30);      // invoiced
    order("wq_sell", "wq_sellmemo", "S3", "S", 46, 46, "8"); // audited
    order("wq_sell", "wq_sellmemo", "S4", "Z", 46, 46);      // voided
    struct Case {
        QString kind, orderNo, message;
    };
    for (const Case& c : {Case{"S", "S1", "此单已做过收付款单！"}, Case{"S", "S2", "此单已开过发票单！"},
                          Case{"S", "S3", "已核状态单据不能再修改!"},
                          Case{"S", "S4", "已作废的单据不能修改折扣!"}, Case{"S", "NONE", "没有此单号!"}}) {
        // Without clearing, a case that showed no message could pass on the text left by the one
        // before.
        prompts->clear();
        EXPECT_EQ(TFm_UptOrderDiscount::OpenForOrder(nullptr, c.kind, c.orderNo), nullptr)
            << c.orderNo.toStdString();
        EXPECT_EQ(prompts->lastText(), c.message) << c.orderNo.toStdString();
        // A refused order must not stay marked as being edited.
        EXPECT_EQ(editMarks(c.orderNo), 0);
    }
}

TEST_F(UptOrderDiscountTest, SaveRecalculatesTotalsKeepsPaymentsAndFollowsCost) {
    order("wq_sell", "wq_sellmemo", "S1", "S", 46, 46);
    WQdb().execSql(
        "insert into jx_moneypfmemo(seq_no,book_id,out_store_no,out_order_no,out_seq_no,out_discount,"
        "in_discount) values(1,1,:s,'S1',1,0.8,0.6)",
        {{"s", store_}});
    std::unique_ptr<TFm_UptOrderDiscount> w(TFm_UptOrderDiscount::OpenForOrder(nullptr, "S", "S1"));
    ASSERT_NE(w, nullptr);
    // The unique_ptr owns the window, so closing it must not delete it as well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w->Label_OrderType->text(), QStringLiteral("批销单单号"));
    EXPECT_EQ(editMarks("S1"), 1);

    // Another workstation books a payment of 6 after the window loaded the order.
    WQdb().execSql("update wq_sell set money_no=40 where order_no='S1'");

    w->TQ_BookSInfo.first();
    w->TQ_BookSInfo.setValue("discount", 0.5);
    w->TQ_BookSInfo.post();
    // Posting alone already recalculates the line, before anything is saved: 30 x 0.5 = 15.
    EXPECT_DOUBLE_EQ(w->TQ_BookSInfo.asFloat("money_s"), 15.0);
    w->Btn_SaveClick();

    // The net total falls from 44 to 35, and that difference of 9 is taken off both open amounts.
    // money_no starts from the 40 now in the table, not the 46 the window loaded; working from 46
    // would give 37 and lose the payment.
    EXPECT_DOUBLE_EQ(header("wq_sell", "S1", "money_s").toDouble(), 35.0);     // 15 + 20
    EXPECT_DOUBLE_EQ(header("wq_sell", "S1", "discount").toDouble(), 0.7);     // 35 / 50
    EXPECT_DOUBLE_EQ(header("wq_sell", "S1", "money_no").toDouble(), 31.0);    // 40 - 9: payment kept
    EXPECT_DOUBLE_EQ(header("wq_sell", "S1", "invoice_mno").toDouble(), 37.0); // 46 - 9
    EXPECT_EQ(header("wq_sell", "S1", "last_uptname").toString(), QStringLiteral("系统管理员"));
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select out_discount from jx_moneypfmemo where out_order_no='S1'").toDouble(), 0.5);
    // Ordered by seq_no, so the first row is the changed line and the second the untouched one.
    db::Query l =
        WQdb().exec("select seq_no,discount,money_s,money_m,trans_flag from wq_sellmemo where order_no='S1' "
                    "order by seq_no");
    ASSERT_TRUE(l.next());
    EXPECT_DOUBLE_EQ(l.value(1).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(l.value(2).toDouble(), 15.0);
    EXPECT_EQ(l.value(4).toString().trimmed(), "2") << "a changed line that was sent goes out again";
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(4).toString().trimmed(), "1") << "an unchanged line is not sent again";
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_log where order_no='S1' and op_type='修改折扣'").toInt(),
              1);
    // The save takes away the mark that opening set.
    EXPECT_EQ(editMarks("S1"), 0);
}

// Another store's order of the number, written first and stamped at the same moment, keeps its
// header when the own order is rediscounted.
TEST_F(UptOrderDiscountTest, AnotherStoresOrderOfTheNumberKeepsItsHeader) {
    const QString own = store_;
    // order() writes under store_, so it is switched for the foreign order and put back before the
    // own one is inserted.
    store_ = QStringLiteral("80009");
    order("wq_sell", "wq_sellmemo", "S1", "S", 46, 46);
    store_ = own;
    order("wq_sell", "wq_sellmemo", "S1", "S", 46, 46);
    // Both headers get one stamp, so order number and stamp together cannot tell them apart; only
    // the store number can. This runs before the window opens, so the window loads the new stamp.
    WQdb().execSql("update wq_sell set sts_time=timestamp '2026-01-05 10:00:00'");
    std::unique_ptr<TFm_UptOrderDiscount> w(TFm_UptOrderDiscount::OpenForOrder(nullptr, "S", "S1"));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    saveFirstLineDiscount(*w, 0.5);
    EXPECT_DOUBLE_EQ(header("wq_sell", "S1", "money_s").toDouble(), 35.0);
    // Joining the columns into one text checks amounts, discount and stamp at once. The digits
    // follow the column scale, so a change of column type alters the expected string.
    EXPECT_EQ(
        WQdb()
            .scalar("select money_s || '/' || discount || '/' || money_no || '/' || invoice_mno || '/' || "
                    "sts_time from wq_sell where store_no='80009'")
            .toString()
            .toStdString(),
        "44.00000000000000/0.8800000000000000/46.00000000000000/46.00000000000000/2026-01-05 10:00:00.0000");
}

// A return to the supplier is matched against stock-ins as the out side of its cost rows: a new
// discount of the return follows there, and the stock-in's own discount stays.
TEST_F(UptOrderDiscountTest, ReturnToTheSupplierCorrectsItsOwnSideOfTheCostRows) {
    order("wq_loading", "wq_loadmemo", "B1", "B", 46, 46);
    // Both sides of the row lie in the same store and start with different discounts, 0.6 in and
    // 0.8 out, so a change on the wrong side shows up.
    WQdb().execSql("insert into jx_moneypfmemo(seq_no,book_id,in_store_no,in_order_no,in_seq_no,in_discount,"
                   "in_book_num,out_store_no,out_order_no,out_seq_no,out_ctype,out_discount,out_book_num) "
                   "values(1,1,:s,'I9',1,0.6,-3,:s,'B1',1,'B',0.8,0)",
                   {{"s", store_}});
    std::unique_ptr<TFm_UptOrderDiscount> w(TFm_UptOrderDiscount::OpenForOrder(nullptr, "B", "B1"));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    saveFirstLineDiscount(*w, 0.5);
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select discount from wq_loadmemo where order_no='B1' and seq_no=1").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select out_discount from jx_moneypfmemo where out_order_no='B1'").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select in_discount from jx_moneypfmemo where out_order_no='B1'").toDouble(), 0.6);
}

// Zero open amounts do not count as partly paid here: the order opens, although 40 out of 46 is
// refused elsewhere.
TEST_F(UptOrderDiscountTest, OrdersWithoutOpenAmountsKeepZeroAndBatchDiscountIsBounded) {
    order("wq_loading", "wq_loadmemo", "X1", "X", 0, 0);
    std::unique_ptr<TFm_UptOrderDiscount> w(TFm_UptOrderDiscount::OpenForOrder(nullptr, "X", "X1"));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->CT_Discount->setText("1.5");
    // The answer is queued first because the question comes up inside CT_DiscountEnter.
    prompts->answer(ui::Answer::Yes); // 统一修改折扣？
    w->CT_DiscountEnter();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("折扣不能大于1"));
    // A negative entry is taken off each line's own discount instead of replacing it.
    w->CT_Discount->setText("-0.9");
    prompts->answer(ui::Answer::Yes);
    w->CT_DiscountEnter(); // 0.8 - 0.9 and 1 - 0.9: held at 0
    w->TQ_BookSInfo.first();
    EXPECT_DOUBLE_EQ(w->TQ_BookSInfo.asFloat("discount"), 0.0);
    // A typed discount above 1 is refused in the line itself.
    w->TQ_BookSInfo.setValue("discount", 1.2);
    EXPECT_THROW(w->TQ_BookSInfo.post(), db::Abort);
    // Drops the refused 1.2, so the save below works with the 0 from the batch change.
    w->TQ_BookSInfo.cancel();
    w->Btn_SaveClick();
    EXPECT_DOUBLE_EQ(header("wq_loading", "X1", "money_s").toDouble(), 2.0); // line 2: 1 - 0.9 -> 0.1 x 20
    // The net total drops by 42, from 44 to 2. Taking that off the open amounts would leave them
    // at -42, so they stay at zero.
    EXPECT_DOUBLE_EQ(header("wq_loading", "X1", "money_no").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(header("wq_loading", "X1", "invoice_mno").toDouble(), 0.0);
    // 2 / 50 = 0.04.
    EXPECT_DOUBLE_EQ(header("wq_loading", "X1", "discount").toDouble(), 0.04);
}

TEST_F(UptOrderDiscountTest, NumberTypedInChecksTheNewOrderAndMovesTheEditMark) {
    order("wq_sell", "wq_sellmemo", "S1", "S", 46, 46);
    order("wq_sell", "wq_sellmemo", "S2", "S", 10, 46); // paid
    order("wq_sell", "wq_sellmemo", "Y1", "Y", 0, 0);
    std::unique_ptr<TFm_UptOrderDiscount> w(TFm_UptOrderDiscount::OpenForOrder(nullptr, "S", "S1"));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // A refused number leaves the loaded order and its mark as they were.
    w->Et_OrderNo->setText("S2");
    w->Et_OrderNoEnter();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("此单已做过收付款单！"));
    EXPECT_EQ(w->TQ_BookSell.asString("order_no").trimmed(), "S1");
    EXPECT_EQ(editMarks("S1"), 1);

    // An accepted number swaps the order, the label and the mark together. The window was opened
    // for kind S, yet the label follows the kind of the new order.
    w->Et_OrderNo->setText("Y1");
    w->Et_OrderNoEnter();
    EXPECT_EQ(w->TQ_BookSell.asString("order_no").trimmed(), "Y1");
    EXPECT_EQ(w->Label_OrderType->text(), QStringLiteral("收订单单号"));
    EXPECT_EQ(editMarks("S1"), 0);
    EXPECT_EQ(editMarks("Y1"), 1);
    // Closing without a save also removes the mark.
    w->close();
    EXPECT_EQ(editMarks("Y1"), 0);
}

TEST_F(UptOrderDiscountTest, HeaderChangedElsewhereIsRefusedAndNothingWritten) {
    order("wq_sell", "wq_sellmemo", "S1", "S", 46, 46);
    std::unique_ptr<TFm_UptOrderDiscount> w(TFm_UptOrderDiscount::OpenForOrder(nullptr, "S", "S1"));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Moves the header's stamp and last editor after the window has loaded them. The payment
    // booked in the earlier save test touches money_no alone, and there the save goes through.
    WQdb().execSql(
        "update wq_sell set sts_time=current_timestamp+1, last_uptname='李四' where order_no='S1'");
    w->TQ_BookSInfo.first();
    w->TQ_BookSInfo.setValue("discount", 0.5);
    w->TQ_BookSInfo.post();
    EXPECT_THROW(w->Btn_SaveClick(), core::DocumentChangedError);
    // The line keeps its old 0.8 too, so the refusal covers the lines as well as the header.
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select discount from wq_sellmemo where order_no='S1' and seq_no=1").toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(header("wq_sell", "S1", "money_s").toDouble(), 44.0);
}

} // namespace
