/*
 * Logs an operator in: the window collects an id and a password, and LoginLogic checks them
 * against the main database and fills the shared run state behind G(). OKBtnClick drives the
 * sequence Verify, LoadOperator, LoadPersonalSettings, log entry, accept, StoreLoginFlags. The
 * order matters: LoadOperator publishes what Verify read, and the personal settings are looked up
 * by the operator id it publishes. An event filter on the fields turns Enter into the next step,
 * and ExecLoginForm runs the window modally and reports whether an operator got in.
 */
#include "app/LoginForm.h"

#include "app/Fm_Network.h"
#include "core/Convert.h"
#include "core/OpLog.h"
#include "core/OperatorPassword.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "core/Workstation.h"
#include "db/DbError.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QDateTime>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace app {

using namespace core;

TLoginForm* LoginForm = nullptr;

namespace {

const QString kCaption = QStringLiteral("提示");
// Typed into the password box, it brings back a hidden connection-settings button.
const QString kAccessText = QStringLiteral("***gltputy");
const QString kClockFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
// An empty default is stored as empty text, not as a missing value.
const QString kEmpty = QStringLiteral("");

QString now() {
    return QDateTime::currentDateTime().toString(kClockFormat);
}

} // namespace

// ---- the login's work ------------------------------------------------------------------------

std::optional<QString> LoginLogic::OperatorName(const QString& operatorId) {
    // Trims the id just as Verify does, so " 01 " is greeted and logged in as the same operator
    // "01".
    db::Query q =
        MainDb().lookup(QStringLiteral("select name from wq_operator where store_no=:store_no and id=:pr_id"),
                        {{"store_no", G().Gs_StoreNo}, {"pr_id", operatorId.trimmed()}});
    if (!q.next())
        return std::nullopt;
    // A null name becomes empty text, so an operator without a name is still told apart from
    // nullopt, which means no such row.
    return q.value(0).toString();
}

LoginLogic::Refusal LoginLogic::Verify(const QString& operatorId, const QString& password) {
    RunState& g = G();
    db::Connection& c = MainDb();
    // Set before the first check, because the refusal message and the login's log entry both take
    // the code from the run state.
    g.Gs_MachineCode = core::GetMachineCode().trimmed();

    // The code must have a row of class 13 with taxrate=1; a null result means there is none. With
    // any setting other than "1" the query is skipped.
    if (g.USELIMTDISKNOLOGIN == u"1" &&
        c.scalar(QStringLiteral("select id from wq_busclass where id=13 and name=:name and taxrate=1"),
                 {{"name", g.Gs_MachineCode}})
            .isNull())
        return Refusal::MachineNotAllowed;

    QString stored;
    {
        // The block ends this query before AcceptStoredPassword runs, which may write a new value
        // to the row just read.
        db::Query q = c.lookup(
            QStringLiteral(
                "select id,name,pass,department from wq_operator where store_no=:store_no and id=:Pr_ID"),
            {{"store_no", g.Gs_StoreNo}, {"Pr_ID", operatorId.trimmed()}});
        if (!q.next())
            return Refusal::UnknownOperator;
        // Keeps the id as the database spells it, not as typed. The members are filled before the
        // password is checked, so they count only after Refusal::None.
        id_ = q.value(0).toString();
        name_ = q.value(1).toString();
        stored = q.value(2).toString();
        department_ = q.value(3).toString();
    }
    if (!AcceptStoredPassword(g.Gs_StoreNo, id_, stored, password.trimmed()))
        return Refusal::WrongPassword;
    return Refusal::None;
}

bool LoginLogic::LoadOperator() {
    RunState& g = G();
    db::Connection& c = MainDb();
    // Published ahead of the HasRight calls below, which are passed a store and a right but no
    // operator.
    g.Gs_Operator = name_;
    g.Gs_OperatorId = id_;
    g.Gs_Department = department_;

    g.Gs_InUpdatePrice = HasRight(g.Gs_StoreNo, QStringLiteral("INUPDATEPRICE"), false) ? QStringLiteral("1")
                                                                                        : QStringLiteral("0");
    g.Gs_OutUpdatePrice = HasRight(g.Gs_StoreNo, QStringLiteral("OUTUPDATEPRICE"), false)
                              ? QStringLiteral("1")
                              : QStringLiteral("0");

    // Counted over every store: the warehouse choosers list them all.
    g.Gi_LibCnt = c.scalar(QStringLiteral("select count(*) Lib_Cnt from wq_lib_info")).toInt();
    g.Gi_StoreCnt = c.scalar(QStringLiteral("select count(*) as Store_Cnt from wq_store")).toInt();

    // The id is part of the setting's name: operator "01" reads USERLIBNO01. The default 0 means
    // no warehouse of their own, and the check below is then skipped.
    g.Gi_UserLibNo =
        StrToInt(GetConfigValue(QStringLiteral("USERLIBNO") + g.Gs_OperatorId, QStringLiteral("0")));
    if (g.Gi_UserLibNo > 0) {
        if (c.scalar(QStringLiteral("select id from wq_lib_info where store_no=:store_no and id=:id"),
                     {{"store_no", g.Gs_StoreNo}, {"id", g.Gi_UserLibNo}})
                .isNull())
            return false;
        // Reached only once the warehouse is found in this store; on the false path Gi_UserLibNo
        // already holds the missing number while Gi_LibNo is untouched.
        g.Gi_LibNo = g.Gi_UserLibNo;
    }
    return true;
}

// Needs Gs_OperatorId from LoadOperator. The fields are assigned one by one, so when a bad number
// throws, those above it already belong to the new operator and those from it on keep their
// earlier values.
void LoginLogic::LoadPersonalSettings() {
    RunState& g = G();
    const QString& id = g.Gs_OperatorId;
    g.PRN_OPERATORTEL = GetConfigValue(QStringLiteral("PRN_OPERATORTEL") + id, kEmpty);
    g.ONLYSELFMANORDER = GetConfigValue(QStringLiteral("ONLYSELFMANORDER") + id, QStringLiteral("0"));
    g.PERSON_BGCOLOR = StrToInt(GetConfigValue(QStringLiteral("PERSON_BGCOLOR") + id, QStringLiteral("0")));
    g.PERSON_FONTSIZE =
        StrToInt(GetConfigValue(QStringLiteral("PERSON_FONTSIZE") + id, QStringLiteral("12")));
    g.PERSON_IMESEL = StrToInt(GetConfigValue(QStringLiteral("PERSON_IMESEL") + id, QStringLiteral("0")));
}

QString LoginLogic::MainCaption() {
    const QString& kind = G().Gs_DbType;
    QString letter;
    if (kind == u"Intrbase")
        letter = QStringLiteral("I");
    else if (kind == u"Mssql")
        letter = QStringLiteral("M");
    else if (kind == u"Oracle")
        letter = QStringLiteral("O");
    // With "Mssql" and a WQVERSION of "5" the bracket reads （VM5）; a database kind not listed
    // above adds no letter, giving （V5）.
    return QStringLiteral("Corvex书业管理系统（V") + letter + G().WQVERSION + QStringLiteral("）") +
           G().LIBWINSIGN;
}

QString LoginLogic::OperatorPanelText() {
    return QStringLiteral("操作员：") + G().Gs_Operator;
}

// Takes the values read when the window opened, plus the button's state now. If DISPNETBTN was "0"
// and Ctrl+Alt+S brought the button up, "1" is stored and the next window shows it from the start.
void LoginLogic::StoreLoginFlags(const QString& dispNetBtn, bool configButtonVisible,
                                 const QString& fstLogIn) {
    // "2" is an installation's choice to keep the button hidden at every start.
    if (dispNetBtn != u"2")
        SetConfigValue(QStringLiteral("DISPNETBTN"),
                       configButtonVisible ? QStringLiteral("1") : QStringLiteral("0"));
    if (fstLogIn == u"0")
        SetConfigValue(QStringLiteral("SYS_FSTLOGIN"), QStringLiteral("1"));
}

// ---- the window ------------------------------------------------------------------------------

TLoginForm::TLoginForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("登陆窗体"));
    // The controls must exist before FormCreate, which writes to the clock label and the button;
    // the timer starts last, when its label is ready.
    buildControls();
    LoginForm = this;
    FormCreate();
    Timer1->start();
}

TLoginForm::~TLoginForm() {
    // Compared first, so that destroying one window does not clear the pointer to another created
    // after it.
    if (LoginForm == this)
        LoginForm = nullptr;
}

void TLoginForm::buildControls() {
    // Returns the widget with its own type, so each control is created, named and assigned in one
    // expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    Label1 = named(new QLabel(QStringLiteral("欢迎使用Corvex书业管理信息系统："), this), "Label1");
    CT_User = named(new QLineEdit(this), "CT_User");
    CT_Pass = named(new QLineEdit(this), "CT_Pass");
    CT_Pass->setEchoMode(QLineEdit::Password);
    ST_UserName = named(new QLabel(this), "ST_UserName");
    ST_SysTime = named(new QLabel(this), "ST_SysTime");
    OKBtn = named(new QPushButton(QStringLiteral("&L确定"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("&Q取消"), this), "CancelBtn");
    Btn_config = named(new QPushButton(QStringLiteral("网络"), this), "Btn_config");
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("工号:"), CT_User);
    form->addRow(QStringLiteral("密码:"), CT_Pass);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(Btn_config);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(form);
    layout->addWidget(ST_UserName);
    layout->addWidget(ST_SysTime);
    layout->addLayout(buttons);
    // Compact, and placed before it is shown: the first-login hint runs a message loop while the
    // window is still being shown, and the platform would otherwise give it a default size at
    // a place of its choosing.
    layout->activate();
    setFixedSize(sizeHint());
    // The size has to be fixed by now, as rect().center() is half the window. A 300x200 window on
    // a 1920x1040 area at the origin goes to (959-149, 519-99) = (810, 420).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The window sees every key stroke first, wherever the focus is.
    for (QWidget* w :
         {static_cast<QWidget*>(CT_User), static_cast<QWidget*>(CT_Pass), static_cast<QWidget*>(OKBtn),
          static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(Btn_config)})
        w->installEventFilter(this);

    ui::connectGuarded(OKBtn, &QPushButton::clicked, this, &TLoginForm::OKBtnClick);
    ui::connectGuarded(CancelBtn, &QPushButton::clicked, this, &TLoginForm::CancelBtnClick);
    ui::connectGuarded(Btn_config, &QPushButton::clicked, this, &TLoginForm::Btn_configClick);
    ui::connectGuarded(Timer1, &QTimer::timeout, this, &TLoginForm::Timer1Timer);
}

QString TLoginForm::GetMacAddress() {
    // The core:: prefix is needed: without it the name would find this member and the call would
    // recurse.
    return core::GetMacAddress();
}

QString TLoginForm::GetMachineCode() {
    return core::GetMachineCode();
}

void TLoginForm::FormCreate() {
    // Filled here as well, since the first timer tick comes a second later.
    ST_SysTime->setText(now());
    Is_DispNetBtn = GetConfigValue(QStringLiteral("DISPNETBTN"), QStringLiteral("1"));
    // Only "1" shows the button; "0" and "2" both hide it, and differ only in what StoreLoginFlags
    // does after the login.
    Btn_config->setHidden(Is_DispNetBtn != u"1");
}

void TLoginForm::FormShow() {
    // A database without the setting counts as a first login. The value is only replaced after a
    // successful login, so giving up here brings the hint back next time.
    Is_FstLogIn = GetConfigValue(QStringLiteral("SYS_FSTLOGIN"), QStringLiteral("0"));
    if (Is_FstLogIn == u"0")
        ui::ShowMessage(
            QStringLiteral("第一次登录书业管理系统\r\n系统默认工号和密码为:\r\n工号: 01\r\n密码: ") +
            InitialOperatorPassword());
    CT_User->setFocus();
}

void TLoginForm::Timer1Timer() {
    ST_SysTime->setText(now());
}

void TLoginForm::CT_UserEnter() {
    const std::optional<QString> name = LoginLogic::OperatorName(CT_User->text());
    // The focus stays in the emptied box for another try. This lookup runs only on Enter; an
    // operator who clicks into the password box skips it, and Verify looks the id up again.
    if (!name) {
        CT_User->clear();
        ui::ShowMessage(QStringLiteral("不存在此用户，请重新输入"));
        return;
    }
    ST_UserName->setText(*name + QStringLiteral(",你好"));
    // CT_Pass was created right after CT_User, so it is next in the tab order.
    focusNextChild();
}

void TLoginForm::CT_PassEnter() {
    if (CT_Pass->text() == kAccessText)
        Btn_config->show();
    else
        OKBtnClick();
}

void TLoginForm::CT_PassDblClick() {
    // Shows the code where it can be read off and entered into the allow list.
    CT_User->setText(core::GetMachineCode().trimmed());
}

void TLoginForm::Btn_configClick() {
    TFm_Network network(this);
    network.exec();
    // Back to the login fields: on the button, the next Enter would open the window again.
    if (CT_User->text().trimmed().isEmpty())
        CT_User->setFocus();
    else
        CT_Pass->setFocus();
}

void TLoginForm::OKBtnClick() {
    LoginLogic login;
    // Each attempt uses a new LoginLogic, so nothing is left over from a refused one. Every
    // refusal returns with the window still open; a wrong password clears only the password, so
    // the id need not be retyped.
    switch (login.Verify(CT_User->text(), CT_Pass->text())) {
    case LoginLogic::Refusal::MachineNotAllowed:
        ui::MessageBox(QStringLiteral("此机[") + G().Gs_MachineCode + QStringLiteral("]不允许登录系统"),
                       kCaption);
        CT_User->setFocus();
        return;
    case LoginLogic::Refusal::UnknownOperator:
        ui::MessageBox(QStringLiteral("不存在此操作员"), kCaption);
        CT_User->setFocus();
        return;
    case LoginLogic::Refusal::WrongPassword:
        ui::MessageBox(QStringLiteral("密码不对"), kCaption);
        CT_Pass->clear();
        CT_Pass->setFocus();
        return;
    case LoginLogic::Refusal::None:
        break;
    }

    Ib_InOk = true;
    // A missing warehouse is only reported; the login goes on.
    if (!login.LoadOperator())
        ui::ShowMessage(QStringLiteral("注意!此操作员所辖仓不存在,请在权限中查看!"));
    LoginLogic::LoadPersonalSettings();
    WriteOpLog(OpLogType::Login, G().Gs_MachineCode);
    accept();
    // accept() has hidden the window, but exec() returns only after this handler ends, so the
    // flags are stored first. isHidden() gives the button's own state; isVisible() would be false
    // now whatever the operator chose.
    LoginLogic::StoreLoginFlags(Is_DispNetBtn, !Btn_config->isHidden(), Is_FstLogIn);
}

void TLoginForm::CancelBtnClick() {
    // Esc and closing the window reach reject() without this handler; Ib_InOk is then still false
    // from its initial value.
    Ib_InOk = false;
    reject();
}

// Ctrl+Alt+S shows and Ctrl+Alt+H hides the settings button; true means the key is used up. The
// state left behind is what a successful login stores.
bool TLoginForm::FormKeyDown(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // An exact match, so Ctrl+Alt+Shift+S is not taken; the keypad flag was masked out because it
    // says where the key sits, not what is held.
    if (mods != (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (event->key() == Qt::Key_S) {
        Btn_config->show();
        return true;
    }
    if (event->key() == Qt::Key_H) {
        Btn_config->hide();
        return true;
    }
    return false;
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key))
            return true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == CT_User) {
            CT_UserEnter();
            // Consumed, since QDialog would otherwise answer the same Enter by clicking its
            // default button. Enter on one of the buttons is not caught here and takes the normal
            // path.
            return true;
        }
        if (enter && watched == CT_Pass) {
            CT_PassEnter();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == CT_Pass) {
        // Not consumed: the password box still gets its double click.
        CT_PassDblClick();
    }
    return QDialog::eventFilter(watched, event);
}

// Serves keys sent to the window itself. Keys a filtered control ignored also arrive here, after
// FormKeyDown has already declined them once.
void TLoginForm::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event))
        QDialog::keyPressEvent(event);
}

void TLoginForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        // Set before FormShow, whose message box runs its own event loop: another show event
        // arriving meanwhile must not start the hint again.
        shown_ = true;
        FormShow();
    }
}

bool ExecLoginForm() {
    TLoginForm form;
    // Both conditions are required. The window is a local, so LoginForm no longer points to it
    // when the caller gets the result.
    return form.exec() == QDialog::Accepted && form.Ib_InOk;
}

} // namespace app
