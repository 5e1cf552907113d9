#include "app/MainMenu.h"
#include "admin/TFM_Backup.h"
#include "app/MainForm.h"
#include "core/AppPaths.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "orders/BookSellForm.h"
#include "support/DbFixture.h"

#include <QAction>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <map>

using namespace core;
using namespace app;

namespace {

// Stand-ins for the windows of later subsystems: each records the hand-over slots as they stood
// when it was created, as the real windows copy them.
class FakeWindow : public QWidget, public IOperatorRights {
public:
    explicit FakeWindow(const QString& name) {
        // The form may add a suffix to this name later, as the second sales window becomes
        // "BookSellForm_1", so lookups go by prefix.
        setObjectName(name);
        // Copying at construction keeps each window's own value: after N74 and N55 the first query
        // window still holds "0" although the second was given "-1".
        ctype = G().Gs_Ctype;
        formOption = G().Gs_FormOption;
        bookFindMode = G().Gs_BookFindMode;
        // The voucher windows take their kind's name as caption; the menu searches by it.
        static const std::map<QString, QString> payCaptions{
            {"P", "进货付款单"}, {"G", "销售收款单"}, {"M", "进货发票单"}, {"N", "销售发票单"}};
        // at() throws for a kind outside the four, so Gs_Ctype must be set before a PayForm is
        // created.
        if (name == u"PayForm")
            setWindowTitle(payCaptions.at(ctype));
        else if (name == u"FM_Account")
            setWindowTitle("应收应付款查询");
    }
    QString ctype, formOption, bookFindMode;
    int operatorChanges = 0;
    void OperatorChanged() override { ++operatorChanges; }
    // Static, so the names outlast the deleted windows. They also carry over from one test to the
    // next, which is why a test clears the list before the step it measures.
    static inline QStringList closed; // the windows whose own close ran, in order

protected:
    void closeEvent(QCloseEvent* e) override {
        // Recorded ahead of the refusal below, so a close that was asked for and refused is listed
        // too.
        closed << objectName();
        // As a window answered No to its question about an unsaved document.
        if (property("refuseClose").toBool()) {
            // An ignored close event makes QWidget::close() return false and leaves the window
            // open.
            e->ignore();
            return;
        }
        QWidget::closeEvent(e);
    }
};

class FakeDialog : public QDialog {
public:
    FakeDialog() {
        formOption = G().Gs_FormOption;
        ++alive;
        lastFormOption = formOption;
    }
    ~FakeDialog() override { --alive; }
    static inline int alive = 0;
    static inline QString lastFormOption;
    QString formOption;

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        // The zero timer fires only once an event loop runs, which is the dialog's modal loop;
        // accepting directly here would come before that loop exists and could not end it.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// Factory keys are class names with the leading T; the object names used by the tests are the same
// names without it.
const QStringList kFakeWindows{"TBookSellForm",  "TBookSaleForm", "TBookInForm", "TPayForm",
                               "TFM_Account",    "TOperatorForm", "TFM_OpLog",   "TFm_NetTrans",
                               "TBooksFindForm", "TLibQueryForm"};

// Fixture state at the start of a test: clerk 05 is logged in, the factories are swapped and a
// form is built but not shown. Rights may be changed at any point, but entries are enabled or
// disabled according to the factories present when a form is constructed.
class MainMenuTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        for (const QString& cls : kFakeWindows) {
            const QString name = cls.mid(1);
            // SetWindowFactory returns the factory it replaces, which is kept for TearDown. The
            // lambda captures the name by value because it runs long after this loop iteration has
            // ended.
            saved_[cls] = SetWindowFactory(cls, [name] { return new FakeWindow(name); });
        }
        saved_["TDictForm"] = SetWindowFactory("TDictForm", [] { return new FakeDialog; });
        // Windows nobody has built, whatever a later subsystem wires.
        saved_["TFM_DataMerge"] = SetWindowFactory("TFM_DataMerge", {});
        // An empty factory stands for a window that is not wired, which leaves its menu entries
        // disabled.
        saved_["TBookInFindForm"] = SetWindowFactory("TBookInFindForm", {});
        // A clerk with some rights; the administrator loses three to test the "01" rules.
        WQdb().execSql(
            "insert into wq_operator (store_no, id, name, department) values (:s, '05', '王五', '门市')",
            {{"s", G().Gs_StoreNo}});
        // The flag "Y" grants a right, while a row with "N" refuses it just as a missing row does.
        // The difference shows in the message: with a row the refusal quotes the row's caption,
        // without one it quotes the menu's own wording.
        grant("05", "BOOKOUT_INPUT", "Y", "批销");
        grant("05", "PAYMONEY_INPUT", "Y", "进货付款");
        grant("05", "BOOKSALE_INPUT", "Y", "零售");
        grant("05", "TRANSFERSTORE_INPUT", "N", "转仓");
        WQdb().execSql("delete from wq_operatormemo where id='01' and yourright in "
                       "('TRANSFERSTORE_INPUT', 'OPERATOR_SET', 'BROW_LOG')");
        // Puts one of the three deleted rights back as an explicit "N", so the administrator
        // covers both ways of lacking a right: OPERATOR_SET has a refusing row, the other two have
        // none.
        grant("01", "OPERATOR_SET", "N", "人员权限");
        logIn("05");
        form_ = std::make_unique<TMainForm>();
    }
    void TearDown() override {
        // The form and its child windows go while the database and the replaced factories are
        // still in place. Deletions posted with deleteLater are then flushed, so that none is left
        // to run during a later test.
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test that replaces a factory already saved in SetUp needs no restoring of its own. One
        // that replaces a further class must store the returned factory in saved_, or the
        // replacement outlives the test.
        for (auto& [cls, factory] : saved_)
            SetWindowFactory(cls, factory);
        test::DbTest::TearDown();
    }

    // Deletes before inserting, so a second call for the same operator and code replaces the flag
    // instead of adding a row. A click sees the change at once; the visibility of menu entries
    // follows only after ApplyMenuRights.
    void grant(const QString& id, const QString& code, const QString& flag, const QString& caption) {
        WQdb().execSql("delete from wq_operatormemo where store_no=:s and id=:id and yourright=:code",
                       {{"s", G().Gs_StoreNo}, {"id", id}, {"code", code}});
        WQdb().execSql(
            "insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) "
            "values (:s, :id, :code, :flag, :caption)",
            {{"s", G().Gs_StoreNo}, {"id", id}, {"code", code}, {"flag", flag}, {"caption", caption}});
    }
    // Changes only the global operator and department. The form is not told, so a test calls
    // ApplyMenuRights or LoginDone itself when the menu or the open windows should follow.
    void logIn(const QString& id) {
        G().Gs_OperatorId = id;
        G().Gs_Department = id == u"01" ? "系统管理" : "门市";
    }

    // The expectation is not fatal and a null pointer can be returned, so callers that must not go
    // on have to check it themselves.
    QAction* item(const QString& name) {
        QAction* a = form_->MenuItem(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }
    // Triggering a disabled action does nothing, so the enabled check turns a silent non-event
    // into a failure. The assertion leaves only this helper, not the calling test. Visibility is
    // not checked: a hidden but enabled entry can still be clicked.
    void click(const QString& name) {
        QAction* a = item(name);
        ASSERT_TRUE(a && a->isEnabled()) << name.toStdString();
        a->trigger();
    }
    QList<FakeWindow*> children(const QString& name = {}) {
        QList<FakeWindow*> found;
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* w = dynamic_cast<FakeWindow*>(sub->widget());
                w && (name.isEmpty() || w->objectName().startsWith(name)))
                found << w;
        return found;
    }
    QStringList visibleTops() {
        QStringList tops;
        for (QAction* a : form_->MainMenu1->actions())
            if (a->isVisible())
                tops << a->text();
        return tops;
    }
    // Both positions are zero-based and count hidden actions too, so entryAt(11, 4) finds the same
    // entry whether or not the retail menu is showing.
    QAction* entryAt(int top, int pos) {
        return form_->MainMenu1->actions().at(top)->menu()->actions().at(pos);
    }

    std::map<QString, WindowFactory> saved_;
    std::unique_ptr<TMainForm> form_;
};

} // namespace

// The order matters beyond looks, because menus are also addressed by position: index 11 is the
// retail menu, the twelfth caption.
TEST_F(MainMenuTest, ThirteenTopMenusInOrder) {
    QStringList captions;
    for (QAction* a : form_->MainMenu1->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"&1资料录入", "&2进货管理", "&3出货管理", "&4仓库管理", "&5网络数据交换",
                                     "&6帐务管理", "&7查询分析", "&8系统维护", "&9窗口", "列表排列", "&H帮助",
                                     "&1零售", "&Q退出系统"}));
    EXPECT_EQ(form_->MainMenu1->objectName(), "MainMenu1");
    EXPECT_FALSE(form_->MainMenu1->actions().at(11)->isVisible())
        << "the retail menu waits for a till operator";
}

TEST_F(MainMenuTest, EveryEntrySitsInItsMenuWithCaptionAndShortcut) {
    for (const MenuEntry& e : MenuEntries()) {
        QAction* a = item(e.item);
        // item() has already reported a missing entry; this stops the test before the null pointer
        // is used.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), e.caption);
        if (!e.parent.isEmpty()) {
            EXPECT_TRUE(form_->Menus->Menu(e.parent)->actions().contains(a)) << e.item.toStdString();
        }
    }
    struct Case {
        const char* item;
        const char* caption;
        const char* key;
    } cases[] = {
        {"N2", "图书(&B)", "Ctrl+F"},     {"N9", "客户", "Ctrl+B"},        {"N_LoadIn", "进货", "Ctrl+Alt+J"},
        {"N_LoadDing", "报订", "Ctrl+H"}, {"N_Sell", "批销", "Ctrl+S"},    {"N_Sale", "零售", "Ctrl+L"},
        {"N_SellDing", "收订", "Ctrl+Y"}, {"N74", "库存查询", "Ctrl+K"},   {"N30", "结算", "Ctrl+Z"},
        {"N25", "单据查询", "Ctrl+D"},    {"N70", "记事本", "Ctrl+Alt+N"}, {"N86", "计算器", "Ctrl+Alt+C"},
        {"N1", "零售", "Ctrl+L"},         {"N23", "结算", "Ctrl+Z"}};
    // N_Sale and N1 both carry Ctrl+L. Qt treats a key shared by two active actions as ambiguous
    // and triggers neither, so this works only while the menus holding them are not shown
    // together.
    for (const Case& c : cases) {
        EXPECT_EQ(item(c.item)->text(), c.caption);
        EXPECT_EQ(item(c.item)->shortcut(), QKeySequence(c.key)) << c.item;
    }
    // The positions the rights address.
    EXPECT_EQ(entryAt(6, 0)->objectName(), "N25");
    EXPECT_EQ(entryAt(6, 3)->objectName(), "M_Log");
    EXPECT_EQ(entryAt(7, 1)->objectName(), "M_DataBakup");
    EXPECT_EQ(entryAt(11, 4)->objectName(), "N54");
    EXPECT_EQ(entryAt(11, 5)->objectName(), "N57");
    for (const char* hidden : {"N89", "N5", "N59", "N54", "N57"})
        EXPECT_FALSE(item(hidden)->isVisible()) << hidden;
    EXPECT_EQ(form_->Menus->Menu("M_BusiClass")->actions().size(), 8);
}

TEST_F(MainMenuTest, EntriesWithoutTheirWindowStayVisibleButDisabled) {
    EXPECT_TRUE(item("N26")->isVisible());
    EXPECT_FALSE(item("N26")->isEnabled());
    EXPECT_TRUE(item("N_Sell")->isEnabled());
    EXPECT_TRUE(item("N64")->isEnabled()) << "the About box is built";
    EXPECT_TRUE(item("N34")->isEnabled()) << "commands of the main window need no window";
    ASSERT_NE(form_->Action("Act_Sell"), nullptr);
    EXPECT_TRUE(form_->Action("Act_Sell")->isEnabled());
    // The form of the fixture is already built, so a second one is needed to see the effect of the
    // emptied factory on both the menu entry and the shared action.
    SetWindowFactory("TBookSellForm", {});
    TMainForm other;
    EXPECT_FALSE(other.MenuItem("N_Sell")->isEnabled());
    EXPECT_FALSE(other.Action("Act_Sell")->isEnabled());
    EXPECT_EQ(form_->Menus->ActionList1()->findChildren<QAction*>().size(), 25);
}

TEST_F(MainMenuTest, RefusedRightShowsTheMessageAndOpensNothing) {
    // A marker that no entry hands over, so finding it unchanged at the end proves that neither
    // refused click wrote the slot.
    G().Gs_Ctype = "Init";
    click("N_LoadIn"); // 05 has no BOOKIN_INPUT row: the right is named by its caption
    grant("05", "BOOKOUT_INPUT", "N", "批销");
    click("N_Sell");
    // The first text uses the menu's wording because 05 has no BOOKIN_INPUT row; the second takes
    // 批销 from the row just written.
    EXPECT_EQ(prompts->texts(),
              QStringList({"对不起，你没有[进货录入]这个权限！", "对不起，你没有[批销]这个权限！"}));
    EXPECT_TRUE(children().isEmpty());
    EXPECT_EQ(G().Gs_Ctype, "Init") << "the slot is set only when the window is made";
}

TEST_F(MainMenuTest, NewPerClickWithTheHandOverSlot) {
    click("N_Sell");
    // The shared action and the menu entry lead to the same command, and each trigger makes
    // another window.
    form_->Action("Act_Sell")->trigger();
    const auto sells = children("BookSellForm");
    ASSERT_EQ(sells.size(), 2);
    EXPECT_EQ(sells[0]->ctype, "S");
    EXPECT_EQ(sells[0]->objectName(), "BookSellForm");
    EXPECT_EQ(sells[1]->objectName(), "BookSellForm_1");

    click("N31");
    ASSERT_EQ(children("BooksFindForm").size(), 1);
    EXPECT_EQ(children("BooksFindForm")[0]->bookFindMode, "UseBookQuery");

    click("N74");
    click("N55");
    const auto queries = children("LibQueryForm");
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries[0]->ctype, "0");
    EXPECT_EQ(queries[0]->windowTitle(), "书目/库存查询");
    EXPECT_EQ(queries[1]->ctype, "-1");
    EXPECT_EQ(queries[1]->windowTitle(), "盘盈亏历史查询");
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(MainMenuTest, CaptionSearchBringsBackTheOpenVoucherOfThatKind) {
    logIn("01");
    click("N29");
    click("N45"); // another kind: a window of its own
    // The third click finds the payment voucher by its caption and activates it. Had it made a new
    // window, there would be three and Gs_Ctype would have gone back from "M" to "P".
    click("N29");
    const auto pays = children("PayForm");
    ASSERT_EQ(pays.size(), 2);
    EXPECT_EQ(pays[0]->windowTitle(), "进货付款单");
    EXPECT_EQ(pays[1]->windowTitle(), "进货发票单");
    EXPECT_EQ(form_->ActiveChild(), pays[0]);
    EXPECT_EQ(G().Gs_Ctype, "M") << "finding the open window hands nothing over";
    click("N4");
    click("N4");
    EXPECT_EQ(children("FM_Account").size(), 1);
}

TEST_F(MainMenuTest, RetailTillIsSingleOnlyWhenTheStoreRunsOnlyRetail) {
    // The setting is read on each click, so the same form can be switched between the two
    // behaviours.
    SetConfigValue("JXRUNONLYSALE", "1");
    click("N_Sale");
    form_->Action("Act_Sale")->trigger();
    EXPECT_EQ(children("BookSaleForm").size(), 1);
    SetConfigValue("JXRUNONLYSALE", "0");
    click("N_Sale");
    click("N_Sale");
    // One window is left from the single-window phase, and the two clicks after the switch add one
    // each, which gives three.
    EXPECT_EQ(children("BookSaleForm").size(), 3);
    EXPECT_EQ(children("BookSaleForm")[0]->ctype, "S");
}

TEST_F(MainMenuTest, SingleWindowIsMadeAgainAfterItCloses) {
    logIn("01");
    click("N41"); // OPERATOR_SET "N": the message, then the administrator goes on
    click("N41");
    ASSERT_EQ(children("OperatorForm").size(), 1);
    // The right is asked on each click, including the second one, which merely brings back the
    // open window; hence two messages for one window.
    EXPECT_EQ(prompts->texts(),
              QStringList({"对不起，你没有[人员权限]这个权限！", "对不起，你没有[人员权限]这个权限！"}));
    children("OperatorForm")[0]->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(children("OperatorForm").isEmpty());
    click("N41");
    EXPECT_EQ(children("OperatorForm").size(), 1);
}

TEST_F(MainMenuTest, AdministratorRules) {
    // 转仓: asked first, so "01" sees the refusal and the window opens all the same.
    logIn("01");
    click("N83");
    EXPECT_EQ(prompts->texts(), QStringList({"对不起，你没有[转仓录入]这个权限！"}));
    ASSERT_EQ(children("BookInForm").size(), 1);
    EXPECT_EQ(children("BookInForm")[0]->ctype, "L");
    // 操作日志查询: "01" passes without being asked.
    prompts->clear();
    click("M_Log");
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(children("FM_OpLog").size(), 1);
    // Anybody else needs the rights.
    logIn("05");
    click("N83");
    click("M_Log");
    // The same right reads differently here than for the administrator: 05 has a refusing row
    // captioned 转仓, while the row of 01 was deleted and the menu's wording 转仓录入 was used.
    EXPECT_EQ(prompts->texts(),
              QStringList({"对不起，你没有[转仓]这个权限！", "对不起，你没有[日志查询]这个权限！"}));
    EXPECT_EQ(children("BookInForm").size(), 1);
    EXPECT_EQ(children("FM_OpLog").size(), 1);
}

TEST_F(MainMenuTest, DictionaryEntriesHandTheirKindToAModalWindow) {
    struct Case {
        const char* item;
        const char* kind;
    } cases[] = {{"N79", "WQ_UserMode"},
                 {"N22", "WQ_AREA"},
                 {"N13", "WQ_BUSI_CLASS"},
                 {"M_BookSts", "WQ_BOOKINFO_STS"}};
    for (const Case& c : cases) {
        // The click returns only after the modal dialog has closed, so what it was given and
        // whether it was freed can be checked straight away.
        click(c.item);
        EXPECT_EQ(FakeDialog::lastFormOption, c.kind);
        EXPECT_EQ(FakeDialog::alive, 0) << "freed after it closed";
    }
    EXPECT_TRUE(children().isEmpty());
}

TEST_F(MainMenuTest, TransferEntryOpensTheExchangeWindowOrTheTransferProgram) {
    click("N43");
    click("N43");
    EXPECT_EQ(children("Fm_NetTrans").size(), 1);

    // From here the same entry starts an external program instead of opening the exchange window;
    // as no such file exists yet, the first click yields only the message.
    SetConfigValue("TRANS_USEDATASNAP", "1");
    click("N43");
    EXPECT_EQ(prompts->texts(), QStringList({"传送模块程序文件不存在!"}));

    // A transfer program beside the program gets the operator id as its one argument.
    const QString out = tempPath("transfer-args.txt");
    QFile script(ProgramFolder() + "diZevuDodiz.exe");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The shell script writes all its arguments to the output file, so a surplus argument would
    // show up in the comparison as well. The file must be closed and made executable before the
    // click starts it.
    script.write(("#!/bin/sh\necho \"$@\" > '" + out + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    click("N43");
    // Until the started program has written its arguments; the bound only stops a wait for one
    // that never does.
    for (QDeadlineTimer deadline(60000); QFileInfo(out).size() == 0 && !deadline.hasExpired();)
        QTest::qWait(20);
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // trimmed() removes the newline that echo adds.
    EXPECT_EQ(QString::fromUtf8(result.readAll()).trimmed(), "05");
}

TEST_F(MainMenuTest, RetailOnlyOperatorSeesOnlyTheRetailMenuUntilAFullOperatorLogsIn) {
    // ONLYSALE_INPUT works the other way round from the other rights: "Y" takes menus away from
    // the operator instead of giving him something.
    grant("05", "ONLYSALE_INPUT", "Y", "仅限零售");
    grant("05", "QUERYORDER", "Y", "单据查询");
    ApplyMenuRights(form_->MainMenu1);
    EXPECT_EQ(visibleTops(), QStringList({"&9窗口", "&1零售", "&Q退出系统"}));
    EXPECT_FALSE(entryAt(11, 4)->isVisible());
    EXPECT_FALSE(entryAt(11, 5)->isVisible());

    // The till operator's 零售 runs the sales entry.
    click("N1");
    EXPECT_EQ(children("BookSaleForm").size(), 1);

    // A branch with a head store also offers 拔号上网 and 数据传送.
    SetConfigValue("CENTERNO", "001");
    // Only the configuration has changed, not the operator, so visibility has to be worked out
    // again for the two entries to appear.
    ApplyMenuRights(form_->MainMenu1);
    EXPECT_TRUE(entryAt(11, 4)->isVisible());
    EXPECT_TRUE(entryAt(11, 5)->isVisible());

    // A full operator logging in later gets everything back.
    logIn("01");
    grant("01", "BROW_LOG", "Y", "日志查询");
    grant("01", "BACKUPDATA", "Y", "备份恢复");
    ApplyMenuRights(form_->MainMenu1);
    EXPECT_EQ(visibleTops(), QStringList({"&1资料录入", "&2进货管理", "&3出货管理", "&4仓库管理",
                                          "&5网络数据交换", "&6帐务管理", "&7查询分析", "&8系统维护",
                                          "&9窗口", "列表排列", "&H帮助", "&Q退出系统"}));
    // The head store is still configured at this point; the entry is hidden again because the
    // operator is no longer restricted to retail.
    EXPECT_FALSE(entryAt(11, 4)->isVisible());
    EXPECT_TRUE(item("M_Log")->isVisible());
    EXPECT_TRUE(item("N25")->isVisible());
    EXPECT_FALSE(item("N25")->isEnabled()) << "showing an entry again keeps it disabled while unwired";
    EXPECT_TRUE(item("M_DataBakup")->isVisible());
}

TEST_F(MainMenuTest, RightsDecideTheQueryLogAndBackupEntries) {
    // 05 holds none of the three.
    ApplyMenuRights(form_->MainMenu1);
    EXPECT_FALSE(item("M_Log")->isVisible());
    EXPECT_FALSE(item("N25")->isVisible());
    EXPECT_FALSE(item("M_DataBakup")->isVisible());
    // The top menu stays although two of its entries, the voucher query and the log, are hidden.
    EXPECT_TRUE(visibleTops().contains("&7查询分析"));
    grant("05", "QUERYORDER", "Y", "单据查询");
    ApplyMenuRights(form_->MainMenu1);
    EXPECT_TRUE(item("N25")->isVisible());
    EXPECT_FALSE(item("M_Log")->isVisible());

    // The administrator marked retail-only keeps the full menu.
    logIn("01");
    grant("01", "ONLYSALE_INPUT", "Y", "仅限零售");
    ApplyMenuRights(form_->MainMenu1);
    EXPECT_FALSE(visibleTops().contains("&1零售"));
    EXPECT_TRUE(visibleTops().contains("&1资料录入"));
    // SetUp deleted this right for 01. Visibility therefore differs from the click itself, which
    // lets the administrator through to the log without asking.
    EXPECT_FALSE(item("M_Log")->isVisible()) << "the log entry follows BROW_LOG alone";
}

TEST_F(MainMenuTest, RetailShortcutReachesTheTillThroughTheVisibleMenu) {
    grant("05", "ONLYSALE_INPUT", "Y", "仅限零售");
    ApplyMenuRights(form_->MainMenu1);
    // Qt delivers shortcuts only within the active window, so the form has to be shown and
    // activated before a key is sent.
    form_->show();
    QApplication::setActiveWindow(form_.get());
    QTest::keyClick(form_.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(children("BookSaleForm").size(), 1);
    // The full operator's Ctrl+L is the sales entry of 出货管理.
    logIn("01");
    ApplyMenuRights(form_->MainMenu1);
    QTest::keyClick(form_.get(), Qt::Key_L, Qt::ControlModifier);
    // Going from one window to two shows that exactly one of the two Ctrl+L entries answered after
    // the menus changed over.
    EXPECT_EQ(children("BookSaleForm").size(), 2);
}

// The menu's shortcuts fire while a text box of a working window has the focus, though a text
// box keeps Ctrl+Z and Ctrl+Y for undo and redo elsewhere.
TEST_F(MainMenuTest, ShortcutsFireFromATextBoxOfAChildWindow) {
    // The month check entry is enabled only in a form built after its factory is set, so the
    // fixture's form is dropped and a new one made.
    form_.reset();
    saved_["TMonthCheckForm"] =
        SetWindowFactory("TMonthCheckForm", [] { return new FakeWindow("MonthCheckForm"); });
    logIn("01");
    form_ = std::make_unique<TMainForm>();
    form_->show();
    QApplication::setActiveWindow(form_.get());

    auto* child = new QWidget;
    auto* edit = new QLineEdit(child);
    form_->ShowChildWindow(child);
    struct Case {
        Qt::Key key;
        QString window;
    };
    for (const Case& c : {Case{Qt::Key_Y, "BookSellForm"}, Case{Qt::Key_Z, "MonthCheckForm"},
                          Case{Qt::Key_K, "LibQueryForm"}}) {
        // The window opened by the previous key has become the active one, so the text box's
        // window must be activated again before the box can take the focus.
        form_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
        edit->setFocus();
        // Without the focus in the box, the key press would say nothing about the conflict with
        // undo and redo.
        ASSERT_EQ(QApplication::focusWidget(), edit);
        const qsizetype before = children(c.window).size();
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        EXPECT_EQ(children(c.window).size(), before + 1) << c.window.toStdString();
    }
    // Keys that are no shortcut of the menu stay with the text box.
    form_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
    edit->setFocus();
    // Types "ab", selects it and cuts it, leaving nothing. If Ctrl+A or Ctrl+X failed to reach the
    // box, "ab" would still be there.
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "");
}

// 重新登录 keeps the child windows open; those the new operator could not open from the menu close
// through their own close, the others decide again from his rights.
TEST_F(MainMenuTest, ANewLoginClosesTheWindowsTheOperatorCouldNotOpen) {
    logIn("01");
    grant("01", "BOOKIN_INPUT", "Y", "进货");
    grant("01", "BOOKBACK_INPUT", "Y", "退货");
    grant("01", "BACKUPDATA", "Y", "备份数据");
    click("N41");      // 人员权限, OPERATOR_SET
    click("N_LoadIn"); // 进货, BOOKIN_INPUT
    click("M_Log");    // 操作日志查询, BROW_LOG
    click("N_Sell");   // 批销, BOOKOUT_INPUT, which 05 holds
    click("N31");      // 图书查询, no right
    // Windows made by other windows: judged by the entries of their class and kind.
    auto* backup = new admin::TFM_Backup;
    form_->ShowChildWindow(backup);
    // Same class as the sale made below but another kind, "C" instead of "S", and so judged by a
    // different right: 05 loses this one and keeps the other.
    auto* sellBack = new orders::TBookSellForm("C");
    form_->ShowChildWindow(sellBack);
    // A QPointer turns null when its widget is deleted, so these can be tested after the login
    // where the raw pointers could not.
    const QPointer<QWidget> backupAlive(backup), sellBackAlive(sellBack);
    auto* sell = new orders::TBookSellForm("S");
    form_->ShowChildWindow(sell);
    const QPointer<QWidget> sellAlive(sell);
    ASSERT_EQ(children().size(), 5);
    // The click on 人员权限 left a refusal message, because 01 lacks that right. It is cleared so that
    // the later check sees only what the login itself says.
    prompts->clear();
    FakeWindow::closed.clear();

    logIn("05");
    form_->LoginDone();
    // Closed windows are deleted by posted events; until those have run, the pointers would still
    // look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    struct Case {
        const char* window;
        const char* right;
        bool stays;
    };
    const Case cases[] = {
        {"OperatorForm", "OPERATOR_SET", false},
        {"BookInForm", "BOOKIN_INPUT", false},
        {"FM_OpLog", "BROW_LOG", false},
        {"BookSellForm", "BOOKOUT_INPUT", true},
        {"BooksFindForm", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.right);
        const auto open = children(c.window);
        ASSERT_EQ(open.size(), c.stays ? 1 : 0);
        EXPECT_EQ(FakeWindow::closed.contains(c.window), !c.stays) << "closed through its own close";
        if (c.stays) {
            // A window that stays is told of the new operator exactly once per login.
            EXPECT_EQ(open[0]->operatorChanges, 1);
        }
    }
    EXPECT_TRUE(backupAlive.isNull()) << "备份/恢复 needs BACKUPDATA";
    EXPECT_TRUE(sellBackAlive.isNull()) << "a sales return needs BOOKBACK_INPUT";
    EXPECT_FALSE(sellAlive.isNull()) << "a sale needs BOOKOUT_INPUT";
    EXPECT_TRUE(prompts->texts().isEmpty()) << "the windows are judged without a word";

    // The administrator keeps 人员权限 though he lacks its right.
    logIn("01");
    click("N41");
    prompts->clear();
    FakeWindow::closed.clear();
    // The same operator logs in again, which still has the open windows judged anew.
    logIn("01");
    form_->LoginDone();
    EXPECT_EQ(children("OperatorForm").size(), 1);
    EXPECT_TRUE(FakeWindow::closed.isEmpty());
}

// A window the new operator may not open but which refuses to close keeps its document and is
// disabled; it is enabled again for an operator who may use it. Windows shown outside the work
// area are judged like those in it.
TEST_F(MainMenuTest, AWindowThatStaysAfterANewLoginIsOfNoUseToAnOperatorWithoutItsRight) {
    logIn("01");
    grant("01", "BOOKIN_INPUT", "Y", "进货");
    grant("01", "BACKUPDATA", "Y", "备份数据");
    click("N_LoadIn"); // 进货, BOOKIN_INPUT, which 05 lacks
    click("N_Sell");   // 批销, BOOKOUT_INPUT, which 05 holds
    // value(0) gives a null pointer for an empty list, which the assertion below then reports.
    QPointer<FakeWindow> loadIn = children("BookInForm").value(0);
    QPointer<FakeWindow> sell = children("BookSellForm").value(0);
    ASSERT_TRUE(loadIn && sell);
    loadIn->setProperty("refuseClose", true);
    // The sales window would refuse as well, but 05 holds its right, so it has to stay enabled
    // through all three logins.
    sell->setProperty("refuseClose", true);
    auto* backup = new admin::TFM_Backup;
    // The property has to be set before ShowChildWindow, which then shows the widget as a window
    // of its own rather than inside the work area.
    backup->setProperty("ownWindow", true);
    form_->ShowChildWindow(backup);
    const QPointer<QWidget> backupAlive(backup);
    ASSERT_TRUE(backup->isWindow());

    // The second login of 05 checks that a window already disabled stays so and is not switched
    // back; the login of 01 then enables it again.
    const struct {
        const char* id;
        bool loadInEnabled;
    } logins[] = {{"05", false}, {"05", false}, {"01", true}};
    for (const auto& login : logins) {
        SCOPED_TRACE(login.id);
        logIn(login.id);
        form_->LoginDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(loadIn) << "it refused to close";
        EXPECT_EQ(loadIn->isEnabled(), login.loadInEnabled);
        EXPECT_TRUE(sell->isEnabled());
        EXPECT_TRUE(backupAlive.isNull()) << "备份/恢复 outside the work area needs BACKUPDATA";
    }
}
