// A figure typed into a grid's cell and not yet ended by Enter, in every window that asks before it
// closes (the order windows, 临时单据处理, 盘点, the till, the rental counter): closing by 退出 and by
// the window's own close asks about it, and a figure the grid refuses is told while the window stands,
// before any question, and keeps the window. The same for the questions that decide on the lines
// (确认保存吗？, 统一修改…？): the refusal first, and no question after it. Esc in the open cell is the
// clerk's undo: the figure goes, the cell's value is back, the window stays; Esc with no cell open is
// the window's.
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/FM_DisbtBook.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookRentForm.h"
#include "retail/BookSaleForm.h"
#include "stock/CheckForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

// A window shown with the keyboard and one line in its grid.
struct Scene {
    std::unique_ptr<QWidget> window;
    QTableView* grid = nullptr;
    const db::Dataset* lines = nullptr; // the grid's lines (none at the rental counter)
    int column = -1;                    // the cell typed into, on the first line
    std::function<QString()> held;      // what the line holds in that cell
    std::function<QString()> saved;     // what a save has written
    QPointer<QWidget> keys;             // the window the keys go to, when not `window` (it owns it)
    QWidget* front() const { return keys ? keys.data() : window.get(); }
};

// The ways a clerk closes a window.
struct Way {
    const char* name;
    std::function<void(Scene&, const char* closeButton)> close;
};
const Way kWays[] = {
    {"退出",
     [](Scene& s, const char* button) {
         QTest::mouseClick(s.window->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
     }},
    {"the window's close", [](Scene& s, const char*) { s.window->windowHandle()->close(); }},
};

class OpenCellEditTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        store_ = core::G().Gs_StoreNo;
        test::AddShopBooks(WQdb(), store_, {1, 2});
        test::AddShopPartners(WQdb(), store_);
        test::AddShopMember(WQdb(), store_);
    }

    // The cell of the lines dataset's field on the first line, as the grid shows it.
    static void onField(Scene& s, const db::Dataset* lines, const char* field) {
        s.lines = lines;
        auto* model = qobject_cast<db::DatasetModel*>(s.grid->model());
        s.column = model->columnOfField(QLatin1String(field));
        s.held = [lines, f = QString::fromLatin1(field)] {
            return lines->valueAt(0, lines->fieldIndex(f)).toString();
        };
    }

public:
    template <class Form> Scene orderWindow(Form* f, const char* partner, const char* header) {
        Scene s;
        s.window.reset(f);
        s.grid = f->Grid;
        f->cbx_jump->setChecked(false);
        f->CT_Client_ID->setText(QLatin1String(partner));
        f->CT_Client_IDEnter();
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        test::ShowAndScan(f, f->CT_ISBN);
        onField(s, f->LinesModel()->dataset(), "book_num");
        s.saved = [this, header] { return test::RowCount(WQdb(), header); };
        return s;
    }
    Scene purchase() { return orderWindow(new orders::TBookInForm(QStringLiteral("I")), "7", "wq_loading"); }
    Scene supplierOrder() {
        return orderWindow(new orders::TBookInForm(QStringLiteral("X")), "7", "wq_loading");
    }
    Scene transfer() { return orderWindow(new orders::TBookInForm(QStringLiteral("L")), "7", "wq_loading"); }
    Scene purchaseReturn() {
        return orderWindow(new orders::TBookInForm(QStringLiteral("B")), "7", "wq_loading");
    }
    Scene sales() { return orderWindow(new orders::TBookSellForm(QStringLiteral("S")), "1001", "wq_sell"); }
    Scene salesReturn() {
        return orderWindow(new orders::TBookSellForm(QStringLiteral("C")), "1001", "wq_sell");
    }
    // A saved line loaded: nothing unwritten but what is typed into the cell.
    Scene temporaryOrders() {
        WQdb().execSql("delete from jx_classorder where store_no=:s", {{"s", store_}});
        WQdb().execSql(
            "insert into "
            "jx_classorder(store_no,order_no,seq_no,book_id,book_name,class_id,class_name,book_num,"
            "price,discount,sts,isbn,publish,sts_time) values(:s,'T1',1,1,'1',1001,'新华书店',1,20,1,'0',"
            "'9787000000001','人民',current_timestamp)",
            {{"s", store_}});
        auto* f = new orders::TFM_ClassOrder;
        Scene s;
        s.window.reset(f);
        s.grid = f->Grid;
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->cb_CovType->setCurrentText(QStringLiteral("全部"));
        f->Btn_QueryClick();
        test::ShowActive(f);
        EXPECT_TRUE(test::HasKeyboardSoon(f));
        onField(s, &f->TQ_ClassOrder, "book_num");
        s.saved = [this] { return test::RowCount(WQdb(), "jx_classorder"); };
        return s;
    }
    // 分发 opened from a stock-in of 5 copies, every customer listed: the keys in its receiver grid.
    Scene distribution() {
        Scene s = purchase();
        auto* f = static_cast<orders::TBookInForm*>(s.window.get());
        auto* m = f->LinesModel();
        EXPECT_TRUE(m->setData(m->index(0, m->columnOfField(QStringLiteral("book_num"))), 5));
        f->Btn_DistClick();
        orders::TFM_DisbtBook* d = f->IFM_DisbtBook;
        if (!d) {
            ADD_FAILURE() << "no distribution window";
            return s;
        }
        d->cb_DistType->setCurrentIndex(d->cb_DistType->findText(QStringLiteral("全部客户")));
        d->cb_DistTypeClick();
        s.keys = d;
        s.grid = d->DBGrid1;
        test::ShowActive(d);
        EXPECT_TRUE(test::HasKeyboardSoon(d));
        onField(s, &d->TQ_Lib, "book_num");
        s.saved = [this] { return test::RowCount(WQdb(), "wq_loading"); };
        return s;
    }
    Scene stockTaking() {
        auto* f = new stock::TCheckForm;
        Scene s;
        s.window.reset(f);
        s.grid = f->Grid;
        f->cb_QueryType->setCurrentText(QStringLiteral("ISBN"));
        test::ShowAndScan(f, f->CT_ISBN);
        onField(s, &f->TQ_Check, "LIB_LOW");
        s.saved = [this] { return test::RowCount(WQdb(), "wq_libup_history"); };
        return s;
    }
    Scene till() {
        auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
        Scene s;
        s.window.reset(f);
        s.grid = f->Grid;
        f->cbx_jump->setChecked(false);
        test::ShowAndScan(f, f->CT_ISBN);
        onField(s, &f->TQ_BookSInfo, "book_num");
        s.saved = [this] { return test::RowCount(WQdb(), "wq_sell"); };
        return s;
    }
    Scene rentalCounter() {
        core::G().Gs_Ctype = QStringLiteral("R");
        auto* f = new retail::TBookRentForm;
        Scene s;
        s.window.reset(f);
        s.grid = f->DBGrid1View;
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        test::ShowActive(f);
        EXPECT_TRUE(test::HasKeyboardSoon(f));
        f->Et_MemberNo->setFocus();
        test::TypeAndEnter("M070");
        f->CT_ISBN->setFocus();
        test::TypeAndEnter("9787000000001");
        for (int c = 0; c < s.grid->model()->columnCount(); ++c)
            if (s.grid->model()->headerData(c, Qt::Horizontal).toString() == u"租金")
                s.column = c;
        s.held = [f] { return f->Lines.empty() ? QString() : QString::number(f->Lines[0].money_s); };
        s.saved = [this] { return test::RowCount(WQdb(), "wq_sellmemo"); };
        return s;
    }

protected:
    static bool editorOpen(const Scene& s) { return s.grid->indexWidget(s.grid->currentIndex()) != nullptr; }
    // Text typed into the scene's cell on the first line, as the keyboard sends it, without Enter: the
    // cell's editor stays open with it.
    static void typeIntoCell(Scene& s, const char* text) {
        s.grid->setFocus();
        s.grid->setCurrentIndex(s.grid->model()->index(0, s.column));
        test::PressKeys(text);
        ASSERT_TRUE(editorOpen(s)) << "no editor opened";
    }

    QString store_;
};

using F = OpenCellEditTest;
struct Window {
    const char* name;
    Scene (F::*make)();
    const char* closeButton;
};
const Window kWindows[] = {
    {"进货单", &F::purchase, "CloseBtn"},
    {"进货退货单", &F::purchaseReturn, "CloseBtn"},
    {"批销单", &F::sales, "CloseBtn"},
    {"销售退货单", &F::salesReturn, "CloseBtn"},
    {"临时单据处理", &F::temporaryOrders, "Btn_Close"},
    {"盘点", &F::stockTaking, "BTN_Close"},
    {"零售", &F::till, "CloseBtn"},
    {"租书", &F::rentalCounter, "CloseBtn"},
};

} // namespace

// 3 typed into the cell and left open: each way of closing asks 确认退出吗？ once; No keeps the window
// and the 3 in the line, Yes (over a 4 typed the same way) closes it and writes nothing.
TEST_F(OpenCellEditTest, AFigureInAnOpenEditorIsAskedAboutAtEveryClose) {
    for (const Window& w : kWindows) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(w.name) + " " + way.name);
            Scene s = (this->*w.make)();
            if (HasFatalFailure())
                return;
            const QString before = s.saved();
            const QString was = s.held();
            typeIntoCell(s, "3");
            if (HasFatalFailure())
                return;
            EXPECT_EQ(s.held(), was) << "the figure is still only in the editor";
            prompts->clear();
            prompts->answer(ui::Answer::No); // 确认退出吗？
            way.close(s, w.closeButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认退出吗？")});
            EXPECT_TRUE(s.window->isVisible());
            EXPECT_EQ(s.held(), QStringLiteral("3")) << "the figure typed";

            typeIntoCell(s, "4");
            if (HasFatalFailure())
                return;
            prompts->clear();
            prompts->answer(ui::Answer::Yes);
            way.close(s, w.closeButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !s.window->isVisible(); }));
            EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认退出吗？")});
            EXPECT_EQ(s.saved(), before);
        }
    }
}

// Esc in an open cell editor drops the figure typed: the line keeps its value, the window stays and asks
// nothing, the keyboard stays in the grid. Esc with no editor open is the window's own: its question
// (No keeps the window and the line), or a close where the window asks nothing.
TEST_F(OpenCellEditTest, EscInAnOpenEditorPutsBackTheCellsValueAndEscWithoutOneIsTheWindows) {
    struct Case {
        const char* name;
        Scene (F::*make)();
        const char* question; // the window's Esc; none where it closes at once
    } cases[] = {
        {"进货单", &F::purchase, "确认退出吗？"},       {"进货退货单", &F::purchaseReturn, "确认退出吗？"},
        {"报订单", &F::supplierOrder, "确认退出吗？"},  {"转仓单", &F::transfer, "确认退出吗？"},
        {"批销单", &F::sales, "确认退出吗？"},          {"销售退货单", &F::salesReturn, "确认退出吗？"},
        {"临时单据处理", &F::temporaryOrders, nullptr}, // a saved line: nothing unwritten to ask about
        {"盘点", &F::stockTaking, "确认退出吗？"},      {"零售", &F::till, "确认退出吗？"},
        {"租书", &F::rentalCounter, "确认退出吗？"},    {"分发", &F::distribution, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = (this->*c.make)();
        if (HasFatalFailure())
            return;
        const QString before = s.saved();
        const QString was = s.held();
        typeIntoCell(s, "50");
        if (HasFatalFailure())
            return;
        prompts->clear();
        test::PressKey(Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'|').toStdString();
        EXPECT_TRUE(s.front()->isVisible());
        EXPECT_FALSE(editorOpen(s));
        EXPECT_EQ(s.held(), was) << "the figure typed is dropped";
        EXPECT_EQ(QApplication::focusWidget(), s.grid) << "the keyboard stays on the cell";

        prompts->clear();
        if (c.question)
            prompts->answer(ui::Answer::No);
        const QPointer<QWidget> front = s.front();
        test::PressKey(Qt::Key_Escape);
        if (c.question) {
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.question)});
            EXPECT_TRUE(s.front()->isVisible());
            EXPECT_EQ(s.held(), was);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !front || !front->isVisible(); }));
            EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'|').toStdString();
        }
        EXPECT_EQ(s.saved(), before);
    }
}

// A figure the line refuses, typed and left open: each way of closing tells the refusal once, while
// the window stands, asks nothing after it, and the window stays with the line as it was. Refused by
// the column's range (a count past what a line takes) and by the line's own check (折扣 above 1).
TEST_F(OpenCellEditTest, ARefusedFigureInAnOpenEditorIsToldAndKeepsTheWindow) {
    struct Case {
        const Window& window;
        const char* field;
        const char* figure;
        const char* told; // a word of the refusal
    } cases[] = {
        {kWindows[0], "book_num", "1234567", "1234567"},
        {kWindows[0], "discount", "1.5", "折扣"},
        {kWindows[1], "book_num", "1234567", "1234567"},
        {kWindows[2], "book_num", "1234567", "1234567"},
        {kWindows[2], "discount", "1.5", "折扣"},
        {kWindows[3], "book_num", "1234567", "1234567"},
        {kWindows[4], "book_num", "1234567", "1234567"},
        {kWindows[5], "LIB_LOW", "1234567", "1234567"},
        {kWindows[6], "book_num", "1234567", "1234567"},
        {kWindows[6], "discount", "1.5", "1.5"},
        // The rental counter's model refuses by its answer: the scene's cell is already 租金.
        {kWindows[7], nullptr, "99999999999", "租金"},
    };
    for (const Case& c : cases) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(c.window.name) + " " + (c.field ? c.field : "") + " " + way.name);
            Scene s = (this->*c.window.make)();
            if (HasFatalFailure())
                return;
            if (c.field)
                onField(s, s.lines, c.field);
            const QString was = s.held();
            typeIntoCell(s, c.figure);
            if (HasFatalFailure())
                return;
            prompts->clear();
            way.close(s, c.window.closeButton);
            const bool toldWhileStanding = s.window->isVisible() && prompts->texts().size() == 1;
            QCoreApplication::processEvents(); // nothing more waits to be told
            ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(u'|').toStdString();
            EXPECT_TRUE(prompts->texts().front().contains(QString::fromUtf8(c.told)))
                << prompts->texts().front().toStdString();
            EXPECT_TRUE(toldWhileStanding) << "told after the close had gone on";
            EXPECT_TRUE(s.window->isVisible());
            EXPECT_EQ(s.held(), was);
            EXPECT_FALSE(editorOpen(s));
        }
    }
}

// A question that decides on the lines, asked with a figure still in a cell's editor: the figure is
// written first; refused, it is told and the question is not asked; taken, the question is asked and
// a Yes saves the figure.
TEST_F(OpenCellEditTest, AQuestionOnTheLinesWritesTheOpenFigureFirst) {
    struct Case {
        const char* question;
        Scene (F::*make)();
        std::function<void(Scene&)> ask; // the clerk's click
        const char* savedFigure;         // the count a Yes saves, read back; none where it saves nothing
    } cases[] = {
        {"确认保存吗？", &F::purchase,
         [](Scene& s) { QTest::mouseClick(s.window->findChild<QPushButton*>("SaveBtn"), Qt::LeftButton); },
         "select max(book_num) from wq_loadmemo"},
        {"确认保存吗？", &F::sales,
         [](Scene& s) { QTest::mouseClick(s.window->findChild<QPushButton*>("SaveBtn"), Qt::LeftButton); },
         "select max(book_num) from wq_sellmemo"},
        {"确认保存吗？", &F::temporaryOrders,
         [](Scene& s) { QTest::mouseClick(s.window->findChild<QPushButton*>("Btn_Save"), Qt::LeftButton); },
         "select max(book_num) from jx_classorder"},
        {"统一修改备注吗？", &F::purchase,
         [](Scene& s) {
             auto* f = static_cast<orders::TBookInForm*>(s.window.get());
             f->cb_UptType->setCurrentText(QStringLiteral("备注"));
             QTest::mouseClick(f->Btn_UptAll, Qt::LeftButton);
         },
         nullptr},
        {"统一修改备注吗？", &F::sales,
         [](Scene& s) {
             auto* f = static_cast<orders::TBookSellForm*>(s.window.get());
             f->cb_UptType->setCurrentText(QStringLiteral("备注"));
             QTest::mouseClick(f->Btn_UptAll, Qt::LeftButton);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        for (const bool refused : {true, false}) {
            Scene s = (this->*c.make)();
            SCOPED_TRACE(s.window->windowTitle().toStdString() + " " + c.question +
                         (refused ? " refused" : ""));
            if (HasFatalFailure())
                return;
            const QString before = s.saved();
            const QString was = s.held();
            typeIntoCell(s, refused ? "1234567" : "3");
            if (HasFatalFailure())
                return;
            prompts->clear();
            if (!refused) {
                prompts->answer(ui::Answer::Yes);
                prompts->answerCautiously(); // whatever the save asks after
            }
            c.ask(s);
            QCoreApplication::processEvents();
            const QStringList texts = prompts->texts();
            ASSERT_FALSE(texts.isEmpty());
            if (refused) {
                EXPECT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
                EXPECT_TRUE(texts.front().contains(QStringLiteral("1234567"))) << texts.front().toStdString();
                EXPECT_EQ(s.held(), was);
                EXPECT_EQ(s.saved(), before);
            } else {
                EXPECT_EQ(texts.front(), QString::fromUtf8(c.question)) << texts.join(u'|').toStdString();
                if (c.savedFigure)
                    EXPECT_EQ(WQdb().scalar(QLatin1String(c.savedFigure)).toString(), QStringLiteral("3"))
                        << texts.join(u'|').toStdString();
                else
                    EXPECT_EQ(s.held(), QStringLiteral("3"));
            }
            prompts->dropAnswers();
        }
    }
}

// Any other question asked over a figure still in a cell's editor (确认操作新单吗？ of an order window,
// whose button leaves the keyboard in the cell): the figure's refusal is told before the question
// opens, not inside it.
TEST_F(OpenCellEditTest, ARefusalIsToldBeforeAnyQuestionOpens) {
    Scene s = purchase();
    if (HasFatalFailure())
        return;
    typeIntoCell(s, "1234567");
    if (HasFatalFailure())
        return;
    prompts->clear();
    prompts->answerCautiously(); // 确认操作新单吗？ No
    QTest::mouseClick(s.window->findChild<QPushButton*>("AddBtn"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts->texts().size(), 2) << prompts->texts().join(u'|').toStdString();
    EXPECT_TRUE(prompts->texts().front().contains(QStringLiteral("1234567")));
    EXPECT_EQ(prompts->texts().back(), QStringLiteral("确认操作新单吗？"));
    EXPECT_EQ(s.held(), QStringLiteral("0"));
}
