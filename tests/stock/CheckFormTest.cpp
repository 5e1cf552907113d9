#include "stock/CheckForm.h"

#include "db/DatasetModel.h"
#include "db/TypedNumber.h"
#include "stock/LibAlertForm.h"
#include "stock/StockFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>

using namespace stock;

namespace {

class CheckFormTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        addBook(1, "红楼梦", 30);
        addBook(2, "数学", 10);
        addStock(1, 1, 4);
        addStock(2, 1, 9);
        WQdb().execSql(
            "insert into wq_lib_info (id, lib_name, store_no, remark) select 2, '二号仓', :s, ''"
            " from rdb$database where not exists (select 1 from wq_lib_info where id=2 and store_no=:s)",
            {{"s", store_}});
    }
    std::unique_ptr<TCheckForm> form() {
        auto f = std::make_unique<TCheckForm>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        return f;
    }
    void type(TCheckForm& f, const QString& isbn) {
        f.cb_QueryType->setCurrentText("ISBN");
        f.CT_ISBN->setText(isbn);
        f.CT_ISBNKeyPress();
    }
    static QString isbnOf(int id) { return QStringLiteral("97870000%1").arg(id, 5, 10, QLatin1Char('0')); }
    void setCount(TCheckForm& f, int row, int counted) {
        f.TQ_Check.setCurrentRow(row);
        f.TQ_Check.setValue("LIB_LOW", counted);
        f.TQ_Check.post();
    }
    // The book listed by its code and counted.
    void listCount(TCheckForm& f, int book, int counted) {
        type(f, isbnOf(book));
        ASSERT_GT(f.TQ_Check.recordCount(), 0);
        setCount(f, f.TQ_Check.recordCount() - 1, counted);
    }
    // 结束盘点 clicked with the whole store to be zeroed (or another scope), every question answered yes.
    void endAll(TCheckForm& f, const QString& scope = QStringLiteral("库存全部清零")) {
        ASSERT_EQ(f.BTN_Start->text(), "&I结束盘点");
        f.cbb_ProcessData->setCurrentText(scope);
        for (int i = f.TQ_Check.isEmpty() ? 2 : 3; i > 0; --i)
            prompts->answer(ui::Answer::Yes);
        f.BTN_Start->click();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
    // The stock of books 1 and 2 in warehouse 1.
    QString stocks() { return QStringLiteral("%1 %2").arg(stock(1).toInt()).arg(stock(2).toInt()); }
};

TEST_F(CheckFormTest, CountsAreListedSavedAndEnded) {
    auto f = form();
    EXPECT_EQ(f->BTN_Start->text(), "&I开始盘点");
    type(*f, isbnOf(1));
    ASSERT_EQ(f->TQ_Check.recordCount(), 1);
    EXPECT_EQ(f->TQ_Check.asInteger("LIB"), 4);
    EXPECT_EQ(f->TQ_Check.asInteger("LIB_LOW"), 4); // a count starts at the stock
    EXPECT_TRUE(f->CT_ISBN->text().isEmpty());
    setCount(*f, 0, 6);
    EXPECT_EQ(f->TQ_Check.asInteger("MINUS"), 2);
    // A count is a number of copies: more than a line takes is refused naming the column, the count kept.
    auto* counts = qobject_cast<db::DatasetModel*>(f->findChild<QTableView*>("Grid")->model());
    ASSERT_NE(counts, nullptr);
    QString refusal;
    try {
        counts->setData(counts->index(0, counts->columnOfField("LIB_LOW")), QStringLiteral("1000000"));
    } catch (const db::TypedNumberError& e) {
        refusal = e.text();
    }
    EXPECT_EQ(refusal.toStdString(), "“盘点数”的值“1000000”超出范围（-999999 至 999999）");
    EXPECT_EQ(f->TQ_Check.asInteger("LIB_LOW"), 6);
    // Another warehouse: its stock (none) is what the count is compared with.
    f->TQ_Check.setValue("LIB_NO", 2);
    f->TQ_Check.post();
    EXPECT_EQ(f->TQ_Check.asInteger("LIB"), 0);
    EXPECT_EQ(f->TQ_Check.asInteger("MINUS"), 6);
    f->BTN_InventoryClick();
    EXPECT_EQ(f->TQ_Check.recordCount(), 0);
    EXPECT_EQ(f->BTN_Start->text(), "&I结束盘点");
    EXPECT_EQ(scalarInt("select lib_low from wq_libup_history where sts='9'"), 6);

    // Asked before a book counted already is listed again.
    f->cbx_QryLibHist->setChecked(true);
    prompts->answer(ui::Answer::No);
    type(*f, isbnOf(1));
    EXPECT_EQ(prompts->lastText(), "前面已保存有此书目盘点记录[仓号:货位号:盘点数],继续吗?\n2:A-1:6");
    EXPECT_EQ(f->TQ_Check.recordCount(), 0);
    EXPECT_EQ(f->Is_QryStr, "不选");

    // Ending: the list is saved first when asked, then the scope is confirmed.
    type(*f, isbnOf(2));
    ASSERT_EQ(f->TQ_Check.recordCount(), 1);
    setCount(*f, 0, 3);
    for (int i = 0; i < 3; ++i)
        prompts->answer(ui::Answer::Yes);
    f->BTN_StartClick();
    EXPECT_EQ(prompts->texts().mid(prompts->texts().size() - 3),
              (QStringList{"结束盘点吗?", "保存现在盘点记录吗?", "注意!你的选择是:部分书目盘点. 继续吗?"}));
    EXPECT_EQ(f->BTN_Start->text(), "&I开始盘点");
    EXPECT_EQ(stock(1, 2).toInt(), 6);
    EXPECT_EQ(stock(1, 1).toInt(), 4);
    EXPECT_EQ(stock(2, 1).toInt(), 3);
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history where sts='9'"), 0);
}

// Another store's counts and stock rows of the same books, written first, are not this store's:
// the question before a recount names this store's counts only, and a history line adds this
// store's stock row of its warehouse or none.
TEST_F(CheckFormTest, RecountsAndHistoryLinesReadTheOwnStoresRows) {
    const QString other = QStringLiteral("80002");
    auto countLine = [&](const QString& s, int lib, int counted, const char* position) {
        WQdb().execSql("insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,"
                       "lib_position,operator,trans_flag) values(:s,2,:l,:c,:c,'9',current_timestamp,:p,"
                       "'管理员','0')",
                       {{"s", s}, {"l", lib}, {"c", counted}, {"p", QString::fromUtf8(position)}});
    };
    for (int id : {1, 2})
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price) values(:s,:id,:isbn,'分店书',99)",
            {{"s", other},
             {"id", id},
             {"isbn", QStringLiteral("97879999%1").arg(id, 5, 10, QLatin1Char('0'))}});
    addStock(1, 2, 50, 0, other);
    addStock(2, 2, 60, 0, other);
    countLine(other, 2, 40, "Z-9");
    addStock(1, 2, 7);
    countLine(store_, 1, 6, "A-1");

    auto f = form();
    f->cbx_QryLibHist->setChecked(true);
    prompts->answer(ui::Answer::No);
    type(*f, isbnOf(2));
    EXPECT_EQ(prompts->lastText(), "前面已保存有此书目盘点记录[仓号:货位号:盘点数],继续吗?\n1:A-1:6");
    EXPECT_EQ(f->TQ_Check.recordCount(), 0);

    f->TakeHistoryLine({.BookId = 1, .LibNo = 2, .LibPosition = "H-1", .StsTime = {}});
    ASSERT_EQ(f->TQ_Check.recordCount(), 1);
    EXPECT_EQ(f->TQ_Check.asInteger("LIB"), 7);
    EXPECT_EQ(f->TQ_Check.asString("NAME"), "红楼梦");
    // Only the other store stocks book 2 in warehouse 2.
    f->TakeHistoryLine({.BookId = 2, .LibNo = 2, .LibPosition = "H-2", .StsTime = {}});
    EXPECT_EQ(prompts->lastText(), "此仓此书不存在!");
    EXPECT_EQ(f->TQ_Check.recordCount(), 1);
}

TEST_F(CheckFormTest, NoToSavingCancelsTheEndingAndTheListStays) {
    auto f = form();
    type(*f, isbnOf(1));
    f->BTN_InventoryClick();
    type(*f, isbnOf(2));
    prompts->answer(ui::Answer::Yes);
    prompts->answer(ui::Answer::No);
    f->BTN_StartClick();
    EXPECT_EQ(f->TQ_Check.recordCount(), 1);
    EXPECT_EQ(f->BTN_Start->text(), "&I结束盘点");
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history where sts='9'"), 1);
    // Closing with rows asks first.
    prompts->answer(ui::Answer::No);
    EXPECT_FALSE(f->close());
    EXPECT_EQ(prompts->lastText(), "确认退出吗？");
}

// Two workstations show one stock-taking. The ending goes through only over the stock-taking the
// window showed when it offered 结束盘点, with the lines it saved itself since: when the other
// workstation ended it or saved a line meanwhile, nothing is written, the clerk is told why, and
// the window offers what is open now.
TEST_F(CheckFormTest, AnEndingGoesThroughOnlyOverTheStockTakingTheWindowShowed) {
    const QString ended = QStringLiteral("此次盘点已被其他操作员结束，不能再结束一次，库存没有改动!");
    const QString changed = QStringLiteral("盘点记录已被其他操作员修改（保存或结束了盘点），请重新结束盘点!");
    struct Case {
        const char* name;
        bool opensFirst; // this window opens and starts its stock-taking before anything is saved
        std::function<void(TCheckForm& other, TCheckForm& self)> meanwhile;
        QString refusal;    // empty: the ending goes through
        QString stock;      // books 1 and 2 after this window's ending
        QString caption;    // this window's button afterwards
        QString againStock; // when set: the ending clicked again goes through to this
    };
    const std::vector<Case> cases{
        {"the other ended it over the counted books",
         false,
         [&](TCheckForm& other, TCheckForm&) { endAll(other, "部分书目盘点"); },
         ended,
         "6 9",
         "&I开始盘点",
         {}},
        {"both started empty, the other counted and ended",
         true,
         [&](TCheckForm& other, TCheckForm&) { endAll(other); },
         ended,
         "6 0",
         "&I开始盘点",
         {}},
        {"the other saved one more line", false,
         [&](TCheckForm& other, TCheckForm& self) {
             listCount(self, 2, 3);
             listCount(other, 1, 5);
             other.BTN_Inventory->click();
         },
         changed, "4 9", "&I结束盘点", "11 3"},
        // Another store's stock-taking ended meanwhile is not this store's.
        {"nothing but this window's own lines",
         false,
         [&](TCheckForm&, TCheckForm& self) {
             listCount(self, 2, 3);
             WQdb().execSql("insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,"
                            "lib_position,operator,trans_flag) values('80002',1,1,5,5,'0',current_timestamp,"
                            "'','他','0')");
         },
         {},
         "6 3",
         "&I开始盘点",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WQdb().execSql("delete from wq_libup_history");
        WQdb().execSql("update wq_libup set lib=case book_id when 1 then 4 else 9 end");
        prompts->clear();
        auto other = form();
        std::unique_ptr<TCheckForm> self;
        if (c.opensFirst) {
            self = form();
            prompts->answer(ui::Answer::Yes);
            self->BTN_Start->click();
            ASSERT_EQ(self->BTN_Start->text(), "&I结束盘点");
        }
        listCount(*other, 1, 6);
        other->BTN_Inventory->click();
        if (!self)
            self = form();
        c.meanwhile(*other, *self);
        const int closed = scalarInt("select count(*) from wq_libup_history where sts<>'9'");
        endAll(*self);
        EXPECT_EQ(prompts->lastText().toStdString(),
                  (c.refusal.isEmpty() ? QStringLiteral("注意!你的选择是:库存全部清零. 继续吗?") : c.refusal)
                      .toStdString());
        EXPECT_EQ(stocks().toStdString(), c.stock.toStdString());
        EXPECT_EQ(self->BTN_Start->text().toStdString(), c.caption.toStdString());
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(scalarInt("select count(*) from wq_libup_history where sts<>'9'"), closed)
                << "a refused ending closes and writes no line";
        }
        if (!c.againStock.isEmpty()) {
            endAll(*self);
            EXPECT_EQ(stocks().toStdString(), c.againStock.toStdString());
            EXPECT_EQ(self->BTN_Start->text(), "&I开始盘点");
        }
    }
}

// One window ends a stock-taking, starts the next, counts, saves and ends it: the lines the first
// ending closed were there before the window offered the second ending and stop nothing.
TEST_F(CheckFormTest, TheNextStockTakingInTheSameWindowEnds) {
    auto f = form();
    listCount(*f, 1, 6);
    f->BTN_Inventory->click();
    endAll(*f, "部分书目盘点");
    ASSERT_EQ(f->BTN_Start->text(), "&I开始盘点");
    ASSERT_EQ(stocks().toStdString(), "6 9");

    prompts->answer(ui::Answer::Yes);
    f->BTN_Start->click();
    EXPECT_EQ(prompts->lastText(), "确认开始新的盘点?");
    listCount(*f, 2, 3);
    f->BTN_Inventory->click();
    endAll(*f, "部分书目盘点");
    EXPECT_EQ(prompts->lastText().toStdString(), "注意!你的选择是:部分书目盘点. 继续吗?");
    EXPECT_EQ(stocks().toStdString(), "6 3");
    EXPECT_EQ(f->BTN_Start->text().toStdString(), "&I开始盘点");
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history where sts='9'"), 0);
}

TEST_F(CheckFormTest, BatchEditsReachEveryListedBook) {
    auto f = form();
    type(*f, isbnOf(1));
    type(*f, isbnOf(2));
    f->cb_BatItemSel->setCurrentText("期号");
    f->CT_PRICE->setText("2023-05");
    prompts->answer(ui::Answer::Yes);
    f->BTN_MPriceClick();
    EXPECT_EQ(prompts->texts(), (QStringList{"确认修改期号？", "修改完毕,可以检索书目查验!"}));
    EXPECT_EQ(scalarInt("select count(*) from wq_bookinfo where issue_no='2023-05'"), 2);

    prompts->clear();
    f->cb_BatItemSel->setCurrentText("批销折扣");
    f->CT_PRICE->setText("1.01");
    f->BTN_MPriceClick();
    EXPECT_EQ(prompts->texts(), QStringList{"折扣不能大于1"});
    EXPECT_EQ(scalarInt("select count(*) from wq_bookinfo where discount>1"), 0);

    f->Et_LibPosition->setText("C-9");
    prompts->answer(ui::Answer::Yes);
    f->Btn_UnitPosiClick();
    prompts->answer(ui::Answer::Yes);
    f->Btn_UptPosiClick();
    EXPECT_EQ(scalarInt("select count(*) from wq_libup where lib_position='C-9'"), 2);
}

TEST_F(CheckFormTest, StockAlertSetsLimitsAndListsRowsBelowThem) {
    addStock(2, 2, -1); // negative stock, limit 0: in alert
    TLibAlertForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.cb_QueryType->setCurrentText("ISBN");
    for (int i = 0; i < 2; ++i) {
        f.CT_ISBN->setText(isbnOf(1));
        f.CT_ISBNKeyPress();
    }
    ASSERT_EQ(f.TQ_LibAlertSet.recordCount(), 2);
    // A code typed into 库存下限 is no limit: refused naming the column, the row keeps its limit.
    auto* limits = qobject_cast<db::DatasetModel*>(f.DBGrid1->model());
    ASSERT_NE(limits, nullptr);
    const QVariant limit = f.TQ_LibAlertSet.valueAt(0, f.TQ_LibAlertSet.fieldIndex("LIB_LOW"));
    for (const char* typed : {"9787000000001", "1000000"}) {
        SCOPED_TRACE(typed);
        QString refusal;
        try {
            limits->setData(limits->index(0, limits->columnOfField("LIB_LOW")), QString::fromLatin1(typed));
        } catch (const db::TypedNumberError& e) {
            refusal = e.text();
        }
        EXPECT_TRUE(
            refusal.startsWith(QStringLiteral("“库存下限”的值“%1”超出范围").arg(QLatin1String(typed))))
            << refusal.toStdString();
        EXPECT_EQ(f.TQ_LibAlertSet.valueAt(0, f.TQ_LibAlertSet.fieldIndex("LIB_LOW")), limit);
    }
    // 统一下限 takes a number of copies too: refused naming the box, all that was typed and, past
    // the range, the range; no row's limit changes.
    const std::pair<const char*, const char*> badLimits[] = {
        {"x", "“下限”的值“x”不是有效的整数"},
        {"12345678", "“下限”的值“12345678”超出范围（-999999 至 999999）"},
        {"978702003", "“下限”的值“978702003”超出范围（-999999 至 999999）"}};
    for (const auto& [typed, refusal] : badLimits) {
        SCOPED_TRACE(typed);
        f.Et_LibLow->setText(QString::fromLatin1(typed));
        prompts->answer(ui::Answer::Yes);
        f.Btn_SetLowClick();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(refusal));
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(f.TQ_LibAlertSet.valueAt(r, f.TQ_LibAlertSet.fieldIndex("LIB_LOW")), limit);
    }
    f.Et_LibLow->setText("5");
    prompts->answer(ui::Answer::Yes);
    f.Btn_SetLowClick();
    f.TQ_LibAlertSet.setCurrentRow(1);
    f.TQ_LibAlertSet.setValue("LIB_LOW", 7);
    f.TQ_LibAlertSet.post();
    prompts->answer(ui::Answer::Yes);
    f.BitBtn1Click();
    EXPECT_EQ(f.TQ_LibAlertSet.recordCount(), 0);
    EXPECT_EQ(scalarInt("select lib_low from wq_libup where book_id=1 and lib_no=1"), 7); // the last row wins

    f.PageControl1->setCurrentIndex(1);
    QStringList listed;
    for (int r = 0; r < f.TQ_LibAlertList.rowCount(); ++r)
        listed << f.TQ_LibAlertList.asString(r, "name") + u'/' + f.TQ_LibAlertList.asString(r, "lib_no");
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"数学/2", "红楼梦/1"}));
}

} // namespace
