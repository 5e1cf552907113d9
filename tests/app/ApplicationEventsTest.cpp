// The application-wide hook's keys outside the working windows: an Alt key a dialog or a menu takes
// does one thing however long it is held, where the window behind has the same letter.
#include "app/MainForm.h"
#include "core/RunState.h"
#include "orders/Fm_UptOrderDiscount.h"
#include "stock/BookInFindForm.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

using namespace app;
using test::PlatformKey;

namespace {

constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// What the keyboard sends after the press of an Alt key, until both keys are up.
struct Hold {
    const char* how;
    std::function<void(Qt::Key)> rest;
};

const std::vector<Hold>& holds() {
    static const std::vector<Hold> all{
        {"held: 20 repeats, then the key and Alt let go",
         [](Qt::Key k) {
             for (int i = 0; i < 20; ++i)
                 PlatformKey(QEvent::KeyPress, k, kAlt, true);
             PlatformKey(QEvent::KeyRelease, k, kAlt);
             PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
         }},
        {"held as X11 sends it: 20 repeats, each after a release",
         [](Qt::Key k) {
             for (int i = 0; i < 20; ++i) {
                 PlatformKey(QEvent::KeyRelease, k, kAlt, true);
                 PlatformKey(QEvent::KeyPress, k, kAlt, true);
             }
             PlatformKey(QEvent::KeyRelease, k, kAlt);
             PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
         }},
        {"held, Alt let go while the key repeats",
         [](Qt::Key k) {
             for (int i = 0; i < 10; ++i)
                 PlatformKey(QEvent::KeyPress, k, kAlt, true);
             PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
             for (int i = 0; i < 10; ++i)
                 PlatformKey(QEvent::KeyPress, k, Qt::NoModifier, true);
             PlatformKey(QEvent::KeyRelease, k, Qt::NoModifier);
         }},
        {"held, repeats the platform did not pair",
         [](Qt::Key k) {
             for (int i = 0; i < 10; ++i) {
                 PlatformKey(QEvent::KeyRelease, k, kAlt);
                 PlatformKey(QEvent::KeyPress, k, kAlt);
             }
             PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
             PlatformKey(QEvent::KeyRelease, k, Qt::NoModifier);
         }},
        {"tapped",
         [](Qt::Key k) {
             PlatformKey(QEvent::KeyRelease, k, kAlt);
             PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
         }},
    };
    return all;
}

void pressAlt(Qt::Key k) {
    PlatformKey(QEvent::KeyPress, Qt::Key_Alt, kAlt);
    PlatformKey(QEvent::KeyPress, k, kAlt);
}

class ApplicationEventsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::DbTest::TearDown();
    }
    void makeForm() {
        form_ = std::make_unique<TMainForm>();
        test::ShowActive(form_.get());
        ASSERT_TRUE(test::HasKeyboardSoon(form_.get()));
        QAction* quit = form_->MenuItem("N82");
        ASSERT_NE(quit, nullptr);
        QObject::connect(quit, &QAction::triggered, [this] { ++quits_; });
    }
    // The window manager gives the keyboard back to the main window once the window in front has
    // closed (under one, a moment after the press).
    void keyboardBackToTheMainWindow() {
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(test::HasKeyboardSoon(form_.get()));
    }
    // The window in front shown with the keyboard, as its opener shows it.
    static void showInFront(QWidget* w) {
        test::ShowActive(w);
        ASSERT_TRUE(test::HasKeyboardSoon(w));
    }

    std::unique_ptr<TMainForm> form_;
    int quits_ = 0;
};

// A working window behind: 查询 on Q, or no key of that letter (the menu bar's 退出系统 has it);
// its box has the keyboard.
struct Behind {
    QPointer<QWidget> window;
    QPointer<QLineEdit> box;
    int queries = 0;
};

std::unique_ptr<Behind> openBehind(TMainForm& form, bool hasQuery) {
    auto b = std::make_unique<Behind>();
    b->window = new QWidget;
    b->window->setObjectName("BookInFindForm");
    auto* layout = new QVBoxLayout(b->window);
    if (hasQuery) {
        auto* query = new QPushButton("&Q查询", b->window);
        layout->addWidget(query);
        QObject::connect(query, &QPushButton::clicked, [raw = b.get()] { ++raw->queries; });
    }
    b->box = new QLineEdit(b->window);
    layout->addWidget(b->box);
    form.ShowChildWindow(b->window);
    b->box->setFocus();
    return b;
}

// The dialogs a working window opens in front of itself, with 退出 on Q.
struct Front {
    const char* what;
    std::function<QWidget*(QWidget* owner, int& leaves)> open;
};

QPushButton* leaveButton(QWidget* dialog, int& leaves) {
    auto* box = new QLineEdit(dialog);
    auto* leave = new QPushButton("&Q退出", dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(box);
    layout->addWidget(leave);
    QObject::connect(leave, &QPushButton::clicked, [&leaves] { ++leaves; });
    box->setFocus();
    return leave;
}

const std::vector<Front>& fronts() {
    static const std::vector<Front> all{
        {"a window of its own over its owner (修改单据折扣)",
         [](QWidget* owner, int& leaves) {
             auto* w = new QWidget(owner, Qt::Window);
             w->setAttribute(Qt::WA_DeleteOnClose);
             QObject::connect(leaveButton(w, leaves), &QPushButton::clicked, w, &QWidget::close);
             return w;
         }},
        {"a modal dialog",
         [](QWidget* owner, int& leaves) {
             auto* d = new QDialog(owner);
             d->setAttribute(Qt::WA_DeleteOnClose);
             d->setModal(true);
             QObject::connect(leaveButton(d, leaves), &QPushButton::clicked, d, &QDialog::reject);
             return static_cast<QWidget*>(d);
         }},
    };
    return all;
}

} // namespace

// Alt+Q closes the dialog in front, however long it is held; the window behind does not run its 查询
// on the rest of the key, nor does the menu bar end the program where the window behind has no Q.
// The next press is a new one: the window behind takes it.
TEST_F(ApplicationEventsTest, AnAltKeyThatClosesADialogDoesNothingElseWhileItIsHeld) {
    for (const Front& front : fronts())
        for (const bool behindHasQuery : {true, false})
            for (const Hold& hold : holds()) {
                SCOPED_TRACE(std::string(front.what) +
                             (behindHasQuery ? ", 查询 behind, " : ", no Q behind, ") + hold.how);
                makeForm();
                const auto behind = openBehind(*form_, behindHasQuery);
                int leaves = 0;
                QPointer<QWidget> dialog = front.open(behind->window, leaves);
                showInFront(dialog);

                pressAlt(Qt::Key_Q);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }))
                    << "the press did not close the dialog";
                keyboardBackToTheMainWindow();
                ASSERT_TRUE(behind->box->hasFocus());
                hold.rest(Qt::Key_Q);

                EXPECT_EQ(leaves, 1);
                EXPECT_EQ(behind->queries, 0) << "the window behind ran its query on the key held";
                EXPECT_EQ(quits_, 0) << "the program ends on the key held";
                ASSERT_TRUE(form_->isVisible() && behind->box) << "the key held closed the windows";
                EXPECT_EQ(behind->box->text(), QString()) << "the key held typed into the window behind";
                if (behindHasQuery) {
                    pressAlt(Qt::Key_Q);
                    PlatformKey(QEvent::KeyRelease, Qt::Key_Q, kAlt);
                    PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
                    EXPECT_EQ(behind->queries, 1) << "the next press is the window behind's";
                }
                form_.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
}

// The 窗口 menu opens on Alt+9 and lists the open windows under 1 to 9: the 9 it opened on, held, picks
// none of them. A press of 9 in the menu opened is the clerk's choice of the ninth window.
TEST_F(ApplicationEventsTest, AnAltKeyThatOpensAMenuPicksNothingInItWhileItIsHeld) {
    for (const Hold& hold : holds()) {
        SCOPED_TRACE(hold.how);
        makeForm();
        std::vector<QWidget*> windows;
        for (int i = 1; i <= 9; ++i) {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("Window%1").arg(i));
            w->setWindowTitle(QStringLiteral("窗口%1").arg(i));
            (new QVBoxLayout(w))->addWidget(new QLineEdit(w));
            form_->ShowChildWindow(w);
            windows.push_back(w);
        }
        QMdiArea* area = form_->MdiArea;
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(windows.front()->parentWidget()));
        ASSERT_EQ(area->activeSubWindow()->widget(), windows.front());
        // The menu lists every working window (the quick-launch panel among them) in the order opened.
        QMdiSubWindow* ninth = area->subWindowList().at(8);
        ASSERT_NE(ninth, area->activeSubWindow());
        auto* menu = form_->MainMenu1->findChild<QMenu*>("Menu_window");
        ASSERT_NE(menu, nullptr);
        int shows = 0;
        QObject::connect(menu, &QMenu::aboutToShow, [&] { ++shows; });

        pressAlt(Qt::Key_9);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu; }))
            << "the press did not open the menu";
        hold.rest(Qt::Key_9);
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(QApplication::activePopupWidget(), menu) << "the key held closed the menu";
        EXPECT_EQ(area->activeSubWindow()->widget(), windows.front()) << "the key held picked a window";

        PlatformKey(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier);
        PlatformKey(QEvent::KeyRelease, Qt::Key_9, Qt::NoModifier);
        EXPECT_EQ(area->activeSubWindow(), ninth) << "the next press is the menu's";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(quits_, 0);
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The order query and its 仅修改单据折扣 window, as the clerk has them: Alt+Q held in 统一折扣's
// window closes it, and the query behind runs no 查询 on it; the next Alt+Q is the query's.
TEST_F(ApplicationEventsTest, AltQHeldInTheDiscountWindowLeavesTheOrderQueryAsItWas) {
    const QString store = core::G().Gs_StoreNo;
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sts,trans_flag,sub_lib,sub_money,tot_money,"
                   "ibdiscount) values(:s,102,'C','书店甲','0','0',0,0,0,1)",
                   {{"s", store}});
    WQdb().execSql(
        "insert into wq_sell(store_no,order_no,ctype,client_id,order_date,money_m,money_s,money_no,book_sum,"
        "rec_num,other_fee,print_num,trans_flag,sts,operator,discount,sts_time,invoice_mno) values(:s,'S1',"
        "'S',102,current_timestamp,30,24,24,1,1,0,0,'0','0','管理员',0.8,current_timestamp,24)",
        {{"s", store}});
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,"
        "book_num,discount,money_m,money_s,lib_no,ctype,client_id,sts) values(:s,'S1',1,1,'红楼梦',"
        "'9787','人民',30,1,0.8,30,24,1,'S',102,'0')",
        {{"s", store}});
    for (const Hold& hold : {holds().front(), holds().back()}) {
        SCOPED_TRACE(hold.how);
        makeForm();
        auto* query = new stock::TBookInFindForm;
        form_->ShowChildWindow(query);
        query->LB_ItemSel->setCurrentRow(5);
        query->FromDateCheck->setChecked(false);
        query->ToDateCheck->setChecked(false);
        ASSERT_TRUE(query->BitBtn2Click());
        query->Headers().loadAll();
        ASSERT_EQ(query->Headers().rowCount(), 1);
        query->DBGrid1()->setCurrentIndex(query->Headers().index(0, 0));
        int queries = 0;
        QObject::connect(query->BitBtn2, &QPushButton::clicked, [&] { ++queries; });

        query->Btn_UptOrderDisc->click();
        QPointer<orders::TFm_UptOrderDiscount> discount = query->findChild<orders::TFm_UptOrderDiscount*>();
        ASSERT_TRUE(discount) << "the discount window did not open";
        EXPECT_EQ(discount->Et_OrderNo->text(), "S1");
        showInFront(discount);
        discount->CT_Discount->setFocus();

        pressAlt(Qt::Key_Q);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !discount; })) << "Alt+Q did not close the discount window";
        keyboardBackToTheMainWindow();
        hold.rest(Qt::Key_Q);
        EXPECT_EQ(queries, 0) << "the order query ran its 查询 on the key held";
        EXPECT_EQ(quits_, 0);
        EXPECT_TRUE(form_->isVisible());

        pressAlt(Qt::Key_Q);
        PlatformKey(QEvent::KeyRelease, Qt::Key_Q, kAlt);
        PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_EQ(queries, 1) << "the next Alt+Q is the query's";
        EXPECT_EQ(quits_, 0);
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// A window that takes Alt+D itself, from whichever of its controls has the keyboard.
class AltDWindow : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_D && e->modifiers() == Qt::AltModifier)
            ++presses;
        else
            QWidget::keyPressEvent(e);
    }
};

} // namespace

// An Alt key the control with the keyboard leaves to its window reaches the window, once per press,
// however long it is held.
TEST_F(ApplicationEventsTest, AnAltKeyAControlLeavesToItsWindowReachesItOncePerPress) {
    for (const Hold& hold : holds()) {
        SCOPED_TRACE(hold.how);
        makeForm();
        auto* window = new AltDWindow;
        window->setObjectName("BooksForm");
        auto* button = new QPushButton("保存", window);
        (new QVBoxLayout(window))->addWidget(button);
        form_->ShowChildWindow(window);
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        pressAlt(Qt::Key_D);
        EXPECT_EQ(window->presses, 1) << "the press did not reach the window";
        hold.rest(Qt::Key_D);
        pressAlt(Qt::Key_D);
        EXPECT_EQ(window->presses, 2) << "the next press did not reach the window";
        PlatformKey(QEvent::KeyRelease, Qt::Key_D, kAlt);
        PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
