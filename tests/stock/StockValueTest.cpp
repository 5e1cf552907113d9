/*
 * Checks the stock value, the stock check and the anomaly lists, partly through their functions
 * and partly through the two windows, against orders, lines, counts and stock rows that each case
 * inserts. The insert helpers write for the fixture's store unless another is named, and the code
 * under test reads the rows back from the database. Two edge rules recur: value movements and
 * anomaly lists leave out the instant their period starts on, while the check takes it in, and all
 * of them stop short of core::PeriodEnd().
 */
#include "stock/StockValue.h"
#include "stock/LibTotCalForm.h"
#include "stock/StockCheck.h"
#include "stock/TotCheckForm.h"

#include "core/Period.h"
#include "core/Settings.h"
#include "stock/StockFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/StoreMirror.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

using namespace stock;

namespace {

// A second store whose rows must stay out of the own store's figures, or be kept apart from them.
const QString kOtherStore = QStringLiteral("80002");

// Reads whole seconds only, so cases that need a fraction add it with addMSecs(). A text in
// another format gives an invalid time.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

class StockValueTest : public test::StockTest {
protected:
    // The rows of one anomaly list over a period, each as its cells joined by '/', sorted.
    QString anomalies(Anomaly kind, const QDateTime& from, const QDateTime& to) {
        // The query and its parameters come from AnomalySql() and are run as they are, so the
        // cells follow its column order. Trimming drops column padding, and sorting makes the
        // result independent of the row order: two rows read like "I1/99,I2/99".
        const core::SqlCondition s = AnomalySql(kind, from, to);
        QStringList rows;
        db::Query q = WQdb().exec(s.text, s.params);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString().trimmed();
            rows << cells.join('/');
        }
        rows.sort();
        return rows.join(',');
    }
    // Writes an order's head with its totals as given; nothing ties them to lines written by
    // line(), so a case can let the two differ to show which one a figure is taken from.
    void header(const QString& table, const QString& orderNo, const QString& ctype, const QDateTime& date,
                int bookSum, double moneyM, double moneyS, double moneyPf, const QString& store = {}) {
        WQdb().execSql("insert into " + table +
                           "(store_no,order_no,ctype,order_date,book_sum,money_m,money_s,money_pf)"
                           " values(:s,:o,:c,:d,:n,:m,:ms,:pf)",
                       {{"s", store.isEmpty() ? store_ : store},
                        {"o", orderNo},
                        {"c", ctype},
                        {"d", date},
                        {"n", bookSum},
                        {"m", moneyM},
                        {"ms", moneyS},
                        {"pf", moneyPf}});
    }
    // money_m is worked out as num * price, so 6 copies at 10 store 60. The default sts "1"
    // matters for distribution lines, where "0" marks one still unconverted.
    void line(const QString& table, const QString& orderNo, int seq, int bookId, const QString& ctype,
              const QDateTime& stamped, int num, double price, int libNo = 1, const QString& sts = "1",
              const QString& store = {}) {
        WQdb().execSql(
            "insert into " + table +
                "(store_no,order_no,seq_no,book_id,ctype,sts_time,book_num,price,money_m,lib_no,sts)"
                " values(:s,:o,:q,:b,:c,:t,:n,:p,:m,:l,:st)",
            {{"s", store.isEmpty() ? store_ : store},
             {"o", orderNo},
             {"q", seq},
             {"b", bookId},
             {"c", ctype},
             {"t", stamped},
             {"n", num},
             {"p", price},
             {"m", num * price},
             {"l", libNo},
             {"st", sts}});
    }
    // Counts go to warehouse 1. With sts "9" a count is open, with "1" it is closed. A call
    // without a time stores a typed null in sts_time, not an invalid date.
    void count(int rowId, int bookId, int lib, const QString& sts, const QDateTime& stamped = {},
               const QString& store = {}) {
        WQdb().execSql(
            "insert into wq_libup_history(row_id,store_no,book_id,lib_no,lib,sts,sts_time)"
            " values(:r,:s,:b,1,:l,:st,:t)",
            {{"r", rowId},
             {"s", store.isEmpty() ? store_ : store},
             {"b", bookId},
             {"l", lib},
             {"st", sts},
             {"t", stamped.isValid() ? QVariant(stamped) : QVariant(QMetaType(QMetaType::QDateTime))}});
    }
    QString config(const QString& key) {
        return WQdb().scalar("select myvalue from wq_configure where name=:n", {{"n", key}}).toString();
    }
    // A missing name fails the test but lets it run on with 0. This keeps a row that is absent
    // apart from one that is present with amount 0, which matters where 0 is the expected value.
    static double amount(const QList<ValueRow>& rows, const QString& name) {
        for (const ValueRow& r : rows)
            if (r.typeName == name)
                return r.amount;
        ADD_FAILURE() << name.toStdString();
        return 0;
    }
    // As with amount(), a missing row is reported as a failure, and the empty row returned lets
    // the remaining checks run.
    static CheckRow row(const QList<CheckRow>& rows, const QString& name) {
        for (const CheckRow& r : rows)
            if (r.typeName == name)
                return r;
        ADD_FAILURE() << name.toStdString();
        return {};
    }
};

// The opening is exclusive and the end is exclusive too. I1 lies on the opening and drops out,
// leaving I2's 61; starting from 2000 instead brings it back, and 60 + 61 gives 121.
TEST_F(StockValueTest, MovementsCountTheStoresOrdersAfterTheOpeningUpToTheChosenEnd) {
    const QDateTime opening = at("2024-03-01 10:00:00");
    header("wq_loading", "I1", "I", opening, 10, 100, 60, 0);                   // at the opening: not counted
    header("wq_loading", "I2", "I", at("2024-03-01 10:00:01"), 10, 100, 61, 0); // just after
    header("wq_loading", "B1", "B", at("2024-03-02 09:00:00"), 2, 20, 12, 0);
    header("wq_sell", "S1", "S", at("2024-03-05 23:59:59").addMSecs(500), 3, 30, 27, 18); // last half second
    header("wq_sell", "C1", "C", at("2024-03-06 00:00:00"), 1, 10, 9, -6);                // the next day
    // Its 500 would show at once in 进货实洋 if the store filter were lost.
    header("wq_loading", "I9", "I", at("2024-03-02 09:00:00"), 5, 50, 500, 0, kOtherStore);

    // Without an end the period is open, so C1 of 6 March counts here. Purchases and purchase
    // returns are summed from money_s, sales and sale returns from money_pf, which is the cost.
    const QList<ValueRow> all = StockMovements(store_, opening);
    EXPECT_EQ(all.size(), 4);
    EXPECT_DOUBLE_EQ(amount(all, "进货实洋"), 61);
    EXPECT_DOUBLE_EQ(amount(all, "进退实洋"), 12);
    EXPECT_DOUBLE_EQ(amount(all, "销售成本"), 18);
    EXPECT_DOUBLE_EQ(amount(all, "销退成本"), -6);
    // A return's cost is stored negative, so it comes back into stock.
    EXPECT_DOUBLE_EQ(NetMovement(all), 61 - 12 - 18 + 6);

    // The period ends where 6 March begins: S1 at 23:59:59.500 on the 5th is in, C1 at midnight is
    // out. The row for C1's kind is still returned, with 0.
    const QList<ValueRow> upTo = StockMovements(store_, opening, core::PeriodEnd(QDate(2024, 3, 5)));
    EXPECT_DOUBLE_EQ(amount(upTo, "销售成本"), 18);
    EXPECT_DOUBLE_EQ(amount(upTo, "销退成本"), 0);

    // Never recorded: from the default opening time, every order of the store counts.
    EXPECT_DOUBLE_EQ(amount(StockMovements(store_, RecordedTime("2000/01/01 00:00:00")), "进货实洋"), 121);
    // Nothing since: every row is 0.
    EXPECT_DOUBLE_EQ(NetMovement(StockMovements(store_, at("2025-01-01 00:00:00"))), 0);
}

// Three copies at 10 and two at 20 make a list value of 70, which is 42 at the titles' purchase
// discount of 0.6 and 35 at the uniform 0.5. The other store's 100 copies would add 1000.
TEST_F(StockValueTest, OpeningIsReadFromTheStoresStockOrItsOpenCounts) {
    addBook(1, "甲", 10); // in_discount 0.6
    addBook(2, "乙", 20);
    addBook(1, "甲", 10, {}, "图书", "人民", kOtherStore);
    addStock(1, 1, 3);
    addStock(2, 1, 2);
    addStock(1, 1, 100, 0, kOtherStore); // another store's stock is not this store's opening
    count(1, 1, 5, "9");
    count(2, 2, 7, "1"); // a closed count is history

    const StockOpening stock = ReadOpening(OpeningSource::Stock, store_, 0.5);
    EXPECT_DOUBLE_EQ(stock.listValue, 3 * 10 + 2 * 20);
    EXPECT_DOUBLE_EQ(stock.byPurchaseDiscount, (3 * 10 + 2 * 20) * 0.6);
    EXPECT_DOUBLE_EQ(stock.byUniformDiscount, (3 * 10 + 2 * 20) * 0.5);
    // Only the open count is valued: 5 copies at 10 give 50. The closed count of book 2 would add
    // 7 * 20 = 140.
    const StockOpening counts = ReadOpening(OpeningSource::OpenCounts, store_, 1);
    EXPECT_DOUBLE_EQ(counts.listValue, 50);
}

// The value shown is the recorded opening plus the movements since its time. The first calculation
// gives 1000 + 60 = 1060; after the new opening is recorded the purchase of March 2024 lies before
// it, and the value is the opening's 5000 alone.
TEST_F(StockValueTest, RecordingTheOpeningStartsTheWindowsNextPeriodAtIt) {
    test::ScriptedPromptsGuard prompts;
    header("wq_loading", "I1", "I", at("2024-03-01 10:00:00"), 10, 100, 60, 0);
    core::SetConfigValue(StockValueKeys::OpeningRealValue, "1000.00");
    core::SetConfigValue(StockValueKeys::OpeningTime, "2024/01/01 00:00:00");

    TFM_LibTotCal w;
    w.Btn_CalMoney->click();
    EXPECT_EQ(w.ST_OrderMS->text(), "60.00");
    EXPECT_EQ(w.ST_LibMS->text(), "1060.00");

    // Record an opening of 5 000.00: the purchase before it is inside the new opening.
    w.ST_FstLibMM->setText("8000.00");
    w.ST_FstLibMS->setText("5000.00");
    w.rb_AvgDisc->setChecked(true);
    // The answer has to be queued before the click, because the button asks its question while the
    // click is being handled.
    prompts->answer(ui::Answer::Yes);
    w.Btn_Rec->click();
    EXPECT_EQ(config(StockValueKeys::OpeningRealValue), "5000.00");
    EXPECT_EQ(config(StockValueKeys::OpeningListValue), "8000.00");
    // The uniform discount button was chosen, so the flag for the purchase discount is stored as
    // 0.
    EXPECT_EQ(config(StockValueKeys::OpeningByPurchaseDiscount), "0");
    EXPECT_EQ(config(StockValueKeys::OpeningTime), w.LbL_LastRecTime->text());
    EXPECT_EQ(scalarInt("select count(*) from wq_log where op_type='记录期初实洋' and order_no='5000.00'"),
              1);

    // The window must take the new opening time for its next calculation; with the old one the
    // purchase would be added again and give 5060.
    w.Btn_CalMoney->click();
    EXPECT_EQ(w.ST_LibMS->text(), "5000.00");
    w.Btn_RecMs->click();
    EXPECT_EQ(w.TQ_Log.recordCount(), 1);

    // Declined: nothing is recorded.
    prompts->answer(ui::Answer::No);
    // A figure unlike the recorded one, so that a write despite the No would show in the setting.
    w.ST_FstLibMS->setText("1.00");
    w.Btn_Rec->click();
    EXPECT_EQ(config(StockValueKeys::OpeningRealValue), "5000.00");
}

// The windows end their period with the whole last day: the value at a date and the check both
// take a sale in the last half second of their end day.
TEST_F(StockValueTest, WindowsTakeTheWholeLastDayOfTheirPeriod) {
    test::ScriptedPromptsGuard prompts;
    core::SetConfigValue(StockValueKeys::OpeningRealValue, "1000.00");
    core::SetConfigValue(StockValueKeys::OpeningTime, "2024/01/01 00:00:00");
    header("wq_sell", "S1", "S", at("2024-03-05 23:59:59").addMSecs(500), 3, 30, 27, 18);
    header("wq_sell", "S2", "S", at("2024-03-06 00:00:00"), 1, 10, 9, 6); // the next day

    TFM_LibTotCal w;
    w.CT_To_Date->setDate(QDate(2024, 3, 5));
    w.Btn_CalTimeMs->click();
    // 1000 less S1's cost of 18. If S2 of the next day were taken as well, its cost of 6 would
    // bring the value to 976.
    EXPECT_EQ(w.ST_TimeLibMs->text(), "982.00");

    TFM_TotCheck c;
    // The check refuses to run while one of these boxes is empty, so all four get a 0.
    for (QLineEdit* e : {c.Et_LastLibNum, c.Et_LastLibMoney, c.Et_LastDistNum, c.Et_LastDistMoney})
        e->setText("0");
    c.DTP_DBeg->setDate(QDate(2024, 3, 1));
    c.DTP_TBeg->setTime(QTime(0, 0));
    c.DTP_DEnd->setDate(QDate(2024, 3, 5));
    // The picker can only name the second 23:59:59, yet S1 half a second later still has to count.
    c.DTP_TEnd->setTime(QTime(23, 59, 59));
    c.BitBtn1->click();
    // Starts at -1 so that a result without a 销售 row fails too. S1 alone gives 3; with S2 it would
    // be 4.
    double sold = -1;
    for (int r = 0; r < c.TQ_DateCheck.recordCount(); ++r)
        if (c.TQ_DateCheck.valueAt(r, 0).toString() == u"销售")
            sold = c.TQ_DateCheck.valueAt(r, 1).toDouble();
    EXPECT_DOUBLE_EQ(sold, 3);
}

// Each refusal is recognised by the last prompt's text, which names the field. Before moving on to
// the next field the case mends the previous one, as otherwise that one would be reported again.
TEST_F(StockValueTest, TextsThatAreNoNumbersAreRefusedNamingTheField) {
    test::ScriptedPromptsGuard prompts;
    TFM_LibTotCal w;
    // Qt converts "nan" to a double without an error, so a successful conversion alone is not
    // enough to accept a text.
    for (const char* discount : {"abc", "nan", "1;drop table wq_log"}) {
        w.Et_AvgDisc->setText(QString::fromLatin1(discount));
        w.Btn_CalLibMM->click();
        EXPECT_EQ(prompts->lastText(), "统一折扣必须是数字") << discount;
    }
    w.ST_FstLibMS->setText("x");
    w.Btn_CalMoney->click();
    EXPECT_EQ(prompts->lastText(), "期初库存总实洋必须是数字");

    TFM_TotCheck c;
    c.Et_LastLibMoney->setText("1.2.3");
    c.BitBtn1->click();
    EXPECT_EQ(prompts->lastText(), "上次库存码洋必须是数字");
    c.Et_LastLibMoney->setText("");
    c.BitBtn1->click();
    EXPECT_EQ(prompts->lastText(), "上次数值不能为空");
    c.Et_LastLibMoney->setText("0");
    c.Et_BookId->setText("+");
    c.BitBtn1->click();
    EXPECT_EQ(prompts->lastText(), "书目编号必须是整数");
    // None of the refused runs may leave rows in the result grid.
    EXPECT_EQ(c.TQ_DateCheck.recordCount(), 0);

    // 记录本次值 keeps what the next check reads back as numbers: a bad box is named, nothing written.
    c.Et_LastLibNum->setText("10");
    c.Et_LastLibMoney->setText("90");
    c.Et_LastDistNum->setText("1");
    c.Et_LastDistMoney->setText("10");
    struct Bad {
        QLineEdit* edit;
        const char* text;
        const char* message;
    } const bad[] = {{c.Et_LastDistNum, "-", "上次分发未转数量必须是数字"},
                     {c.Et_LastLibMoney, "1.2.3", "上次库存码洋必须是数字"},
                     {c.Et_LastDistMoney, "+", "上次分发未转码洋必须是数字"},
                     {c.Et_LastLibNum, "", "上次数值不能为空"}};
    // Reads all five settings, the time of recording included, so a refusal that had already
    // written some of them is noticed.
    auto stored = [&] {
        QStringList v;
        for (const QString& key :
             {StockCheckKeys::LastLibNum, StockCheckKeys::LastLibMoney, StockCheckKeys::LastDistNum,
              StockCheckKeys::LastDistMoney, StockCheckKeys::LastRecordTime})
            v << config(key);
        return v;
    };
    const QStringList before = stored();
    for (const Bad& b : bad) {
        // The good text is put back at the end of each round, so each case has exactly one bad box
        // and the message can only be about that one.
        const QString kept = b.edit->text();
        b.edit->setText(QString::fromLatin1(b.text));
        c.BitBtn3->click();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(b.message)) << b.text;
        EXPECT_EQ(stored(), before) << b.text;
        b.edit->setText(kept);
    }
    // With every box mended the same button does write, which shows that the refusals above came
    // from the texts.
    c.BitBtn3->click();
    EXPECT_EQ(config(StockCheckKeys::LastDistNum), "1");
    EXPECT_EQ(config(StockCheckKeys::LastLibMoney), "90");
}

// Last check's figures are 10 copies worth 90 in stock and 1 worth 10 out on distribution. The
// period adds 5 copies and 45 in value, so the calculated stock is 10 + 1 + 5 = 16 copies worth
// 145. The shelves hold 16 worth 140, which leaves a difference of 0 copies and 5 in value.
TEST_F(StockValueTest, CheckAddsThePeriodsMovementsToTheRecordedFiguresAndComparesWithStock) {
    addBook(1, "甲", 10);
    addBook(2, "乙", 5);
    addStock(1, 1, 12);
    addStock(2, 1, 4);
    const QDateTime from = at("2024-03-01 00:00:00"), to = core::PeriodEnd(QDate(2024, 3, 31));
    // Unlike the stock value's movements, the check includes the instant its period starts on.
    header("wq_loading", "I1", "I", from, 10, 100, 60, 0); // exactly at the start: counted
    header("wq_sell", "S9", "S", at("2024-03-31 23:59:59").addMSecs(500), 1, 10, 9,
           6); // the last half second
    header("wq_loading", "B1", "B", at("2024-03-02 00:00:00"), 1, 10, 6, 0);
    header("wq_sell", "S1", "S", at("2024-03-03 00:00:00"), 4, 30, 27, 18);
    header("wq_sell", "C1", "C", at("2024-03-04 00:00:00"), 1, 5, 4, -3);
    header("wq_sell", "K1", "K", at("2024-03-05 00:00:00"), 2, 10, 9, 0);
    header("wq_sell", "S0", "S", at("2024-04-01 00:00:00"), 99, 990, 0, 0); // after the period
    header("wq_sell", "S8", "S", at("2024-03-03 00:00:00"), 50, 500, 0, 0, kOtherStore);
    // A distribution of last year still unconverted counts whatever the period.
    line("wq_sellmemo", "D1", 1, 1, "D", at("2023-06-01 00:00:00"), 2, 10, 1, "0");
    // Its sts of "1" takes it out of 已分未转; otherwise that row would hold 5 copies and not 2.
    line("wq_sellmemo", "D2", 1, 1, "D", at("2024-03-06 00:00:00"), 3, 10, 1, "1"); // converted

    CheckScope scope{store_};
    const QList<CheckRow> rows = RunStockCheck({10, 90, 1, 10}, scope, from, to);
    QStringList names;
    for (const CheckRow& r : rows)
        names << r.typeName;
    EXPECT_EQ(names.join(','), "上次库存,上次分发未转,进货,进货退货,销售,销售退货,分发退货,已分未转,进出合计,"
                               "计算库存,现有库存,差额");
    // 10 − 1 − 5 + 1 + 2 = 7 moved in, 2 still out on distribution.
    EXPECT_DOUBLE_EQ(row(rows, "销售").quantity, 5);
    EXPECT_DOUBLE_EQ(row(rows, "进出合计").quantity, 5);
    // Purchases 100, less returns to suppliers 10, less sales 30 + 10, plus sale returns 5, plus
    // distribution returns 10, less the 2 * 10 still unconverted: 45.
    EXPECT_DOUBLE_EQ(row(rows, "进出合计").value, 100 - 10 - 40 + 5 + 10 - 20);
    EXPECT_DOUBLE_EQ(row(rows, "计算库存").quantity, 16);
    EXPECT_DOUBLE_EQ(row(rows, "现有库存").quantity, 16);
    EXPECT_DOUBLE_EQ(row(rows, "现有库存").value, 12 * 10 + 4 * 5);
    EXPECT_DOUBLE_EQ(row(rows, "差额").quantity, 0);
    // Calculated less present stock, so a positive difference means that less is on hand than the
    // movements explain.
    EXPECT_DOUBLE_EQ(row(rows, "差额").value, 100 + 45 - 140);

    // Every store: the other store's sale counts too, each kind still apart.
    scope.movementsOfStore = false;
    // The other store's 50 copies join the own 5 to make 55, while the rows of the other kinds
    // keep their figures.
    const QList<CheckRow> all = RunStockCheck({}, scope, from, to);
    EXPECT_DOUBLE_EQ(row(all, "销售").quantity, 55);
    EXPECT_DOUBLE_EQ(row(all, "销售退货").quantity, 1);
    EXPECT_DOUBLE_EQ(row(all, "分发退货").value, 10);
    EXPECT_DOUBLE_EQ(row(all, "进货退货").quantity, 1);
}

// For a single book the lines are summed by their own sts_time. The order's head is dated in
// February, outside the period, yet its lines stamped in March count.
TEST_F(StockValueTest, CheckOfOneBookTakesItsLinesByStampAndItsCounts) {
    addBook(1, "甲", 10);
    addStock(1, 1, 5);
    addStock(1, 2, 1);
    const QDateTime from = at("2024-03-01 00:00:00"), to = core::PeriodEnd(QDate(2024, 3, 31));
    header("wq_loading", "I1", "I", at("2024-02-01 00:00:00"), 10, 100, 60, 0); // header outside
    line("wq_loadmemo", "I1", 1, 1, "I", at("2024-03-02 00:00:00"), 6, 10, 1);  // line inside
    line("wq_loadmemo", "I1", 2, 1, "I", at("2024-03-02 00:00:00"), 4, 10, 2);  // other warehouse
    // The period's edges: its first instant and last half second count, the next day's first
    // instant does not.
    line("wq_loadmemo", "I1", 3, 1, "I", from, 2, 10, 1);
    line("wq_loadmemo", "I1", 4, 1, "I", at("2024-03-31 23:59:59").addMSecs(500), 1, 10, 1);
    line("wq_loadmemo", "I1", 5, 1, "I", to, 7, 10, 1);
    count(1, 1, 5, "1", at("2024-03-10 00:00:00"));

    // Narrows the check to book 1 in warehouse 1. The 盘点 row then follows the two rows of last
    // figures, hence index 2.
    CheckScope scope{store_, true, false, 1, 1};
    const QList<CheckRow> rows = RunStockCheck({}, scope, from, to);
    EXPECT_EQ(rows[2].typeName, "盘点");
    EXPECT_DOUBLE_EQ(rows[2].quantity, 5);
    EXPECT_DOUBLE_EQ(row(rows, "进货").quantity, 6 + 2 + 1);
    EXPECT_DOUBLE_EQ(row(rows, "现有库存").quantity, 5);
    scope.libNo = 0;
    EXPECT_DOUBLE_EQ(row(RunStockCheck({}, scope, from, to), "进货").quantity, 6 + 2 + 1 + 4);
}

TEST_F(StockValueTest, SnapshotAndRecordedFiguresAreWrittenWhole) {
    addStock(1, 1, 7);
    addStock(2, 1, 0);
    addStock(3, 1, -2, 0, kOtherStore);
    // Both snapshot columns start with values unlike lib, one of them null, so the comparison
    // below can only hold if SnapshotStock() wrote them.
    WQdb().execSql("update wq_libup set fst_lib=9, recal_lib=null");
    const QString recorded = SnapshotStock();
    EXPECT_TRUE(RecordedTime(recorded).isValid()) << recorded.toStdString();
    EXPECT_EQ(config(StockCheckKeys::LastSnapshotTime), recorded);
    // Reads the rows of both stores: the snapshot is not limited to the own one, and zero and
    // negative stock are copied as well.
    db::Query q = WQdb().exec("select lib, fst_lib, recal_lib from wq_libup order by book_id");
    while (q.next()) {
        EXPECT_EQ(q.value(1).toInt(), q.value(0).toInt());
        EXPECT_EQ(q.value(2).toInt(), q.value(0).toInt());
    }

    // A failure at the last statement leaves the snapshot as it was.
    WQdb().execSql("update wq_libup set lib=lib+1");
    WQdb().execSql("create exception e_refused 'refused'");
    // Refuses any write to the settings, where both SnapshotStock() and RecordCheckValues() store
    // figures. It is created only now because the first snapshot has to succeed, and after the
    // exception it names.
    WQdb().execSql("create trigger refuse_config for wq_configure before insert or update as begin exception "
                   "e_refused; end");
    EXPECT_ANY_THROW(SnapshotStock());
    EXPECT_EQ(scalarInt("select count(*) from wq_libup where fst_lib<>lib-1 or recal_lib<>lib-1"), 0);
    EXPECT_ANY_THROW(RecordCheckValues("1", "2", "3", "4"));
    EXPECT_NE(config(StockCheckKeys::LastLibNum), "1");
}

// The opening's figures, its time and its log entry are recorded together or not at all.
TEST_F(StockValueTest, RecordingTheOpeningIsAllOrNothing) {
    // A first opening gives the settings known values, so that the failed second one has something
    // to overwrite.
    RecordOpening("100.00", "60.00", false);
    const QStringList keys{StockValueKeys::OpeningListValue, StockValueKeys::OpeningRealValue,
                           StockValueKeys::OpeningTime, StockValueKeys::OpeningByPurchaseDiscount};
    auto stored = [&] {
        QStringList v;
        for (const QString& k : keys)
            v << config(k);
        return v;
    };
    const QStringList before = stored();
    // Index 1 is the real value in the order of keys. The check makes sure the first recording
    // took effect before its values serve as the yardstick.
    ASSERT_EQ(before[1], "60.00");
    WQdb().execSql("create exception e_refused 'refused'");
    // The settings stay writable and only the log entry fails, so unchanged settings mean that
    // they were rolled back with it. Both figures and the flag of the second call differ from the
    // first.
    WQdb().execSql("create trigger refuse_log for wq_log before insert as begin exception e_refused; end");
    EXPECT_ANY_THROW(RecordOpening("900.00", "500.00", true));
    EXPECT_EQ(stored(), before);
}

TEST_F(StockValueTest, AnomalyListsFindDeletedBooksAndPriceDifferencesInThePeriod) {
    addBook(1, "甲", 10);
    const QDateTime from = at("2024-03-01 00:00:00"), to = core::PeriodEnd(QDate(2024, 3, 31));
    // Expected twice: 12 differs from the title's price of 10 and from S1's selling price of 10.
    line("wq_loadmemo", "I1", 1, 1, "I", at("2024-03-02 00:00:00"), 1, 12);  // price differs
    // There is no title 99 to compare with, so this line appears among the deleted books and not
    // among the price differences.
    line("wq_loadmemo", "I1", 2, 99, "I", at("2024-03-02 00:00:00"), 1, 10); // deleted book
    line("wq_loadmemo", "I2", 1, 99, "I", from, 1, 10);                      // at the start: outside
    line("wq_loadmemo", "X1", 1, 1, "X", at("2024-03-02 00:00:00"), 1, 15);  // orders out are not checked
    line("wq_sellmemo", "S1", 1, 1, "S", at("2024-03-03 00:00:00"), 1, 10);

    auto list = [&](Anomaly kind) { return anomalies(kind, from, to); };
    EXPECT_EQ(list(Anomaly::PurchaseLinesOfDeletedBooks), "I1/99");
    EXPECT_EQ(list(Anomaly::SaleLinesOfDeletedBooks), "");
    EXPECT_EQ(list(Anomaly::PurchaseLinePriceDiffers), "I1/1/I");
    EXPECT_EQ(list(Anomaly::SaleLinePriceDiffers), "");
    // The cells are purchase order, sale order, book, purchase price and selling price.
    EXPECT_EQ(list(Anomaly::PurchaseAndSalePriceDiffer), "I1/S1/1/12/10");
}

// The check's rows of one kind take the counts and lines stamped from the period's first instant
// up to its last moment (23:59:59.5 of the last day) and leave those on the first instant after it.
TEST_F(StockValueTest, CheckRowsTakeTheFirstInstantAndTheLastMomentOfThePeriod) {
    addBook(1, "甲", 10);
    const QDateTime from = at("2024-03-01 00:00:00"), to = core::PeriodEnd(QDate(2024, 3, 31));
    const QDateTime inside = at("2024-03-15 12:00:00");
    header("wq_loading", "I1", "I", inside, 4, 40, 30, 0);
    header("wq_sell", "S1", "S", inside, 2, 20, 18, 12);
    line("wq_loadmemo", "I1", 1, 1, "I", inside, 4, 10);
    line("wq_sellmemo", "S1", 1, 1, "S", inside, 2, 10);
    count(1, 1, 7, "1", inside);
    auto rows = [&] {
        QStringList out;
        for (const CheckScope& scope : {CheckScope{store_}, CheckScope{store_, true, false, 1, 1}})
            for (QChar kind : QStringLiteral("0IS")) {
                const CheckRow r = KindRow(kind, scope, from, to);
                out << QStringLiteral("%1:%2:%3").arg(kind).arg(r.quantity).arg(r.value);
            }
        return out.join(u' ').toStdString();
    };
    const std::string all = rows();
    // Moves the store's rows far outside the period to learn what an empty result looks like.
    test::StampStoreTimes(WQdb(), store_, at("2025-01-01 00:00:00"));
    const std::string none = rows();
    // If both texts were equal, the comparisons below would hold whatever the period's edges did,
    // so the case stops here.
    ASSERT_NE(all, none);
    for (const QDateTime& t : {from, to.addMSecs(-500)}) {
        test::StampStoreTimes(WQdb(), store_, t);
        EXPECT_EQ(rows(), all) << t.toString(Qt::ISODateWithMs).toStdString();
    }
    // A millisecond before the start is out and the start itself is in; at the other end the limit
    // itself is already out.
    for (const QDateTime& t : {from.addMSecs(-1), to}) {
        test::StampStoreTimes(WQdb(), store_, t);
        EXPECT_EQ(rows(), none) << t.toString(Qt::ISODateWithMs).toStdString();
    }
}

// The anomaly lists read every store's lines, each line against its own store's title and its
// own store's sales; a line stamped on the start is in the last period, one at the last moment of
// the last day counts, one on the first instant after it does not.
TEST_F(StockValueTest, AnomalyListsTakeEachLineWithItsOwnStoresTitleAndSalesUpToTheLastMoment) {
    const QDateTime from = at("2024-03-01 00:00:00"), to = core::PeriodEnd(QDate(2024, 3, 31));
    const QDateTime inside = at("2024-03-15 12:00:00");
    addBook(1, "甲", 10);
    addBook(1, "甲", 12, {}, QStringLiteral("图书"), QStringLiteral("人民"), kOtherStore);
    addBook(99, "乙", 10, {}, QStringLiteral("图书"), QStringLiteral("人民"), kOtherStore);
    line("wq_loadmemo", "I1", 1, 1, "I", inside, 1, 10);  // the own title's price
    line("wq_loadmemo", "I1", 2, 99, "I", inside, 1, 10); // a title only the other store has
    line("wq_sellmemo", "S1", 1, 1, "S", inside, 1, 10);  // sold as bought
    // Its price of 12 fits the other store's title. Held against the own title or the own purchase
    // at 10, it would turn up as a difference.
    line("wq_sellmemo", "S9", 1, 1, "S", inside, 1, 12, 1, "1", kOtherStore);
    auto list = [&](Anomaly kind) { return anomalies(kind, from, to).toStdString(); };
    // One text for all lists, each closed by a semicolon in the order of the enum, so an entry in
    // the wrong list is noticed as well.
    auto lists = [&] {
        std::string out;
        for (int k = 0; k < AnomalyNames().size(); ++k)
            out += list(static_cast<Anomaly>(k)) + ';';
        return out;
    };
    // The other store's sale at its own title's price is no anomaly either.
    EXPECT_EQ(lists(), "I1/99;;;;;");
    // Now the purchase at 11 differs from the own title and from the own sale S1, both at 10,
    // which fills the third and the fifth list. S9 is not paired with it, being another store's
    // sale.
    WQdb().execSql("update wq_loadmemo set price=11 where store_no=:s and order_no='I1' and seq_no=1",
                   {{"s", store_}});
    EXPECT_EQ(lists(), "I1/99;;I1/1/I;;I1/S1/1/11/10;");
    const std::string all = lists();
    for (const QDateTime& t : {from.addMSecs(1), to.addMSecs(-500)}) {
        test::StampStoreTimes(WQdb(), store_, t);
        EXPECT_EQ(lists(), all) << t.toString(Qt::ISODateWithMs).toStdString();
    }
    // Here the start itself is left out, unlike in the check's rows above. Only the own store's
    // lines are moved; the other store's sale stays inside the period and still adds nothing.
    for (const QDateTime& t : {from, to}) {
        test::StampStoreTimes(WQdb(), store_, t);
        EXPECT_EQ(lists(), ";;;;;") << t.toString(Qt::ISODateWithMs).toStdString();
    }
}

} // namespace
