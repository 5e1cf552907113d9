/*
 * Runs the side effects of one sale save against the test database twice, first in a transaction
 * that is dropped and then in one that is committed. SetUp seeds the stock and the orders that the
 * sale draws on and installs a client that counts what would go to the member server. saveEffects
 * makes the calls in save order, and the test compares the tables and the client's list after each
 * run. The list is not cleared between the runs, so a message left over from the dropped save
 * would also show up.
 */
#include "core/CostMatching.h"
#include "core/MemberSharing.h"
#include "core/OrderLines.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"

using namespace core;

namespace {

// Keeps just the statement text of each InputBaseInfo call, because the test counts the messages
// and looks for the amount in the text.
class CountingSharingClient : public MemberSharingClient {
public:
    bool isEnabled() const override { return true; }
    int ExecSql(const QString&) override { return 0; }
    QJsonArray GetData(QString&) override { return {}; }
    void InputBaseInfo(const QString&, const QString&, const QString& Str, int) override { sent << Str; }
    QStringList sent;
};

} // namespace

// The effects of one sale save, run in the save's transaction the way the order windows run
// them: cost, voucher, conversion marks, closing the source, member money. A failure at the
// end leaves none of them; the repeated save books each once.
class OrderSaveEffectsTest : public test::DbTest {
protected:
    // Stock line I1 holds 10 copies at 10 × 0.5 = 5 each with nothing sold yet. Y1 is an open
    // order for 2 copies of book 101, and X1 is the line set it gets converted into. The installed
    // client is remembered before it is replaced, so that TearDown can put it back.
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = G().Gs_StoreNo;
        G().PROFIT_CAL = "1";
        G().USEMONEYPFDTLCAL = "1";
        G().USESALEMONEYPRESHARE = "1";
        previous_ = MemberSharingClientInstalled();
        SetMemberSharingClient(&server_);
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,"
            "sell_num,pay_num,exch_rate,ctype,client_id) values(:s,'I1',1,101,'书',10,0.5,10,0,0,0,'I',7)",
            {{"s", store_}});
        WQdb().execSql("insert into wq_sell(store_no,order_no,ctype,sts) values(:s,'Y1','Y','0')",
                       {{"s", store_}});
        WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,ctype,sts) "
                       "values(:s,'Y1',1,101,2,'Y','0')",
                       {{"s", store_}});
        WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_num,ctype,sts) "
                       "values(:s,'X1',1,101,2,'X','0')",
                       {{"s", store_}});
    }
    // The installed pointer refers to a member of this test object, so it must be replaced before
    // the object goes away.
    void TearDown() override {
        SetMemberSharingClient(previous_);
        test::DbTest::TearDown();
    }

    // The part of a save after its header and lines are written.
    void saveEffects(db::Dataset& lines) {
        // The header has to exist before the steps below: the cost update and the payment voucher
        // both work on the row of S1. Its money_s of 64 is 4 copies × 20 × 0.8, the same figures
        // that are passed to MatchSaleCost.
        WQdb().execSql(
            "insert into wq_sell(store_no,order_no,client_id,mode_id,money_s,other_fee,money_no,ctype) "
            "values(:s,'S1',12,1,64,0,0,'S')",
            {{"s", store_}});
        const double cost =
            MatchSaleCost(store_, "书", 101, 4, 20, 0.8, "S", store_, "S1", 1, QDateTime(), 12);
        WQdb().execSql("update wq_sell set money_pf=:c where order_no='S1'", {{"c", cost}});
        SyncOrderPayment(store_, "S1", "S", "insert");
        MarkConvertedLines(lines, {{{store_, "Y1", 1, 101}}}, "X1", "X");
        CloseOrderIfDone(store_, "Y1", "C");
        AddPayOther("M01", 12, "insert", 1, "M", store_, "-64", "S1", "");
    }

    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }

    QString store_;
    CountingSharingClient server_;
    MemberSharingClient* previous_ = nullptr;
};

TEST_F(OrderSaveEffectsTest, AFailingStepLeavesNothingAndTheRepeatedSaveBooksOnce) {
    // The dataset is filled once, outside both transactions, and handed to both saves, so the
    // repeated save works from the same marked line as the failed one.
    db::Dataset lines;
    lines.setSql("select a.*, cast('1' as char(1)) covstsnum from wq_loadmemo a where a.order_no='X1'");
    lines.open();
    lines.setValue("tempnumber", 1);
    lines.post();

    {
        db::Transaction save(WQdb());
        saveEffects(lines);
        // saveEffects has already inserted S1, so a second header with the same store and number
        // is rejected. The exception is caught by the macro, and the rollback comes from leaving
        // the block without a commit.
        EXPECT_THROW(
            WQdb().execSql("insert into wq_sell(store_no,order_no) values(:s,'S1')", {{"s", store_}}),
            db::DbError); // the log, the change queue, ... fails
    }                     // rolled back

    EXPECT_EQ(count("select count(*) from wq_sell where order_no='S1'"), 0);
    EXPECT_EQ(count("select sell_num from wq_loadmemo where order_no='I1'"), 0);
    EXPECT_EQ(count("select count(*) from jx_moneypfmemo"), 0);
    EXPECT_EQ(count("select count(*) from wq_pay"), 0);
    EXPECT_EQ(count("select count(*) from wq_paymemo"), 0);
    EXPECT_EQ(WQdb().scalar("select sts from wq_sellmemo where order_no='Y1'").toString().trimmed(), "0");
    EXPECT_EQ(WQdb().scalar("select sts from wq_sell where order_no='Y1'").toString().trimmed(), "0");
    EXPECT_EQ(count("select count(*) from jx_payother"), 0);
    // A message that has left for the server could not be taken back by the local rollback, so it
    // has to wait for the commit.
    EXPECT_TRUE(server_.sent.isEmpty());

    {
        db::Transaction save(WQdb());
        saveEffects(lines);
        save.commit();
    }
    // The 4 copies are taken from I1 once. Had the first save survived, sell_num would be 8. The
    // cost is 4 × 5 = 20.
    EXPECT_EQ(count("select sell_num from wq_loadmemo where order_no='I1'"), 4);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_pf from wq_sell where order_no='S1'").toDouble(), 20.0);
    EXPECT_EQ(count("select count(*) from jx_moneypfmemo"), 1);
    EXPECT_EQ(count("select count(*) from wq_pay where ctype='G'"), 1);
    EXPECT_EQ(WQdb().scalar("select resp_no from wq_sellmemo where order_no='Y1'").toString().trimmed(),
              "X1");
    // Forwarded to a purchase order, the customer's copies are still owed: the order stays open.
    EXPECT_EQ(WQdb().scalar("select sts from wq_sell where order_no='Y1'").toString().trimmed(), "0");
    EXPECT_EQ(count("select count(*) from jx_payother"), 1);
    // An assertion that stops the test, since the next line reads element 0. The amount given as
    // "-64" arrives in the statement with two decimals.
    ASSERT_EQ(server_.sent.size(), 1);
    EXPECT_TRUE(server_.sent[0].contains(",-64.00,"));
}
