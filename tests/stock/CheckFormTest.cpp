#include "stock/CheckForm.h"

#include "core/Lookups.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "db/TypedNumber.h"
#include "stock/LibAlertForm.h"
#include "stock/StockFixture.h"
#include "support/WindowKeys.h"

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
    // A count committed into the row's 盘点数 cell, as its editor commits it.
    void setCount(TCheckForm& f, int row, int counted) {
        auto* grid = qobject_cast<db::DatasetModel*>(f.Grid->model());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->setData(grid->index(row, grid->columnOfField("LIB_LOW")), counted, Qt::EditRole));
    }
    void setLib(TCheckForm& f, int row, int lib) {
        f.TQ_Check.setCurrentRow(row);
        f.TQ_Check.setValue("LIB_NO", lib);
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
    // The list as the grid shows it: 库存, 盘点数 and 盈亏 of each row.
    static QString shown(const TCheckForm& f) {
        QStringList rows;
        for (int r = 0; r < f.TQ_Check.recordCount(); ++r) {
            auto v = [&](const char* field) {
                return f.TQ_Check.valueAt(r, f.TQ_Check.fieldIndex(field)).toString();
            };
            rows << v("LIB") + u' ' + v("LIB_LOW") + u' ' + v("MINUS");
        }
        return rows.join(u'|');
    }
    // The 盈亏 of every row of the list.
    static int shownDifference(const TCheckForm& f) {
        int sum = 0;
        for (int r = 0; r < f.TQ_Check.recordCount(); ++r)
            sum += f.TQ_Check.valueAt(r, f.TQ_Check.fieldIndex("MINUS")).toInt();
        return sum;
    }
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

// A book and warehouse listed again, or counted already in this stock-taking (saved from the list or
// imported), has its stock in that first line: a further line is compared with nothing and starts
// at nothing, so scanning copy by copy never counts the stock twice. The ending leaves the counts'
// sum and moves the stock by the 盈亏 the lines showed; counts typed into several lines add up.
// Scanned and typed as the keyboard sends them. Another store's stock row and open count of the
// book, stored before the own store's, play no part and stay as they were.
TEST_F(CheckFormTest, ABookAndWarehouseListedAgainCountsItsStockOnce) {
    const QString other = QStringLiteral("80002");
    WQdb().execSql("delete from wq_libup where store_no=:s and book_id=1", {{"s", store_}});
    addStock(1, 1, 50, 0, other);
    WQdb().execSql(
        "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,lib_position,"
        "operator,trans_flag) values(:s,1,1,30,-20,'9',current_timestamp,'','管理员','0')",
        {{"s", other}});
    addStock(1, 1, 4);
    const QString otherRows = "50 30 -20 9";
    auto otherNow = [&] {
        return WQdb()
            .scalar(
                "select u.lib||' '||h.lib||' '||h.lib_low||' '||h.sts from wq_libup u join wq_libup_history h"
                " on h.store_no=u.store_no where u.store_no=:s",
                {{"s", other}})
            .toString();
    };
    struct Case {
        const char* name;
        int imported; // an open count line of the book written by 导入盘点数据 first, with this count
        QStringList steps; // "scan": the book's code scanned; a number: typed into the row's 盘点数; "save"
        const char* listed; // the list at the last save: 库存 盘点数 盈亏 per row
        int after;          // the book's stock once the stock-taking is ended
    };
    const Case cases[] = {
        {"scanned twice, nothing typed", -1, {"scan", "scan", "save"}, "4 4 0|0 0 0", 4},
        {"a count typed after each scan", -1, {"scan", "3", "scan", "2", "save"}, "4 3 -1|0 2 2", 5},
        {"saved, then scanned again", -1, {"scan", "3", "save", "scan", "2", "save"}, "0 2 2", 5},
        {"imported, then scanned", 6, {"scan", "save"}, "0 0 0", 6},
        {"imported, then scanned and counted", 6, {"scan", "1", "save"}, "0 1 1", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WQdb().execSql("update wq_libup set lib=4 where store_no=:s and book_id=1", {{"s", store_}});
        int shownSum = 0;
        if (c.imported >= 0) {
            WQdb().execSql(
                "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,lib_position,"
                "operator,trans_flag) values(:s,1,1,:c,:d,'9',current_timestamp,'','管理员','0')",
                {{"s", store_}, {"c", c.imported}, {"d", c.imported - 4}});
            shownSum += c.imported - 4;
        }
        auto f = form();
        f->cb_QueryType->setCurrentText("ISBN");
        test::ShowActive(f.get());
        ASSERT_TRUE(test::HasKeyboardSoon(f.get()));
        f->CT_ISBN->setFocus();
        QString listed;
        for (const QString& step : c.steps) {
            if (step == u"scan") {
                const int rows = f->TQ_Check.recordCount();
                test::TypeAndEnter(isbnOf(1).toLatin1().constData());
                ASSERT_TRUE(QTest::qWaitFor([&] { return f->TQ_Check.recordCount() == rows + 1; }))
                    << "the scan was no line";
            } else if (step == u"save") {
                listed = shown(*f);
                shownSum += shownDifference(*f);
                f->BTN_Inventory->click();
            } else {
                // The grid has the keyboard on the new row's 盘点数.
                ASSERT_TRUE(f->Grid->hasFocus());
                test::TypeAndEnter(step.toLatin1().constData());
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return f->TQ_Check.asInteger("LIB_LOW") == step.toInt(); }));
                f->CT_ISBN->setFocus();
            }
        }
        EXPECT_EQ(listed.toStdString(), c.listed);
        endAll(*f, "部分书目盘点");
        EXPECT_EQ(stock(1).toInt(), c.after);
        EXPECT_EQ(c.after - 4, shownSum) << "the stock moved by other than the 盈亏 shown";
        EXPECT_EQ(otherNow().toStdString(), otherRows.toStdString());
        f->close();
    }
}

// The line that holds a book and warehouse's stock hands it to the next line of them when it is
// deleted or moved to another warehouse, and takes it back when moved back above it; 统一仓号 gives
// the first line of the new warehouse its stock. Typed counts stay as typed, an untyped count starts
// where the line now starts, 盈亏 follows.
TEST_F(CheckFormTest, TheLineHoldingTheStockHandsItOnWhenDeletedOrMoved) {
    auto f = form();
    type(*f, isbnOf(1));
    type(*f, isbnOf(1));
    // Another store's stock of the book in warehouse 2, stored first, is not the own store's.
    addStock(1, 2, 70, 0, QStringLiteral("80002"));
    addStock(1, 2, 7);
    setCount(*f, 1, 1);
    ASSERT_EQ(shown(*f).toStdString(), "4 4 0|0 1 1");
    setLib(*f, 0, 2);
    EXPECT_EQ(shown(*f).toStdString(), "7 7 0|4 1 -3");
    setLib(*f, 0, 1);
    EXPECT_EQ(shown(*f).toStdString(), "4 4 0|0 1 1");
    f->TQ_Check.setCurrentRow(0);
    f->BTN_DelClick();
    EXPECT_EQ(shown(*f).toStdString(), "4 1 -3");
    f->TakeHistoryLine({.BookId = 1, .LibNo = 1, .LibPosition = "A-1", .StsTime = {}});
    EXPECT_EQ(shown(*f).toStdString(), "4 1 -3|0 0 0");
    f->cb_LibList->setCurrentText("二号仓");
    f->Btn_ReSetLibClick();
    EXPECT_EQ(shown(*f).toStdString(), "7 1 -6|0 0 0");
    f->BTN_Inventory->click();
    endAll(*f, "部分书目盘点");
    EXPECT_EQ(stock(1, 2).toInt(), 1);
    EXPECT_EQ(stock(1, 1).toInt(), 4);
    EXPECT_EQ(scalarInt("select sum(lib_low) from wq_libup_history where book_id=1"), -6);
    EXPECT_EQ(scalarInt("select lib from wq_libup where store_no='80002'"), 70);
}

// A line that comes to hold its book and warehouse's stock (the upper line deleted, a 仓号 changed,
// 统一仓号) starts at that stock as a line listed now would, unless the clerk typed a count into it
// (a typed 0 too); a line that stops holding it starts at nothing. So the ending leaves the stock
// as it was where nothing but the stock was counted, and takes every typed count. Scanned, clicked
// and typed as the keyboard and mouse send them. Another store's stock rows and open count of the
// book, written first, play no part and stay as they were.
TEST_F(CheckFormTest, ALineThatComesToHoldTheStockStartsAtItUnlessACountWasTyped) {
    const QString other = QStringLiteral("80002");
    WQdb().execSql("delete from wq_libup where store_no=:s and book_id=1", {{"s", store_}});
    addStock(1, 1, 50, 0, other);
    addStock(1, 2, 60, 0, other);
    WQdb().execSql(
        "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,lib_position,"
        "operator,trans_flag) values(:s,1,1,30,-20,'9',current_timestamp,'','管理员','0')",
        {{"s", other}});
    addStock(1, 1, 4);
    auto otherNow = [&] {
        return WQdb()
            .scalar("select list(u.lib,' ')||' '||max(h.lib)||' '||max(h.sts) from wq_libup u join "
                    "wq_libup_history h on h.store_no=u.store_no where u.store_no=:s",
                    {{"s", other}})
            .toString();
    };
    const std::string otherRows = otherNow().toStdString();
    ASSERT_FALSE(otherRows.empty());
    core::G().Gi_LibCnt = 2; // 仓号 is typed into the grid
    struct Case {
        const char* name;
        // "scan": the book's code scanned; "=N": N typed into the current cell (the new line's 盘点数);
        // "del R": line R clicked, Alt+D (D删除); "lib R=W": W typed into line R's 仓号; "all W":
        // 统一仓号 to warehouse W; "save": 盘点保存; "stock 2": 7 copies put in warehouse 2 (once
        // listed: a book in two warehouses is a choice of the pick list).
        QStringList steps;
        const char* listed; // the list before the ending: 库存 盘点数 盈亏 per line
        int lib1, lib2;     // the book's stock in warehouses 1 and 2 once the stock-taking is ended (0: none)
    };
    const Case cases[] = {
        {"the upper of two lines deleted", {"scan", "scan", "del 0"}, "4 4 0", 4, 0},
        {"a count typed into the lower line stays", {"scan", "scan", "=2", "del 0"}, "4 2 -2", 2, 0},
        {"a typed 0 stays", {"scan", "scan", "=0", "del 0"}, "4 0 -4", 0, 0},
        {"a count typed into the deleted line goes with it", {"scan", "=3", "scan", "del 0"}, "4 4 0", 4, 0},
        {"the lower line deleted", {"scan", "=3", "scan", "=1", "del 1"}, "4 3 -1", 3, 0},
        {"saved, listed twice again: the saved line keeps the stock",
         {"scan", "=3", "save", "scan", "scan", "del 0"},
         "0 0 0",
         3,
         0},
        {"the upper line moved to warehouse 2", {"scan", "scan", "stock 2", "lib 0=2"}, "7 7 0|4 4 0", 4, 7},
        {"moved, a count typed into the lower line",
         {"scan", "scan", "=1", "stock 2", "lib 0=2"},
         "7 7 0|4 1 -3",
         1,
         7},
        {"moved away and back: the lower line starts at nothing again",
         {"scan", "scan", "stock 2", "lib 0=2", "lib 0=1"},
         "4 4 0|0 0 0",
         4,
         7},
        {"统一仓号: the line of warehouse 2 takes warehouse 1's stock, the others give it up",
         {"scan", "scan", "scan", "stock 2", "lib 0=2", "all 1"},
         "4 4 0|0 0 0|0 0 0",
         4,
         7},
        {"统一仓号 keeps typed counts",
         {"scan", "scan", "=5", "scan", "=0", "stock 2", "lib 0=2", "all 1"},
         "4 4 0|0 5 5|0 0 0",
         9,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WQdb().execSql("delete from wq_libup where store_no=:s and book_id=1", {{"s", store_}});
        addStock(1, 1, 4);
        auto f = form();
        f->cb_QueryType->setCurrentText("ISBN");
        test::ShowActive(f.get());
        ASSERT_TRUE(test::HasKeyboardSoon(f.get()));
        auto* grid = qobject_cast<db::DatasetModel*>(f->Grid->model());
        ASSERT_NE(grid, nullptr);
        auto click = [&](int row, const char* field) {
            const QModelIndex cell = grid->index(row, grid->columnOfField(field));
            f->Grid->scrollTo(cell);
            QTest::mouseClick(f->Grid->viewport(), Qt::LeftButton, {}, f->Grid->visualRect(cell).center());
            ASSERT_EQ(f->Grid->currentIndex(), cell);
        };
        for (const QString& step : c.steps) {
            if (step == u"scan") {
                f->CT_ISBN->setFocus();
                const int rows = f->TQ_Check.recordCount();
                test::TypeAndEnter(isbnOf(1).toLatin1().constData());
                ASSERT_TRUE(QTest::qWaitFor([&] { return f->TQ_Check.recordCount() == rows + 1; }))
                    << "the scan was no line";
            } else if (step.startsWith(u'=')) {
                ASSERT_TRUE(f->Grid->hasFocus());
                const int row = f->Grid->currentIndex().row();
                test::TypeAndEnter(step.mid(1).toLatin1().constData());
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    return f->TQ_Check.valueAt(row, f->TQ_Check.fieldIndex("LIB_LOW")).toInt() ==
                           step.mid(1).toInt();
                }));
            } else if (step.startsWith(u"del ")) {
                const int rows = f->TQ_Check.recordCount();
                click(step.mid(4).toInt(), "LIB_LOW");
                QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_D, Qt::AltModifier);
                // A mnemonic clicks the way a mouse does, shortly after the key.
                ASSERT_TRUE(QTest::qWaitFor([&] { return f->TQ_Check.recordCount() == rows - 1; }))
                    << "Alt+D deleted no line";
            } else if (step.startsWith(u"lib ")) {
                const int row = step.section(u'=', 0, 0).mid(4).toInt();
                click(row, "LIB_NO");
                test::TypeAndEnter(step.section(u'=', 1).toLatin1().constData());
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    return f->TQ_Check.valueAt(row, f->TQ_Check.fieldIndex("LIB_NO")).toInt() ==
                           step.section(u'=', 1).toInt();
                }));
            } else if (step == u"stock 2") {
                addStock(1, 2, 7);
            } else if (step.startsWith(u"all ")) {
                f->cb_LibList->setCurrentIndex(step.mid(4).toInt() - 1);
                ASSERT_EQ(core::GetComboLibId(f->cb_LibList), step.mid(4).toInt());
                QTest::mouseClick(f->Btn_ReSetLib, Qt::LeftButton);
            } else {
                ASSERT_EQ(step, u"save");
                f->BTN_Inventory->click();
            }
        }
        EXPECT_EQ(shown(*f).toStdString(), c.listed);
        f->BTN_Inventory->click();
        endAll(*f, "部分书目盘点");
        EXPECT_EQ(stock(1, 1).toInt(), c.lib1);
        EXPECT_EQ(stock(1, 2).toInt(), c.lib2);
        EXPECT_EQ(otherNow().toStdString(), otherRows);
        f->close();
    }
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
