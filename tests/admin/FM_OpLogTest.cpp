// The operation-log viewer: the list its boxes ask for, its deletes and its print.
#include "admin/FM_OpLog.h"
#include "core/Dialect.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

using namespace admin;

namespace {

// Tests write rows with chosen types, operators and times into an emptied wq_log, set the boxes of
// a TFM_OpLog, call its button handlers and then check the listed rows or what the table still
// holds. Btn_QueryClick comes before a delete or a print, since both work on the rows of the last
// listing and not on what the boxes say later. A delete also asks first, so its answer is queued
// in prompts before the click. One test calls DeleteListedOpLog directly, to fix the listing's
// time to the millisecond.
const QDate kDay1(2026, 3, 1);
const QDate kDay2(2026, 3, 3);

class FM_OpLogTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Counts below are of the whole table, so a row already there would shift them.
        WQdb().execSql("delete from wq_log");
    }
    // orderNo is a QVariant so that a row can have a NULL order number as well as an empty one.
    void log(const char* type, const QVariant& orderNo, const char* name, const QDateTime& at) {
        WQdb().execSql(
            "insert into wq_log (op_type,order_no,op_name,op_date) values (:t,:o,:n,:d)",
            {{"t", QString::fromUtf8(type)}, {"o", orderNo}, {"n", QString::fromUtf8(name)}, {"d", at}});
    }
    static QDateTime at(const QDate& d, int h, int m = 0, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

    // Writes nine rows, seven of them from kDay1 to kDay2. The edges are 00:00:00 of the first day
    // and 23:59:59 of the last, both inside; the login ten days earlier and the row at 00:00:00 on
    // the day after kDay2 are outside.
    void Fixture() {
        log("登录系统", "WS1", "张三", at(kDay1, 0, 0, 0));
        log("登录系统", "WS1", "张三", at(kDay1, 10));
        log("登录系统", "WS2", "张三", at(kDay1, 11));
        log("登录系统", "WS1", "张三", at(kDay1.addDays(-10), 9));
        log("新增批销单", "S001", "李四", at(kDay2, 23, 59, 59));
        // A null QVariant with a string type is bound as SQL NULL, while the next row holds an
        // empty string. The listing and the delete are both tested on the pair.
        log("新增批销单", QVariant(QMetaType(QMetaType::QString)), "李四", at(kDay2, 12));
        log("新增批销单", "", "李四", at(kDay2, 13));
        // AS0019 contains S00 but does not begin with S0, and it ends in 19, so it tells the
        // fuzzy, left and right matches apart.
        log("修改折扣", "AS0019", "王五", at(kDay1, 12));
        log("在改批销单", "S002", "王五", at(kDay2.addDays(1), 0, 0, 0));
    }
    int count(const QString& where = QStringLiteral("1=1")) {
        return WQdb().scalar("select count(*) from wq_log where " + where).toInt();
    }
    static void Range(TFM_OpLog& w, const QDate& from, const QDate& to) {
        w.DateTimePicker1->setDate(from);
        w.DateTimePicker2->setDate(to);
    }
    // Reads one field by moving the current row, which is left on the last one. A test that
    // deletes a single row has to place the current row itself.
    static QStringList Listed(TFM_OpLog& w, const char* field = "order_no") {
        QStringList out;
        for (int r = 0; r < w.TQ_OpLog.recordCount(); ++r) {
            w.TQ_OpLog.setCurrentRow(r);
            out << w.TQ_OpLog.asString(QLatin1String(field)).trimmed();
        }
        return out;
    }
};

TEST_F(FM_OpLogTest, OpensWithTheLastWeekAndTheLists) {
    // The day is read before and after the window is built, so the check also holds when midnight
    // passes in between.
    const QDate before = QDate::currentDate();
    TFM_OpLog w;
    EXPECT_TRUE(test::DayTakenBetween(w.DateTimePicker2->date(), before, QDate::currentDate()));
    EXPECT_EQ(w.DateTimePicker1->date(), w.DateTimePicker2->date().addDays(-7))
        << "a week before the same day";
    EXPECT_EQ(w.CB_OpType->count(), 40);
    EXPECT_EQ(w.CB_OpType->currentText(), "");
    EXPECT_EQ(w.cb_QueryType->currentText(), QStringLiteral("精确查询"));
    EXPECT_EQ(w.CB_OpName->findText(QStringLiteral("系统管理员")), 0);
    // Opening the window runs no query; the list waits for the query button.
    EXPECT_FALSE(w.TQ_OpLog.isOpen());
}

TEST_F(FM_OpLogTest, QueryCases) {
    Fixture();
    struct Case {
        const char* what;
        const char* type;
        const char* name;
        const char* orderNo;
        const char* mode;
        QStringList expected; // order numbers, by time
    };
    // An empty box sets no condition. S00 finds AS0019 and S001 but not S002, which is a day too
    // late. "Equal to empty" takes both the NULL and the empty number and ignores the typed x.
    // "Not containing" WS returns just one of those two, as in SQL, where NOT LIKE on NULL is not
    // true. The quote in S'1 has to reach the query as text: it lists nothing and breaks nothing.
    const Case cases[] = {
        {"dates only: the whole range, edit marks outside it not",
         "",
         "",
         "",
         "精确查询",
         {"WS1", "WS1", "WS2", "AS0019", "", "", "S001"}},
        {"type", "新增批销单", "", "", "精确查询", {"", "", "S001"}},
        {"typed type not in the list", "修改折扣", "", "", "精确查询", {"AS0019"}},
        {"operator", "", "王五", "", "精确查询", {"AS0019"}},
        {"exact", "", "", "S001", "精确查询", {"S001"}},
        {"fuzzy", "", "", "S00", "模糊查询", {"AS0019", "S001"}},
        {"left", "", "", "S0", "左匹配", {"S001"}},
        {"right", "", "", "19", "右匹配", {"AS0019"}},
        {"empty, whatever the text", "", "", "x", "等于空", {"", ""}},
        {"not containing", "", "", "WS", "不包含", {"AS0019", "", "S001"}},
        {"quote in the text", "", "", "S'1", "精确查询", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so no box keeps a value from the case before.
        TFM_OpLog w;
        Range(w, kDay1, kDay2);
        w.CB_OpType->setCurrentText(QString::fromUtf8(c.type));
        w.CB_OpName->setCurrentText(QString::fromUtf8(c.name));
        w.Et_OrderNo->setText(QString::fromUtf8(c.orderNo));
        w.cb_QueryType->setCurrentText(QString::fromUtf8(c.mode));
        w.Btn_QueryClick();
        EXPECT_EQ(Listed(w), c.expected);
    }
}

TEST_F(FM_OpLogTest, TitleClickSortsByThatColumn) {
    Fixture();
    TFM_OpLog w;
    Range(w, kDay1, kDay2);
    w.CB_OpName->setCurrentText(QStringLiteral("张三"));
    w.Btn_QueryClick();
    w.DBGrid1TitleClick(2);
    // These three rows have the same order by time, so it is Is_OrderName that shows the sort has
    // moved to the clicked column.
    EXPECT_EQ(w.Is_OrderName, "order_no");
    EXPECT_EQ(Listed(w), (QStringList{"WS1", "WS1", "WS2"}));
}

TEST_F(FM_OpLogTest, DeletingOneLoginRemovesThatWorkstationsLoginsOfTheListedRange) {
    Fixture();
    TFM_OpLog w;
    Range(w, kDay1, kDay2);
    w.CB_OpType->setCurrentText(QStringLiteral("登录系统"));
    w.Btn_QueryClick();
    // The current row decides what a single delete takes: its type and order number are the key,
    // so both WS1 logins of the range go together.
    ASSERT_TRUE(w.TQ_OpLog.locate("order_no", "WS1"));
    // Dates changed after the listing: the delete keeps to what was listed.
    Range(w, kDay1.addDays(-30), kDay2);
    prompts->answer(ui::Answer::Yes);
    w.Btn_DelClick();
    EXPECT_EQ(count("op_type='登录系统' and order_no='WS1'"), 1) << "the older login outside the list stays";
    EXPECT_EQ(count("order_no='WS2'"), 1);
    // Nine rows less the two WS1 logins of kDay1. The widened dates would have taken the one from
    // ten days before as well and left six.
    EXPECT_EQ(count(), 7);

    // No deletes on No.
    w.Btn_QueryClick();
    prompts->answer(ui::Answer::No);
    w.Btn_DelClick();
    EXPECT_EQ(count(), 7);
}

TEST_F(FM_OpLogTest, OneRowWithAnEmptyOrderNumberGoes) {
    Fixture();
    TFM_OpLog w;
    Range(w, kDay1, kDay2);
    w.CB_OpType->setCurrentText(QStringLiteral("新增批销单"));
    w.Btn_QueryClick();
    // By time the NULL row of 12:00 comes before the empty one of 13:00, so the delete starts from
    // the NULL key and has to find the empty string too.
    w.TQ_OpLog.first();
    ASSERT_TRUE(w.TQ_OpLog.isNull("order_no"));
    prompts->answer(ui::Answer::Yes);
    w.Btn_DelClick();
    EXPECT_EQ(count("op_type='新增批销单'"), 1) << "the empty and the missing order number are one key";
}

TEST_F(FM_OpLogTest, DeleteAllTakesExactlyTheListedRows) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    // All these times lie in the past, so the rows are older than the listing. Just after midnight
    // they fall on the day before, which the range below therefore includes.
    log("新增批销单", "S001", "李四", now.addSecs(-120));
    log("新增批销单", "", "李四", now.addSecs(-110));
    log("新增批销单", QVariant(QMetaType(QMetaType::QString)), "李四", now.addSecs(-100));
    log("新增批销单", "S009", "王五", now.addSecs(-90)); // another operator: not listed
    log("新增进货单", "I001", "李四", now.addSecs(-80)); // another type: not listed
    TFM_OpLog w;
    // Through tomorrow: the row written after the listing is in the period even past midnight, and
    // only its time keeps it.
    Range(w, today.addDays(-1), today.addDays(1));
    w.CB_OpType->setCurrentText(QStringLiteral("新增批销单"));
    w.CB_OpName->setCurrentText(QStringLiteral("李四"));
    w.Btn_QueryClick();
    ASSERT_EQ(w.TQ_OpLog.recordCount(), 3);
    // The next row comes once the server's clock has moved on from the listing.
    for (const QDateTime listed = core::GetServerDateTime(); core::GetServerDateTime() <= listed;) {
    }
    // S010 has the listed type and operator and lies within the dates, so nothing but its later
    // time can keep it from the delete. The time is the server's own, the clock the loop above
    // waited on.
    WQdb().execSql("insert into wq_log (op_type,order_no,op_name,op_date) values "
                   "('新增批销单','S010','李四',current_timestamp)");
    // With this box ticked the button deletes the whole listing instead of the current row's key.
    w.cbx_DelAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    w.Btn_DelClick();
    // Six rows less the three listed: S009, I001 and S010 stay.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(count("order_no='S010'"), 1) << "written after the listing";
    // The list is read again after the delete and now shows S010, which fits the boxes.
    EXPECT_EQ(w.TQ_OpLog.recordCount(), 1);
}

// The listing's time is taken before its rows are read: a row logged at that very instant was
// listed and goes; one logged a moment after was not and stays.
TEST_F(FM_OpLogTest, DeleteAllTakesARowOfTheListingsOwnInstant) {
    const QDateTime listedAt = QDateTime(kDay1, QTime(10, 0));
    log("新增批销单", "S001", "李四", listedAt);
    // One millisecond is enough to count as later, so the comparison must not round to whole
    // seconds.
    log("新增批销单", "S002", "李四", listedAt.addMSecs(1));
    admin::OpLogCriteria c;
    // The period covers the whole day and both rows fit it, so listedAt alone separates them.
    c.begin = core::PeriodStart(listedAt.date());
    c.end = core::PeriodEnd(listedAt.date());
    c.opType = QStringLiteral("新增批销单");
    EXPECT_EQ(admin::DeleteListedOpLog(c, listedAt), 1);
    EXPECT_EQ(count("order_no='S001'"), 0);
    EXPECT_EQ(count("order_no='S002'"), 1);
}

TEST_F(FM_OpLogTest, ThePrintListsTheRows) {
    Fixture();
    TFM_OpLog w;
    Range(w, kDay1, kDay2);
    w.CB_OpName->setCurrentText(QStringLiteral("王五"));
    w.Btn_QueryClick();
    const QString pdf = tempPath("log.pdf");
    bool printed = false;
    // The click opens a modal window and does not return until that closes, so the second function
    // does its checks and writes the PDF while it is open.
    ASSERT_TRUE(test::DriveModal<printing::TFM_PrintOrder>([&] { w.Btn_PrintClick(); },
                                                           [&](printing::TFM_PrintOrder& prn) {
                                                               EXPECT_EQ(prn.Is_Type, "PRN_LOG");
                                                               printed = prn.PrintToPdf(pdf);
                                                           }));
    ASSERT_TRUE(printed);
    const QString text = test::PdfPages(pdf).join('\n');
    // The title, a column heading and the values of the one row listed; S002 of the same operator
    // is outside the dates.
    for (const char* shown : {"操作日志", "操作类型", "修改折扣", "AS0019", "王五", "2026-03-01"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
}

} // namespace
