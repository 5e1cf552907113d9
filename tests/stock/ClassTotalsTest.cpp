/*
 * Checks the totals per class, first as generated SQL and then through the window that shows them.
 * The fixture lays down two small sales, one purchase line, some stock and a sale line of another
 * store. A criteria object goes through BuildClassTotalsSql, and the resulting grouped or totals
 * statement runs against the test database. The window tests press the query button and read the
 * grid and the labels instead. Expected figures derive from the rows of SetUp, so changing a
 * quantity or an amount there shifts results in several tests.
 */
#include "stock/ClassTotals.h"
#include "stock/ClassToTForm.h"

#include "stock/StockFixture.h"
#include "support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using namespace stock;

namespace {

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

class ClassTotalsTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A fatal assertion inside the base SetUp leaves that function alone, so without this
        // check the inserts below would still run on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        addBook(1, "甲", 10, "文学", "图书", "人民");
        addBook(2, "乙", 20, "科技", "音像", "商务");
        // The own store's sale lines add up to 6 books, 实洋 16 + 18 + 27 = 61 and cost 10 + 12 + 15
        // = 37. The two headers give 27 + 27 = 54 and 12 + 12 = 24. Because these sums differ, a
        // result tells whether lines or headers were read.
        sale("S1", "张三", "A", at("2023-03-05 10:00:00"), 3);
        line("wq_sellmemo", "S1", 1, 1, "S", at("2023-03-05 10:00:00"), 2, 20, 16, 10, "A-1");
        line("wq_sellmemo", "S1", 2, 2, "S", at("2023-03-05 10:00:00"), 1, 20, 18, 12, "B-1");
        sale("S2", "李四", "B", at("2024-03-10 10:00:00"), 3);
        line("wq_sellmemo", "S2", 1, 1, "S", at("2024-03-10 10:00:00"), 3, 30, 27, 15, "A-1");
        // A purchase line and a line of store 80002, both far larger than the sales: if one leaked
        // into the sales total of 6, it would read 106 or 56.
        line("wq_loadmemo", "I1", 1, 1, "I", at("2024-03-10 10:00:00"), 100, 1000, 600, 0, "A-1");
        line("wq_sellmemo", "S9", 1, 1, "S", at("2024-03-10 10:00:00"), 50, 500, 400, 0, "A-1", "80002");
        addStock(1, 1, 4);
        addStock(2, 1, 1);
    }
    // Writes the order header alone, with amounts computed from the number of books: 3 books give
    // money_s 27 and money_pf 12. Lines have to be added separately and are not checked against
    // it.
    void sale(const QString& no, const QString& op, const QString& extra, const QDateTime& date, int books) {
        WQdb().execSql("insert into wq_sell(store_no,order_no,ctype,order_date,operator,add_mesg1,book_sum,"
                       "money_m,money_s,money_pf) values(:s,:o,'S',:d,:op,:x,:n,:n*10,:n*9,:n*4)",
                       {{"s", store_}, {"o", no}, {"d", date}, {"op", op}, {"x", extra}, {"n", books}});
    }
    // The table name is joined into the text because SQL cannot bind an identifier; the values are
    // bound. The cost goes into exch_rate as the amount for the whole line, not per copy, and an
    // empty store stands for the fixture's own.
    void line(const QString& table, const QString& no, int seq, int book, const QString& ctype,
              const QDateTime& t, int num, double moneyM, double moneyS, double cost, const QString& shelf,
              const QString& store = {}) {
        WQdb().execSql(
            "insert into " + table +
                "(store_no,order_no,seq_no,book_id,ctype,sts_time,book_num,money_m,money_s,exch_rate,"
                "lib_position,lib_no) values(:s,:o,:q,:b,:c,:t,:n,:m,:ms,:e,:p,1)",
            {{"s", store.isEmpty() ? store_ : store},
             {"o", no},
             {"q", seq},
             {"b", book},
             {"c", ctype},
             {"t", t},
             {"n", num},
             {"m", moneyM},
             {"ms", moneyS},
             {"e", cost},
             {"p", shelf}});
    }
    // Finds a grouping by its displayed name. The two arguments are the titles of the extra
    // groupings, which is why 附加一 can be looked up. An unknown name records a failure and yields
    // an empty grouping, so the test goes on and may report further mismatches.
    Grouping grouping(const QString& name) {
        for (const Grouping& g : ClassGroupings("附加一", "附加二"))
            if (g.name == name)
                return g;
        ADD_FAILURE() << name.toStdString();
        return {};
    }
    // Kind 3 totals sales; the tests also use 0 for purchases, 2 for sales returns and 8 for the
    // stock.
    ClassTotalsCriteria criteria(const QString& groupingName, int kind = 3) {
        ClassTotalsCriteria c;
        c.kind = kind;
        c.grouping = grouping(groupingName);
        c.storeNo = store_;
        return c;
    }
    // "key:quantity" per group, in the statement's order.
    QString groups(const ClassTotalsCriteria& c) {
        // Two empty outcomes are kept apart: "(none)" means that no statement was built, an empty
        // string that one ran and found no rows.
        const std::optional<ClassTotalsSql> sql = BuildClassTotalsSql(c);
        if (!sql)
            return "(none)";
        QStringList rows;
        db::Query q = WQdb().exec(sql->grouped.text, sql->grouped.params);
        while (q.next())
            rows << q.value(0).toString().trimmed() + ":" + q.value(3).toString();
        return rows.join(',');
    }
};

TEST_F(ClassTotalsTest, EveryGroupingTotalsItsLevel) {
    // Days are days of the month, so the sales of 5 March 2023 and 10 March 2024 become groups 5
    // and 10. Kind 0 sees the 100 purchased copies, and kind 8 the stock of 4 + 1, which shares
    // shelf A-1.
    const struct {
        const char* grouping;
        int kind;
        const char* expected;
    } cases[] = {
        {"自定义类别", 3, "文学:5,科技:1"},
        {"营业类别", 3, "图书:5,音像:1"},
        {"出版社", 3, "人民:5,商务:1"},
        {"ISBN类别", 3, "0:6"},
        {"介质类别", 3, ":6"},
        {"二级分类", 3, ":6"},
        {"货位号", 3, "A-1:5,B-1:1"},
        {"操作员", 3, "张三:3,李四:3"}, // headers: ordered by 实洋, equal here
        {"附加一", 3, "A:3,B:3"},
        {"按天统计", 3, "5:3,10:3"},
        {"按月统计", 3, "3:6"}, // March of two years is one group
        {"按年统计", 3, "2023:3,2024:3"},
        {"自定义类别", 0, "文学:100"},
        {"自定义类别", 8, "文学:4,科技:1"}, // the stock
        {"货位号", 8, "A-1:5"},
        {"操作员", 8, "(none)"}, // headers of the stock: nothing runs
    };
    for (const auto& c : cases) {
        QStringList got = groups(criteria(QString::fromUtf8(c.grouping), c.kind)).split(',');
        QStringList want = QString::fromUtf8(c.expected).split(',');
        // Both groups of these header groupings have a 实洋 of 27, so the statement may return them
        // either way round. Elsewhere the order is part of what is compared.
        if (QString::fromUtf8(c.grouping) == u"操作员" || QString::fromUtf8(c.grouping) == u"附加一") {
            got.sort();
            want.sort();
        }
        EXPECT_EQ(got, want) << c.grouping << " kind " << c.kind;
    }
}

TEST_F(ClassTotalsTest, ConditionsNarrowTheLinesAndTheStoreBoxWidensThem) {
    // Another store's order under the number of this store's S2 (李四's), made by 张三.
    WQdb().execSql(
        "insert into wq_sell(store_no,order_no,ctype,order_date,operator,book_sum) values('80002','S2',"
        "'S',:d,'张三',3)",
        {{"d", at("2024-03-10 10:00:00")}});
    ClassTotalsCriteria c = criteria("自定义类别");
    c.operatorName = "张三"; // lines have no operator: theirs is their order's, of their store
    // 科技 leads with 18 against 16 for 文学. If the order were matched by number without its store,
    // 张三's S2 of store 80002 would claim this store's S2 line and 文学 would read 5.
    EXPECT_EQ(groups(c), "科技:1,文学:2");
    c = criteria("自定义类别");
    c.from = at("2024-01-01 00:00:00");
    EXPECT_EQ(groups(c), "文学:3");
    // The start date set above still applies, and the one 商务 book was sold in 2023, so nothing is
    // left.
    c.publish = "商务";
    EXPECT_EQ(groups(c), "");
    // Gives store 80002 its own title for book 1, so that its line S9 has a class to fall under: 2
    // + 3 + 50 = 55.
    addBook(1, "甲", 10, "文学", "图书", "人民", "80002");
    c = criteria("自定义类别");
    c.ofStore = false; // several stores, the box unticked: every store
    EXPECT_EQ(groups(c), "文学:55,科技:1");
    c = criteria("自定义类别");
    // The value is compared as a whole with the publisher and matches none. Joined into the
    // statement text, its quote would end the literal and let every line through.
    c.publish = "人民' or 1=1 --";
    EXPECT_EQ(groups(c), "");
}

TEST_F(ClassTotalsTest, CostAndProfitTurnRoundForSalesReturns) {
    // Runs the totals statement, whose columns 4 and 5 hold cost and profit.
    auto totals = [&](const ClassTotalsCriteria& c) {
        const ClassTotalsSql sql = *BuildClassTotalsSql(c);
        db::Query q = WQdb().exec(sql.totals.text, sql.totals.params);
        EXPECT_TRUE(q.next());
        return std::pair{q.value(4).toDouble(), q.value(5).toDouble()};
    };
    EXPECT_EQ(totals(criteria("自定义类别")), (std::pair{37.0, 16 + 18 + 27 - 37.0}));
    EXPECT_EQ(totals(criteria("操作员")), (std::pair{24.0, 54 - 24.0})); // headers: money_pf
    WQdb().execSql("update wq_sellmemo set ctype='C', money_s=-money_s, exch_rate=-exch_rate");
    // Return lines as stored here: 实洋 −61, cost −37; the kind's totals turn both round.
    EXPECT_EQ(totals(criteria("自定义类别", 2)), (std::pair{37.0, 61 + 37.0}));
}

TEST_F(ClassTotalsTest, WindowTotalsSortsByTheClickedTitleAndChecksTheRight) {
    test::ScriptedPromptsGuard prompts;
    // Grants the right for sales and withholds the one for purchases. The matching clause replaces
    // a row that already exists for the same store, operator and right instead of adding a second
    // one.
    for (const auto& [right, flag] : {std::pair{"BOOKOUT_SELE", "Y"}, {"BOOKIN_SELE", "N"}})
        WQdb().execSql(
            "update or insert into wq_operatormemo(id,yourright,cflag,store_no) values('01',:r,:f,:s)"
            " matching(store_no,id,yourright)",
            {{"r", right}, {"f", flag}, {"s", store_}});
    TFM_ClassToT w;
    // Without a start date the sales of both years count; the totals below are then the line sums,
    // with 61 − 37 = 24 as the last.
    w.FromDateCheck->setChecked(false);
    w.BitBtn1->click();
    ASSERT_TRUE(w.TQ_BookLib.isOpen());
    ASSERT_EQ(w.TQ_BookLib.rowCount(), 2);
    EXPECT_EQ(w.TQ_BookLib.asString(0, "key_word").trimmed(), "文学"); // 实洋 descending
    EXPECT_EQ(w.ST_Sum->text(), "6");
    EXPECT_EQ(w.CT_money_ZS->text(), "61.00");
    EXPECT_EQ(w.ST_MoneyPf->text(), "24.00");
    EXPECT_EQ(w.TQ_BookLib.headerData(0, Qt::Horizontal).toString(), "自定义类别");

    w.cbx_OrderSel->setChecked(true);
    // Emitting the header's signal takes the place of a mouse click on the title. Ascending, 科技
    // with 18 comes before 文学 with 43.
    w.DBGrid1->horizontalHeader()->sectionClicked(2); // 实洋, ascending
    EXPECT_EQ(w.TQ_BookLib.asString(0, "key_word").trimmed(), "科技");

    w.LB_ItemSel->setCurrentRow(0); // 进货单 without its right
    w.BitBtn1->click();
    EXPECT_TRUE(prompts->lastText().contains("权限")) << prompts->lastText().toStdString();
    EXPECT_EQ(w.TQ_BookLib.asString(0, "key_word").trimmed(), "科技"); // the grid keeps its rows
}

// The window's period is whole days: a line in the last moment of its end day counts, one at the
// next midnight or in the last moment of the day before its start does not.
TEST_F(ClassTotalsTest, TheWindowsPeriodTakesItsEndDayWhole) {
    test::ScriptedPromptsGuard prompts;
    WQdb().execSql("update or insert into wq_operatormemo(id,yourright,cflag,store_no) "
                   "values('01','BOOKOUT_SELE','Y',:s)"
                   " matching(store_no,id,yourright)",
                   {{"s", store_}});
    const QDate day(2024, 3, 10);
    // The quantities 1, 5 and 7 make a wrong bound recognisable: the sum of 4 would become 9, 11
    // or 16. An end bound of 23:59:59 would lose S3, which lies half a second later.
    line("wq_sellmemo", "S3", 1, 1, "S", QDateTime(day, QTime(23, 59, 59, 500)), 1, 10, 9, 5, "A-1");
    line("wq_sellmemo", "S4", 1, 1, "S", QDateTime(day.addDays(1), QTime(0, 0)), 5, 10, 9, 5, "A-1");
    line("wq_sellmemo", "S5", 1, 1, "S", QDateTime(day.addDays(-1), QTime(23, 59, 59, 500)), 7, 10, 9, 5,
         "A-1");
    TFM_ClassToT w;
    w.DateTimePicker1->setDate(day);
    w.DateTimePicker2->setDate(day);
    w.BitBtn1->click();
    ASSERT_TRUE(w.TQ_BookLib.isOpen());
    EXPECT_EQ(w.ST_Sum->text(), "4"); // S2's 3 at 10:00 and S3's 1 at the day's last moment
    EXPECT_TRUE(prompts->texts().isEmpty());
}

} // namespace
