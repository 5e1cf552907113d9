// A code scanned while a window a scanner types into asks a question: the order windows, the
// temporary orders, stock-taking, the stock alert and the till. The scanner's digits and Enter go
// to the focused window as a scanner sends them; the question stays open until N, nothing is
// written meanwhile, the window keeps its lines and the code waits in the window's code box. And a
// figure the lines grid of such a window refuses, told once with the program's own box.
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookSaleForm.h"
#include "stock/CheckForm.h"
#include "stock/FM_BookHistory.h"
#include "stock/LibAlertForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/QtLog.h"
#include "support/WindowKeys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace {

// A window shown with the keyboard and one line scanned in, and how to make it ask.
struct Scene {
    std::unique_ptr<QWidget> window;
    QLineEdit* codeBox = nullptr;
    QTableView* grid = nullptr;        // the lines grid of an order window
    std::function<void()> ask;         // the clerk's key or click that raises the question
    const db::Dataset* data = nullptr; // the lines the window holds
    std::function<QString()> written;  // what a Yes would change: read from the database, or the lines
    int lines() const { return data->recordCount(); }
    // The book of each line, in order.
    std::vector<int> books() const {
        std::vector<int> ids;
        for (int r = 0; r < data->recordCount(); ++r)
            ids.push_back(data->valueAt(r, data->fieldIndex(QStringLiteral("book_id"))).toInt());
        return ids;
    }
};

// A box's act: a code scanned into it (its digits and Enter), whether the box is still open then,
// and the key that answers it.
test::ModalBoxes::Act ScanThen(const char* code, Qt::Key answer, bool& openAfterEnter) {
    return [code, answer, &openAfterEnter](QMessageBox& box) {
        test::PressKeys(code);
        test::PressKey(Qt::Key_Return);
        openAfterEnter = box.isVisible();
        test::PressKey(answer);
    };
}

class ScanIntoQuestionsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        store_ = core::G().Gs_StoreNo;
        test::AddShopBooks(WQdb(), store_, {1, 2, 3});
        test::AddShopPartners(WQdb(), store_);
    }

    // The window shown with the keyboard in its code box, book 1 scanned in.
    static void showAndScan(QWidget* window, QLineEdit* codeBox) {
        test::ShowAndScan(window, codeBox);
        codeBox->setFocus();
    }

public:
    // The windows, each shown with the keyboard and one line scanned in.
    template <class Form> Scene orderWindow(Form* f, const char* partner, const char* header) {
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        s.grid = f->Grid;
        f->cbx_jump->setChecked(false); // the code box keeps the keyboard, as when scanning on
        f->CT_Client_ID->setText(QLatin1String(partner));
        f->CT_Client_IDEnter();
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        showAndScan(f, f->CT_ISBN);
        s.data = f->LinesModel()->dataset();
        s.written = [this, header] { return test::RowCount(WQdb(), header); };
        return s;
    }
    Scene sales() { return orderWindow(new orders::TBookSellForm(QStringLiteral("S")), "1001", "wq_sell"); }
    Scene purchase() { return orderWindow(new orders::TBookInForm(QStringLiteral("I")), "7", "wq_loading"); }
    Scene supplierOrder() {
        return orderWindow(new orders::TBookInForm(QStringLiteral("X")), "7", "wq_loading");
    }
    Scene salesReturn() {
        return orderWindow(new orders::TBookSellForm(QStringLiteral("C")), "1001", "wq_sell");
    }
    Scene transfer() { return orderWindow(new orders::TBookInForm(QStringLiteral("L")), "7", "wq_loading"); }
    Scene purchaseReturn() {
        return orderWindow(new orders::TBookInForm(QStringLiteral("B")), "7", "wq_loading");
    }
    Scene temporaryOrders() {
        auto* f = new orders::TFM_ClassOrder;
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cbx_jump->setChecked(false);
        showAndScan(f, f->CT_ISBN);
        s.data = &f->TQ_ClassOrder;
        s.written = [this] { return test::RowCount(WQdb(), "jx_classorder"); };
        return s;
    }
    Scene stockTaking() {
        auto* f = new stock::TCheckForm;
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cb_QueryType->setCurrentText(QStringLiteral("ISBN"));
        showAndScan(f, f->CT_ISBN);
        s.data = &f->TQ_Check;
        s.written = [this] { return test::RowCount(WQdb(), "wq_libup_history"); };
        return s;
    }
    // Stock-taking begun (开始盘点), one line counted.
    Scene stockTakingBegun() {
        auto* f = new stock::TCheckForm;
        prompts->answer(ui::Answer::Yes); // 确认开始新的盘点?
        f->BTN_StartClick();
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cb_QueryType->setCurrentText(QStringLiteral("ISBN"));
        showAndScan(f, f->CT_ISBN);
        s.data = &f->TQ_Check;
        s.written = [f] { return f->BTN_Start->text(); };
        return s;
    }
    Scene stockAlert() {
        auto* f = new stock::TLibAlertForm;
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->PageControl1->setCurrentIndex(0);
        showAndScan(f, f->CT_ISBN);
        f->CT_ISBN->clear(); // the box keeps its last code
        s.data = &f->TQ_LibAlertSet;
        if (s.lines() > 0) {
            f->TQ_LibAlertSet.setValue(QStringLiteral("LIB_LOW"), 5);
            f->TQ_LibAlertSet.post();
        }
        s.written = [this] {
            return WQdb()
                .scalar("select coalesce(sum(lib_low),0) from wq_libup where store_no=:s", {{"s", store_}})
                .toString();
        };
        return s;
    }
    Scene till() {
        auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cbx_jump->setChecked(false);
        showAndScan(f, f->CT_ISBN);
        s.data = &f->TQ_BookSInfo;
        s.written = [f] { return QString::number(f->TQ_BookSInfo.asInteger(QStringLiteral("book_num"))); };
        return s;
    }

protected:
    QString store_;
};

} // namespace

// Every question of these windows that drops the lines, saves or changes them: a scanner's 13
// digits and Enter into it answer nothing, and once it is answered the code is the next line.
TEST_F(ScanIntoQuestionsTest, AScanAnswersNoQuestionOfAScannersWindow) {
    using F = ScanIntoQuestionsTest;
    struct Case {
        const char* question;
        Scene (F::*make)();
        std::function<void(Scene&)> ask; // the clerk's key or click
    } cases[] = {
        {"确认退出吗？", &F::sales, [](Scene&) { test::PressKey(Qt::Key_Escape); }},
        {"确认操作新单吗？", &F::sales,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("AddBtn"))->click(); }},
        {"确认保存吗？", &F::sales,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click(); }},
        {"真的要删除这条书目信息吗", &F::sales,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("BTN_MDel"))->click(); }},
        {"确认退出吗？", &F::purchase, [](Scene&) { test::PressKey(Qt::Key_Escape); }},
        {"确认操作新单吗？", &F::purchase,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("AddBtn"))->click(); }},
        {"确认保存吗？", &F::purchase,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click(); }},
        {"真的要删除这条书目信息吗", &F::purchase,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("BTN_MDel"))->click(); }},
        {"确认退出吗？", &F::temporaryOrders, [](Scene&) { test::PressKey(Qt::Key_Escape); }},
        {"确认保存吗？", &F::temporaryOrders,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("Btn_Save"))->click(); }},
        {"还有未保存的明细，确认清除吗？", &F::temporaryOrders,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("Btn_Clear"))->click(); }},
        {"确认退出吗？", &F::stockTaking, [](Scene&) { test::PressKey(Qt::Key_Escape); }},
        {"确认清除列表记录吗?", &F::stockTaking,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("BTN_Clear"))->click(); }},
        {"将改变库存下限，确认此操作吗？", &F::stockAlert,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); }},
        {"统一修改数量？", &F::till,
         [](Scene& s) {
             auto* quantity = s.window->findChild<QLineEdit*>(QStringLiteral("Et_BookNum"));
             quantity->setFocus();
             test::PressKeys("3");
             test::PressKey(Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        Scene s = (this->*c.make)();
        SCOPED_TRACE(s.window->windowTitle().toStdString() + " " + c.question);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(s.lines(), 1);
        const QString before = s.written();
        bool openAfterEnter = false;
        QString writtenWhileOpen;
        QStringList asked;
        {
            test::ProgramBoxes boxes;
            test::ModalBoxes answer({[&](QMessageBox& box) {
                test::PressKeys("9787000000002");
                test::PressKey(Qt::Key_Return);
                openAfterEnter = box.isVisible();
                writtenWhileOpen = s.written();
                test::PressKey(Qt::Key_N);
            }});
            c.ask(s);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.texts().isEmpty(); }));
            asked = answer.texts();
        }
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.question)});
        EXPECT_TRUE(openAfterEnter) << "the scanner's Enter answered the question";
        EXPECT_EQ(writtenWhileOpen, before);
        EXPECT_EQ(s.written(), before);
        EXPECT_TRUE(s.window->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.lines() == 2; })) << "the scan was lost";
        EXPECT_EQ(s.books(), (std::vector<int>{1, 2}));
        EXPECT_EQ(s.codeBox->text(), QString());
    }
}

// A question asked the moment the box before it closed, before the window manager gave the keyboard
// back to the window (no window has it then): it is still the window's question, and a scan answers
// it no more than the first. Each question before the last is clicked Yes (OK); a code scanned into
// every later one leaves it open, the last is closed with Esc, and what its Yes would do is not done.
// Once the chain is over, each code is a line of its own.
TEST_F(ScanIntoQuestionsTest, AScanAnswersNoLaterQuestionOfAChain) {
    using F = ScanIntoQuestionsTest;
    const auto payCash = [](Scene& s) {
        auto* cash = s.window->findChild<QLineEdit*>(QStringLiteral("Et_Cash"));
        cash->setText(QStringLiteral("100"));
        cash->setFocus();
        test::PressKey(Qt::Key_Return);
    };
    struct Case {
        QStringList questions;
        Scene (F::*make)();
        std::function<void(Scene&)> ask;     // the clerk's key or click
        std::function<QString(Scene&)> done; // what the last question's Yes would change
    } cases[] = {
        {{"进货方式没有选为现金或支票，改为现金吗？", "确认保存吗？"},
         &F::purchase,
         payCash,
         [](Scene& s) { return s.written(); }},
        {{"出货方式没有选为现金或支票，改为现金吗？", "确认保存吗？"},
         &F::sales,
         payCash,
         [](Scene& s) { return s.written(); }},
        {{"结束盘点吗?", "保存现在盘点记录吗?", "注意!你的选择是:部分书目盘点. 继续吗?"},
         &F::stockTakingBegun,
         [](Scene& s) { s.window->findChild<QPushButton*>(QStringLiteral("BTN_Start"))->click(); },
         [](Scene& s) { return s.written(); }},
        {{"注意!会员身份已到期!",
          "折扣全部改成一样请选:[是]，按设置修改各条折扣请选:[否]，不做改变请选:[取消]"},
         &F::till,
         [](Scene& s) {
             s.window->findChild<QLineEdit*>(QStringLiteral("Et_MemberNo"))->setFocus();
             test::PressKeys("M002");
             test::PressKey(Qt::Key_Return);
         },
         [](Scene& s) {
             const db::Dataset& lines = static_cast<retail::TBookSaleForm*>(s.window.get())->TQ_BookSInfo;
             return lines.valueAt(0, lines.fieldIndex(QStringLiteral("discount"))).toString();
         }},
    };
    const QScopedValueRollback<QString> mayPayAndCount(core::G().Gs_OperatorId, QStringLiteral("01"));
    WQdb().execSql("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                   "values(:s,31,'M','M002','会员31',0.85,0,:e)",
                   {{"s", store_}, {"e", QDateTime::currentDateTime().addDays(-1)}});
    for (const Case& c : cases) {
        Scene s = (this->*c.make)();
        SCOPED_TRACE(s.window->windowTitle().toStdString() + " " + c.questions.last().toStdString());
        if (HasFatalFailure())
            return;
        ASSERT_EQ(s.lines(), 1);
        const QString before = c.done(s);
        std::vector<bool> openAfterEnter;
        QStringList asked;
        {
            test::ProgramBoxes boxes;
            std::deque<test::ModalBoxes::Act> acts;
            for (qsizetype i = 0; i < c.questions.size(); ++i) {
                const bool last = i + 1 == c.questions.size();
                acts.push_back([&, first = i == 0, last, book = i + 1](QMessageBox& box) {
                    if (!first) {
                        test::PressKeys(QStringLiteral("978700000000%1").arg(book).toLatin1().constData());
                        test::PressKey(Qt::Key_Return);
                        openAfterEnter.push_back(box.isVisible());
                    }
                    if (last)
                        test::PressKey(Qt::Key_Escape);
                    else if (QAbstractButton* yes = box.button(QMessageBox::Yes))
                        yes->click();
                    else
                        box.button(QMessageBox::Ok)->click();
                });
            }
            test::ModalBoxes answer(std::move(acts));
            c.ask(s);
            asked = answer.texts();
        }
        EXPECT_EQ(asked, c.questions) << asked.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(openAfterEnter, std::vector<bool>(c.questions.size() - 1, true))
            << "the scanner's Enter answered a question";
        EXPECT_TRUE(s.window->isVisible());
        // The codes are the last lines, each its own, in the order scanned.
        std::vector<int> scanned;
        for (int book = 2; book <= c.questions.size(); ++book)
            scanned.push_back(book);
        const auto last = [&] {
            const std::vector<int> books = s.books();
            return books.size() < scanned.size()
                       ? books
                       : std::vector<int>(books.end() - scanned.size(), books.end());
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return last() == scanned; })) << "a scan was lost";
        EXPECT_EQ(c.done(s), before);
        EXPECT_EQ(s.codeBox->text(), QString());
    }
}

// Two codes scanned into two questions the clerk raises in a row, 确认退出吗？ and then 确认操作新单吗？ of
// a 进货单, both answered 否: two lookups once the questions are over, not one code glued of both.
TEST_F(ScanIntoQuestionsTest, TwoCodesScannedIntoTwoQuestionsInARowAreTwoLines) {
    Scene s = purchase();
    if (HasFatalFailure())
        return;
    auto* f = static_cast<orders::TBookInForm*>(s.window.get());
    const auto scanThenNo = [](const char* code) {
        return [code](QMessageBox&) {
            test::PressKeys(code);
            test::PressKey(Qt::Key_Return);
            test::PressKey(Qt::Key_N);
        };
    };
    QStringList asked;
    {
        test::ProgramBoxes boxes;
        test::ModalBoxes answer({scanThenNo("9787000000002"), scanThenNo("9787000000003")});
        test::PressKey(Qt::Key_Escape);
        f->findChild<QPushButton*>(QStringLiteral("AddBtn"))->click();
        asked = answer.texts();
    }
    EXPECT_EQ(asked, (QStringList{"确认退出吗？", "确认操作新单吗？"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.lines() == 3; })) << "a scan was lost";
    const db::Dataset& lines = f->TQ_BookInInfo;
    QStringList codes;
    for (int r = 0; r < lines.recordCount(); ++r)
        codes << lines.valueAt(r, lines.fieldIndex(QStringLiteral("isbn"))).toString().trimmed();
    EXPECT_EQ(codes, (QStringList{"9787000000001", "9787000000002", "9787000000003"}));
    EXPECT_EQ(s.codeBox->text(), QString());
}

// A code scanned right after a save, into its message, neither closes the message nor is lost: once
// the message is clicked away the code is the next line.
TEST_F(ScanIntoQuestionsTest, ACodeScannedIntoTheSaveMessageIsTheNextLine) {
    using F = ScanIntoQuestionsTest;
    const struct {
        const char* message;
        Scene (F::*make)();
        const char* saveButton;
    } cases[] = {{"成功保存记录", &F::sales, "SaveBtn"},
                 {"成功保存记录", &F::purchase, "SaveBtn"},
                 {"保存完毕!", &F::temporaryOrders, "Btn_Save"}};
    for (const auto& c : cases) {
        Scene s = (this->*c.make)();
        SCOPED_TRACE(s.window->windowTitle().toStdString() + " " + c.message);
        if (HasFatalFailure())
            return;
        const QString saved = s.written();
        bool openAfterEnter = false;
        int linesAfterSave = 0;
        QStringList asked;
        {
            test::ProgramBoxes boxes;
            const test::ModalBoxes::Act act = [&](QMessageBox& box) {
                if (box.text() != QString::fromUtf8(c.message)) {
                    box.button(QMessageBox::Yes)->click();
                    return;
                }
                test::PressKeys("9787000000002");
                test::PressKey(Qt::Key_Return);
                openAfterEnter = box.isVisible();
                test::PressKey(Qt::Key_Y);
            };
            test::ModalBoxes answer({act, act});
            s.window->findChild<QPushButton*>(QLatin1String(c.saveButton))->click();
            linesAfterSave = s.lines();
            asked = answer.texts();
        }
        EXPECT_EQ(asked.value(asked.size() - 1), QString::fromUtf8(c.message))
            << asked.join(u'|').toStdString();
        EXPECT_TRUE(openAfterEnter) << "the scanner's Enter closed the message";
        EXPECT_NE(s.written(), saved) << "nothing was saved";
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.lines() == linesAfterSave + 1; })) << "the scan was lost";
        EXPECT_EQ(s.codeBox->text(), QString());
    }
}

// The warnings an order window gives as a line's figure is typed (more copies than the shelf holds,
// more returned than bought or sold, a sale's discount at or below the purchase's) stay warnings, but
// a code scanned while one is open neither closes it nor is lost: once each is clicked away, each
// code is a line of its own, in the order scanned, and the line warned about keeps its figure.
TEST_F(ScanIntoQuestionsTest, ACodeScannedIntoALineWarningIsTheNextLine) {
    using F = ScanIntoQuestionsTest;
    core::SetConfigValue(QStringLiteral("SELLQRYINDISCOUNT"), QStringLiteral("1"));
    const struct {
        Scene (F::*make)();
        const char* field;
        const char* typed;
        QStringList warnings;
    } cases[] = {
        {&F::sales, "book_num", "60", {"注意!此书库存不够"}},
        {&F::sales, "discount", "0.5", {"注意!批销折扣小于等于进货折扣"}},
        {&F::salesReturn, "book_num", "1", {"注意！退货数量不准确。售：0  退：0  余：0"}},
        {&F::purchaseReturn,
         "book_num",
         "60",
         {"注意!此书库存不够", "注意！退货数量不准确。进：0  退：0  余：0"}},
    };
    for (const auto& c : cases) {
        Scene s = (this->*c.make)();
        SCOPED_TRACE(s.window->windowTitle().toStdString() + " " + c.warnings.first().toStdString());
        if (HasFatalFailure())
            return;
        ASSERT_EQ(s.lines(), 1);
        auto* model = qobject_cast<db::DatasetModel*>(s.grid->model());
        ASSERT_NE(model, nullptr);
        s.grid->setFocus();
        s.grid->setCurrentIndex(model->index(0, model->columnOfField(QLatin1String(c.field))));
        test::PressKeys(c.typed);
        std::vector<bool> openAfterEnter;
        QStringList warned;
        {
            test::ProgramBoxes boxes;
            std::deque<test::ModalBoxes::Act> acts;
            for (qsizetype i = 0; i < c.warnings.size(); ++i)
                acts.push_back([&, book = i + 2](QMessageBox& box) {
                    test::PressKeys(QStringLiteral("978700000000%1").arg(book).toLatin1().constData());
                    test::PressKey(Qt::Key_Return);
                    openAfterEnter.push_back(box.isVisible());
                    test::PressKey(Qt::Key_Y);
                });
            test::ModalBoxes answer(std::move(acts));
            test::PressKey(Qt::Key_Return); // the figure's Enter
            EXPECT_TRUE(QTest::qWaitFor([&] { return answer.texts().size() >= c.warnings.size(); }));
            warned = answer.texts();
        }
        EXPECT_EQ(warned, c.warnings) << warned.join(u'|').toStdString();
        EXPECT_EQ(openAfterEnter, std::vector<bool>(c.warnings.size(), true))
            << "the scanner's Enter closed it";
        std::vector<int> books{1};
        for (int book = 2; book <= c.warnings.size() + 1; ++book)
            books.push_back(book);
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.books() == books; })) << "a scan was lost";
        EXPECT_EQ(s.books(), books);
        EXPECT_EQ(s.data->valueAt(0, s.data->fieldIndex(QLatin1String(c.field))).toDouble(),
                  QString::fromLatin1(c.typed).toDouble());
        EXPECT_EQ(s.codeBox->text(), QString());
    }
}

// A line refused as it is stored (a discount above 1) keeps the discount it held: a code scanned into
// the refusal neither closes it nor is lost, the refusal is told once, and once it is clicked away
// the code is the next line.
TEST_F(ScanIntoQuestionsTest, ACodeScannedIntoALineRefusalIsTheNextLine) {
    using F = ScanIntoQuestionsTest;
    const struct {
        Scene (F::*make)();
        const char* refusal;
    } cases[] = {{&F::sales, "折扣必须在0到1之间"}, {&F::purchase, "折扣不能大于1"}};
    for (const auto& c : cases) {
        Scene s = (this->*c.make)();
        SCOPED_TRACE(s.window->windowTitle().toStdString());
        if (HasFatalFailure())
            return;
        auto* model = qobject_cast<db::DatasetModel*>(s.grid->model());
        ASSERT_NE(model, nullptr);
        const int discount = s.data->fieldIndex(QStringLiteral("discount"));
        const QVariant held = s.data->valueAt(0, discount);
        s.grid->setFocus();
        s.grid->setCurrentIndex(model->index(0, model->columnOfField(QStringLiteral("discount"))));
        test::PressKeys("1.5");
        bool openAfterEnter = false;
        QStringList asked;
        {
            test::ProgramBoxes boxes;
            test::ModalBoxes answer({ScanThen("9787000000002", Qt::Key_Y, openAfterEnter),
                                     [](QMessageBox&) { test::PressKey(Qt::Key_Y); },
                                     [](QMessageBox&) { test::PressKey(Qt::Key_Y); }});
            test::PressKey(Qt::Key_Return); // the figure's Enter
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.lines() == 2; })) << "the scan was lost";
            QCoreApplication::processEvents();
            asked = answer.texts();
        }
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.refusal)}) << asked.join(u'|').toStdString();
        EXPECT_TRUE(openAfterEnter) << "the scanner's Enter closed it";
        EXPECT_EQ(s.books(), (std::vector<int>{1, 2}));
        EXPECT_EQ(s.data->valueAt(0, discount), held);
        EXPECT_EQ(s.codeBox->text(), QString());
    }
}

// A figure a grid's line refuses, typed into its cell and left with Enter, Tab or a click on another
// cell, in every grid that checks what is typed, with the program's own boxes: told once, after the
// cell's editor has closed (a box opened while it commits took the focus from it, which committed the
// figure again and closed it under the view: a second box, then a crash); the line keeps the figure it
// held; and a click on the cell with the correction typed and Enter is taken, with no further box.
TEST_F(ScanIntoQuestionsTest, ARefusedCellIsToldOnceAndItsCorrectionTaken) {
    using F = ScanIntoQuestionsTest;
    const struct {
        Scene (F::*make)();
        const char* field;
        const char* typed;
        const char* refusal; // the message, or how it begins
        const char* correction;
    } grids[] = {
        {&F::purchase, "discount", "1.5", "折扣不能大于1", "0.6"},
        {&F::purchaseReturn, "discount", "1.5", "折扣不能大于1", "0.6"},
        {&F::supplierOrder, "discount", "1.5", "折扣不能大于1", "0.6"},
        {&F::transfer, "discount", "1.5", "折扣不能大于1", "0.6"},
        {&F::sales, "discount", "1.5", "折扣必须在0到1之间", "0.6"},
        {&F::salesReturn, "discount", "1.5", "折扣必须在0到1之间", "0.6"},
        {&F::temporaryOrders, "discount", "1.5", "折扣不能大于1", "0.6"},
        {&F::till, "price", "-5", "“单价”的值“-5”超出范围", "18"},
        {&F::stockTaking, "lib_low", "1234567", "“盘点数”的值“1234567”超出范围", "3"},
        {&F::stockAlert, "lib_low", "1234567", "“库存下限”的值“1234567”超出范围", "3"},
    };
    // The till's price is typed over only where the setting allows it.
    const QScopedValueRollback<QString> pricesTyped(core::G().Gs_OutUpdatePrice, QStringLiteral("1"));
    enum class Leave { Enter, Tab, Click };
    for (const auto& g : grids) {
        for (const Leave leave : {Leave::Enter, Leave::Tab, Leave::Click}) {
            Scene s = (this->*g.make)();
            SCOPED_TRACE(s.window->windowTitle().toStdString() + " " + g.field + " left with " +
                         std::to_string(int(leave)));
            if (HasFatalFailure())
                return;
            ASSERT_EQ(s.lines(), 1);
            QTableView* grid = nullptr;
            db::DatasetModel* model = nullptr;
            for (auto* view : s.window->findChildren<QTableView*>())
                if (auto* m = qobject_cast<db::DatasetModel*>(view->model()); m && m->dataset() == s.data)
                    std::tie(grid, model) = std::pair{view, m};
            ASSERT_NE(grid, nullptr) << "no grid shows the lines";
            const int field = s.data->fieldIndex(QLatin1String(g.field));
            const QModelIndex cell = model->index(0, model->columnOfField(QLatin1String(g.field)));
            ASSERT_TRUE(cell.isValid());
            const QModelIndex elsewhere = model->index(0, cell.column() == 0 ? 1 : 0);
            const QVariant held = s.data->valueAt(0, field);
            const auto click = [grid](const QModelIndex& at) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            };
            test::QtLog log;
            QStringList told;
            QVariant heldAfterRefusal;
            {
                test::ProgramBoxes boxes;
                const test::ModalBoxes::Act yes = [](QMessageBox&) { test::PressKey(Qt::Key_Y); };
                test::ModalBoxes answer({yes, yes, yes});
                grid->setFocus();
                grid->setCurrentIndex(cell);
                test::PressKeys(g.typed);
                if (leave == Leave::Click)
                    click(elsewhere);
                else
                    test::PressKey(leave == Leave::Enter ? Qt::Key_Return : Qt::Key_Tab);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.texts().isEmpty(); })) << "no refusal";
                ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
                QCoreApplication::processEvents(); // what the refusal's box left queued comes now
                heldAfterRefusal = s.data->valueAt(0, field);
                ASSERT_TRUE(test::HasKeyboardSoon(s.window.get()));
                click(cell);
                test::PressKeys(g.correction);
                test::PressKey(Qt::Key_Return);
                QCoreApplication::processEvents();
                told = answer.texts();
            }
            ASSERT_FALSE(told.isEmpty());
            EXPECT_TRUE(told.first().startsWith(QString::fromUtf8(g.refusal))) << told.first().toStdString();
            EXPECT_EQ(told.size(), 1) << "told more than once: " << told.join(u'|').toStdString();
            EXPECT_EQ(heldAfterRefusal, held) << "the refused figure stayed in the line";
            EXPECT_EQ(s.data->valueAt(0, field).toDouble(), QString::fromLatin1(g.correction).toDouble())
                << "the correction was not taken";
            EXPECT_EQ(s.data->state(), db::Dataset::State::Browse);
            EXPECT_EQ(s.lines(), 1);
            EXPECT_FALSE(log.saw(QStringLiteral("does not belong to this view")));
        }
    }
}

// A book handed over from the trading history that a window opened is that window's work: the
// question it raises there (the book is listed already) is guarded by the window's code box while the
// keyboard is in the history, so a scan neither answers it nor lists the book twice, and the code
// is the window's next lookup once it is answered. The history goes with the window that opened it.
TEST_F(ScanIntoQuestionsTest, AScanAnswersNoQuestionOfAHandOverFromTheTradingHistory) {
    using F = ScanIntoQuestionsTest;
    const QScopedValueRollback<QString> mayQuery(core::G().Gs_OperatorId, QStringLiteral("01"));
    // Book 1 bought from 人民社 and sold to 新华书店: the history of each window lists it.
    const struct {
        const char *head, *lines, *orderNo, *kind;
        int partner;
    } orders[] = {{"wq_loading", "wq_loadmemo", "I001", "I", 7},
                  {"wq_sell", "wq_sellmemo", "S001", "S", 1001}};
    for (const auto& o : orders) {
        const QVariantMap p{{"s", store_}, {"o", o.orderNo}, {"c", o.partner}, {"t", o.kind}};
        WQdb().execSql(
            QStringLiteral("insert into %1(store_no,order_no,client_id,ctype,operator,order_date,"
                           "sts_time) values(:s,:o,:c,:t,'管理员',current_timestamp,current_timestamp)")
                .arg(QLatin1String(o.head)),
            p);
        WQdb().execSql(
            QStringLiteral("insert into %1(store_no,order_no,seq_no,book_id,isbn,book_name,price,"
                           "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts,sts_time) "
                           "values(:s,:o,1,1,'9787000000001','1',20,0.6,3,60,36,1,:c,:t,'0',"
                           "current_timestamp)")
                .arg(QLatin1String(o.lines)),
            p);
    }
    const struct {
        const char* window;
        Scene (F::*make)();
    } cases[] = {{"临时单据处理", &F::temporaryOrders}, {"进货单", &F::purchase}, {"批销单", &F::sales}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        Scene s = (this->*c.make)();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(s.lines(), 1);
        const QWidgetList before = QApplication::topLevelWidgets();
        s.window->findChild<QPushButton*>(QStringLiteral("Btn_History"))->click();
        QPointer<stock::TFM_BookHistory> history;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<stock::TFM_BookHistory*>(w); h && !before.contains(w))
                history = h;
        ASSERT_TRUE(history);
        history->BitBtn2->click(); // 查询
        int row = -1;
        for (int r = 0; r < history->TQ_InMemo.rowCount(); ++r)
            if (history->TQ_InMemo.asInteger(r, QStringLiteral("book_id")) == 1)
                row = r;
        ASSERT_GE(row, 0) << "the history lists the book";
        test::ShowActive(history);
        ASSERT_TRUE(test::HasKeyboardSoon(history));
        history->DBGrid1()->setFocus();
        history->DBGrid1()->selectRow(row);

        bool openAfterEnter = false;
        QStringList asked;
        {
            test::ProgramBoxes boxes;
            test::ModalBoxes answer({ScanThen("9787000000002", Qt::Key_N, openAfterEnter)});
            test::PressKey(Qt::Key_Return); // Enter in the history's grid hands the line over
            EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.texts().isEmpty(); }));
            asked = answer.texts();
        }
        EXPECT_EQ(asked, QStringList{QStringLiteral("已选择了此种书目，再选吗？")});
        EXPECT_TRUE(openAfterEnter) << "the scanner's Enter answered the question";
        // The scanned code is the next line once the question is answered; book 1 is listed once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.lines() == 2; })) << "the scan was lost";
        EXPECT_EQ(s.books(), (std::vector<int>{1, 2})) << "the book is listed twice";
        EXPECT_EQ(s.codeBox->text(), QString());

        // The window goes with the history open: the history goes with it.
        s.window.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return history.isNull(); })) << "the history outlived its window";
        if (history)
            delete history.data();
    }
}

// A title already among the lines, scanned again and declined at 已选择了此种书目，再选吗？, while the
// codes scanned into that question wait: each waiting code is looked up in turn, a declined one too,
// and once a later code is a line the box is empty for the next scan, in every window that asks it.
// Declined with nothing scanned after it, the code is left in the box as the window leaves it (the
// purchase side gives it back for correcting).
TEST_F(ScanIntoQuestionsTest, ACodeDeclinedAtTheSameTitleQuestionStaysOutOfTheBoxOnceTheNextIsALine) {
    using F = ScanIntoQuestionsTest;
    const struct {
        Scene (F::*make)();
        bool givesBack; // a declined code comes back into the box
    } cases[] = {{&F::purchase, true},
                 {&F::supplierOrder, true},
                 {&F::sales, false},
                 {&F::temporaryOrders, false},
                 {&F::till, false}};
    const QString again = QStringLiteral("已选择了此种书目，再选吗？");
    for (const auto& c : cases) {
        Scene s = (this->*c.make)();
        SCOPED_TRACE(s.window->windowTitle().toStdString());
        if (HasFatalFailure())
            return;
        test::TypeAndEnter("9787000000002");
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.lines() == 2; }));
        QStringList asked;
        {
            test::ProgramBoxes boxes;
            test::ModalBoxes answer({[](QMessageBox&) {
                                         test::PressKeys("9787000000002");
                                         test::PressKey(Qt::Key_Return);
                                         test::PressKeys("9787000000003");
                                         test::PressKey(Qt::Key_Return);
                                         test::PressKey(Qt::Key_N);
                                     },
                                     [](QMessageBox&) { test::PressKey(Qt::Key_N); }});
            s.codeBox->setFocus();
            test::TypeAndEnter("9787000000001");
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.lines() == 3; })) << "the scan was lost";
            asked = answer.texts();
        }
        EXPECT_EQ(asked, (QStringList{again, again}));
        EXPECT_EQ(s.books(), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(s.codeBox->text(), QString()) << "a declined code came back";

        {
            test::ProgramBoxes boxes;
            test::ModalBoxes answer({[](QMessageBox&) { test::PressKey(Qt::Key_N); }});
            s.codeBox->setFocus();
            test::TypeAndEnter("9787000000001");
            asked = answer.texts();
        }
        EXPECT_EQ(asked, QStringList{again});
        EXPECT_EQ(s.lines(), 3);
        EXPECT_EQ(s.codeBox->text(), c.givesBack ? QStringLiteral("9787000000001") : QString());
    }
}
