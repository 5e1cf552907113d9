/*
 * Builds the backup and restore window and runs its jobs on the window's own thread. The main
 * database is the source, and wqback_src is the second connection, kept open between clicks: the
 * connect and split buttons open it, the backup and the maintenance routines use it. A button
 * handler first checks its right, then gathers the inputs from the controls, calls the job, and
 * passes a progress callback where the job takes one. Failures end in a message box, so the window
 * stays usable. The bak_ settings fill the database box when the window opens and are written by
 * the default button alone.
 */
#include "admin/TFM_Backup.h"
#include "ui/GuardedConnect.h"

#include "admin/Backup.h"
#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "ui/Application.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace admin {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The handler must return bool, and its result is passed on; a failure that was shown gives false.
// std::invalid_argument carries a text meant for the user and is shown as it is, while other
// exceptions go to the general error box. Handlers without a result return true from a small
// wrapper.
template <class F> bool guarded(F&& handler) {
    try {
        return handler();
    } catch (const std::invalid_argument& e) {
        ui::ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ui::ShowCurrentException();
    }
    return false;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption, bool on) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Auto-default lets Return press the button that has the focus, even though this window is no
// dialog. It completes the keyboard path on which eventFilter moves from box to box.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(true);
    return b;
}

// A bak_ key as stored, without creating it: only 默认 writes these keys.
QString storedValue(const QString& name, const QString& defaultValue) {
    // A missing key and a stored null both come back as null and give the default.
    const QVariant v =
        core::MainDb().scalar(QStringLiteral("select myvalue from wq_configure where name=:name"),
                              {{QStringLiteral("name"), name}});
    return v.isNull() ? defaultValue : v.toString();
}

} // namespace

// The three build functions create the controls that the connections below refer to, so they must
// run before them. FormCreate comes last because it fills those controls.
TFM_Backup::TFM_Backup(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_Backup"));
    setWindowTitle(u8("数据备份/恢复"));

    auto* top = new QHBoxLayout;
    top->addWidget(buildDatabaseBox(), 1);
    top->addWidget(buildGroupsBox(), 1);

    Btn_Connect = button(this, "Btn_Connect", "&L连接");
    Btn_Bakup = button(this, "Btn_Bakup", "&B备份数据");
    Btn_Interbase = button(this, "Btn_Interbase", "&F完全备份");
    Btn_TempBack = button(this, "Btn_TempBack", "&T分库处理");
    Btn_Default = button(this, "Btn_Default", "&D默认");
    Button3 = button(this, "Button3", "&O返回");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Btn_Connect, Btn_Bakup, Btn_Interbase, Btn_TempBack, Btn_Default})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Button3);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildMaintenanceBox());
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    ui::connectGuarded(Btn_Connect, &QPushButton::clicked, this, [this] { Btn_ConnectClick(); });
    ui::connectGuarded(Btn_Bakup, &QPushButton::clicked, this, [this] { Btn_BakupClick(); });
    ui::connectGuarded(Btn_Interbase, &QPushButton::clicked, this, [this] { Btn_InterbaseClick(); });
    ui::connectGuarded(Btn_TempBack, &QPushButton::clicked, this, [this] { Btn_TempBackClick(); });
    ui::connectGuarded(Btn_Default, &QPushButton::clicked, this, [this] {
        guarded([this] {
            Btn_DefaultClick();
            return true;
        });
    });
    ui::connectGuarded(Btn_Spec, &QPushButton::clicked, this, [this] { Btn_SpecClick(); });
    ui::connectGuarded(Button3, &QPushButton::clicked, this, &QWidget::close);
    // activated comes only from the user's choice in the list, editTextChanged from typing and
    // from code as well. Filling cb_ClassType therefore waits for a choice, while the captions
    // follow the text. The names tested by the two handlers do not overlap, so the order in which
    // they run does not matter.
    ui::connectGuarded(cbb_ProcessData, &QComboBox::activated, this, [this] {
        guarded([this] {
            cbb_ProcessDataClick();
            return true;
        });
    });
    ui::connectGuarded(cbb_ProcessData, &QComboBox::editTextChanged, this,
                       [this] { cbb_ProcessDataChange(); });

    // The shortcut works only while the focus is in this window or one of its children, so Escape
    // pressed elsewhere does not close it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    ui::connectGuarded(esc, &QShortcut::activated, this, &QWidget::close);

    // The settings are read from the database here. A failed read is reported and the window still
    // opens, with the controls not yet reached left as they were built.
    guarded([this] {
        FormCreate();
        return true;
    });
}

// The second connection belongs to the window and stays open after a job, so it is closed here.
TFM_Backup::~TFM_Backup() {
    wqback_src.close();
}

QWidget* TFM_Backup::buildDatabaseBox() {
    auto* box = new QGroupBox(u8("备份数据库"), this);
    box->setObjectName(QStringLiteral("GB_Database"));
    CBX_DatabaseType = new QComboBox(box);
    CBX_DatabaseType->setObjectName(QStringLiteral("CBX_DatabaseType"));
    // These texts are data as well as captions: Btn_DefaultClick stores the chosen one and
    // FormCreate looks it up again. After a change of spelling, a value stored earlier is no
    // longer found.
    CBX_DatabaseType->addItems({QStringLiteral("Intrbase"), QStringLiteral("Mssql"), QStringLiteral("Sybase"),
                                QStringLiteral("Oracle"), QStringLiteral("Mysql")});
    Et_ServerIP = edit(box, "Et_ServerIP");
    Et_ServerPort = edit(box, "Et_ServerPort");
    Et_DatabaseName = edit(box, "Et_DatabaseName");
    Et_SetupPath = edit(box, "Et_SetupPath");
    Et_UserName = edit(box, "Et_UserName");
    Et_UserPass = edit(box, "Et_UserPass");
    Et_UserPass->setEchoMode(QLineEdit::Password);
    auto* g = new QGridLayout(box);
    int row = 0;
    // row is captured by reference and moves down with each call, so the order of the calls is the
    // order on the screen.
    auto add = [&](const char* caption, QWidget* w) {
        auto* l = new QLabel(QString::fromUtf8(caption), box);
        l->setBuddy(w);
        g->addWidget(l, row, 0);
        g->addWidget(w, row, 1);
        ++row;
    };
    add("数据库类型：", CBX_DatabaseType);
    add("服务器IP：", Et_ServerIP);
    add("端口：", Et_ServerPort);
    add("数据库名称：", Et_DatabaseName);
    add("备份库文件:", Et_SetupPath);
    add("用户名称：", Et_UserName);
    add("密码：", Et_UserPass);
    g->setColumnStretch(1, 1);
    // The casts give the braced list one element type, which the loop needs. Installing the filter
    // makes Return move on from these controls.
    for (QWidget* w : {static_cast<QWidget*>(CBX_DatabaseType), static_cast<QWidget*>(Et_ServerIP),
                       static_cast<QWidget*>(Et_ServerPort), static_cast<QWidget*>(Et_DatabaseName),
                       static_cast<QWidget*>(Et_SetupPath), static_cast<QWidget*>(Et_UserName),
                       static_cast<QWidget*>(Et_UserPass)})
        w->installEventFilter(this);
    return box;
}

// The first eleven boxes choose groups of data and start ticked; the last two are options and
// start off. A new group also needs its pair in Btn_BakupClick, since the list here only places
// the boxes.
QWidget* TFM_Backup::buildGroupsBox() {
    auto* box = new QGroupBox(u8("备份内容"), this);
    box->setObjectName(QStringLiteral("GB_Groups"));
    cbx_BookInfo = check(box, "cbx_BookInfo", "书目数据", true);
    cbx_Libup = check(box, "cbx_Libup", "库存数据", true);
    cbx_LibupHistory = check(box, "cbx_LibupHistory", "盘点数据", true);
    cbx_client = check(box, "cbx_client", "客户/供应商", true);
    cbx_Loading = check(box, "cbx_Loading", "进货等单据", true);
    cbx_Order = check(box, "cbx_Order", "销售等单据", true);
    cbx_pay = check(box, "cbx_pay", "收付款单", true);
    cbx_PayOther = check(box, "cbx_PayOther", "预收预付/其它", true);
    cbx_operator = check(box, "cbx_operator", "操作员", true);
    cbx_dict = check(box, "cbx_dict", "数据字典", true);
    cbx_system = check(box, "cbx_system", "系统相关", true);
    cbx_DestEmpty = check(box, "cbx_DestEmpty", "目的库为空库", false);
    cbx_AllStore = check(box, "cbx_AllStore", "全部分店数据", false);
    auto* g = new QGridLayout(box);
    const QList<QCheckBox*> boxes{cbx_BookInfo, cbx_Libup,     cbx_LibupHistory, cbx_client,   cbx_Loading,
                                  cbx_Order,    cbx_pay,       cbx_PayOther,     cbx_operator, cbx_dict,
                                  cbx_system,   cbx_DestEmpty, cbx_AllStore};
    // Three boxes to a row: box 4 goes to row 1, column 1, and the last one, 12, to row 4, column
    // 0.
    for (int i = 0; i < boxes.size(); ++i)
        g->addWidget(boxes[i], i / 3, i % 3);
    return box;
}

// Builds the row of controls that maintenanceInputs reads. The process box is editable, so a
// routine can be typed by name as well as picked.
QWidget* TFM_Backup::buildMaintenanceBox() {
    auto* box = new QGroupBox(u8("数据处理"), this);
    box->setObjectName(QStringLiteral("GB_Maintenance"));
    cbb_ProcessData = new QComboBox(box);
    cbb_ProcessData->setObjectName(QStringLiteral("cbb_ProcessData"));
    cbb_ProcessData->setEditable(true);
    // Without this, Return in the edit field would add the typed text to the list.
    cbb_ProcessData->setInsertPolicy(QComboBox::NoInsert);
    cbb_ProcessData->addItems(ProcessDataItems());
    // Wide enough for the longest routine name, typed or picked.
    int widest = cbb_ProcessData->fontMetrics().horizontalAdvance(ProcessDataPlaceholder());
    for (const MaintenanceEntry& e : MaintenanceTable())
        widest = std::max(widest, cbb_ProcessData->fontMetrics().horizontalAdvance(e.name));
    cbb_ProcessData->setMinimumWidth(widest + 48);
    // addItems has selected the first entry. Dropping the selection also empties the edit field,
    // so the placeholder must be set afterwards. The change signals are not connected yet, so
    // neither handler runs.
    cbb_ProcessData->setCurrentIndex(-1);
    cbb_ProcessData->setEditText(ProcessDataPlaceholder());
    cb_ClassType = new QComboBox(box);
    cb_ClassType->setObjectName(QStringLiteral("cb_ClassType"));
    cb_ClassType->setEditable(true);
    cb_ClassType->setInsertPolicy(QComboBox::NoInsert);
    cb_ClassType->setMinimumContentsLength(12);
    Lbl_ClassType = new QLabel(u8("自定类别"), box);
    Lbl_ClassType->setObjectName(QStringLiteral("Lbl_ClassType"));
    Lbl_ClassType->setBuddy(cb_ClassType);
    Et_QryStr2 = edit(box, "Et_QryStr2");
    Lbl_OtherMesg = new QLabel(u8("其它信息"), box);
    Lbl_OtherMesg->setObjectName(QStringLiteral("Lbl_OtherMesg"));
    Lbl_OtherMesg->setBuddy(Et_QryStr2);
    Et_CheckLibNo = edit(box, "Et_CheckLibNo");
    cbx_LibBegIs0 = check(box, "cbx_LibBegIs0", "库存/期初初始为0", false);
    cbx_IsCalFstLib = check(box, "cbx_IsCalFstLib", "计算校验数据", false);
    cbx_UseOrderConvert = check(box, "cbx_UseOrderConvert", "使用分发转批销", false);
    cbx_LoadCheckNum = check(box, "cbx_LoadCheckNum", "盘点数为初始数", false);
    Btn_Spec = button(box, "Btn_Spec", "&P数据处理");

    auto* g = new QGridLayout(box);
    auto* processLabel = new QLabel(u8("处理类型"), box);
    processLabel->setBuddy(cbb_ProcessData);
    g->addWidget(processLabel, 0, 0);
    g->addWidget(cbb_ProcessData, 0, 1);
    g->addWidget(Lbl_ClassType, 0, 2);
    g->addWidget(cb_ClassType, 0, 3);
    g->addWidget(Lbl_OtherMesg, 0, 4);
    g->addWidget(Et_QryStr2, 0, 5);
    g->addWidget(Btn_Spec, 0, 6);
    auto* libLabel = new QLabel(u8("盘点库号"), box);
    libLabel->setBuddy(Et_CheckLibNo);
    g->addWidget(libLabel, 1, 0);
    g->addWidget(Et_CheckLibNo, 1, 1);
    auto* options = new QHBoxLayout;
    for (QCheckBox* c : {cbx_LibBegIs0, cbx_IsCalFstLib, cbx_UseOrderConvert, cbx_LoadCheckNum})
        options->addWidget(c);
    options->addStretch();
    g->addLayout(options, 1, 2, 1, 5);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    for (QWidget* w : {static_cast<QWidget*>(Et_QryStr2), static_cast<QWidget*>(Et_CheckLibNo)})
        w->installEventFilter(this);
    return box;
}

// Loads what Btn_DefaultClick saved. The port, the user name and the password are not among the
// stored values and start empty.
void TFM_Backup::FormCreate() {
    const QString type = storedValue(QStringLiteral("bak_basetype"), QStringLiteral("Intrbase")).trimmed();
    // findText compares whole texts and respects case, so a stored "mssql" gives -1 and falls back
    // to the first entry, Intrbase.
    const int at = CBX_DatabaseType->findText(type);
    CBX_DatabaseType->setCurrentIndex(at < 0 ? 0 : at);
    Et_ServerIP->setText(storedValue(QStringLiteral("bak_serverip"), QString()));
    Et_DatabaseName->setText(storedValue(QStringLiteral("bak_basename"), QString()));
    Et_SetupPath->setText(storedValue(QStringLiteral("bak_basepath"), QStringLiteral("data/jxlib000")));
    // The full backup is offered only when the program's own database is of this type; the type
    // chosen in the box above plays no part.
    Btn_Interbase->setVisible(core::G().Gs_DbType == u"Intrbase");
}

namespace {

// Each writing action backs data up, restores it or changes it in bulk: all need BACKUPDATA.
constexpr core::ActionRight<TFM_Backup::Action> kActionRights[] = {
    {TFM_Backup::Action::Connect, "BACKUPDATA"},      {TFM_Backup::Action::Backup, "BACKUPDATA"},
    {TFM_Backup::Action::ServerBackup, "BACKUPDATA"}, {TFM_Backup::Action::TempBackup, "BACKUPDATA"},
    {TFM_Backup::Action::SetDefault, "BACKUPDATA"},   {TFM_Backup::Action::Process, "BACKUPDATA"}};

} // namespace

// Finds the action's right in kActionRights and checks it for the current store. The button
// handlers call it before anything else, so a new action needs a row in that table.
bool TFM_Backup::may(Action action) const {
    return core::HasRight(core::G().Gs_StoreNo, core::RightOf(kActionRights, action), true);
}

// User input is held back while events are processed, so a click during a job cannot start a
// second one in the middle of it. It is not thrown away but delivered later. Paint events do get
// through, which is what makes the text appear.
void TFM_Backup::setStatus(const QString& text) {
    StatusBar1->showMessage(text);
    // The jobs run on this thread: let the bar show how far they are.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Reports a failure by throwing, never by returning false, so it has to be called inside guarded,
// as both callers do. A second call connects again from the current texts of the boxes.
bool TFM_Backup::connectSecond() {
    SecondDatabase in;
    in.type = CBX_DatabaseType->currentText();
    in.serverIp = Et_ServerIP->text();
    in.databaseName = Et_DatabaseName->text();
    in.setupPath = Et_SetupPath->text();
    in.userName = Et_UserName->text();
    in.userPass = Et_UserPass->text();
    SecondDatabaseParams(in); // refuses before the connection is touched
    ui::WaitCursor wait;
    setStatus(u8("正在连接，请稍候..."));
    try {
        ConnectSecondDatabase(wqback_src, in);
    } catch (...) {
        // Refused: the message box tells why; the bar no longer says it is connecting.
        StatusBar1->clearMessage();
        throw;
    }
    setStatus(u8("已连接到后台服务器..."));
    return true;
}

// False means either that the right is missing or that the failure has already been shown.
bool TFM_Backup::Btn_ConnectClick() {
    if (!may(Action::Connect))
        return false;
    return guarded([this] { return connectSecond(); });
}

// Uses the connection opened earlier and does not connect by itself. If the texts in the database
// box were changed since, the backup still goes to the database connected before.
bool TFM_Backup::Btn_BakupClick() {
    if (!may(Action::Backup))
        return false;
    return guarded([this] {
        if (!wqback_src.connected()) {
            ui::ShowMessage(u8("请先点[连接]打开备份数据库。"));
            return false;
        }
        BackupOptions o;
        // Ties each box to its group. The groups reach the job in the order of this table, and
        // with no box ticked the list is empty.
        const std::pair<QCheckBox*, BackupGroup> groups[] = {{cbx_BookInfo, BackupGroup::BookInfo},
                                                             {cbx_Libup, BackupGroup::Libup},
                                                             {cbx_LibupHistory, BackupGroup::LibupHistory},
                                                             {cbx_client, BackupGroup::Client},
                                                             {cbx_Loading, BackupGroup::Loading},
                                                             {cbx_Order, BackupGroup::Order},
                                                             {cbx_pay, BackupGroup::Pay},
                                                             {cbx_PayOther, BackupGroup::PayOther},
                                                             {cbx_operator, BackupGroup::Operator},
                                                             {cbx_dict, BackupGroup::Dict},
                                                             {cbx_system, BackupGroup::System}};
        for (const auto& [box, group] : groups)
            if (box->isChecked())
                o.groups << group;
        o.destEmpty = cbx_DestEmpty->isChecked();
        o.allStores = cbx_AllStore->isChecked();
        // These two come from the maintenance box, not from the group boxes. The text is passed as
        // it stands, so the placeholder goes along when nothing was picked or typed.
        o.processData = cbb_ProcessData->currentText();
        o.condition = cb_ClassType->currentText();
        o.storeNo = core::G().Gs_StoreNo;
        ui::WaitCursor wait;
        BackupData(core::MainDb(), wqback_src, o, [this](const QString& t) { setStatus(t); });
        return true;
    });
}

// Works without the second connection: it takes the server and the file path straight from the
// boxes. It has its own catch blocks instead of guarded so that a database error can be shown
// under the heading of a failed backup, with the engine's text below it.
bool TFM_Backup::Btn_InterbaseClick() {
    if (!may(Action::ServerBackup))
        return false;
    // The button stays disabled during the run, because setStatus processes events meanwhile. It
    // is enabled again before each message box, since a box has an event loop of its own.
    Btn_Interbase->setEnabled(false);
    bool done = false;
    try {
        // Declared inside the try block, so it is gone before any of the message boxes below
        // opens.
        ui::WaitCursor wait;
        FullBackup(core::MainDb(), Et_ServerIP->text(), Et_SetupPath->text(),
                   [this](const QString& t) { setStatus(t); });
        done = true;
    } catch (const std::invalid_argument& e) {
        Btn_Interbase->setEnabled(true);
        ui::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    } catch (const db::DbError& e) {
        Btn_Interbase->setEnabled(true);
        ui::ShowMessage(u8("备份失败") + QLatin1Char('\n') + e.text());
        return false;
    }
    Btn_Interbase->setEnabled(true);
    ui::ShowMessage(u8("备份成功"));
    return done;
}

// Connects anew on each click, unlike Btn_BakupClick, so the target is the database described in
// the boxes now. A false from the split means that the target is not a temporary database, which
// is an answer and not an exception.
bool TFM_Backup::Btn_TempBackClick() {
    if (!may(Action::TempBackup))
        return false;
    return guarded([this] {
        if (!connectSecond())
            return false;
        ui::WaitCursor wait;
        if (!SplitToCollectingDatabase(core::MainDb(), wqback_src, core::G().Gs_StoreNo,
                                       [this](const QString& t) { setStatus(t); })) {
            ui::ShowMessage(u8("目的库不是临时库!"));
            return false;
        }
        return true;
    });
}

// Shows no error itself; the connection in the constructor wraps it in guarded. The four keys are
// the ones FormCreate reads, so the two must be changed together. The type needs no trimming
// because it comes from a fixed list.
void TFM_Backup::Btn_DefaultClick() {
    if (!may(Action::SetDefault))
        return;
    core::SetConfigValue(QStringLiteral("bak_basetype"), CBX_DatabaseType->currentText());
    core::SetConfigValue(QStringLiteral("bak_serverip"), Et_ServerIP->text().trimmed());
    core::SetConfigValue(QStringLiteral("bak_basename"), Et_DatabaseName->text().trimmed());
    core::SetConfigValue(QStringLiteral("bak_basepath"), Et_SetupPath->text().trimmed());
}

// Copies the controls at the moment of the click, so later edits do not reach a running routine.
// Other is a pointer to the window's own connection, passed whether or not it is open, and must
// not be kept longer than the window lives.
MaintenanceInputs TFM_Backup::maintenanceInputs() {
    MaintenanceInputs in;
    in.ProcessData = cbb_ProcessData->currentText();
    in.ClassType = cb_ClassType->currentText();
    in.QryStr2 = Et_QryStr2->text();
    in.CheckLibNo = Et_CheckLibNo->text();
    in.ServerPort = Et_ServerPort->text();
    in.LibBegIs0 = cbx_LibBegIs0->isChecked();
    in.IsCalFstLib = cbx_IsCalFstLib->isChecked();
    in.UseOrderConvert = cbx_UseOrderConvert->isChecked();
    in.LoadCheckNum = cbx_LoadCheckNum->isChecked();
    in.Other = &wqback_src;
    return in;
}

void TFM_Backup::Btn_SpecClick() {
    if (!may(Action::Process))
        return;
    guarded([this] {
        const MaintenanceInputs in = maintenanceInputs();
        // Declared outside the inner block because it is read after the wait cursor's scope has
        // ended.
        MaintenanceResult result;
        {
            ui::WaitCursor wait;
            result = RunMaintenance(in);
        }
        // Emptying the text also triggers cbb_ProcessDataChange, which matches no name and leaves
        // the captions alone.
        if (result.clearProcessData)
            cbb_ProcessData->setEditText(QString());
        if (!result.status.isEmpty())
            setStatus(result.status);
        return true;
    });
}

// Offers the values that fit the chosen routine. The names are compared as whole texts, so they
// must match the list entries character for character. For any other routine cb_ClassType stays
// empty, since it is cleared first, and takes typed text.
void TFM_Backup::cbb_ProcessDataClick() {
    const QString name = cbb_ProcessData->currentText();
    cb_ClassType->clear();
    if (name == u8("按图书自定类别库存清零")) {
        Lbl_ClassType->setText(u8("自定类别"));
        core::LoadDictToCombo(cb_ClassType, QStringLiteral("WQ_BOOKSELF"), -1);
    } else if (name == u8("按图书营业类别库存清零")) {
        Lbl_ClassType->setText(u8("营业类别"));
        core::LoadDictToCombo(cb_ClassType, QStringLiteral("WQ_BUSI_CLASS"), -1);
    } else if (name == u8("按图书出版社库存清零")) {
        Lbl_ClassType->setText(u8("出版社"));
        core::FillComboFromSql(cb_ClassType, QStringLiteral("select * from wq_publish order by name"),
                               QStringLiteral("name"), -1);
    } else if (name == u8("转换ISBN:10位转13位") || name == u8("转换ISBN:13位转10位")) {
        // Filling an empty combo box selects its first entry. Setting -1 undoes that, so the box
        // starts blank and the kind of date has to be chosen.
        cb_ClassType->addItems({u8("录入日期"), u8("出版日期")});
        cb_ClassType->setCurrentIndex(-1);
    }
}

// Runs on every change of the text, so a typed name sets the captions as soon as it is complete.
// Text that matches none of the names keeps the captions set last.
void TFM_Backup::cbb_ProcessDataChange() {
    const QString name = cbb_ProcessData->currentText();
    if (name == u8("按供应商单号重算库存") || name == u8("按客户单号重算库存")) {
        Lbl_ClassType->setText(u8("单号"));
        Lbl_OtherMesg->setText(u8("起始日期"));
    } else if (name == u8("按供应商编号重算库存") || name == u8("按客户编号重算库存")) {
        Lbl_ClassType->setText(u8("编号"));
        Lbl_OtherMesg->setText(u8("起始日期"));
    } else if (name == u8("重算库存") || name == u8("按盘点记录重算库存")) {
        Lbl_ClassType->setText(u8("起始日期"));
        Lbl_OtherMesg->setText(u8("其它信息"));
    }
}

// Return without a modifier moves the focus on from a watched control. Returning true ends the
// event there, so the control does not see the key. Buttons and the two editable combo boxes are
// not watched and handle Return themselves.
bool TFM_Backup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace admin
