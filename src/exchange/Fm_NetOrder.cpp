/*
 * Sends the ticked kinds of store data to a web shop's MySQL database and fetches its web orders.
 * The constructor builds the controls first and then fills them from stored settings, because
 * FormCreate dereferences the pointers that buildControls sets. A run goes from btn_transClick
 * through connectShop to RunSteps, which hands the ticked steps to a NetShop working over the
 * local database and SQLConnDesc. That connection stays open after a good run; an error or the
 * destructor closes it. What is typed or ticked here reaches the stored settings only through
 * Btn_SetDefClick.
 */
#include "exchange/Fm_NetOrder.h"
#include "ui/GuardedConnect.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "exchange/NetShop.h"
#include "ui/FormWidgets.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace exchange {

namespace {

// Keys are plain ASCII, so Latin-1 is enough for them; the default is read as UTF-8.
QString cfg(const char* key, const char* defaultValue) {
    return core::GetConfigValue(QString::fromLatin1(key), QString::fromUtf8(defaultValue));
}

// The shop's host when none is set.
constexpr const char* kDefaultShopHost = "127.0.0.1";

struct Tick {
    // A pointer to member, so that the table can be a compile-time constant and is applied to a
    // given window with this->*t.box.
    QCheckBox* TFm_NetOrder::*box;
    const char* key;
    bool onlyWhenOne; // ticked exactly when "1"; the others are unticked only by "0"
};
// The ticks stored by "设为默认" (default "1" each).
constexpr Tick kTicks[] = {
    {&TFm_NetOrder::cbx_bookinfo, "NETSTORE_BOOK", false},
    {&TFm_NetOrder::cbx_AllBook, "NETSTORE_ALLBOOK", false},
    {&TFm_NetOrder::cbx_client, "NETSTORE_CLIENT", true},
    {&TFm_NetOrder::cbx_Order, "NETSTORE_ORDER", false},
    {&TFm_NetOrder::cbx_Libup, "NETSTORE_LIB", false},
    {&TFm_NetOrder::cbx_BookClass, "NETSTORE_BOOKCLASS", true},
    {&TFm_NetOrder::cbx_Salabook, "NETSTORE_SALABOOK", true},
    {&TFm_NetOrder::cbx_Content, "NETSTORE_CONTENT", true},
    {&TFm_NetOrder::cbx_UpOrder, "NETSTORE_UPORDER", true},
};

QString timeText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TFm_NetOrder::TFm_NetOrder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fm_NetOrder"));
    setWindowTitle(QStringLiteral("网上书店数据传送"));
    buildControls();
    FormCreate();
}

TFm_NetOrder::~TFm_NetOrder() {
    SQLConnDesc.close();
}

void TFm_NetOrder::buildControls() {
    auto* edits = new QGridLayout;
    ui::AddField(edits, QStringLiteral("服务器"), ui::NewEdit(this, Et_ServerIP, "Et_ServerIP"), 0, 0);
    ui::AddField(edits, QStringLiteral("数据库"), ui::NewEdit(this, Et_Database, "Et_Database"), 0, 2);
    ui::AddField(edits, QStringLiteral("用户名"), ui::NewEdit(this, Et_User, "Et_User"), 1, 0);
    ui::AddField(edits, QStringLiteral("密码"), ui::NewEdit(this, Et_Pass, "Et_Pass"), 1, 2);
    ui::AddField(edits, QStringLiteral("客户编号"), ui::NewEdit(this, Et_ClientID, "Et_ClientID"), 2, 0);
    ui::AddField(edits, QStringLiteral("客户名称"), ui::NewEdit(this, Et_ClientName, "Et_ClientName"), 2, 2);
    Et_Pass->setEchoMode(QLineEdit::Password);
    // Leaves room for the longest dotted IPv4 address followed by a five-digit port.
    Et_ServerIP->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255:65535")) +
                                 12);

    auto* ticks = new QGridLayout;
    // Holds a reference to the window's pointer, not a copy of it: NewCheck stores the new check
    // box through it, and the member is what the rest of the class uses.
    struct Box {
        QCheckBox*& box;
        const char* name;
        const char* text;
    };
    const Box boxes[] = {
        {cbx_bookinfo, "cbx_bookinfo", "上传本地书目"},
        {cbx_AllBook, "cbx_AllBook", "全部书目"},
        {cbx_BookClass, "cbx_BookClass", "替换分类"},
        {cbx_Content, "cbx_Content", "书目内容简介"},
        {cbx_Libup, "cbx_Libup", "库存"},
        {cbx_client, "cbx_client", "客户/会员"},
        {cbx_Order, "cbx_Order", "下取网上订单"},
        {cbx_Salabook, "cbx_Salabook", "热门"},
        {cbx_ClassInfo, "cbx_ClassInfo", "课程"},
        {cbx_UpOrder, "cbx_UpOrder", "上传本地报订单"},
    };
    int i = 0;
    for (const Box& b : boxes) {
        ticks->addWidget(ui::NewCheck(this, b.box, b.name, QString::fromUtf8(b.text)), i / 4, i % 4);
        ++i;
    }
    cb_DownOrderType = new QComboBox(this);
    cb_DownOrderType->setObjectName(QStringLiteral("cb_DownOrderType"));
    // The order of the entries is part of the stored data: the index goes into NETSTORE_ORDERTYPE
    // and into NetShopOptions::downOrderType. Add new entries at the end, and raise the upper
    // bound of 2 in FormCreate with them.
    cb_DownOrderType->addItems(
        {QStringLiteral("下取为批销单"), QStringLiteral("下取为零售单"), QStringLiteral("下取为收订单")});
    cb_DownOrderSts = new QComboBox(this);
    cb_DownOrderSts->setObjectName(QStringLiteral("cb_DownOrderSts"));
    // Here too the index itself is stored, as NETSTORE_ORDERSTS, and passed on as downOrderStatus,
    // so the entries must keep their places.
    cb_DownOrderSts->addItems(
        {QStringLiteral("下取新单"), QStringLiteral("下取在处理单"), QStringLiteral("下取已发货单")});
    // After the loop i is the number of boxes. With ten of them the last sits in row 9 / 4 = 2,
    // and the two lists go to row 10 / 4 + 1 = 3, clear of the boxes.
    ticks->addWidget(cb_DownOrderType, i / 4 + 1, 0, 1, 2);
    ticks->addWidget(cb_DownOrderSts, i / 4 + 1, 2, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui::NewButton(this, btn_trans, "btn_trans", QStringLiteral("传送(&T)"), true));
    buttons->addWidget(ui::NewButton(this, btn_notrans, "btn_notrans", QStringLiteral("未传数据(&N)"), true));
    buttons->addWidget(ui::NewButton(this, Btn_SetDef, "Btn_SetDef", QStringLiteral("设为默认"), true));
    buttons->addWidget(ui::NewButton(this, btn_quit, "btn_quit", QStringLiteral("退出(&Q)"), true));
    for (QPushButton* b : {btn_trans, btn_notrans, Btn_SetDef, btn_quit})
        b->setMinimumWidth(b->sizeHint().width() + fontMetrics().horizontalAdvance(u'中'));

    Report = new QPlainTextEdit(this);
    Report->setObjectName(QStringLiteral("Report"));
    Report->setReadOnly(true);
    Report->setPlainText(QStringLiteral("欢迎使用......"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(edits);
    layout->addLayout(ticks);
    layout->addLayout(buttons);
    layout->addWidget(Report, 1);

    // Takes the handler as a pointer to member and captures it by value, since the click comes
    // long after this lambda's own call has ended.
    const auto on = [this](QPushButton* b, void (TFm_NetOrder::*handler)()) {
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(btn_trans, &TFm_NetOrder::btn_transClick);
    on(btn_notrans, &TFm_NetOrder::btn_notransClick);
    on(Btn_SetDef, &TFm_NetOrder::Btn_SetDefClick);
    ui::connectGuarded(btn_quit, &QPushButton::clicked, this, [this] { close(); });
    // Enter moves on through the edits.
    for (QLineEdit* e : {Et_ServerIP, Et_Database, Et_User, Et_Pass, Et_ClientID, Et_ClientName})
        ui::connectGuarded(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

// Missing settings fall back to the defaults given here. NET_PID becomes 0 when NET_NO is missing
// or is not a number, and btn_transClick then insists on a user name.
void TFm_NetOrder::FormCreate() {
    NET_PID = cfg("NET_NO", "0").toInt();
    Is_UpClassInfo = cfg("NETSTORE_CLASSINFO", "0");
    cbx_ClassInfo->setChecked(Is_UpClassInfo == u"1");
    Is_UpDelBookInfo = cfg("NETSTORE_UPDELBINFO", "1");
    for (const Tick& t : kTicks) {
        // The two rules differ only for values other than "0" and "1": a stored "2" ticks
        // cbx_bookinfo, where onlyWhenOne is false, but leaves cbx_client unticked.
        const QString v = cfg(t.key, "1");
        (this->*t.box)->setChecked(t.onlyWhenOne ? v == u"1" : v != u"0");
    }
    Is_NetStoreQrySts = cfg("NETSTORE_QRYSTS", "0");
    // The bounds keep the index within the three entries: "7" becomes 2, "-1" becomes 0, and text
    // that is no number also gives 0. Without them an index out of range would leave the list with
    // nothing selected.
    cb_DownOrderSts->setCurrentIndex(qBound(0, cfg("NETSTORE_ORDERSTS", "2").toInt(), 2));
    cb_DownOrderType->setCurrentIndex(qBound(0, cfg("NETSTORE_ORDERTYPE", "0").toInt(), 2));
    Et_ServerIP->setText(cfg("NETSTORE_SERVERIP", kDefaultShopHost));
    Et_Database->setText(cfg("NETSTORE_DATABASE", ""));
    Et_User->setText(cfg("NETSTORE_USER", ""));
    // Kept scrambled; a value typed in plain by an older version is used as it stands.
    QString pass = cfg("NETSTORE_PASS", "");
    if (core::IsScrambledText(pass)) {
        // The assignment happens only if DecryptStr returns. When it throws, pass still holds the
        // stored text, and that text goes into the edit.
        try {
            pass = core::DecryptStr(pass, QStringLiteral("0"));
        } catch (const std::exception&) {
        }
    }
    Et_Pass->setText(pass);
    Et_ClientID->setText(cfg("NETSTORE_CLIENTID", ""));
    Et_ClientName->setText(cfg("NETSTORE_CLIENTNAME", ""));
}

void TFm_NetOrder::Btn_SetDefClick() {
    // Kept out of kTicks because its default differs: FormCreate reads the entries of that table
    // with "1" as the default, but this flag with "0".
    core::SetConfigFlag(QStringLiteral("NETSTORE_CLASSINFO"), cbx_ClassInfo->isChecked());
    for (const Tick& t : kTicks)
        core::SetConfigFlag(QString::fromLatin1(t.key), (this->*t.box)->isChecked());
    core::SetConfigValue(QStringLiteral("NETSTORE_ORDERSTS"),
                         QString::number(cb_DownOrderSts->currentIndex()));
    core::SetConfigValue(QStringLiteral("NETSTORE_ORDERTYPE"),
                         QString::number(cb_DownOrderType->currentIndex()));
    core::SetConfigValue(QStringLiteral("NETSTORE_SERVERIP"), Et_ServerIP->text().trimmed());
    core::SetConfigValue(QStringLiteral("NETSTORE_DATABASE"), Et_Database->text().trimmed());
    core::SetConfigValue(QStringLiteral("NETSTORE_USER"), Et_User->text().trimmed());
    // Must use the same key as the DecryptStr call in FormCreate, or the stored password can't be
    // read back when the window next opens.
    core::SetConfigValue(QStringLiteral("NETSTORE_PASS"),
                         core::EncryptStr(Et_Pass->text().trimmed(), QStringLiteral("0")));
    core::SetConfigValue(QStringLiteral("NETSTORE_CLIENTID"), Et_ClientID->text().trimmed());
    core::SetConfigValue(QStringLiteral("NETSTORE_CLIENTNAME"), Et_ClientName->text().trimmed());
}

// Counts in the local database alone, so it works without a connection to the shop. Both queries
// are limited to this store's rows whose trans_flag is 0, 2 or 3.
void TFm_NetOrder::btn_notransClick() {
    db::Connection& local = core::MainDb();
    const QVariantMap own{{"s", core::G().Gs_StoreNo}};
    WriteReport(
        QStringLiteral("书目未传记录：") +
        local
            .scalar(QStringLiteral("select count(*) from wq_bookinfo where store_no=:s and trans_flag in "
                                   "('0','2','3')"),
                    own)
            .toString());
    WriteReport(
        QStringLiteral("库存未传记录：") +
        local
            .scalar(QStringLiteral("select count(*) from wq_libup where store_no=:s and trans_flag in "
                                   "('0','2','3')"),
                    own)
            .toString());
}

// Does not go through connectShop; the caller has to see to the connection first. Returns what
// execSql returns.
int TFm_NetOrder::ExecRemoteSql(const QString& sql, const QVariantMap& params) {
    return SQLConnDesc.execSql(sql, params);
}

void TFm_NetOrder::WriteReport(const QString& line) {
    Report->appendPlainText(line);
}

// Does nothing while the connection is open, so the edits are read only when a new one is made. A
// failure to open is not caught here: it travels to btn_transClick, which reports it.
void TFm_NetOrder::connectShop() {
    if (SQLConnDesc.connected())
        return;
    SQLConnDesc.params() = {QStringLiteral("DriverID=MySQL"),
                            QStringLiteral("Server=") + Et_ServerIP->text().trimmed(),
                            QStringLiteral("Database=") + Et_Database->text().trimmed(),
                            QStringLiteral("User_Name=") + Et_User->text().trimmed(),
                            QStringLiteral("Password=") + Et_Pass->text().trimmed()};
    SQLConnDesc.open();
}

void TFm_NetOrder::btn_transClick() {
    // Both checks come before the memo is cleared and before any connection is made, so a refused
    // run leaves the earlier report in place and adds its message below it.
    if (NET_PID <= 0 && Et_User->text().trimmed().isEmpty()) {
        WriteReport(QStringLiteral("第一次登录，请填写网上帐号和密码！"));
        Et_User->setFocus();
        return;
    }
    if (cbx_UpOrder->isChecked() &&
        (Et_ClientID->text().trimmed().isEmpty() || Et_ClientName->text().trimmed().isEmpty())) {
        WriteReport(QStringLiteral("请填写客户编号和客户名称！"));
        Et_ClientID->setFocus();
        return;
    }
    ui::WaitCursor wait;
    Report->clear();
    WriteReport(timeText() + QStringLiteral(" - 传送启动 ..."));
    try {
        connectShop();
        WriteReport(QStringLiteral("已连接到后台服务器... "));
        Is_DownType = QStringLiteral("0");
        NetShopOptions o;
        o.storeNo = core::G().Gs_StoreNo;
        o.libNo = core::G().Gi_LibNo;
        o.operatorName = core::G().Gs_Operator;
        o.upClassInfo = Is_UpClassInfo == u"1";
        o.onlyAudited = Is_NetStoreQrySts == u"1";
        o.downOrderType = cb_DownOrderType->currentIndex();
        o.downOrderStatus = cb_DownOrderSts->currentIndex();
        o.clientId = Et_ClientID->text();
        o.clientName = Et_ClientName->text();
        // Built only after connectShop has succeeded. It lives inside the try block, so when a
        // step throws it is already destroyed before the handler below closes the connection it
        // works on.
        NetShop shop(core::MainDb(), SQLConnDesc, o, [this](const QString& line) { WriteReport(line); });
        RunSteps(shop);
        WriteReport(QString());
        WriteReport(timeText() + QStringLiteral(" - 数据传送完毕!"));
    } catch (const std::exception& e) {
        // The driver's text never holds the password; a host that echoes the login is kept out all the same.
        QString text = QString::fromStdString(e.what());
        const QString pass = Et_Pass->text().trimmed();
        // An empty search text matches between all characters, and QString::replace would then
        // scatter the mask through the whole message.
        if (!pass.isEmpty())
            text.replace(pass, QStringLiteral("******"));
        WriteReport(text);
        // Closing makes the next press connect afresh, with whatever the edits hold by then.
        SQLConnDesc.close();
    }
}

// Runs the steps in a fixed order, categories before books and books before their contents. A step
// that throws ends the run: the later ones are skipped and btn_transClick reports the error.
void TFm_NetOrder::RunSteps(NetShop& shop) {
    shop.Ps_Return = QStringLiteral("0");
    if (cbx_BookClass->isChecked())
        shop.UploadCategories();
    if (cbx_bookinfo->isChecked()) {
        for (const char* mode : {"0", "2", "3", "7"})
            shop.UploadBooks(QString::fromLatin1(mode));
        if (Is_UpDelBookInfo == u"1")
            shop.UploadBooks(QStringLiteral("6"));
        // The client name doubles as a switch: exactly ^^^, with no blanks around it, adds one
        // more pass over the books in "temp" mode.
        if (Et_ClientName->text() == u"^^^")
            shop.UploadBooks(QStringLiteral("temp"));
    }
    // Two modes by three kinds make six calls: 0/1, 0/2, 0/3, then 2/1, 2/2, 2/3.
    if (cbx_Content->isChecked())
        for (const char* mode : {"0", "2"})
            for (const char* kind : {"1", "2", "3"})
                shop.UploadBookContents(QString::fromLatin1(mode), QString::fromLatin1(kind));
    if (cbx_Libup->isChecked()) {
        shop.UploadInventory(QStringLiteral("0"));
        shop.UploadInventory(QStringLiteral("2"));
    }
    if (cbx_client->isChecked()) {
        shop.UploadAccounts(QStringLiteral("0"));
        shop.UploadAccounts(QStringLiteral("2"));
    }
    if (cbx_Order->isChecked())
        shop.DownloadWebOrders();
    if (cbx_Salabook->isChecked())
        shop.UploadTopList();
    if (cbx_ClassInfo->isChecked())
        shop.UploadCourses();
    if (cbx_UpOrder->isChecked())
        shop.UploadPurchaseOrders();
}

// Escape closes the window and goes no further; other keys keep QWidget's handling.
void TFm_NetOrder::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace exchange
