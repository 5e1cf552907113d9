/*
 * Tests the money side of orders and members: which payment modes count as settled, the voucher
 * that follows an order through its changes, partner debt, prepayments and member balances, and
 * member spending. Each test writes its own rows through the helpers of PaymentsTest, calls the
 * functions and reads the tables back. Where money is shared with the member server, a recording
 * client is installed by a guard, and the tests check that messages appear after the commit and
 * not after a rollback.
 */
#include "core/Payments.h"
#include "core/Dialect.h"
#include "core/MemberSharing.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"

#include <QRegularExpression>
#include <vector>

using namespace core;

namespace {

// Stands in for the member-sharing client: records what would go to the server.
class RecordingSharingClient : public MemberSharingClient {
public:
    bool isEnabled() const override { return true; }
    // The arguments of one InputBaseInfo call, in the order they were passed.
    struct Call {
        QString itemType;
        QString opType;
        QString statement;
        int id;
    };
    // Kept apart from calls because the two routes carry different things: shared spending updates
    // arrive here as finished SQL, while member money movements arrive through InputBaseInfo.
    int ExecSql(const QString& Str) override {
        execs.push_back(Str);
        return 1;
    }
    std::vector<QString> execs;
    QJsonArray GetData(QString&) override { return {}; }
    void InputBaseInfo(const QString& ItemType, const QString& OpType, const QString& Str,
                       int BookId) override {
        calls.push_back({ItemType, OpType, Str, BookId});
    }
    std::vector<Call> calls;
};

// Installs a client for one scope and puts the previous one back, even when an assertion leaves
// the test early. It does not own the client, so the client must be declared before the guard and
// thus outlive it. A null pointer is accepted and leaves no client installed.
class SharingClientGuard {
public:
    // The initialiser runs before the body, so the old client is read before it is replaced.
    explicit SharingClientGuard(MemberSharingClient* client) : previous_(MemberSharingClientInstalled()) {
        SetMemberSharingClient(client);
    }
    ~SharingClientGuard() { SetMemberSharingClient(previous_); }

private:
    MemberSharingClient* previous_;
};

} // namespace

class PaymentsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = G().Gs_StoreNo;
        G().Gs_Operator = "李四";
        // One mode that the settings mark as settled at once, one credit mode.
        WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(7,'转账',1)");
        // Rows with id 7 are payment modes, told apart by name. Setting these two to 0 makes sure
        // that a positive answer for them comes from the name and not from the row.
        WQdb().execSql("update wq_busclass set taxrate=0 where id=7 and name in ('现金','支票')");
    }

    // Deletes any order with this number before inserting, so calling it again with the same
    // number acts as saving a changed order. The table name is joined into the text because a
    // bound value cannot stand for one; everything else is bound.
    void saveOrder(const QString& table, const QString& orderNo, const QString& ctype, int modeId,
                   double moneyS, double otherFee, double moneyNo, int clientId = 12) {
        WQdb().execSql("delete from " + table + " where store_no=:s and order_no=:o",
                       {{"s", store_}, {"o", orderNo}});
        WQdb().execSql("insert into " + table +
                           "(store_no,order_no,client_id,mode_id,money_s,other_fee,money_no,ctype) "
                           "values(:s,:o,:c,:m,:ms,:f,:mn,:t)",
                       {{"s", store_},
                        {"o", orderNo},
                        {"c", clientId},
                        {"m", modeId},
                        {"ms", moneyS},
                        {"f", otherFee},
                        {"mn", moneyNo},
                        {"t", ctype}});
    }

    // A payment header together with its line for one order. money_no exists on both, so the two
    // are held separately.
    struct Voucher {
        QString orderNo;
        QString ctype;
        double moneySum = 0;
        double moneyPay = 0;
        double headerMoneyNo = -1;
        double lineMoneyNo = -1;
        int payId = 0;
        QString cflag;
        QString lineCtype;
    };
    // Finds vouchers from the line side: lines that name the order in sub_order_no and have sts
    // '3', joined to their header. The select list has to stay in the order of the fields of
    // Voucher, because the values are filled in by position.
    std::vector<Voucher> vouchers(const QString& orderNo) {
        db::Query q =
            WQdb().exec("select p.order_no,p.ctype,p.money_sum,p.money_pay,p.money_no,m.money_no,p.pay_id,"
                        "p.cflag,m.ctype from wq_paymemo m join wq_pay p on p.store_no=m.store_no and "
                        "p.order_no=m.order_no where m.store_no=:s and m.sub_order_no=:o and m.sts='3'",
                        {{"s", store_}, {"o", orderNo}});
        std::vector<Voucher> list;
        while (q.next())
            list.push_back({q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toDouble(),
                            q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                            q.value(6).toInt(), q.value(7).toString().trimmed(),
                            q.value(8).toString().trimmed()});
        return list;
    }
    int count(const QString& table) { return WQdb().scalar("select count(*) from " + table).toInt(); }

    QString store_;
};

TEST_F(PaymentsTest, IsCashPayModeByNameAndSetting) {
    EXPECT_TRUE(IsCashPayMode("现金")); // row says 0, the name decides
    EXPECT_TRUE(IsCashPayMode("支票"));
    EXPECT_TRUE(IsCashPayMode("转账")); // marked in the settings
    EXPECT_FALSE(IsCashPayMode("挂帐"));
    EXPECT_FALSE(IsCashPayMode("不存在的方式"));
    // The quotes must be treated as part of a mode name that no row has. Read as SQL, the
    // condition would hold for every row.
    EXPECT_FALSE(IsCashPayMode("x' or '1'='1"));
}

// The action follows from whether the order was settled before and is settled now: both gives
// update, only now gives insert, only before gives delete, neither gives an empty text, meaning
// nothing to do. A new order has no earlier state and a deleted one no later state, so these are
// passed as false.
TEST_F(PaymentsTest, OrderPaymentActionMatrix) {
    struct Case {
        QString orderOp;
        bool oldSettled;
        bool newSettled;
        QString action;
    };
    const std::vector<Case> cases{
        {"insert", false, true, "insert"}, {"insert", false, false, ""},
        {"update", true, true, "update"},  {"update", true, false, "delete"},
        {"update", false, true, "insert"}, {"update", false, false, ""},
        {"delete", true, false, "delete"}, {"delete", false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderPaymentAction(c.orderOp, c.oldSettled, c.newSettled), c.action)
            << c.orderOp.toStdString() << " " << c.oldSettled << " " << c.newSettled;
}

// A saved order (first save with its old mode), then changed (new mode, new amounts) or
// deleted; the save asks SyncOrderPayment what the matrix says. Modes: 现金 and 支票 are
// settled whatever their row says, 转账 by its row, 挂帐 is credit.
TEST_F(PaymentsTest, VoucherFollowsTheOrderThroughChanges) {
    struct Case {
        const char* name;
        QString kind;
        QString oldMode; // empty: the order is new
        QString newMode; // empty: the order is deleted
        double moneyS, otherFee, moneyNo;
        bool voucherAfter;
        QString voucherKind;
        bool sameNumber; // the voucher of the first save kept
    };
    // For example, "cash to cheque" ends with 80 + 2 = 82 as the voucher's sum and 82 - 10 = 72 as
    // the amount paid, under the number of the first voucher. "credit to cash" has no earlier
    // voucher to keep, so it gets a new number.
    const std::vector<Case> cases{
        {"new cash sale", "S", "", "现金", 100, 5, 20, true, "G", false},
        {"new credit purchase", "I", "", "挂帐", 100, 0, 100, false, "", false},
        {"new cheque purchase return", "B", "", "支票", 50, 0, 0, true, "Q", false},
        {"new settled sales return", "C", "", "转账", 30, 0, 0, true, "H", false},
        {"cash to cheque with a changed amount", "I", "现金", "支票", 80, 2, 10, true, "P", true},
        {"cash to credit", "S", "现金", "挂帐", 80, 0, 80, false, "", false},
        {"credit to cash", "S", "挂帐", "现金", 60, 0, 0, true, "G", false},
        {"credit stays credit", "C", "挂帐", "挂帐", 60, 0, 60, false, "", false},
        {"settled order deleted", "S", "现金", "", 0, 0, 0, false, "", false},
        {"credit order deleted", "I", "挂帐", "", 0, 0, 0, false, "", false},
    };
    // These ids are written to the order as mode_id and expected back in the voucher as pay_id.
    const QHash<QString, int> modeIds{{"现金", 1}, {"支票", 2}, {"转账", 3}, {"挂帐", 4}};
    const auto modeId = [&](const QString& mode) { return modeIds.value(mode, 0); };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sales and sales returns are kept in one table, purchases and purchase returns in the
        // other.
        const QString table = (c.kind == "S" || c.kind == "C") ? "wq_sell" : "wq_loading";
        // The kind followed by a running number of four digits, such as S0001 and then I0002. The
        // number rises with each case, so no case meets the order of another.
        const QString orderNo = QString("%1%2").arg(c.kind).arg(++n, 4, 10, QChar('0'));
        QString firstVoucher;
        // The first save uses an amount of 10, which differs from the later amounts, so a voucher
        // that was not updated would be noticed.
        if (!c.oldMode.isEmpty()) {
            saveOrder(table, orderNo, c.kind, modeId(c.oldMode), 10, 0, 0);
            const QString first = OrderPaymentAction("insert", false, IsCashPayMode(c.oldMode));
            if (!first.isEmpty())
                SyncOrderPayment(store_, orderNo, c.kind, first);
            // Stays empty when the old mode was credit. The check for a different number at the
            // end then amounts to asking for a number that is not empty.
            if (!vouchers(orderNo).empty())
                firstVoucher = vouchers(orderNo)[0].orderNo;
        }
        QString action;
        if (c.newMode.isEmpty()) {
            // The old mode decides whether there is a voucher to remove. The order row is gone
            // before SyncOrderPayment runs, so a delete has to manage without it.
            action = OrderPaymentAction("delete", IsCashPayMode(c.oldMode), false);
            WQdb().execSql("delete from " + table + " where order_no=:o", {{"o", orderNo}});
        } else {
            saveOrder(table, orderNo, c.kind, modeId(c.newMode), c.moneyS, c.otherFee, c.moneyNo);
            // An order without an old mode is new, so its earlier state is passed as not settled
            // and IsCashPayMode is not asked about an empty name.
            action = OrderPaymentAction(c.oldMode.isEmpty() ? "insert" : "update",
                                        !c.oldMode.isEmpty() && IsCashPayMode(c.oldMode),
                                        IsCashPayMode(c.newMode));
        }
        if (!action.isEmpty())
            SyncOrderPayment(store_, orderNo, c.kind, action);

        const std::vector<Voucher> list = vouchers(orderNo);
        // Must stop the case on a mismatch, because list[0] is read below.
        ASSERT_EQ(list.size(), c.voucherAfter ? 1u : 0u);
        if (!c.voucherAfter)
            continue;
        const Voucher& v = list[0];
        EXPECT_EQ(v.ctype, c.voucherKind);
        EXPECT_EQ(v.lineCtype, c.kind);
        EXPECT_EQ(v.cflag, "3");
        EXPECT_EQ(v.payId, modeId(c.newMode));
        // For the new cash sale the sum is 100 + 5 = 105, and 105 - 20 = 85 is paid. The open 20
        // is recorded on the line, while the header's money_no stays 0.
        EXPECT_DOUBLE_EQ(v.moneySum, c.moneyS + c.otherFee);
        EXPECT_DOUBLE_EQ(v.moneyPay, c.moneyS + c.otherFee - c.moneyNo);
        EXPECT_DOUBLE_EQ(v.headerMoneyNo, 0);
        EXPECT_DOUBLE_EQ(v.lineMoneyNo, c.moneyNo);
        if (c.sameNumber)
            EXPECT_EQ(v.orderNo, firstVoucher);
        else
            EXPECT_NE(v.orderNo, firstVoucher);
    }
    // No header or line of a deleted voucher is left behind.
    EXPECT_EQ(WQdb()
                  .scalar("select count(*) from wq_pay p where not exists (select 1 from wq_paymemo m where "
                          "m.store_no=p.store_no and m.order_no=p.order_no)")
                  .toInt(),
              0);
}

TEST_F(PaymentsTest, VoucherTimesComeFromTheServerAndUpdateWithoutOneDoesNothing) {
    saveOrder("wq_sell", "S1", "S", 1, 100, 0, 0);
    // The order exists but has no voucher yet. Neither call may create one, so the count stays 0.
    SyncOrderPayment(store_, "S1", "S", "update");
    SyncOrderPayment(store_, "S1", "S", "delete");
    EXPECT_EQ(count("wq_pay"), 0);

    // Changed after SetUp so that the voucher shows whether the operator is read at the time of
    // the call.
    G().Gs_Operator = "王五";
    // Stamped by the server's clock while it ran, however long that took.
    const QDateTime before = GetServerDateTime();
    SyncOrderPayment(store_, "S1", "S", "insert");
    const QDateTime after = GetServerDateTime();
    db::Query q =
        WQdb().exec("select order_date,sts_time,operator,rec_num,print_num,trans_flag,sts from wq_pay");
    ASSERT_TRUE(q.next());
    // Columns 0 and 1 are order_date and sts_time; both have to lie between the two server times.
    for (int stamp : {0, 1})
        EXPECT_TRUE(test::TakenBetween(q.value(stamp).toDateTime(), before, after))
            << q.value(stamp).toDateTime().toString().toStdString();
    EXPECT_EQ(q.value(2).toString(), "王五");
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(q.value(5).toString().trimmed(), "0");
    EXPECT_EQ(q.value(6).toString().trimmed(), "0");
    // Kind Y, a customer order, has no voucher kind, so the call throws instead of writing one.
    EXPECT_THROW(SyncOrderPayment(store_, "S1", "Y", "insert"), db::DbError);
}

TEST_F(PaymentsTest, GetClientDebtSumsTheStoresMixedDocuments) {
    const auto order = [&](const QString& table, const QString& store, const QString& no,
                           const QString& ctype, double moneyNo, int client = 12) {
        WQdb().execSql("insert into " + table +
                           "(store_no,order_no,client_id,ctype,money_no,money_s) values(:s,:o,:c,:t,:n,:n)",
                       {{"s", store}, {"o", no}, {"c", client}, {"t", ctype}, {"n", moneyNo}});
    };
    // Writes a prepayment or other movement, here always for partner 12, the partner whose debt is
    // asked for below.
    const auto movement = [&](const QString& store, int recNo, const QString& ctype, double money) {
        WQdb().execSql(
            "insert into jx_payother(store_no,rec_no,client_id,ctype,money_m) values(:s,:r,12,:t,:m)",
            {{"s", store}, {"r", recNo}, {"t", ctype}, {"m", money}});
    };
    const QString other = "99999";
    order("wq_sell", store_, "S1", "S", 100);
    order("wq_sell", store_, "S2", "S", 50);
    order("wq_sell", store_, "F1", "F", 30);
    order("wq_sell", store_, "C1", "C", 20);
    order("wq_sell", store_, "Y1", "Y", 500);    // customer orders owe nothing
    order("wq_sell", store_, "S3", "S", 70, 13); // another partner
    order("wq_sell", other, "S1", "S", 1000);    // another store
    order("wq_loading", store_, "I1", "I", 40);
    order("wq_loading", store_, "E1", "E", 15);
    order("wq_loading", store_, "B1", "B", 5);
    movement(store_, 1, "C", 10);
    movement(store_, 2, "U", 7); // other fees are not prepayments
    movement(other, 3, "C", 100);

    struct Case {
        QString kind, except, mode;
        QString store;
        double debt;
    };
    // For customers the sales S1 and S2 count up and the return C1 and the prepayment count down:
    // 100 + 50 - 20 - 10 = 120. Mode "1" adds F1, giving 150, and leaving out S2 brings that to
    // 100. For suppliers it is 40 - 5 - 10 = 25, or 40 when mode "1" adds E1. The prepayment of 10
    // is taken off for either kind.
    const std::vector<Case> cases{
        {"C", "", "0", store_, 100 + 50 - 20 - 10},
        {"C", "", "1", store_, 100 + 50 + 30 - 20 - 10},
        {"C", "S2", "1", store_, 100 + 30 - 20 - 10},
        {"C", "C1", "0", store_, 100 + 50 - 20 - 10}, // returns are never excepted
        {"P", "", "0", store_, 40 - 5 - 10},
        {"P", "", "1", store_, 40 + 15 - 5 - 10},
        {"C", "", "0", other, 1000 - 100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GetClientDebt(c.kind, 12, c.except, c.mode, c.store), c.debt)
            << c.kind.toStdString() << " except " << c.except.toStdString() << " mode "
            << c.mode.toStdString() << " store " << c.store.toStdString();
    // A partner without documents owes 0 and causes no error.
    EXPECT_DOUBLE_EQ(GetClientDebt("C", 77, "", "1", store_), 0);
}

TEST_F(PaymentsTest, GetClientSubMoney) {
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sub_money) values(:s,12,'C','客户',5000)",
                   {{"s", store_}});
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sub_money) values(:s,13,'P','供应商',null)",
                   {{"s", store_}});
    // Store, id and kind must all match: partner 12 has 5000 as C but 0 as P, and 0 in another
    // store. A null amount is also read as 0.
    EXPECT_DOUBLE_EQ(GetClientSubMoney(store_, 12, "C"), 5000);
    EXPECT_DOUBLE_EQ(GetClientSubMoney(store_, 12, "P"), 0);
    EXPECT_DOUBLE_EQ(GetClientSubMoney(store_, 13, "P"), 0);
    EXPECT_DOUBLE_EQ(GetClientSubMoney("99999", 12, "C"), 0);
}

TEST_F(PaymentsTest, AddPayOtherStoresTheRowAndReturnsTheMemberBalance) {
    const QDateTime before = GetServerDateTime();
    // Two minus signs cancel out, so "--12.5" is stored as 12.5. There is no member number here
    // and the result is 0. The apostrophe in the remark must be stored as it stands.
    EXPECT_EQ(AddPayOther("", 12, "insert", 1, "P", store_, "--12.5", "预付 O'Brien", ""), 0.0);
    db::Query q = WQdb().exec("select money_m,remark,operator,trans_flag,ctype,log_time from jx_payother");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.5);
    EXPECT_EQ(q.value(1).toString(), "预付 O'Brien");
    EXPECT_EQ(q.value(2).toString(), "李四");
    EXPECT_EQ(q.value(3).toString().trimmed(), "0");
    EXPECT_EQ(q.value(4).toString().trimmed(), "P");
    // Stamped by the server's clock while it ran, however long that took.
    EXPECT_TRUE(test::TakenBetween(q.value(5).toDateTime(), before, GetServerDateTime()))
        << q.value(5).toDateTime().toString().toStdString();

    EXPECT_DOUBLE_EQ(AddPayOther("M001", 30, "insert", 1, "M", store_, "100.005", "", "2026/01/02 03:04:05"),
                     100.0); // halves to the even cent
    // The result is the member's balance including the new row: 100 - 30.5 = 69.5.
    EXPECT_DOUBLE_EQ(AddPayOther("M001", 30, "insert", 1, "M", store_, "-30.5", "S0009", ""), 69.5);
    // A time passed as text is stored as given, while the empty text above means the server's
    // clock.
    EXPECT_EQ(WQdb().scalar("select log_time from jx_payother where money_m=100").toDateTime(),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // Text that is not a number throws before anything is written, so the count below stays at the
    // three rows added earlier.
    EXPECT_THROW(AddPayOther("M001", 30, "insert", 1, "M", store_, "abc", "", ""), std::invalid_argument);
    EXPECT_EQ(count("jx_payother"), 3);
}

TEST_F(PaymentsTest, SharedMemberMoneyReachesTheServerOnceAfterCommitWithItsAmount) {
    G().USESALEMONEYPRESHARE = "1";
    RecordingSharingClient server;
    SharingClientGuard guard(&server);

    // A save that fails: nothing local, nothing sent.
    WQdb().startTransaction();
    // The member number and the remark contain quotes, and the remark also contains SQL, so the
    // same call tests both the transaction and the quoting of the text that is sent.
    AddPayOther("M'01", 30, "insert", 2, "M", store_, "-25.5", "S0001'); delete from jx_payother; --", "");
    EXPECT_TRUE(server.calls.empty()); // not before the commit
    WQdb().rollback();
    EXPECT_TRUE(server.calls.empty());
    EXPECT_EQ(count("jx_payother"), 0);

    // Saved again: booked once, here and there.
    WQdb().startTransaction();
    // The balance is -25.5 and not -51, since the row of the rolled-back save does not count.
    const double balance = AddPayOther("M'01", 30, "insert", 2, "M", store_, "-25.5",
                                       "S0001'); delete from jx_payother; --", "");
    WQdb().commit();
    EXPECT_DOUBLE_EQ(balance, -25.5);
    ASSERT_EQ(server.calls.size(), 1u);
    const auto& call = server.calls[0];
    EXPECT_EQ(call.itemType, "M");
    EXPECT_EQ(call.opType, "insert");
    EXPECT_EQ(call.id, 0);
    // The server receives a finished statement, so the placeholders must be replaced by values:
    // the amount by -25.50 and each text by a quoted literal with its inner quotes doubled.
    EXPECT_FALSE(call.statement.contains(":money_m")) << call.statement.toStdString();
    EXPECT_TRUE(call.statement.contains(",-25.50,")) << call.statement.toStdString();
    EXPECT_TRUE(call.statement.contains("'S0001''); delete from jx_payother; --'"))
        << call.statement.toStdString();
    EXPECT_TRUE(call.statement.contains("'M''01'")) << call.statement.toStdString();
    EXPECT_TRUE(call.statement.contains("'李四'")) << call.statement.toStdString();
    // Outside the quoted texts only numbers, commas and the statement's own words remain.
    QString outsideQuotes = call.statement;
    // Matches a whole SQL literal, reading a doubled quote as part of the text, so 'M''01' goes as
    // one piece. If a quote had been left undoubled, parts of the remark would remain and the
    // comparison below would fail.
    outsideQuotes.remove(QRegularExpression("'(?:[^']|'')*'"));
    // The blanks between the commas are the removed texts. What is left is the record number,
    // client 30, payment id 2 and the amount. The record number is the one of the local row, so
    // both sides book under the same number.
    EXPECT_EQ(
        outsideQuotes,
        "insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,log_time,remark,operator,"
        "trans_flag,member_no) values(" +
            WQdb().scalar("select rec_no from jx_payother").toString() + ",30,2,,,-25.50,,,,,)");

    // Other kinds and sharing off stay local.
    AddPayOther("", 30, "insert", 2, "C", store_, "5", "", "");
    // The call just before had sharing on but kind C; the next one has kind M but sharing off.
    // Both conditions are needed for a message, so the count stays at 1.
    G().USESALEMONEYPRESHARE = "0";
    AddPayOther("M01", 30, "insert", 2, "M", store_, "5", "", "");
    EXPECT_EQ(server.calls.size(), 1u);
}

TEST_F(PaymentsTest, SharedMemberMoneyWithoutAClientIsRefusedBeforeWriting) {
    G().USESALEMONEYPRESHARE = "1";
    // Sharing is switched on, but no client is installed. The refusal has to come before the
    // insert, or the local balance would hold a movement that the server never gets.
    SharingClientGuard guard(nullptr);
    EXPECT_THROW(AddPayOther("M01", 30, "insert", 2, "M", store_, "5", "", ""), db::DbError);
    EXPECT_EQ(count("jx_payother"), 0);
}

TEST_F(PaymentsTest, MemberSpendingRaisesTheTotalAndTheLevel) {
    // In rows with id 3 the name holds the spending total from which a level applies, and taxrate
    // holds its discount.
    WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(3,'500',0.95)");
    WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(3,'1000',0.9)");
    struct Case {
        double discount, total, level;
    };
    // The highest level reached applies: 1200 gives 0.9, 700 gives 0.95, and exactly 1000 already
    // counts as reached. A member whose own discount is lower keeps it, as 0.85 does, and 100
    // reaches no level, so 0.98 stays.
    for (const Case& c : std::vector<Case>{
             {0.98, 1200, 0.9}, {0.85, 1200, 0.85}, {0.98, 700, 0.95}, {0.98, 100, 0.98}, {1, 1000, 0.9}})
        EXPECT_DOUBLE_EQ(MemberLevelDiscount(WQdb(), c.discount, c.total), c.level) << c.total;

    auto add = [&](const QString& store, int id, const char* ctype, double discount, double credit) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,member_no,ibdiscount,sub_money) "
            "values(:s,:id,:t,'x','M07',:d,:m)",
            {{"s", store}, {"id", id}, {"t", QString::fromLatin1(ctype)}, {"d", discount}, {"m", credit}});
    };
    add(store_, 30, "M", 0.98, 1100);
    add(store_, 31, "C", 0.7, 5000); // a branch customer whose member_no holds the same text
    // The amounts are added to the stored total, 1100 + 60 + 40 = 1200, and ibdiscount takes the
    // discount of the last call. Row 31 has the same member_no but kind C, so it must stay as it
    // is.
    UpdateMemberSpending("M07", 0.98, 60, 1160);
    UpdateMemberSpending("M07", 0.9, 40, 1200);
    auto row = [&](int id) {
        db::Query q = WQdb().exec("select sub_money,ibdiscount from wq_client where id=:id", {{"id", id}});
        EXPECT_TRUE(q.next());
        return std::pair{q.value(0).toDouble(), q.value(1).toDouble()};
    };
    EXPECT_EQ(row(30), (std::pair{1200.0, 0.9})) << "two sales add up";
    EXPECT_EQ(row(31), (std::pair{5000.0, 0.7})) << "the customer keeps his credit limit and discount";
    // This form has no discount argument and takes the database to work on: 1200 - 200 = 1000,
    // with 0.9 left in place even though the total went down.
    UpdateMemberSpending("M07", -200, WQdb());
    EXPECT_EQ(row(30), (std::pair{1000.0, 0.9})) << "the amount-only form keeps ibdiscount";
    EXPECT_EQ(row(31), (std::pair{5000.0, 0.7}));
    // The whole text must be compared as a member number. Read as a condition, it would also reach
    // the row of the customer.
    UpdateMemberSpending("M07' or '1'='1", 0.5, 10, 99999);
    EXPECT_EQ(row(31), (std::pair{5000.0, 0.7}));
}

TEST_F(PaymentsTest, SharedMemberSpendingGoesOutAfterTheCommitOnly) {
    G().USESALEMONEYPRESHARE = "1";
    RecordingSharingClient server;
    SharingClientGuard guard(&server);
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,member_no,ibdiscount,sub_money) "
                   "values(:s,30,'M','x','M''07',1,0)",
                   {{"s", store_}});
    // The update is made inside the transaction, but its message has to wait for the commit. After
    // the rollback the local total is 0 again and nothing may have been sent.
    WQdb().startTransaction();
    UpdateMemberSpending("M'07", 0.95, 25.5, 25.5);
    EXPECT_TRUE(server.execs.empty());
    WQdb().rollback();
    EXPECT_TRUE(server.execs.empty()) << "a rolled-back sale sends nothing";
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=30").toDouble(), 0);

    WQdb().startTransaction();
    UpdateMemberSpending("M'07", 0.95, 25.5, 25.5);
    // Raises the local total alone, so the two sides differ on purpose: 25.5 + 10 = 35.5 here,
    // while the server is told of 25.50.
    UpdateMemberSpending("M'07", 10, WQdb()); // the local form never goes out
    WQdb().commit();
    ASSERT_EQ(server.execs.size(), 1u);
    // The statement adds to the server's total instead of setting it, so it must go out exactly
    // once per sale. It limits itself to kind M, like the local update, and doubles the quote in
    // the member number.
    EXPECT_EQ(server.execs[0], "update wq_client set sub_money=sub_money+25.50,ibdiscount=0.95 where "
                               "member_no='M''07' and ctype='M'");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=30").toDouble(), 35.5);
}
