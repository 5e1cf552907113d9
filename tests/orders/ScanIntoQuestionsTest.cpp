// A code scanned while a window a scanner types into asks a question: the order windows, the
// temporary orders, stock-taking, the stock alert and the till. The scanner's digits and Enter go
// to the focused window as a scanner sends them; the question stays open until N, nothing is
// written meanwhile, the window keeps its lines and the code waits in the window's code box.
#include "core/RunState.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/SellLinesModel.h"
#include "retail/BookSaleForm.h"
#include "stock/CheckForm.h"
#include "stock/LibAlertForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <functional>
#include <memory>

namespace {

// A window shown with the keyboard and one line scanned in, and how to make it ask.
struct Scene {
    std::unique_ptr<QWidget> window;
    QLineEdit* codeBox = nullptr;
    std::function<void()> ask;        // the clerk's key or click that raises the question
    std::function<int()> lines;       // the lines the window holds
    std::function<QString()> written; // what a Yes would change: read from the database, or the lines
};

// The program's own boxes while it lives; the scripted ones again after.
class ProgramBoxes {
public:
    ProgramBoxes() : scripted_(ui::setPromptService(nullptr)) {}
    ~ProgramBoxes() { ui::setPromptService(std::move(scripted_)); }

private:
    std::unique_ptr<ui::PromptService> scripted_;
};

class ScanIntoQuestionsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        store_ = core::G().Gs_StoreNo;
        for (int id : {1, 2}) {
            WQdb().execSql(
                "insert into "
                "wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
                "in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) values(:s,:id,"
                ":isbn,'',:n,'','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                {{"s", store_}, {"id", id}, {"isbn", QStringLiteral("978700000000%1").arg(id)}, {"n", id}});
            WQdb().execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:id,1,50,'A1')",
                {{"s", store_}, {"id", id}});
        }
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,sts) "
                       "values(:s,1001,'C','新华书店','',1,'0')",
                       {{"s", store_}});
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,7,'P','人民社','',0.6,0,'0')",
                       {{"s", store_}});
    }

    QString count(const char* table) {
        return WQdb().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toString();
    }

    // The window shown with the keyboard in its code box, book 1 scanned in.
    static void showAndScan(QWidget* window, QLineEdit* codeBox) {
        window->setAttribute(Qt::WA_DeleteOnClose, false); // a close the test did not want is seen
        test::ShowActive(window);
        ASSERT_TRUE(test::HasKeyboardSoon(window));
        codeBox->setFocus();
        test::TypeAndEnter("9787000000001");
        codeBox->setFocus();
    }

public:
    // The windows, each shown with the keyboard and one line scanned in.
    template <class Form> Scene orderWindow(Form* f, const char* partner, const char* header) {
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cbx_jump->setChecked(false); // the code box keeps the keyboard, as when scanning on
        f->CT_Client_ID->setText(QLatin1String(partner));
        f->CT_Client_IDEnter();
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        showAndScan(f, f->CT_ISBN);
        s.lines = [f] { return f->LinesModel()->dataset()->recordCount(); };
        s.written = [this, header] { return count(header); };
        return s;
    }
    Scene sales() { return orderWindow(new orders::TBookSellForm(QStringLiteral("S")), "1001", "wq_sell"); }
    Scene purchase() { return orderWindow(new orders::TBookInForm(QStringLiteral("I")), "7", "wq_loading"); }
    Scene temporaryOrders() {
        auto* f = new orders::TFM_ClassOrder;
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cbx_jump->setChecked(false);
        showAndScan(f, f->CT_ISBN);
        s.lines = [f] { return f->TQ_ClassOrder.recordCount(); };
        s.written = [this] { return count("jx_classorder"); };
        return s;
    }
    Scene stockTaking() {
        auto* f = new stock::TCheckForm;
        Scene s;
        s.window.reset(f);
        s.codeBox = f->CT_ISBN;
        f->cb_QueryType->setCurrentText(QStringLiteral("ISBN"));
        showAndScan(f, f->CT_ISBN);
        s.lines = [f] { return f->TQ_Check.recordCount(); };
        s.written = [this] { return count("wq_libup_history"); };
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
        s.lines = [f] { return f->TQ_LibAlertSet.recordCount(); };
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
        s.lines = [f] { return f->TQ_BookSInfo.recordCount(); };
        s.written = [f] { return QString::number(f->TQ_BookSInfo.asInteger(QStringLiteral("book_num"))); };
        return s;
    }

protected:
    QString store_;
};

} // namespace

// Every question of these windows that drops the lines, saves or changes them: a scanner's 13
// digits and Enter into it answer nothing, and the code waits in the code box for the next line.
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
            ProgramBoxes boxes;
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
        EXPECT_EQ(s.lines(), 1);
        EXPECT_EQ(s.codeBox->text(), QStringLiteral("9787000000002")) << "the scan was lost";
    }
}
