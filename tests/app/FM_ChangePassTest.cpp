// The personal-settings window and the supervisor's password dialog, driven as an operator does.
#include "app/FM_ChangePass.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "core/OperatorPassword.h"
#include "core/Password.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "support/DbFixture.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace core;
using namespace app;

namespace {

// Each test runs as operator 05. The helpers read the tables directly, so an expectation on a
// stored value cannot be met by what the window or the run state merely holds in memory.
class FM_ChangePassTest : public test::DbTest {
protected:
    // The base set-up has to run first, because the insert below needs the test database. The
    // password goes in hashed, so the window has to compare hashes; the plain-text test overwrites
    // it.
    void SetUp() override {
        test::DbTest::SetUp();
        G().Gs_OperatorId = "05";
        G().Gs_Operator = "张三";
        WQdb().execSql(
            "insert into wq_operator(store_no,id,name,pass,department) values(:s,'05','张三',:p,'')",
            {{"s", G().Gs_StoreNo}, {"p", HashPassword("old")}});
    }
    QString stored(const QString& key) {
        return WQdb().scalar("select myvalue from wq_configure where name=:n", {{"n", key}}).toString();
    }
    QString storedPass(const QString& id = "05") {
        return WQdb()
            .scalar("select pass from wq_operator where store_no=:s and id=:id",
                    {{"s", G().Gs_StoreNo}, {"id", id}})
            .toString();
    }
    // Adds one column of a saved layout. The name is the layout's own name followed by the
    // operator's number, as in COLPOS_BOOKIN05. Type and alignment are fixed, which is why an
    // untouched column is expected to read back as 居左.
    void addLayoutRow(const QString& name, int seq, const QString& title, const QString& field, int len) {
        WQdb().execSql(
            "insert into wq_prn_dict(name,seq_no,item_name,field_name,item_len,item_type,item_align) "
            "values(:n,:s,:t,:f,:l,'1','居左')",
            {{"n", name}, {"s", seq}, {"t", title}, {"f", field}, {"l", len}});
    }
    // Waits until a window closed with delete-on-close is gone.
    static bool deleted(QPointer<QWidget>& w) {
        // Qt carries out a deleteLater only when its DeferredDelete event is delivered, which
        // these passes force without an event loop. The loop ends as soon as the pointer is null;
        // a window that stayed open uses up all 20 passes and gives false.
        for (int i = 0; i < 20 && w; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }
};

} // namespace

TEST_F(FM_ChangePassTest, PersonalPageShowsAndSavesTheOperatorsSettings) {
    // Settings are kept per operator by a suffix on the key. Colour 1 is saved for 05 and must
    // come up as 白色, while the font size is saved for 01 alone, so 05 has to get the default.
    SetConfigValue("PERSON_BGCOLOR05", "1");
    SetConfigValue("PERSON_FONTSIZE01", "20"); // another operator's
    // On the heap because the window deletes itself when closed; the guard turns null once that
    // has happened.
    auto* w = new TFM_ChangePass;
    QPointer<QWidget> guard(w);
    EXPECT_EQ(w->windowTitle(), "个人设置");
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->PageControl1->tabText(0), "个人设置");
    EXPECT_EQ(w->PageControl1->tabText(1), "修改密码");
    EXPECT_EQ(w->PageControl1->tabText(2), "排列设置");
    EXPECT_EQ(w->cb_BgColor->currentText(), "白色");
    EXPECT_EQ(w->Et_FontSize->text(), "10");
    // Opening the window is enough to write the missing font size: no button has been pressed yet,
    // and the default 10 is already in the table.
    EXPECT_EQ(stored("PERSON_FONTSIZE05"), "10");
    EXPECT_EQ(w->Lbl_ID->text(), "05");
    EXPECT_EQ(w->cb_ImeList->count(), TFM_ChangePass::InstalledInputMethods().size());

    // Typed letters do not pick colours; the font size takes digits only.
    w->show();
    // The event is built by hand because keyClicks works with Latin characters. An ordinary combo
    // box would jump to the entry starting with the typed text; here the index has to stay at 1.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "蓝");
    QCoreApplication::sendEvent(w->cb_BgColor, &typed);
    EXPECT_EQ(w->cb_BgColor->currentIndex(), 1);
    w->cb_BgColor->setCurrentIndex(0);
    w->Et_FontSize->clear();
    // The letter and the point are refused one by one and the digits around them kept, so 1a4.
    // leaves 14.
    QTest::keyClicks(w->Et_FontSize, "1a4.");
    EXPECT_EQ(w->Et_FontSize->text(), "14");

    w->Btn_PersonConf->click();
    EXPECT_EQ(stored("PERSON_BGCOLOR05"), "0");
    EXPECT_EQ(stored("PERSON_FONTSIZE05"), "14");
    EXPECT_EQ(stored("PERSON_IMESEL05"), QString::number(w->cb_ImeList->currentIndex()));
    // Saving updates the run state as well as the table, so the new values hold without another
    // login.
    EXPECT_EQ(G().PERSON_BGCOLOR, 0);
    EXPECT_EQ(G().PERSON_FONTSIZE, 14);
    EXPECT_EQ(stored("PERSON_FONTSIZE01"), "20");
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_TRUE(w->isVisible());

    // An emptied font size is saved as 12, which differs from the 10 given to an operator who has
    // none stored.
    w->Et_FontSize->clear();
    w->Btn_PersonConf->click();
    EXPECT_EQ(stored("PERSON_FONTSIZE05"), "12");
    EXPECT_EQ(G().PERSON_FONTSIZE, 12);

    w->Button2->click();
    EXPECT_TRUE(deleted(guard));
}

TEST_F(FM_ChangePassTest, PasswordChangeRefusals) {
    // The two flags tell which boxes the window empties itself when it refuses: the old password
    // after a wrong one, both new ones when they differ.
    struct Case {
        const char* name;
        QString oldPass, newPass, newPass2;
        QString message;
        bool oldCleared, newCleared;
    };
    // Blanks alone count as empty. The first row also shows the order of the checks: two blanks
    // are a wrong old password too, yet the message is the one for empty boxes.
    const std::vector<Case> cases = {
        {"old empty", "  ", "a", "a", "各项密码录入均不能为空", false, false},
        {"new empty", "old", " ", "a", "各项密码录入均不能为空", false, false},
        {"confirmation empty", "old", "a", "", "各项密码录入均不能为空", false, false},
        {"wrong old", "olt", "a", "a", "原密码输入有误！", true, false},
        {"confirmation differs", "old", "abc", "abd", "新密码前后输入不一致！", false, true},
    };
    const QString before = storedPass();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        // This window can live on the stack because a refusal leaves it open, so it never deletes
        // itself.
        TFM_ChangePass w;
        w.show();
        w.PageControl1->setCurrentIndex(TFM_ChangePass::PasswordPage);
        QTest::keyClicks(w.LE_OldPass, c.oldPass);
        QTest::keyClicks(w.LE_NewPass, c.newPass);
        QTest::keyClicks(w.LE_NewPass2, c.newPass2);
        w.Btn_Ok->click();
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
        // A box may be empty because the window cleared it or because nothing was typed. In the
        // first case the old password is two blanks, which is not an empty string, so the box must
        // still hold them.
        EXPECT_EQ(w.LE_OldPass->text().isEmpty(), c.oldCleared || c.oldPass.isEmpty());
        EXPECT_EQ(w.LE_NewPass->text().isEmpty(), c.newCleared || c.newPass.isEmpty());
        EXPECT_EQ(w.LE_NewPass2->text().isEmpty(), c.newCleared || c.newPass2.isEmpty());
        if (c.oldCleared) {
            // The window's own focus widget is asked for, which works even when the window is not
            // the active one.
            EXPECT_EQ(w.focusWidget(), w.LE_OldPass);
        }
        if (c.newCleared) {
            EXPECT_EQ(w.focusWidget(), w.LE_NewPass);
        }
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(storedPass(), before);
    }
}

TEST_F(FM_ChangePassTest, ChangedPasswordWithBlanksLogsIn) {
    TMainForm mainForm;
    SetConfigValue("SYS_FSTLOGIN", "1");
    auto* w = new TFM_ChangePass;
    QPointer<QWidget> guard(w);
    // Shown inside the main window's area, so that closing it must also take away the frame around
    // it; the empty window list below checks that.
    mainForm.MdiArea->addSubWindow(w)->show();
    // Blanks at the ends are dropped before comparing: the new password typed with blanks around
    // it matches the plain one in the second box. The blank inside it belongs to the password.
    QTest::keyClicks(w->LE_OldPass, " old ");
    QTest::keyClicks(w->LE_NewPass, "  new pass ");
    QTest::keyClicks(w->LE_NewPass2, "new pass");
    w->Btn_Ok->click();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(deleted(guard));
    EXPECT_TRUE(mainForm.MdiArea->subWindowList().isEmpty());
    const QString now = storedPass();
    EXPECT_TRUE(IsPasswordHash(now));
    EXPECT_FALSE(now.contains("new pass"));

    // The login trims in the same way, so the password works with or without blanks around it.
    // Return in the last box logs in without a click on the button.
    for (const QString typed : {"new pass", "  new pass  "}) {
        TLoginForm login;
        login.show();
        QTest::keyClicks(login.CT_User, "05");
        QTest::keyClick(login.CT_User, Qt::Key_Return);
        QTest::keyClicks(login.CT_Pass, typed);
        QTest::keyClick(login.CT_Pass, Qt::Key_Return);
        EXPECT_TRUE(login.Ib_InOk) << typed.toStdString();
    }
    // The same login with the former password must fail, which shows the change replaced it and
    // did not add a second valid one.
    TLoginForm login;
    login.show();
    login.CT_User->setText("05");
    login.CT_Pass->setText("old");
    login.OKBtnClick();
    EXPECT_FALSE(login.Ib_InOk);
    EXPECT_TRUE(prompts->sawText("密码不对"));
}

TEST_F(FM_ChangePassTest, LegacyPlainTextOldPasswordIsAccepted) {
    // Puts readable text where the fixture stored a hash. The old password must still be
    // recognised, and after the change only the new one may pass the check.
    WQdb().execSql("update wq_operator set pass='plain' where id='05'");
    TFM_ChangePass* w = new TFM_ChangePass;
    QPointer<QWidget> guard(w);
    w->LE_OldPass->setText("plain");
    w->LE_NewPass->setText("next");
    w->LE_NewPass2->setText("next");
    w->Btn_OkClick();
    EXPECT_TRUE(deleted(guard));
    EXPECT_TRUE(CheckPassword(storedPass(), "next"));
    EXPECT_FALSE(CheckPassword(storedPass(), "plain"));
}

TEST_F(FM_ChangePassTest, ColumnLayoutsOfTheOperator) {
    // The rows go in with sequence 1 before 0, so a grid that followed the order of insertion
    // instead of seq_no would show them the wrong way round.
    addLayoutRow("COLPOS_BOOKIN05", 1, "书名", "book_name", 120);
    addLayoutRow("COLPOS_BOOKIN05", 0, "书号", "isbn", 80);
    addLayoutRow("COLPOS_BOOKIN01", 0, "书号", "isbn", 90); // another operator's
    addLayoutRow("COLPOS_BOOKSELL05", 0, "书号", "isbn", 70);

    TFM_ChangePass w;
    w.show();
    // The layouts are chosen by position below, so the test first pins down the length of the list
    // and what stands at index 1.
    ASSERT_EQ(w.cb_OpType->count(), 12);
    EXPECT_EQ(ui::GridLayoutNames()[1].name, "COLPOS_BOOKIN");
    w.PageControl1->setCurrentIndex(TFM_ChangePass::LayoutPage);

    // An operator without a saved layout sees an empty grid.
    w.cb_OpType->setCurrentIndex(2);
    w.cb_OpTypeChange();
    EXPECT_EQ(w.Is_ColSelName, "COLPOS_LIBUP");
    EXPECT_EQ(w.DBGrid2->model()->rowCount(), 0);

    w.cb_OpType->setCurrentIndex(1);
    w.cb_OpTypeChange();
    EXPECT_EQ(w.Is_ColSelName, "COLPOS_BOOKIN");
    QAbstractItemModel* grid = w.DBGrid2->model();
    // Of the four rows added, two belong to this layout and this operator. The other operator's
    // row and the BOOKSELL row must stay out.
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 4);
    const QStringList headers = {
        grid->headerData(0, Qt::Horizontal).toString(), grid->headerData(1, Qt::Horizontal).toString(),
        grid->headerData(2, Qt::Horizontal).toString(), grid->headerData(3, Qt::Horizontal).toString()};
    EXPECT_EQ(headers, QStringList({"序号", "列名", "显示宽度", "位置"}));
    EXPECT_EQ(grid->index(0, 1).data().toString(), "书号");
    EXPECT_EQ(grid->index(1, 1).data().toString(), "书名");

    // Width and alignment of the second column, then the order of the two.
    ASSERT_TRUE(grid->setData(grid->index(1, 2), 0));
    ASSERT_TRUE(grid->setData(grid->index(1, 3), "居右"));
    // Both rows carry sequence 0 until the next line sets the first to 1. The edits address rows
    // by position, so they count on the grid not sorting itself again between them.
    ASSERT_TRUE(grid->setData(grid->index(1, 0), 0));
    ASSERT_TRUE(grid->setData(grid->index(0, 0), 1));
    w.Btn_ModeSave->click();
    // Gives sequence, width and alignment as stored, or an empty list when the row is missing, so
    // a lost row shows up as a failed comparison.
    const auto row = [this](const QString& name, const QString& field) {
        db::Query q =
            WQdb().exec("select seq_no,item_len,item_align from wq_prn_dict where name=:n and field_name=:f",
                        {{"n", name}, {"f", field}});
        return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}
                        : QStringList{};
    };
    // The two columns have changed places: book_name went from 1 to 0 and isbn from 0 to 1. A
    // width of 0 is stored as it is, and the other operator's row keeps its values.
    EXPECT_EQ(row("COLPOS_BOOKIN05", "book_name"), QStringList({"0", "0", "居右"}));
    EXPECT_EQ(row("COLPOS_BOOKIN05", "isbn"), QStringList({"1", "80", "居左"}));
    EXPECT_EQ(row("COLPOS_BOOKIN01", "isbn"), QStringList({"0", "90", "居左"}));
    // Nothing may be left pending after a save, since pending edits make the window ask a question
    // when it closes.
    EXPECT_FALSE(w.TQ_PrnItems.updatesPending());

    w.Btn_ModeDel->click();
    EXPECT_EQ(prompts->texts(), QStringList{"排列默认已撤销，请重新打开当前窗口查看"});
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_prn_dict where name='COLPOS_BOOKIN05'").toInt(), 0);
    // The undo removes one layout of one operator. The two rows left are BOOKIN of operator 01 and
    // BOOKSELL of 05.
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_prn_dict where name like 'COLPOS%'").toInt(), 2);
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(FM_ChangePassTest, UndoWithoutAChosenLayoutOnlySaysSo) {
    addLayoutRow("COLPOS_BOOKIN05", 0, "书号", "isbn", 80);
    TFM_ChangePass w;
    // No layout has been picked, so there is nothing to delete. The message still appears, and the
    // saved row must survive.
    w.Btn_ModeDel->click();
    EXPECT_EQ(prompts->texts(), QStringList{"排列默认已撤销，请重新打开当前窗口查看"});
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_prn_dict where name like 'COLPOS%'").toInt(), 1);
}

// The supervisor's dialog checks nothing: its caller checks the trimmed texts this way.
TEST_F(FM_ChangePassTest, SupervisorPasswordCheck) {
    // The right password, a wrong one, and an operator number that does not exist; the last must
    // give false like any wrong password.
    EXPECT_TRUE(CheckOperatorPassword(G().Gs_StoreNo, "05", "old"));
    EXPECT_FALSE(CheckOperatorPassword(G().Gs_StoreNo, "05", "olt"));
    EXPECT_FALSE(CheckOperatorPassword(G().Gs_StoreNo, "99", "old"));
}

// Keys of the clerk: Enter walks the password boxes and changes the password in the last; Esc
// closes the window from any page.
TEST_F(FM_ChangePassTest, EnterWalksThePasswordPageAndEscCloses) {
    auto* w = new TFM_ChangePass;
    QPointer<QWidget> guard(w);
    w->show();
    // QApplication::focusWidget reports a widget of the active window, so the checks on the focus
    // below need this call.
    QApplication::setActiveWindow(w);
    w->PageControl1->setCurrentIndex(1);
    w->LE_OldPass->setFocus();
    QTest::keyClicks(w->LE_OldPass, "old");
    QTest::keyClick(w->LE_OldPass, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->LE_NewPass);
    QTest::keyClicks(w->LE_NewPass, "new1");
    QTest::keyClick(w->LE_NewPass, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->LE_NewPass2);
    QTest::keyClicks(w->LE_NewPass2, "new1");
    // The last box gets the keypad's Enter, where the others got Return; both keys have to work.
    QTest::keyClick(w->LE_NewPass2, Qt::Key_Enter);
    EXPECT_TRUE(CheckPassword(storedPass(), "new1"));
    EXPECT_TRUE(deleted(guard)) << "a changed password closes the window";

    // Esc is sent to a control on the page being shown, so it has to travel from there up to the
    // window. The layout page has no edits here and must close without a question.
    for (int page : {0, 1, 2}) {
        auto* again = new TFM_ChangePass;
        QPointer<QWidget> g(again);
        again->show();
        again->PageControl1->setCurrentIndex(page);
        QWidget* field = page == 0   ? static_cast<QWidget*>(again->Et_FontSize)
                         : page == 1 ? static_cast<QWidget*>(again->LE_OldPass)
                                     : static_cast<QWidget*>(again->DBGrid2);
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_TRUE(deleted(g)) << "page " << page;
    }
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

// Layout edits not yet saved are not lost without a word when the window closes: Cancel keeps
// the window, No drops them, Yes saves them.
TEST_F(FM_ChangePassTest, UnsavedLayoutEditsAreAskedAboutOnClose) {
    addLayoutRow("COLPOS_BOOKIN05", 0, "书号", "isbn", 80);
    auto width = [this] {
        return WQdb().scalar("select item_len from wq_prn_dict where name='COLPOS_BOOKIN05'").toInt();
    };
    struct Case {
        ui::Answer answer;
        bool closes;
        int storedWidth;
    };
    // The order matters because the cases share one stored row. Cancel and No leave the width at
    // 80 for the next case; Yes changes it to 120 and so comes last.
    for (const Case& c : {Case{ui::Answer::Cancel, false, 80}, Case{ui::Answer::No, true, 80},
                          Case{ui::Answer::Yes, true, 120}}) {
        auto* w = new TFM_ChangePass;
        QPointer<QWidget> guard(w);
        w->show();
        w->PageControl1->setCurrentIndex(TFM_ChangePass::LayoutPage);
        w->cb_OpType->setCurrentIndex(1);
        w->cb_OpTypeChange();
        ASSERT_TRUE(w->DBGrid2->model()->setData(w->DBGrid2->model()->index(0, 2), 120));
        prompts->clear();
        // The answer is set before the key is sent, since the question comes up and is answered
        // while Esc is being handled.
        prompts->answer(c.answer);
        QTest::keyClick(w->DBGrid2, Qt::Key_Escape);
        EXPECT_EQ(prompts->texts(), QStringList{"排列设置已修改，是否保存？"});
        EXPECT_EQ(deleted(guard), c.closes);
        EXPECT_EQ(width(), c.storedWidth);
        // After Cancel the window is still open with its edit. The edit is dropped first, as
        // closing with it pending would bring the question up again.
        if (guard) {
            EXPECT_EQ(w->DBGrid2->model()->index(0, 2).data().toInt(), 120) << "the edit stays";
            w->TQ_PrnItems.cancelUpdates();
            w->close();
            EXPECT_TRUE(deleted(guard));
        }
    }
}
