/*
 * Checks the operation log and the edit marks kept in the same table, wq_log, and the
 * member-sharing calls while sharing is off. A mark is a log row whose type starts with 在改:
 * EditingMark builds that type, WriteOpLog stores the row, GetEditingNotice turns a mark of today
 * into a warning and ClearEditingLog removes it. As marks count for one server day, the tests that
 * depend on the day run inside test::OnOneDay; their body may run again, so it first clears the
 * marks, and the results are checked after it.
 */
#include "core/OpLog.h"
#include "core/AppPaths.h"
#include "core/Dialect.h"
#include "core/MemberSharing.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"

#include <QFile>

using namespace core;

class OpLogTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // WriteOpLog has no name parameter and takes the operator from the run state, so this is
        // the name its rows carry unless a test changes it.
        G().Gs_Operator = "张三";
    }
    // A log row with a chosen time, as another operator's earlier work left it.
    void addLog(const QString& type, const QString& orderNo, const QString& name, const QDateTime& at) {
        // WriteOpLog stamps the server's time and the current operator, so rows of other days or
        // people have to be inserted directly.
        WQdb().execSql("insert into wq_log(op_type,order_no,op_name,op_date) values(:t,:o,:n,:d)",
                       {{"t", type}, {"o", orderNo}, {"n", name}, {"d", at}});
    }
    // Counts across operators and days, so a mark of yesterday is included.
    int rows(const QString& type, const QString& orderNo) {
        return WQdb()
            .scalar("select count(*) from wq_log where op_type=:t and order_no=:o",
                    {{"t", type}, {"o", orderNo}})
            .toInt();
    }
    static QDateTime at(const QDate& day, int dayOffset, const QTime& time) {
        return QDateTime(day.addDays(dayOffset), time);
    }
    // Marks are stamped with the server's time, so the day must come from there too; the local
    // clock may already show another date.
    static QDate serverDay() { return GetServerDateTime().date(); }
    // Every edit mark gone: a case run again on a new day starts as it first did.
    void clearMarks() { WQdb().execSql("delete from wq_log where op_type starting with '在改'"); }
};

TEST_F(OpLogTest, WriteOpLogStoresQuotedTextsWithServerTime) {
    G().Gs_Operator = "O'Brien";
    const QDateTime before = GetServerDateTime();
    WriteOpLog("修改批销单", "S'2025'); delete from wq_log; --");
    WriteOpLog(OpLogType::Login, "A1-B2");
    // The rows may carry almost the same time, so sorting by type is what makes their order
    // predictable.
    db::Query q = WQdb().exec("select op_type, order_no, op_name, op_date from wq_log order by op_type");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "修改批销单");
    EXPECT_EQ(q.value(1).toString(), "S'2025'); delete from wq_log; --");
    EXPECT_EQ(q.value(2).toString(), "O'Brien");
    const QDateTime stamped = q.value(3).toDateTime();
    // The exact time of the write is unknown; it is checked to lie between a reading before the
    // write and one after it.
    EXPECT_TRUE(test::TakenBetween(stamped, before, GetServerDateTime()))
        << stamped.toString(Qt::ISODateWithMs).toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "登录系统");
}

// The row is visible inside the transaction and gone after the rollback, so WriteOpLog must not
// commit by itself. Otherwise an abandoned order would leave a log entry.
TEST_F(OpLogTest, WriteOpLogJoinsTheCallersTransaction) {
    WQdb().startTransaction();
    WriteOpLog("新增进货单", "I0001");
    EXPECT_EQ(rows("新增进货单", "I0001"), 1);
    WQdb().rollback();
    EXPECT_EQ(rows("新增进货单", "I0001"), 0);
}

TEST_F(OpLogTest, EditMarkNamesByTypeAndTill) {
    // The pairs are order type and till flag. With "1" both S and A give the retail mark, and a
    // type without a name of its own, such as Q, is appended to the prefix as it is.
    const QList<QPair<QStringList, QString>> cases{
        {{"S", "0"}, "在改批销单"},     {{"I", "0"}, "在改进货单"}, {{"Y", "0"}, "在改收订单"},
        {{"X", "0"}, "在改报订单"},     {{"D", "0"}, "在改分发单"}, {{"B", "0"}, "在改进货退货单"},
        {{"C", "0"}, "在改销售退货单"}, {{"L", "0"}, "在改转仓单"}, {{"K", "0"}, "在改分发退货单"},
        {{"Q", "0"}, "在改Q"},          {{"S", "1"}, "在改零售单"}, {{"A", "1"}, "在改零售单"},
    };
    for (const auto& [args, mark] : cases)
        EXPECT_EQ(EditingMark(args[0], args[1]), mark) << args.join(',').toStdString();
}

TEST_F(OpLogTest, TodaysMarkWarnsAndEarlierDaysDoNot) {
    const QString order = "202503150003";
    const QString mark = EditingMark("S", "0");
    // Declared outside the body so that the checks can wait until it has finished; if it runs
    // again, the last run overwrites these values.
    QString none, otherDays, named, otherKind, otherOrder;
    const QDate today = test::OnOneDay(serverDay, [&](const QDate& day) {
        clearMarks();
        none = GetEditingNotice(mark, order);
        // These two marks lie just outside the day, one second before it starts and at the moment
        // the next one starts, so an off-by-one in either limit would show up as a warning.
        addLog(mark, order, "李四", at(day, -1, QTime(23, 59, 59)));
        addLog(mark, order, "王五", at(day, 1, QTime(0, 0)));
        otherDays = GetEditingNotice(mark, order);
        // The first second of the day counts; the earliest mark of the day is named.
        addLog(mark, order, "李四", at(day, 0, QTime(0, 0, 0)));
        addLog(mark, order, "王五", at(day, 0, QTime(0, 0, 30)));
        named = GetEditingNotice(mark, order);
        otherKind = GetEditingNotice(EditingMark("I", "0"), order);
        otherOrder = GetEditingNotice(mark, "202503150004");
    });
    EXPECT_EQ(none, "");
    EXPECT_EQ(otherDays, "") << "yesterday's and tomorrow's marks warn nobody";
    EXPECT_EQ(named, "注意! 此单正被 [李四] 在[" + today.toString("yyyy/MM/dd") +
                         " 00:00:00] 时打开修改，请稍后处理或让其关闭修改窗口! \r\n"
                         "若为改单中断造成，请去操作日志查询窗口，查出此单对应[在改]日志，删除即可");
    EXPECT_EQ(otherKind, "") << "another kind's mark";
    EXPECT_EQ(otherOrder, "") << "another order";
}

TEST_F(OpLogTest, OwnMarkWrittenNowIsFound) {
    QString notice;
    const QDate today = test::OnOneDay(serverDay, [&](const QDate&) {
        clearMarks();
        WriteOpLog(EditingMark("C", "0"), "C'01");
        // The type is spelled out instead of built again, which ties the stored mark to the text
        // that EditingMark must give for C.
        notice = GetEditingNotice("在改销售退货单", "C'01");
    });
    // The comparison stops after the date, because the time of the write is not known in advance.
    EXPECT_TRUE(notice.startsWith("注意! 此单正被 [张三] 在[" + today.toString("yyyy/MM/dd")))
        << notice.toStdString();
}

TEST_F(OpLogTest, ClearEditingLogRemovesOnlyTodaysMarkOfItsOrderAndKind) {
    const QString order = "202503150003";
    struct {
        int saleMarks, otherOrder, retailMark, operation;
    } afterSale{};
    struct {
        int retailMark, saleMarks;
    } afterTill{};
    test::OnOneDay(serverDay, [&](const QDate& day) {
        clearMarks();
        // clearMarks leaves this row alone, as its type does not start with 在改; without the delete
        // a second run would count two operations.
        WQdb().execSql("delete from wq_log where op_type='修改批销单'");
        addLog("在改批销单", order, "李四", at(day, 0, QTime(0, 0)));
        addLog("在改批销单", order, "王五", at(day, 0, QTime(23, 59, 59)));
        addLog("在改批销单", order, "李四", at(day, -1, QTime(12, 0)));
        addLog("在改批销单", "202503150004", "李四", at(day, 0, QTime(12, 0)));
        addLog("在改零售单", order, "李四", at(day, 0, QTime(12, 0)));
        addLog("修改批销单", order, "李四", at(day, 0, QTime(12, 0)));
        // The order has three sale marks: two today, at the first and last second, and one from
        // yesterday. The call removes today's two, whoever set them, which leaves 1.
        ClearEditingLog("S", order, "0");
        afterSale = {rows("在改批销单", order), rows("在改批销单", "202503150004"), rows("在改零售单", order),
                     rows("修改批销单", order)};
        // The same type S with the till flag "1" now means the retail mark, so that count drops to
        // 0 and yesterday's sale mark stays.
        ClearEditingLog("S", order, "1");
        afterTill = {rows("在改零售单", order), rows("在改批销单", order)};
    });
    EXPECT_EQ(afterSale.saleMarks, 1) << "yesterday's mark stays in the log";
    EXPECT_EQ(afterSale.otherOrder, 1);
    EXPECT_EQ(afterSale.retailMark, 1);
    EXPECT_EQ(afterSale.operation, 1) << "operations are not marks";
    EXPECT_EQ(afterTill.retailMark, 0) << "the till clears the retail mark";
    EXPECT_EQ(afterTill.saleMarks, 1);
}

TEST_F(OpLogTest, MemberSharingOffDoesNothing) {
    // No member-sharing client installed (the exchange installs one at start-up): sharing is off.
    ASSERT_FALSE(MemberSharingOn());
    WriteServerOpLog("积分修改", "M001");
    // While sharing is off, callers get neutral results, 0 rows and an empty list, and need no
    // check of their own before the call.
    EXPECT_EQ(ServerExecSql("update wq_client set sub_money=0"), 0);
    EXPECT_TRUE(ServerGetData("select * from wq_client").isEmpty());
    ServerInputBaseInfo("M", "insert", "insert into wq_log values('a','b','c',current_timestamp)", 0);
    EXPECT_EQ(rows("积分修改", "M001"), 0) << "the server's log is not the local one";
}
