#include "app/MainForm.h"
#include "app/AboutForm.h"
#include "app/FM_QuickRunDisp.h"
#include "app/MainMenu.h"
#include "app/Startup.h"
#include "core/AppPaths.h"
#include "core/GridWindow.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowKeys.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace core;
using namespace app;

namespace {

// A working window as the layout and totals commands see it: a named window with two grids on
// a real dataset and the state its layout conditions test.
class GridChild : public QWidget, public IGridWindow {
public:
    explicit GridChild(const QString& name) {
        setObjectName(name);
        setWindowTitle(name);
        rows.setSql("select first 5 rdb$relation_id as rel_id, trim(rdb$relation_name) as rel_name, "
                    "rdb$system_flag as sys_flag from rdb$relations order by 1");
        rows.open();
        model = new db::DatasetModel(&rows, this);
        model->setCaption("rel_name", "表名");
        grid1 = new QTableView(this);
        grid2 = new QTableView(this);
        model->bindView(grid1);
        grid2->setModel(model);
        grid1->resize(400, 200);
    }
    QTableView* DBGrid1() const override { return grid1; }
    QTableView* DBGrid2() const override { return grid2; }
    void SetClip() override { ++clips; }
    int Tag() const override { return tag; }
    int KindIndex() const override { return kind; }
    bool CheckSumTicked() const override { return checkSum; }

    db::Dataset rows;
    db::DatasetModel* model = nullptr;
    QTableView* grid1 = nullptr;
    QTableView* grid2 = nullptr;
    int clips = 0, tag = 0, kind = 0;
    bool checkSum = false;

protected:
    void closeEvent(QCloseEvent* e) override { e->setAccepted(!property("refuseClose").toBool()); }
};

class MainFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        G().Gs_OperatorId = "01";
        G().Gs_Department = "系统管理";
    }
    void TearDown() override {
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::DbTest::TearDown();
    }
    void makeForm(bool show = true) {
        form_ = std::make_unique<TMainForm>();
        if (show) {
            form_->show();
            QApplication::setActiveWindow(form_.get());
        }
    }
    GridChild* open(const QString& name) {
        auto* w = new GridChild(name);
        form_->ShowChildWindow(w);
        return w;
    }
    void activate(QWidget* w) {
        form_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList layoutRows(const QString& name) {
        QStringList rows;
        db::Query q = WQdb().exec("select field_name, seq_no, item_name, item_len, item_type, item_align "
                                  "from wq_prn_dict where name=:n order by seq_no",
                                  {{"n", name}});
        while (q.next())
            rows << QStringList({q.value(0).toString().trimmed(), q.value(1).toString(),
                                 q.value(2).toString(), q.value(3).toString(),
                                 q.value(4).toString().trimmed(), q.value(5).toString()})
                        .join('|');
        return rows;
    }
    int layoutCount(const QString& name) {
        return WQdb().scalar("select count(*) from wq_prn_dict where name=:n", {{"n", name}}).toInt();
    }

    std::unique_ptr<TMainForm> form_;
};

// Counts the key presses a widget receives.
class KeyCounter : public QObject {
public:
    int presses = 0;
    int lastKey = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            ++presses;
            lastKey = static_cast<QKeyEvent*>(e)->key();
        }
        return false;
    }
};

bool sendWheel(QWidget* target, int delta) {
    const QPointF pos(10, 10);
    QWheelEvent wheel(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    return QApplication::sendEvent(target, &wheel);
}

void writeScript(const QString& path, const QString& outFile) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\necho \"$@\" > '" + outFile + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for the started program to write the file; the bound only ends the wait for one that
// never does.
QString waitForFile(const QString& path) {
    for (QDeadlineTimer deadline(60000); QFileInfo(path).size() == 0 && !deadline.hasExpired();)
        QTest::qWait(20);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Points PATH at a folder of the test for the lifetime of the guard.
class PathGuard {
public:
    explicit PathGuard(const QString& dir) : old_(qgetenv("PATH")) { qputenv("PATH", dir.toUtf8()); }
    ~PathGuard() { qputenv("PATH", old_); }

private:
    QByteArray old_;
};

} // namespace

TEST_F(MainFormTest, FrameStatusPanelsAndToolbar) {
    SetConfigValue("LIBWINSIGN", "总店库");
    G().Gs_NetType = "network";
    makeForm(false);
    EXPECT_EQ(MainForm, form_.get());
    EXPECT_EQ(form_->panelText(2), "网络");
    EXPECT_EQ(form_->panelText(3), "总店库");
    EXPECT_FALSE(form_->panelText(4).isEmpty());
    EXPECT_FALSE(G().Gs_ScreenWidth.isEmpty());

    // Any status tip of the program lands in panel 0.
    QStatusTipEvent tip("显示快捷窗口");
    QApplication::sendEvent(form_->ToolButton8, &tip);
    EXPECT_EQ(form_->panelText(0), "显示快捷窗口");

    QStringList buttons;
    for (QAction* a : form_->ToolBar1->actions())
        if (!a->text().isEmpty())
            buttons << a->text();
    EXPECT_EQ(buttons, QStringList({"零售", "批销", "进货", "单据查询", "库存查询", "结算", "退出系统"}));
    EXPECT_EQ(form_->ToolButton8->text(), "显示快捷");
    EXPECT_EQ(form_->ToolButton8->toolTip(), "显示快捷窗口");
}

TEST_F(MainFormTest, WheelOverAGridMovesTheCurrentRowByOne) {
    makeForm();
    GridChild* child = open("BookSellForm");
    QTableView* grid = child->grid1;
    grid->setCurrentIndex(child->model->index(1, 0));
    KeyCounter keys;
    grid->installEventFilter(&keys);

    EXPECT_TRUE(sendWheel(grid->viewport(), -120)) << "the wheel event is taken";
    settle();
    EXPECT_EQ(keys.presses, 1);
    EXPECT_EQ(keys.lastKey, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(child->rows.currentRow(), 2) << "the dataset follows the grid";

    EXPECT_TRUE(sendWheel(grid->viewport(), 120));
    settle();
    EXPECT_EQ(keys.presses, 2);
    EXPECT_EQ(keys.lastKey, Qt::Key_Up);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // The title row belongs to the grid.
    EXPECT_TRUE(sendWheel(grid->horizontalHeader()->viewport(), -120));
    settle();
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // Any other control keeps its own wheel handling.
    QListWidget list;
    list.addItems({"a", "b", "c"});
    list.setCurrentRow(1);
    KeyCounter listKeys;
    list.installEventFilter(&listKeys);
    sendWheel(list.viewport(), -120);
    settle();
    EXPECT_EQ(listKeys.presses, 0);
    EXPECT_EQ(list.currentRow(), 1);

    // A calendar's day table is no data grid: the wheel moves its date as the calendar likes.
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2025, 3, 12));
    calendar.show();
    auto* days = calendar.findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    KeyCounter dayKeys;
    days->installEventFilter(&dayKeys);
    sendWheel(days->viewport(), -120);
    settle();
    EXPECT_EQ(dayKeys.presses, 0);
    EXPECT_EQ(calendar.monthShown(), 4) << "the calendar turns to the next month";
}

TEST_F(MainFormTest, LayoutSaveUpdateAndUndoRoundTrip) {
    makeForm();
    GridChild* child = open("BookSellForm");
    QHeaderView* header = child->grid1->horizontalHeader();
    header->moveSection(2, 0); // sys_flag first
    header->resizeSection(1, 150);
    header->setSectionHidden(0, true);

    form_->N50Click();
    EXPECT_EQ(layoutRows("COLPOS_BOOKSELL01"),
              QStringList({QString("sys_flag|0|SYS_FLAG|%1|1|居右").arg(header->sectionSize(2)),
                           "rel_id|1|REL_ID|0|0|居右", "rel_name|2|表名|150|1|居左"}));

    header->resizeSection(1, 90);
    header->moveSection(0, 2);
    form_->N50Click();
    const QStringList again = layoutRows("COLPOS_BOOKSELL01");
    ASSERT_EQ(again.size(), 3) << "a second save updates the rows";
    EXPECT_EQ(again[0], "rel_id|0|REL_ID|0|0|居右");
    EXPECT_EQ(again[1], "rel_name|1|表名|90|1|居左");
    EXPECT_TRUE(prompts->texts().isEmpty());

    form_->N51Click();
    EXPECT_EQ(layoutCount("COLPOS_BOOKSELL01"), 0);
    EXPECT_EQ(prompts->texts(), QStringList({"排列默认已撤销，请重新打开当前窗口查看"}));
}

TEST_F(MainFormTest, LayoutTargetsAndTheirConditions) {
    makeForm();
    struct Case {
        const char* window;
        int tag, kind;
        bool checkSum;
        QStringList saved; // layouts written by N50
        const char* refusal;
    } cases[] = {
        {"BookInForm", 0, 0, false, {"COLPOS_BOOKIN01"}, ""},
        {"BookInFindForm", 0, 0, false, {"COLPOS_BOOKINFIND01", "COLPOS_BOOKINFINDMEMO01"}, ""},
        {"BookInFindForm", 0, 1, false, {}, "请选择进货单，调整好排列顺序，再点排列默认。"},
        {"FM_BookHistory", 0, 2, false, {}, "请选择进货单，调整好排列顺序，再点排列默认。"},
        {"LibQueryForm", 0, 0, true, {"COLPOS_LIBUP01"}, ""},
        {"LibQueryForm", -1, 0, false, {"COLPOS_LIBUPHISTORY01"}, ""},
        {"LibQueryForm", -1, 0, true, {}, "请不要勾选盘点统计，调整好排列顺序，再点排列默认。"},
        {"FM_OrderConvert", 0, 0, false, {"COLPOS_ORDERCONVERT01"}, ""},
        {"FM_OrderConvert", 0, 1, false, {}, "请选择收订，调整好排列顺序，再点排列默认。"},
        {"ProviderFindForm", 0, 1, false, {}, "请选择供应商，调整好排列顺序，再点排列默认。"},
        {"SomeOtherForm", 0, 0, false, {}, ""},
    };
    const QStringList all{"COLPOS_BOOKIN01",       "COLPOS_BOOKINFIND01",   "COLPOS_BOOKINFINDMEMO01",
                          "COLPOS_LIBUP01",        "COLPOS_LIBUPHISTORY01", "COLPOS_ORDERCONVERT01",
                          "COLPOS_PROVIDERFIND01", "COLPOS_HISTMEMO01"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        prompts->clear();
        GridChild* child = open(c.window);
        child->tag = c.tag;
        child->kind = c.kind;
        child->checkSum = c.checkSum;
        form_->N50Click();
        EXPECT_EQ(prompts->texts(), QString(c.refusal).isEmpty() ? QStringList() : QStringList({c.refusal}));
        for (const QString& name : all)
            EXPECT_EQ(layoutCount(name) > 0, c.saved.contains(name)) << name.toStdString();
        // Undo removes what the window's mode names, whatever its conditions.
        form_->N51Click();
        for (const QString& name : all)
            EXPECT_EQ(layoutCount(name), 0) << name.toStdString();
        child->parentWidget()->close();
        settle();
    }
}

TEST_F(MainFormTest, SecondInstanceCopiesTotalsButSavesNoLayout) {
    makeForm();
    GridChild* first = open("BookSellForm");
    GridChild* second = open("BookSellForm");
    GridChild* other = open("PublishForm");
    EXPECT_EQ(second->objectName(), "BookSellForm_1");

    for (GridChild* w : {first, second, other}) {
        activate(w);
        form_->N37Click();
    }
    EXPECT_EQ(first->clips, 1);
    EXPECT_EQ(second->clips, 1);
    EXPECT_EQ(other->clips, 0);

    activate(second);
    form_->N50Click();
    EXPECT_EQ(layoutCount("COLPOS_BOOKSELL01"), 0);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// Exit closes every child window, then the main window, and asks nothing of its own; a child
// that refuses to close keeps the program running.
TEST_F(MainFormTest, ExitClosesTheChildrenWithoutAQuestionOfItsOwn) {
    makeForm();
    QPointer<QWidget> stubborn = open("BookInForm");
    QPointer<QWidget> child = open("BookSellForm");
    stubborn->setProperty("refuseClose", true);
    ASSERT_NE(FM_QuickRunDisp, nullptr);
    form_->N82Click();
    settle();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(stubborn);
    EXPECT_NE(FM_QuickRunDisp, nullptr) << "the quick launch panel stays while the program does";

    stubborn->setProperty("refuseClose", false);
    form_->Action("Act_Quit")->trigger();
    settle();
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(stubborn);
    EXPECT_FALSE(child);
    EXPECT_EQ(FM_QuickRunDisp, nullptr);
}

// A termination signal ends the program without waiting for anybody: a child window whose close
// question would keep it open gets the question's safe answer, and the message loop ends anyway.
TEST_F(MainFormTest, TerminationSignalEndsTheLoopWhateverAChildAsks) {
    makeForm();
    class AskingChild : public QWidget {
    public:
        AskingChild() { setObjectName("BookSellForm"); }
        void closeEvent(QCloseEvent* e) override {
            e->setAccepted(ui::AskYesNo(QStringLiteral("确认退出吗？"), QStringLiteral("提示")));
        }
    };
    QPointer<QWidget> child = new AskingChild;
    form_->ShowChildWindow(child);
    // The signal puts a non-waiting prompt service in place; the fixture's comes back afterwards.
    std::unique_ptr<ui::PromptService> fixturePrompts =
        ui::setPromptService(std::make_unique<test::ScriptedPrompts>());
    QTimer::singleShot(0, [] { app::EndOnSignal(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    const int exitCode = QApplication::exec();
    ui::setPromptService(std::move(fixturePrompts));
    EXPECT_EQ(exitCode, 0) << "the signal left the message loop running";
}

// A child that closes itself (Esc, its own 退出 button) leaves no empty frame behind.
TEST_F(MainFormTest, AChildClosingItselfTakesItsFrame) {
    makeForm();
    const qsizetype before = form_->MdiArea->subWindowList().size();
    QPointer<QWidget> child = open("BookSellForm");
    QPointer<QWidget> other = open("BookInForm");
    child->close();
    settle();
    settle();
    EXPECT_FALSE(child);
    QList<QWidget*> shown;
    for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
        shown << sub->widget();
    EXPECT_EQ(shown.size(), before + 1);
    EXPECT_TRUE(shown.contains(other.data()));
    EXPECT_FALSE(shown.contains(nullptr)) << "an empty frame was left";
}

TEST_F(MainFormTest, WindowMenuClosesAllChildren) {
    makeForm();
    QPointer<QWidget> a = open("BookSellForm");
    QPointer<QWidget> b = open("BookInForm");
    form_->N36Click();
    form_->N34Click();
    // The window menu lists the open children below its three entries.
    QMenu* windowMenu = form_->Menus->Menu("Menu_window");
    emit windowMenu->aboutToShow();
    QStringList listed;
    for (QAction* a : windowMenu->actions().mid(4))
        listed << a->text();
    EXPECT_EQ(listed.filter("BookSellForm").size(), 1) << listed.join('|').toStdString();
    EXPECT_EQ(listed.filter("BookInForm").size(), 1);
    EXPECT_EQ(windowMenu->actions().at(0)->text(), "水平平铺");

    form_->N39Click();
    settle();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(form_->MdiArea->subWindowList().isEmpty());
}

TEST_F(MainFormTest, QuickLaunchWindowAfterLoginAndFromTheToolbar) {
    SetConfigValue("USEQUICKSHOWFORM", "0");
    makeForm();
    EXPECT_EQ(FM_QuickRunDisp, nullptr);

    form_->ToolButton8->click();
    ASSERT_NE(FM_QuickRunDisp, nullptr);
    EXPECT_EQ(FM_QuickRunDisp->Label1->text(), form_->windowTitle());
    EXPECT_EQ(form_->ActiveChild(), FM_QuickRunDisp);
    auto* button = FM_QuickRunDisp->Panel3->findChild<QToolButton*>("Panel3_Act_Libup");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->defaultAction(), form_->Action("Act_Libup"));
    FM_QuickRunDisp->Btn_Left2->click();
    EXPECT_TRUE(FM_QuickRunDisp->Panel2->isVisibleTo(FM_QuickRunDisp));
    EXPECT_FALSE(FM_QuickRunDisp->Panel3->isVisibleTo(FM_QuickRunDisp));

    // Another child in front: the button brings the quick window back; when it is in front, closes it.
    GridChild* child = open("BookSellForm");
    EXPECT_EQ(form_->ActiveChild(), child);
    form_->ToolButton8->click();
    EXPECT_EQ(form_->ActiveChild(), FM_QuickRunDisp);
    form_->ToolButton8->click();
    settle();
    EXPECT_EQ(FM_QuickRunDisp, nullptr);
}

TEST_F(MainFormTest, QuickLaunchShowsItselfOnlyForAFullOperator) {
    makeForm();
    EXPECT_NE(FM_QuickRunDisp, nullptr) << "USEQUICKSHOWFORM defaults to 1";
    form_.reset();
    settle();
    EXPECT_EQ(FM_QuickRunDisp, nullptr);

    WQdb().execSql("insert into wq_operatormemo (store_no, id, yourright, cflag) values (:s, '07', "
                   "'ONLYSALE_INPUT', 'Y')",
                   {{"s", G().Gs_StoreNo}});
    G().Gs_OperatorId = "07";
    G().Gs_Department = "";
    makeForm();
    EXPECT_EQ(FM_QuickRunDisp, nullptr);
}

TEST_F(MainFormTest, AboutBoxShowsTheVersionAndClosesOnAKey) {
    const QString version =
        WQdb().scalar("select myvalue from wq_configure where name='WQVERSION'").toString();
    QPointer<TAboutForm> about = new TAboutForm;
    EXPECT_EQ(about->windowTitle(), "关于");
    EXPECT_EQ(about->Lbl_Version->text(), "V" + version);
    about->show();
    QTest::keyClick(about.data(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(about) << "freed when closed";
}

TEST_F(MainFormTest, ExternalProgramsStartFromPathOrSaySoWhenMissing) {
    makeForm(false);
    const QString bin = tempPath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    PathGuard path(bin);

    form_->N70Click();
    form_->N86Click();
    ASSERT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->texts()[0].startsWith("没有找到记事本程序")) << prompts->texts()[0].toStdString();
    EXPECT_TRUE(prompts->texts()[1].startsWith("没有找到计算器程序"));

    prompts->clear();
    form_->N63Click(); // no help file: nothing happens
    EXPECT_TRUE(prompts->texts().isEmpty());

    writeScript(bin + "/mousepad", tempPath("notepad.txt"));
    form_->N70Click();
    EXPECT_EQ(waitForFile(tempPath("notepad.txt")), "");
    EXPECT_TRUE(QFile::exists(tempPath("notepad.txt")));

    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "help"));
    QFile help(ProgramFolder() + "help/jx_help.chm");
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    writeScript(bin + "/xchm", tempPath("help.txt"));
    form_->N63Click();
    EXPECT_EQ(waitForFile(tempPath("help.txt")), ProgramFolder() + "help/jx_help.chm");
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// The active working window's Alt keys go before the menu bar's: Alt+Q runs the window's 查询
// every time (not 退出系统 on the second press), Alt+H its 进销史 (not the 帮助 menu); a label's
// Alt key takes the keyboard to its field. Outside a working window the menu bar has its keys.
TEST_F(MainFormTest, TheWorkingWindowsAltKeysGoBeforeTheMenuBar) {
    makeForm();
    auto* child = new QWidget;
    child->setObjectName("ProviderFindForm");
    auto* query = new QPushButton("&Q查询", child);
    auto* history = new QPushButton("&H进销史", child);
    auto* edit = new QLineEdit(child);
    auto* code = new QLineEdit(child);
    auto* label = new QLabel("&N编号", child);
    label->setBuddy(code);
    auto* layout = new QVBoxLayout(child);
    for (QWidget* w : std::initializer_list<QWidget*>{query, history, edit, label, code})
        layout->addWidget(w);
    int queries = 0, histories = 0;
    QObject::connect(query, &QPushButton::clicked, [&] { ++queries; });
    QObject::connect(history, &QPushButton::clicked, [&] { ++histories; });
    form_->ShowChildWindow(child);
    settle();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        settle();
        EXPECT_EQ(queries, press);
        EXPECT_TRUE(form_->isVisible()) << "the program is still there after press " << press;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    settle();
    EXPECT_EQ(histories, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the help menu did not open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(code->hasFocus());

    // A key the window does not have is the menu bar's as before.
    EXPECT_EQ(form_->ChildMnemonicTarget(
                  QApplication::focusWidget(),
                  std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier).get()),
              nullptr);
    query->setEnabled(false);
    EXPECT_EQ(form_->ChildMnemonicTarget(
                  QApplication::focusWidget(),
                  std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier).get()),
              nullptr);

    // The keys on the main window itself (the working window still open): Alt+Q is the working
    // window's 查询 all the same, never the end of the program; other Alt keys stay the menu's.
    query->setEnabled(true);
    form_->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form_.get());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Q, Qt::AltModifier);
    settle();
    EXPECT_TRUE(form_->isVisible()) << "Alt+Q on the main window ended the program";
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(
        form_->ChildMnemonicTarget(
            form_.get(), std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_H, Qt::AltModifier).get()),
        nullptr);
}

// One Alt press a working window takes does one thing, whatever the keyboard sends while the key is
// held and after: its repeats (paired with their releases, or not, as a platform that cannot pair them
// sends them), its release, with Alt let go before or after, once the press has closed its window (the
// window left behind has 查询 on the same key) or opened another (no key of that letter: the menu bar
// has it, 帮助). The next press is a new one: the window left behind takes it.
TEST_F(MainFormTest, AnAltKeyAWindowTookDoesOneThingWhileItIsHeld) {
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    using Send = std::function<void(Qt::Key)>;
    const std::pair<const char*, Send> holds[] = {
        {"repeats, the key let go first",
         [&](Qt::Key k) {
             for (int i = 0; i < 3; ++i) {
                 test::PlatformKey(QEvent::KeyRelease, k, alt, true);
                 test::PlatformKey(QEvent::KeyPress, k, alt, true);
             }
             test::PlatformKey(QEvent::KeyRelease, k, alt);
             test::PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
         }},
        {"a repeat not paired, Alt let go first",
         [&](Qt::Key k) {
             test::PlatformKey(QEvent::KeyRelease, k, alt);
             test::PlatformKey(QEvent::KeyPress, k, alt);
             test::PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
             test::PlatformKey(QEvent::KeyRelease, k, Qt::NoModifier);
         }},
        {"repeats after Alt was let go",
         [&](Qt::Key k) {
             test::PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
             test::PlatformKey(QEvent::KeyPress, k, Qt::NoModifier, true);
             test::PlatformKey(QEvent::KeyPress, k, Qt::NoModifier, true);
             test::PlatformKey(QEvent::KeyRelease, k, Qt::NoModifier);
         }},
    };
    for (const auto& [how, hold] : holds) {
        SCOPED_TRACE(how);
        makeForm();
        QAction* quit = form_->MenuItem("N82");
        ASSERT_NE(quit, nullptr);
        int quits = 0;
        QObject::connect(quit, &QAction::triggered, [&] { ++quits; });

        // Left behind: a query window with 查询 on Q and its box with the keyboard.
        auto* behind = new QWidget;
        behind->setObjectName("ProviderFindForm");
        auto* query = new QPushButton("&Q查询", behind);
        auto* box = new QLineEdit(behind);
        (new QVBoxLayout(behind))->addWidget(query);
        behind->layout()->addWidget(box);
        int queries = 0;
        QObject::connect(query, &QPushButton::clicked, [&] { ++queries; });
        form_->ShowChildWindow(behind);
        // In front: Q closes it, H opens a window of no key of its own.
        QPointer<QWidget> front = new QWidget;
        front->setObjectName("BookSellForm");
        auto* leave = new QPushButton("&Q退出", front);
        auto* history = new QPushButton("&H进销史", front);
        auto* code = new QLineEdit(front);
        auto* layout = new QVBoxLayout(front);
        for (QWidget* w : std::initializer_list<QWidget*>{leave, history, code})
            layout->addWidget(w);
        QObject::connect(leave, &QPushButton::clicked, front, &QWidget::close);
        int histories = 0;
        QPointer<QLineEdit> opened;
        const auto openHistory = [&] {
            ++histories;
            auto* w = new QWidget;
            w->setObjectName("FM_BookHistory");
            opened = new QLineEdit(w);
            (new QVBoxLayout(w))->addWidget(opened);
            form_->ShowChildWindow(w);
            opened->setFocus();
        };
        QObject::connect(history, &QPushButton::clicked, openHistory);
        form_->ShowChildWindow(front);
        settle();
        code->setFocus();
        ASSERT_TRUE(code->hasFocus());

        // Q: 退出 closes the window in front; 查询 of the one behind and 退出系统 stay untouched.
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Alt, alt);
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Q, alt);
        for (int i = 0; i < 3; ++i)
            settle();
        EXPECT_FALSE(front) << "the press closed the window";
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        hold(Qt::Key_Q);
        EXPECT_EQ(quits, 0) << "the program ends on a key held";
        EXPECT_TRUE(form_->isVisible());
        EXPECT_EQ(queries, 0) << "the window behind ran its query on a key held";
        EXPECT_EQ(box->text(), QString()) << "a repeat typed into the window behind";
        // Pressed again: the window behind has the key now.
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Alt, alt);
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Q, alt);
        test::PlatformKey(QEvent::KeyRelease, Qt::Key_Q, alt);
        test::PlatformKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_EQ(queries, 1);
        EXPECT_EQ(quits, 0);

        // H in a window that opens another: the menu bar's 帮助 does not open on the key held.
        auto* second = new QWidget;
        second->setObjectName("BookInForm");
        auto* secondHistory = new QPushButton("&H进销史", second);
        auto* secondCode = new QLineEdit(second);
        (new QVBoxLayout(second))->addWidget(secondHistory);
        second->layout()->addWidget(secondCode);
        QObject::connect(secondHistory, &QPushButton::clicked, openHistory);
        form_->ShowChildWindow(second);
        settle();
        secondCode->setFocus();
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Alt, alt);
        test::PlatformKey(QEvent::KeyPress, Qt::Key_H, alt);
        ASSERT_TRUE(opened) << "the press opened the window";
        EXPECT_TRUE(opened->hasFocus());
        hold(Qt::Key_H);
        EXPECT_EQ(histories, 1);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the help menu opened on a key held";
        EXPECT_EQ(opened->text(), QString()) << "a repeat typed into the window opened";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();

        // Q closing a window where no window left has the key: the menu bar's 退出系统 would take it.
        behind->close();
        auto* last = new QWidget;
        last->setObjectName("TFM_UptOrderDiscount");
        auto* lastLeave = new QPushButton("&Q退出", last);
        auto* lastBox = new QLineEdit(last);
        (new QVBoxLayout(last))->addWidget(lastLeave);
        last->layout()->addWidget(lastBox);
        QObject::connect(lastLeave, &QPushButton::clicked, last, &QWidget::close);
        form_->ShowChildWindow(last);
        settle();
        lastBox->setFocus();
        ASSERT_TRUE(lastBox->hasFocus());
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Alt, alt);
        test::PlatformKey(QEvent::KeyPress, Qt::Key_Q, alt);
        for (int i = 0; i < 3; ++i)
            settle();
        hold(Qt::Key_Q);
        EXPECT_EQ(quits, 0) << "the program ends on a key held";
        EXPECT_TRUE(form_->isVisible());
        form_.reset();
        settle();
    }
}

namespace {

// A working window of one list: a grid of `rows` rows under wide titles, in a layout.
QWidget* listWindow(const QString& name, int rows) {
    auto* window = new QWidget;
    window->setObjectName(name);
    window->setWindowTitle(name);
    auto* model = new QStandardItemModel(rows, 10, window);
    for (int c = 0; c < 10; ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(QString("第%1栏目的标题").arg(c)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 10; ++c)
            model->setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
    auto* grid = new QTableView(window);
    grid->setObjectName("DBGrid1");
    grid->setModel(model);
    auto* edit = new QLineEdit(window);
    edit->setObjectName("Et_Find");
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(edit);
    layout->addWidget(grid);
    return window;
}

QMdiSubWindow* frameOf(QWidget* w) {
    return qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

} // namespace

// Alt let go where the program could not see it (another window had the keyboard): the next plain
// press of the letter is the clerk typing, and it reaches the box.
TEST_F(MainFormTest, APlainLetterAfterAnAltKeyWhoseReleaseWentElsewhereIsTyped) {
    makeForm();
    auto* front = new QWidget;
    front->setObjectName("BookSellForm");
    auto* history = new QPushButton("&H进销史", front);
    (new QVBoxLayout(front))->addWidget(history);
    QPointer<QLineEdit> opened;
    QObject::connect(history, &QPushButton::clicked, [&] {
        auto* w = new QWidget;
        w->setObjectName("FM_BookHistory");
        opened = new QLineEdit(w);
        (new QVBoxLayout(w))->addWidget(opened);
        form_->ShowChildWindow(w);
        opened->setFocus();
    });
    form_->ShowChildWindow(front);
    settle();
    history->setFocus();
    test::PlatformKey(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    test::PlatformKey(QEvent::KeyPress, Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(opened) << "the press opened the window";
    // No release of H or Alt reaches the program; then h typed plainly.
    test::PlatformKey(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier);
    test::PlatformKey(QEvent::KeyRelease, Qt::Key_H, Qt::NoModifier);
    EXPECT_EQ(opened->text(), QStringLiteral("h")) << "the letter typed was taken for a held key";
}

TEST_F(MainFormTest, AChildOpensAtTheSizeItsRowsNeedWithinTheWorkAreaAndMaximisedFillsIt) {
    SetConfigValue("USEQUICKSHOWFORM", "0");
    makeForm();
    form_->setWindowState(Qt::WindowNoState);
    form_->setGeometry(0, 0, 1024, 768);
    settle();
    const QRect area = form_->MdiArea->viewport()->rect();

    // 25 rows and ten wide columns: more than the work area holds, so the window takes all of it.
    QWidget* settlement = listWindow("MonthCheckForm", 25);
    form_->ShowChildWindow(settlement);
    settle();
    QMdiSubWindow* sub = frameOf(settlement);
    EXPECT_TRUE(area.contains(sub->geometry())) << "within the work area";
    EXPECT_EQ(sub->height(), area.height()) << "25 rows need more than the work area";
    const QTableView* rows = settlement->findChild<QTableView*>("DBGrid1");
    EXPECT_TRUE(rows->horizontalHeader()->length() <= rows->viewport()->width() ||
                sub->width() == area.width())
        << "every column in view, or the whole width of the work area";

    // Three rows and one column: the window stays small, its rows all in view.
    QWidget* small = new QWidget;
    auto* model = new QStandardItemModel(3, 1, small);
    auto* grid = new QTableView(small);
    grid->setModel(model);
    (new QVBoxLayout(small))->addWidget(grid);
    form_->ShowChildWindow(small);
    settle();
    EXPECT_LT(frameOf(small)->width(), area.width());
    EXPECT_TRUE(area.contains(frameOf(small)->geometry()));

    // Opened while the window in front is maximised: maximised too, over the whole work area.
    sub->showMaximized();
    form_->MdiArea->setActiveSubWindow(sub);
    settle();
    QWidget* stock = listWindow("LibQueryForm", 5);
    form_->ShowChildWindow(stock);
    settle();
    EXPECT_TRUE(frameOf(stock)->isMaximized());
    EXPECT_EQ(frameOf(stock)->geometry(), area);
}

TEST_F(MainFormTest, AfterAChildClosesTheNextWindowHasTheKeysAndThePanelStaysAPanel) {
    makeForm();
    ASSERT_NE(FM_QuickRunDisp, nullptr) << "the quick-launch panel opens at login";
    QMdiSubWindow* panel = frameOf(FM_QuickRunDisp);
    QWidget* till = listWindow("BookSaleForm", 2);
    form_->ShowChildWindow(till);
    QLineEdit* tillEdit = till->findChild<QLineEdit*>("Et_Find");
    tillEdit->setFocus();
    QPointer<QWidget> books = listWindow("BooksForm", 2);
    form_->ShowChildWindow(books);
    frameOf(books)->showMaximized();
    books->findChild<QLineEdit*>("Et_Find")->setFocus();
    settle();

    books->close(); // as its 退出 button does
    for (int i = 0; i < 3; ++i)
        settle();
    ASSERT_FALSE(books);
    EXPECT_FALSE(panel->isMaximized()) << "the panel does not cover the working windows";
    EXPECT_EQ(form_->ActiveChild(), till) << "the window used before comes to the front";
    EXPECT_EQ(QApplication::focusWidget(), tillEdit) << "where the clerk left it";

    till->close();
    for (int i = 0; i < 3; ++i)
        settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keys go somewhere";
    EXPECT_TRUE(focus == form_.get() || form_->isAncestorOf(focus));
    // The menu's Alt key answers at the first press.
    QTest::keyClick(focus, Qt::Key_1, Qt::AltModifier);
    settle();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&1资料录入");
    menu->close();
}
