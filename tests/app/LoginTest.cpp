// The login window driven as an operator does: typing, Enter, the buttons; then the run-time
// state, the settings and the log.
#include "app/Fm_Network.h"
#include "app/LoginForm.h"
#include "app/LoginHandOff.h"
#include "app/MainForm.h"
#include "core/Password.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/Workstation.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace core;
using namespace app;

namespace {

// The hint up to the password; the cases append InitialOperatorPassword() and compare the whole
// text, so the \r\n breaks and the blank at the end count.
const QString kHint = QStringLiteral("第一次登录书业管理系统\r\n系统默认工号和密码为:\r\n工号: 01\r\n密码: ");

// Fixture for the login cases: on top of the database of DbTest it holds a main window, because
// several cases check that window's caption, menu and status bar beside the login window. The
// helpers read and write the tables directly, so a case can compare what the login window did with
// what is really stored.
class LoginTest : public test::DbTest {
protected:
    // The database comes first, then the main window. SYS_FSTLOGIN "1" marks the first login as
    // done; a case about the hint sets it back to "0" before it makes its window.
    void SetUp() override {
        test::DbTest::SetUp();
        mainForm_ = std::make_unique<TMainForm>();
        // Only the hint of a new database would show on every window otherwise.
        SetConfigValue("SYS_FSTLOGIN", "1");
        // Cleared last, so that nothing said while the main window was built is left in the list;
        // many cases compare the list as a whole.
        prompts->clear();
    }
    // Reverse order of SetUp: the main window goes while the database of the fixture is still
    // there.
    void TearDown() override {
        mainForm_.reset();
        test::DbTest::TearDown();
    }

    // Stores the password exactly as given, so the caller hashes it, or passes plain text to get
    // an operator of the old kind. The department decides where the rights come from: it may name
    // a group, which is itself a row of this table with the department 分组.
    void addOperator(const QString& id, const QString& name, const QString& pass, const QString& department) {
        WQdb().execSql(
            "insert into wq_operator(store_no,id,name,pass,department) values(:s,:id,:name,:pass,:dep)",
            {{"s", G().Gs_StoreNo}, {"id", id}, {"name", name}, {"pass", pass}, {"dep", department}});
    }
    // A second grant of the same right replaces the flag instead of adding a row, because the
    // statement matches on store, operator and right. This also lets a case overrule a right that
    // is already in the table.
    void grant(const QString& id, const QString& right, const QString& flag) {
        WQdb().execSql(
            "update or insert into wq_operatormemo(id,yourright,cflag,store_no) values(:id,:r,:f,:s) "
            "matching (store_no,id,yourright)",
            {{"id", id}, {"r", right}, {"f", flag}, {"s", G().Gs_StoreNo}});
    }
    // Reads the table itself, not the copy in G(), so it shows what the login wrote. A null value
    // also reads as an empty string here.
    QString stored(const QString& key) {
        return WQdb().scalar("select myvalue from wq_configure where name=:n", {{"n", key}}).toString();
    }
    // Asks by store and number together, the same pair addOperator fills in.
    QString storedPass(const QString& id) {
        return WQdb()
            .scalar("select pass from wq_operator where store_no=:s and id=:id",
                    {{"s", G().Gs_StoreNo}, {"id", id}})
            .toString();
    }
    // Counts the login rows of all operators; a case that wants the rows of one attempt empties
    // wq_log before it.
    int loginRows() { return WQdb().scalar("select count(*) from wq_log where op_type='登录系统'").toInt(); }

    // Types the operator number and the password, each followed by Enter.
    static void typeLogin(TLoginForm& w, const QString& user, const QString& pass) {
        // Both boxes are emptied first, so a second attempt in the same window does not append to
        // the text of a refused one. The keys go straight to the named box wherever the focus is:
        // after an unknown number the password is still typed into CT_Pass, and its Enter starts
        // the login with the number box already cleared.
        w.CT_User->clear();
        QTest::keyClicks(w.CT_User, user);
        QTest::keyClick(w.CT_User, Qt::Key_Return);
        w.CT_Pass->clear();
        QTest::keyClicks(w.CT_Pass, pass);
        QTest::keyClick(w.CT_Pass, Qt::Key_Return);
    }
    // Asks for both signs of success, the window's own flag and the dialog result, so that a
    // window setting just one of them fails the case.
    static bool loggedIn(const TLoginForm& w) { return w.Ib_InOk && w.result() == QDialog::Accepted; }

    // Held by pointer so that TearDown can destroy it before the database goes.
    std::unique_ptr<TMainForm> mainForm_;
};

} // namespace

TEST_F(LoginTest, WindowAsCreated) {
    // Overrules the "1" of SetUp while no login window exists yet, so that the hint is due in this
    // one.
    SetConfigValue("SYS_FSTLOGIN", "0");
    // The clock shown is read from the window's making on, however long that took.
    const QDateTime before = QDateTime::currentDateTime();
    TLoginForm w;
    // The constructor sets the global pointer; the modal cases below reach the window through it.
    EXPECT_EQ(LoginForm, &w);
    EXPECT_EQ(w.windowTitle(), "登陆窗体");
    EXPECT_EQ(w.Label1->text(), "欢迎使用Corvex书业管理信息系统：");
    EXPECT_EQ(w.OKBtn->text(), "&L确定");
    EXPECT_EQ(w.CancelBtn->text(), "&Q取消");
    EXPECT_EQ(w.Btn_config->text(), "网络");
    EXPECT_EQ(w.CT_Pass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_EQ(mainForm_->windowTitle(), "Corvex书业管理系统");
    // The label holds whole seconds. A window made at 10:00:00.700 shows 10:00:00, which parses to
    // a moment before the start stamp; hence the comparison by second.
    const QDateTime clock = QDateTime::fromString(w.ST_SysTime->text(), "yyyy/MM/dd hh:mm:ss");
    ASSERT_TRUE(clock.isValid()) << w.ST_SysTime->text().toStdString();
    EXPECT_TRUE(test::TakenBetween(clock, before, QDateTime::currentDateTime(), test::ClockPrecision::Second))
        << w.ST_SysTime->text().toStdString();
    // The hint waits for the window to be shown.
    EXPECT_TRUE(prompts->texts().isEmpty());
    // No event loop runs between this call and the check, so the hint has to come up within show()
    // itself.
    w.show();
    EXPECT_EQ(prompts->texts(), QStringList{kHint + InitialOperatorPassword()});
    // focusWidget() is the window's own record of its focus child, so the check does not depend on
    // the desktop making the window active.
    EXPECT_EQ(w.focusWidget(), w.CT_User);
}

// The first-login hint comes up while the window is being shown; on X11 the window then came up
// at the platform's default size (640x480) off the centre. It has its compact size and central
// place before it is shown.
TEST_F(LoginTest, CompactAndCentredBeforeItIsShown) {
    SetConfigValue("SYS_FSTLOGIN", "0");
    TLoginForm w;
    EXPECT_EQ(w.size(), w.sizeHint());
    // Measured against the available area, which leaves out task bars and panels, not against the
    // full screen.
    const QPoint offCentre =
        w.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // The sum of both offsets may reach 2, for example one pixel across and one down, since
    // halving odd and even sizes rounds differently.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    w.show();
    EXPECT_EQ(prompts->texts(), QStringList{kHint + InitialOperatorPassword()});
    EXPECT_EQ(w.size(), w.sizeHint());
}
// The inner block ends the window's life before the check. A pointer left standing would lead
// later users of LoginForm to a destroyed window.
TEST_F(LoginTest, LoginWindowGoneClearsItsVariable) {
    { TLoginForm w; }
    EXPECT_EQ(LoginForm, nullptr);
}

// Enter in the number box is a lookup and no login: it trims the blanks, then either greets and
// moves on to the password, or reports and empties the box. The main Enter key and the one of the
// keypad are each used once.
TEST_F(LoginTest, EnterInTheOperatorNumberGreetsOrClears) {
    TLoginForm w;
    w.show();
    QTest::keyClicks(w.CT_User, " 99 ");
    QTest::keyClick(w.CT_User, Qt::Key_Return);
    EXPECT_EQ(prompts->texts(), QStringList{"不存在此用户，请重新输入"});
    EXPECT_TRUE(w.CT_User->text().isEmpty());

    prompts->clear();
    // Typed without clearing first: the refused number has just been removed by the window.
    QTest::keyClicks(w.CT_User, " 01 ");
    QTest::keyClick(w.CT_User, Qt::Key_Enter);
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(w.ST_UserName->text(), "系统管理员,你好");
    EXPECT_EQ(w.focusWidget(), w.CT_Pass);
    EXPECT_FALSE(w.Ib_InOk);
}

TEST_F(LoginTest, SuccessfulLoginSetsTheOperatorCaptionStatusAndLog) {
    G().LIBWINSIGN = "总店";
    // The opposite of what the administrator's rights give, so the "1" checked below must come
    // from this login.
    G().Gs_InUpdatePrice = "0"; // what an earlier operator left
    TLoginForm w;
    w.show();
    typeLogin(w, "01", InitialOperatorPassword());
    ASSERT_TRUE(loggedIn(w)) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(G().Gs_Operator, "系统管理员");
    EXPECT_EQ(G().Gs_OperatorId, "01");
    EXPECT_EQ(G().Gs_Department, "系统管理");
    EXPECT_EQ(G().Gs_MachineCode, GetMachineCode());
    // The seeded administrator holds both price rights.
    EXPECT_EQ(G().Gs_InUpdatePrice, "1");
    EXPECT_EQ(G().Gs_OutUpdatePrice, "1");
    // Compared with a fresh count of the table, so the case holds whatever number of rows the
    // fixture seeds.
    EXPECT_EQ(G().Gi_LibCnt, WQdb().scalar("select count(*) from wq_lib_info").toInt());
    EXPECT_EQ(G().Gi_StoreCnt, WQdb().scalar("select count(*) from wq_store").toInt());
    EXPECT_EQ(G().Gi_UserLibNo, 0);
    EXPECT_EQ(G().PERSON_FONTSIZE, 12);
    // Personal settings are kept under the setting's name followed by the operator number, here
    // PERSON_FONTSIZE and 01.
    EXPECT_EQ(stored("PERSON_FONTSIZE01"), "12");
    EXPECT_EQ(stored("PRN_OPERATORTEL01"), "");
    // The login window returns; the main window shows the operator once the login is done.
    EXPECT_EQ(mainForm_->windowTitle(), "Corvex书业管理系统");

    // Reads the log without a filter; the failing second next() at the end proves that the login
    // wrote exactly one row and nothing else.
    db::Query q = WQdb().exec("select op_type,order_no,op_name,op_date from wq_log");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "登录系统");
    EXPECT_EQ(q.value(1).toString(), G().Gs_MachineCode);
    EXPECT_EQ(q.value(2).toString(), "系统管理员");
    EXPECT_FALSE(q.value(3).isNull());
    EXPECT_FALSE(q.next());
}

// Needs no login window, since the caption is put together from G() alone. Intrbase, Mssql and
// Oracle add I, M and O after the V; another kind, such as Sybase here, adds no letter. With an
// empty LIBWINSIGN the text ends at the bracket.
TEST_F(LoginTest, CaptionLetterFollowsTheDatabaseKind) {
    G().WQVERSION = "6.6";
    G().LIBWINSIGN = "";
    const std::vector<std::pair<QString, QString>> cases = {{"Intrbase", "Corvex书业管理系统（VI6.6）"},
                                                            {"Mssql", "Corvex书业管理系统（VM6.6）"},
                                                            {"Oracle", "Corvex书业管理系统（VO6.6）"},
                                                            {"Sybase", "Corvex书业管理系统（V6.6）"}};
    for (const auto& [kind, caption] : cases) {
        G().Gs_DbType = kind;
        EXPECT_EQ(LoginLogic::MainCaption(), caption);
    }
}

// Runs one attempt per case against operator 05. The list of allowed machines is the set of
// wq_busclass rows with id 13: name holds the machine code and taxrate 1 switches the row on. It
// is consulted when USELIMTDISKNOLOGIN is "1".
TEST_F(LoginTest, RefusedLoginsStopWithTheirMessage) {
    addOperator("05", "张三", HashPassword("pw5"), "");
    struct Case {
        const char* name;
        QString allowList; // USELIMTDISKNOLOGIN
        bool codeListed;
        QString user, pass;
        QString message;       // empty: the login succeeds
        QString greeting = {}; // the prompt of Enter in the operator number, if any
    };
    // The first two cases expect two prompts, one from Enter in the number box and one from the
    // login itself. The last case also types blanks around the password, which must be trimmed for
    // it to succeed.
    const std::vector<Case> cases = {
        {"unknown operator", "0", false, "77", "pw5", "不存在此操作员", "不存在此用户，请重新输入"},
        // Longer than the operator number column: not found, never a database error.
        {"operator number too long", "0", false, "05050505050505", "pw5", "不存在此操作员",
         "不存在此用户，请重新输入"},
        {"wrong password", "0", false, "05", "pw6", "密码不对"},
        {"password of another operator", "0", false, "05", InitialOperatorPassword(), "密码不对"},
        {"allow list on, code missing", "1", false, "05", "pw5", "此机[%1]不允许登录系统"},
        {"allow list on, code listed", "1", true, "05", "pw5", ""},
        {"allow list off, code missing", "0", false, "05", " pw5 ", ""},
    };
    const QString code = GetMachineCode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        // Takes away the machine rows of the case before, so that a code listed there cannot let
        // this one in.
        WQdb().execSql("delete from wq_busclass where id=13");
        WQdb().execSql("delete from wq_log");
        if (c.codeListed) {
            WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(13,:n,1)", {{"n", code}});
            // A switched-off row of another machine stands beside the valid one and must not spoil
            // the match.
            WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(13,'someone else',0)");
        } else {
            // Listed but switched off does not count.
            WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(13,:n,0)", {{"n", code}});
        }
        G().USELIMTDISKNOLOGIN = c.allowList;
        // Emptied so that a name found afterwards was set by this attempt: the two successful
        // cases log in the same operator.
        G().Gs_Operator.clear();

        TLoginForm w;
        w.show();
        typeLogin(w, c.user, c.pass);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(loggedIn(w));
            EXPECT_EQ(G().Gs_Operator, "张三");
            EXPECT_EQ(loginRows(), 1);
            continue;
        }
        // The code goes in just where the message has a place for it; arg() on a text without %1
        // would only give a warning.
        QStringList expected{c.message.contains("%1") ? c.message.arg(code) : c.message};
        // Enter in the number box comes before Enter in the password box, so its prompt stands
        // first.
        if (!c.greeting.isEmpty())
            expected.prepend(c.greeting);
        EXPECT_EQ(prompts->texts(), expected);
        EXPECT_EQ(prompts->shown().back().caption, "提示");
        EXPECT_FALSE(w.Ib_InOk);
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(G().Gs_Operator.isEmpty());
        EXPECT_EQ(loginRows(), 0);
        // A wrong password empties the password box and keeps the focus there, as the number was
        // right. The other refusals, a machine that is not listed among them, lead back to the
        // operator number.
        if (c.message == u"密码不对") {
            EXPECT_TRUE(w.CT_Pass->text().isEmpty());
            EXPECT_EQ(w.focusWidget(), w.CT_Pass);
        } else {
            EXPECT_EQ(w.focusWidget(), w.CT_User);
        }
    }
}

// Operator 06 has the group's name as department, so G1's rows decide: in Y gives "1", out N gives
// "0", and the own Y for out is passed over. Operator 07 has no group, so the own rows count: out
// gives "1", and in, for which there is no row, gives "0".
TEST_F(LoginTest, PriceRightsComeFromTheOperatorsGroup) {
    addOperator("G1", "仓管组", "", "分组");
    addOperator("06", "李四", HashPassword("pw"), "仓管组");
    addOperator("07", "王五", HashPassword("pw"), "");
    grant("G1", "INUPDATEPRICE", "Y");
    grant("G1", "OUTUPDATEPRICE", "N");
    grant("06", "OUTUPDATEPRICE", "Y"); // own rows do not count beside a group
    grant("07", "OUTUPDATEPRICE", "Y");

    struct Case {
        QString user, in, out;
    };
    // 06 goes first, so 07 finds both values the wrong way round and a right that was left unset
    // would show.
    for (const Case& c : std::vector<Case>{{"06", "1", "0"}, {"07", "0", "1"}}) {
        SCOPED_TRACE(c.user.toStdString());
        TLoginForm w;
        w.show();
        typeLogin(w, c.user, "pw");
        ASSERT_TRUE(loggedIn(w));
        EXPECT_EQ(G().Gs_InUpdatePrice, c.in);
        EXPECT_EQ(G().Gs_OutUpdatePrice, c.out);
    }
}

// A warehouse number is taken over into Gi_LibNo if it exists in the operator's own store. Number
// 8 exists but belongs to X9, so it is treated like the missing 7: a notice, the old Gi_LibNo, and
// the login still succeeds.
TEST_F(LoginTest, OperatorsOwnWarehouse) {
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no) values(2,'二号仓',:s)",
                   {{"s", G().Gs_StoreNo}});
    WQdb().execSql("insert into wq_store(id,store_no,store_name) values(2,'X9','分店')");
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no) values(8,'分店仓','X9')");
    addOperator("05", "张三", HashPassword("pw"), "");
    const QString notice = "注意!此操作员所辖仓不存在,请在权限中查看!";
    struct Case {
        const char* name;
        QString userLibNo;
        int libNoAfter;
        bool notice;
    };
    const std::vector<Case> cases = {
        {"own warehouse of the store", "2", 2, false},
        {"no own warehouse keeps the default", "0", 5, false},
        {"missing warehouse", "7", 5, true},
        {"warehouse of another store", "8", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        SetConfigValue("USERLIBNO05", c.userLibNo);
        // Set anew for each case, so that a kept value (5) can be told from the operator's own
        // warehouse (2).
        G().Gi_LibNo = 5;
        TLoginForm w;
        w.show();
        typeLogin(w, "05", "pw");
        EXPECT_TRUE(loggedIn(w));
        // Holds the configured number even when it was turned down: 7 and 8 appear here while
        // Gi_LibNo stays at 5.
        EXPECT_EQ(G().Gi_UserLibNo, c.userLibNo.toInt());
        EXPECT_EQ(G().Gi_LibNo, c.libNoAfter);
        EXPECT_EQ(prompts->sawText(notice), c.notice);
        // The two warehouses added above and the seeded one: the count takes in the warehouse of
        // the other store as well.
        EXPECT_EQ(G().Gi_LibCnt, 3);
        EXPECT_EQ(G().Gi_StoreCnt, 2);
    }
}

// The login copies the settings stored under the operator's number into G(), the numeric ones
// converted from text. A text that is no number makes the conversion throw, and the login must
// then leave no trace of success.
TEST_F(LoginTest, PersonalSettingsAreCachedAndABadNumberStopsTheLogin) {
    addOperator("05", "张三", HashPassword("pw"), "");
    SetConfigValue("PRN_OPERATORTEL05", "0532-1234");
    SetConfigValue("ONLYSELFMANORDER05", "1");
    SetConfigValue("PERSON_BGCOLOR05", "1");
    SetConfigValue("PERSON_FONTSIZE05", "14");
    SetConfigValue("PERSON_IMESEL05", "2");
    {
        TLoginForm w;
        w.show();
        typeLogin(w, "05", "pw");
        ASSERT_TRUE(loggedIn(w));
        EXPECT_EQ(G().PRN_OPERATORTEL, "0532-1234");
        EXPECT_EQ(G().ONLYSELFMANORDER, "1");
        EXPECT_EQ(G().PERSON_BGCOLOR, 1);
        EXPECT_EQ(G().PERSON_FONTSIZE, 14);
        EXPECT_EQ(G().PERSON_IMESEL, 2);
    }

    SetConfigValue("PERSON_FONTSIZE05", "big");
    // The first login has written its row; without this the check for 0 rows at the end would
    // fail.
    WQdb().execSql("delete from wq_log");
    TLoginForm w;
    w.show();
    w.CT_User->setText("05");
    w.CT_Pass->setText("pw");
    // Called directly instead of through a key press, because an exception must not travel through
    // Qt's event handling on its way to EXPECT_THROW.
    EXPECT_THROW(w.OKBtnClick(), std::invalid_argument);
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(loginRows(), 0);
}

// SYS_FSTLOGIN goes from "0" to "1" with the first successful login, and a window made after that
// stays silent.
TEST_F(LoginTest, FirstLoginHintUntilTheFirstLogin) {
    SetConfigValue("SYS_FSTLOGIN", "0");
    {
        TLoginForm w;
        w.show();
        EXPECT_TRUE(prompts->sawText(kHint + InitialOperatorPassword()));
        // A failed login does not count.
        typeLogin(w, "01", "nothing");
        EXPECT_EQ(stored("SYS_FSTLOGIN"), "0");
        typeLogin(w, "01", InitialOperatorPassword());
        ASSERT_TRUE(loggedIn(w));
        EXPECT_EQ(stored("SYS_FSTLOGIN"), "1");
    }
    prompts->clear();
    TLoginForm again;
    again.show();
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(again.Is_FstLogIn, "1");
}

// The button shows for exactly "1". After a login the stored value follows the button, "1" when
// visible and "0" when hidden, so "x" turns into "0". The value "2" is the exception: it starts
// hidden and stays "2" even if the button was brought up by keys.
TEST_F(LoginTest, ConfigButtonAndDispNetBtn) {
    enum class Action { None, AccessText, CtrlAltS, CtrlAltH, CtrlShiftAltS };
    struct Case {
        const char* name;
        QString stored; // DISPNETBTN before
        Action action;
        bool visibleAfterAction;
        QString storedAfter;
    };
    const std::vector<Case> cases = {
        {"shown", "1", Action::None, true, "1"},
        {"hidden", "0", Action::None, false, "0"},
        {"hidden, access text shows", "0", Action::AccessText, true, "1"},
        {"shown, Ctrl+Alt+H hides", "1", Action::CtrlAltH, false, "0"},
        {"hidden, Ctrl+Alt+S shows", "0", Action::CtrlAltS, true, "1"},
        {"other modifiers do nothing", "0", Action::CtrlShiftAltS, false, "0"},
        {"any other value hides", "x", Action::None, false, "0"},
        {"2 stays hidden and is kept", "2", Action::None, false, "2"},
        {"2 is kept with the button shown", "2", Action::CtrlAltS, true, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetConfigValue("DISPNETBTN", c.stored);
        TLoginForm w;
        w.show();
        EXPECT_EQ(w.Is_DispNetBtn, c.stored);
        EXPECT_EQ(w.Btn_config->isVisible(), c.stored == u"1");
        switch (c.action) {
        case Action::None:
            break;
        case Action::AccessText:
            QTest::keyClicks(w.CT_Pass, "***gltputy");
            QTest::keyClick(w.CT_Pass, Qt::Key_Return);
            EXPECT_FALSE(prompts->sawText("密码不对")); // not taken for a login
            break;
        case Action::CtrlAltS:
            // Sent to the number box, while the hiding keys go to the password box: the shortcuts
            // work from either. The modifiers must match exactly, as the case with Shift added
            // shows.
            QTest::keyClick(w.CT_User, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
            break;
        case Action::CtrlAltH:
            QTest::keyClick(w.CT_Pass, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
            break;
        case Action::CtrlShiftAltS:
            QTest::keyClick(w.CT_User, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
            break;
        }
        EXPECT_EQ(w.Btn_config->isVisible(), c.visibleAfterAction);
        EXPECT_FALSE(w.Ib_InOk);
        // The stored value is compared after a login, since leaving the window that way is what
        // the expected values describe.
        typeLogin(w, "01", InitialOperatorPassword());
        ASSERT_TRUE(loggedIn(w));
        EXPECT_EQ(stored("DISPNETBTN"), c.storedAfter);
    }
}

// The stored text "old pw" is refused for "old", and the refusal leaves the row alone. It is
// accepted for "  old pw ": the outer blanks are trimmed, the inner one counts. That login puts
// the hash in place of the text.
TEST_F(LoginTest, LegacyPlainTextPasswordIsAcceptedAndReplacedByItsHash) {
    WQdb().execSql("update wq_operator set pass='old pw' where id='01'");
    {
        TLoginForm w;
        w.show();
        typeLogin(w, "01", "old");
        EXPECT_FALSE(loggedIn(w));
        EXPECT_EQ(storedPass("01"), "old pw");
        typeLogin(w, "01", "  old pw ");
        ASSERT_TRUE(loggedIn(w));
    }
    const QString now = storedPass("01");
    EXPECT_TRUE(IsPasswordHash(now));
    EXPECT_TRUE(CheckPassword(now, "old pw"));

    // The hash keeps working, the old text in the clear no longer appears anywhere.
    TLoginForm again;
    again.show();
    typeLogin(again, "01", "old pw");
    EXPECT_TRUE(loggedIn(again));
    // The same hash as before: a login against a hash does not write a new one.
    EXPECT_EQ(storedPass("01"), now);
}

// Operator 05 sets warehouse 2 and a telephone. 01 has no warehouse of its own, so Gi_UserLibNo
// falls to 0 while Gi_LibNo stays at 2; the telephone is replaced by an empty one and does not
// linger.
TEST_F(LoginTest, ReloginReplacesTheOperatorAndKeepsWhatTheNewOneDoesNotSet) {
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no) values(2,'二号仓',:s)",
                   {{"s", G().Gs_StoreNo}});
    addOperator("05", "张三", HashPassword("pw"), "门市");
    SetConfigValue("USERLIBNO05", "2");
    SetConfigValue("PRN_OPERATORTEL05", "111");
    {
        TLoginForm w;
        w.show();
        typeLogin(w, "05", "pw");
        ASSERT_TRUE(loggedIn(w));
    }
    EXPECT_EQ(G().Gi_LibNo, 2);
    {
        TLoginForm w;
        w.show();
        typeLogin(w, "01", InitialOperatorPassword());
        ASSERT_TRUE(loggedIn(w));
    }
    EXPECT_EQ(G().Gs_Operator, "系统管理员");
    EXPECT_EQ(G().Gs_Department, "系统管理");
    EXPECT_EQ(G().Gi_UserLibNo, 0);
    EXPECT_EQ(G().Gi_LibNo, 2);
    EXPECT_EQ(G().PRN_OPERATORTEL, "");
    EXPECT_EQ(loginRows(), 2);
}

TEST_F(LoginTest, DoubleClickInThePasswordShowsTheWorkstationCode) {
    TLoginForm w;
    w.show();
    QTest::mouseDClick(w.CT_Pass, Qt::LeftButton);
    EXPECT_EQ(w.CT_User->text(), GetMachineCode());
    // Without this check two empty texts would pass as equal.
    EXPECT_FALSE(w.CT_User->text().isEmpty());
}

// ExecLoginForm blocks until the window closes, so what happens inside is queued beforehand with a
// zero timer. It fires in the window's own event loop, when LoginForm already points to the
// window.
TEST_F(LoginTest, ModalLoginTellsWhetherSomebodyLoggedIn) {
    // Cancel, Esc and a login, each in its own modal window.
    QTimer::singleShot(0, [] { LoginForm->CancelBtn->click(); });
    EXPECT_FALSE(ExecLoginForm());
    QTimer::singleShot(0, [] { QTest::keyClick(LoginForm->CT_User, Qt::Key_Escape); });
    EXPECT_FALSE(ExecLoginForm());
    QTimer::singleShot(0, [] {
        QTest::keyClicks(LoginForm->CT_User, "01");
        QTest::keyClick(LoginForm->CT_User, Qt::Key_Return);
        QTest::keyClicks(LoginForm->CT_Pass, InitialOperatorPassword());
        QTest::keyClick(LoginForm->CT_Pass, Qt::Key_Return);
    });
    EXPECT_TRUE(ExecLoginForm());
    EXPECT_EQ(LoginForm, nullptr);
    EXPECT_EQ(G().Gs_OperatorId, "01");
}

// The login hand-off: the main window applies the operator's menu rights and shows the operator
// in its caption and status bar; a second operator's login replaces both.
TEST_F(LoginTest, LoginHandOffAppliesTheOperatorToTheMainWindow) {
    G().LIBWINSIGN = "总店";
    // The password goes in as plain text, so this login also takes the path for old, unhashed
    // passwords.
    addOperator("05", "张三", "pw", "门市");
    grant("05", "ONLYSALE_INPUT", "Y");
    // Lists the texts of the visible top menus in the order of the bar; the actions of hidden ones
    // stay in the bar and are skipped.
    auto visibleTops = [&] {
        QStringList tops;
        for (QAction* a : mainForm_->MainMenu1->actions())
            if (a->isVisible())
                tops << a->text();
        return tops;
    };
    // Taken before anyone has logged in, with no rights applied yet. The administrator must get
    // this same list back, which proves that menus hidden for 05 are shown again.
    const QStringList allTops = visibleTops();

    bool ok = false;
    ASSERT_TRUE(test::DriveModal<TLoginForm>([&] { ok = RunLogin(*mainForm_); },
                                             [](TLoginForm& w) { typeLogin(w, "05", "pw"); }));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(mainForm_->isVisible());
    EXPECT_EQ(visibleTops(), QStringList({"&9窗口", "&1零售", "&Q退出系统"}));
    EXPECT_EQ(mainForm_->windowTitle(), "Corvex书业管理系统（VI6.6）总店");
    EXPECT_EQ(mainForm_->panelText(1), "操作员：张三");

    ASSERT_TRUE(test::DriveModal<TLoginForm>([&] { ok = RunLogin(*mainForm_); },
                                             [&](TLoginForm& w) {
                                                 // While the login window is up, the caption names nobody.
                                                 EXPECT_EQ(mainForm_->windowTitle(), "Corvex书业管理系统");
                                                 typeLogin(w, "01", InitialOperatorPassword());
                                             }));
    ASSERT_TRUE(ok);
    EXPECT_EQ(visibleTops(), allTops);
    EXPECT_EQ(mainForm_->panelText(1), "操作员：系统管理员");
}

// Giving up a re-login ends the program: the main window closes without its exit question and
// the message loop ends.
TEST_F(LoginTest, CancelledReloginEndsTheProgram) {
    mainForm_->show();
    bool shown = false;
    // Queued, so that the re-login starts inside the message loop below: a quit asked for before
    // exec() would have no effect.
    QTimer::singleShot(0, [&] {
        shown = test::DriveModal<TLoginForm>([&] { mainForm_->NReLoginClick(); },
                                             [](TLoginForm& w) { w.CancelBtn->click(); });
    });
    // Should the loop run on, this ends it; it goes with the case, so it cannot end a later
    // case's loops.
    QTimer runsOn;
    // Ends the loop after 10 seconds with the code 2, so a program that runs on fails the check
    // for 0 instead of hanging.
    runsOn.setSingleShot(true);
    QObject::connect(&runsOn, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    runsOn.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(mainForm_->isVisible());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

// After the connection window closes, the focus is back in the login fields, not on 网络.
TEST_F(LoginTest, ConnectionWindowGivesTheFocusBack) {
    // The focus goes to the first box still to be filled: with no number it returns to the
    // operator number, with 01 typed it goes on to the password.
    TLoginForm w;
    w.show();
    QApplication::setActiveWindow(&w);
    // Shown by hand, whatever DISPNETBTN says, since a hidden button could not take the focus or
    // be used by the operator.
    w.Btn_config->show();
    w.Btn_config->setFocus();
    EXPECT_TRUE(
        test::DriveModal<TFm_Network>([&] { w.Btn_config->click(); }, [](TFm_Network& n) { n.reject(); }));
    EXPECT_EQ(w.focusWidget(), w.CT_User);

    QTest::keyClicks(w.CT_User, "01");
    // Put back on the button, so that the password box gets the focus from the closing connection
    // window and not from an earlier step.
    w.Btn_config->setFocus();
    EXPECT_TRUE(
        test::DriveModal<TFm_Network>([&] { w.Btn_config->click(); }, [](TFm_Network& n) { n.reject(); }));
    EXPECT_EQ(w.focusWidget(), w.CT_Pass);
}
