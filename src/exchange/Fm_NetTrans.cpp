/*
 * Exchanges this store's books, partners, orders, payments and stock with another site's database.
 * Btn_TransClick gathers the connection settings, RunPass opens Database_Desc, and RunTransfer
 * picks one of four sequences. These call thin Trans... wrappers that pass Context() and an
 * options object to the exchange functions doing the work. The wrappers read members such as
 * source_, desc_, Is_DownType, Is_CenterNo and Ii_DownClientID at the moment of the call, so a
 * sequence must set them first and put them back afterwards. Apart from that, the window can ask a
 * web service for the server's address or report to it.
 */
#include "exchange/Fm_NetTrans.h"
#include "exchange/BookExchange.h"
#include "exchange/ClientExchange.h"
#include "exchange/OrderExchange.h"
#include "exchange/Origin.h"
#include "ui/GuardedConnect.h"

#include "core/Registry.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "exchange/NetTransParams.h"
#include "exchange/StockExchange.h"
#include "ui/Application.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QVBoxLayout>

namespace exchange {

using core::G;

namespace {

QString cfg(const char* key, const char* defaultValue) {
    return core::GetConfigValue(QString::fromLatin1(key), QString::fromUtf8(defaultValue));
}

// The ticks the window stores as its defaults, with their keys and defaults.
struct DefaultTick {
    // Names the box by member, not by object, so that FormCreate and Btn_SetDefClick can walk the
    // same table and can't drift apart in their keys.
    QCheckBox* TFm_NetTrans::*box;
    const char* key;
    const char* defaultFlag;
};
constexpr DefaultTick kDefaultTicks[] = {
    {&TFm_NetTrans::cbx_BookInfo, "TRANSSEL_BOOK", "1"},
    {&TFm_NetTrans::cbx_Client, "TRANSSEL_CLIENT", "1"},
    {&TFm_NetTrans::cbx_load, "TRANSSEL_LOAD", "1"},
    {&TFm_NetTrans::cbx_sell, "TRANSSEL_SELL", "1"},
    {&TFm_NetTrans::cbx_pay, "TRANSSEL_PAY", "1"},
    {&TFm_NetTrans::cbx_lib, "TRANSSEL_LIB", "1"},
    {&TFm_NetTrans::cbx_downdata, "TRANSSEL_DOWNDATA", "1"},
    {&TFm_NetTrans::cbx_DownOrder, "TRANSSEL_DOWNORDER", "1"},
    {&TFm_NetTrans::cbx_CheckTrans, "TRANSSEL_CHECK", "1"},
    {&TFm_NetTrans::cbx_remark, "TRANSSEL_REMARK", "0"},
    {&TFm_NetTrans::cbx_PreMoney, "TRANSSEL_PREMONEY", "0"},
};

bool ticked(const QCheckBox* box) {
    return box->isChecked();
}

} // namespace

TFm_NetTrans::TFm_NetTrans(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fm_NetTrans"));
    setWindowTitle(QStringLiteral("数据上传"));
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0)); // sky blue
    setPalette(pal);
    // Starts in the upload direction: read from this store, write to the other site.
    // SwitchToDownload swaps the two pointers.
    source_ = &LocalDb();
    desc_ = &Database_Desc;
    buildControls();
    FormCreate();
}

TFm_NetTrans::~TFm_NetTrans() {
    Database_Desc.close();
}

db::Connection& TFm_NetTrans::LocalDb() const {
    return core::MainDb();
}

void TFm_NetTrans::buildControls() {
    auto* top = new QHBoxLayout;
    Lbl_ServerIP = new QLabel(QStringLiteral("服务器IP："), this);
    Lbl_ServerIP->setObjectName(QStringLiteral("Lbl_ServerIP"));
    top->addWidget(Lbl_ServerIP);
    top->addWidget(ui::NewEdit(this, Et_ServerIP, "Et_ServerIP"), 1);
    Lbl_ServerIP->setBuddy(Et_ServerIP);
    // Lets eventFilter see Enter in this edit before the edit does, for the store switch in
    // Et_ServerIPKeyPress.
    Et_ServerIP->installEventFilter(this);
    Et_ServerIP->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255,65535")) +
                                 12);

    auto* ticks = new QGridLayout;
    struct Tick {
        // A reference to the window's own pointer, so that the box NewCheck creates ends up in the
        // member.
        QCheckBox*& box;
        const char* name;
        const char* text;
        // Only a first value: FormCreate overwrites the boxes listed in kDefaultTicks. Thus
        // cbx_CheckTrans starts unticked here, though its default there is "1". It lasts for
        // cbx_Publish, cbx_uptbooklist and cbx_Config, which are not in that table.
        bool on;
    };
    const Tick all[] = {
        {cbx_BookInfo, "cbx_BookInfo", "书目数据", true},
        {cbx_Client, "cbx_Client", "客户/供应商数据", true},
        {cbx_sell, "cbx_sell", "销售/收订数据", true},
        {cbx_load, "cbx_load", "进货/报订数据", true},
        {cbx_lib, "cbx_lib", "库存数据", true},
        {cbx_pay, "cbx_pay", "收款/付款数据", true},
        {cbx_remark, "cbx_remark", "备忘录", false},
        {cbx_PreMoney, "cbx_PreMoney", "预收预付款", false},
        {cbx_downdata, "cbx_downdata", "下取数据", true},
        {cbx_DownOrder, "cbx_DownOrder", "下取单据", true},
        {cbx_CheckTrans, "cbx_CheckTrans", "传送校验", false},
        {cbx_Publish, "cbx_Publish", "上传出版社", false},
        {cbx_uptbooklist, "cbx_uptbooklist", "书目修改标志", false},
        {cbx_Config, "cbx_Config", "设置表", false},
    };
    int i = 0;
    for (const Tick& t : all) {
        ticks->addWidget(ui::NewCheck(this, t.box, t.name, QString::fromUtf8(t.text)), i / 3, i % 3);
        t.box->setChecked(t.on);
        ++i;
    }
    // Hidden, but still read: RunStandard tests both boxes. Unticked as they are here, they keep
    // UploadIdCounters and TransBookChangeList out of a run.
    cbx_uptbooklist->setVisible(false);
    cbx_uptbooklist->setEnabled(false);
    cbx_Config->setVisible(false);
    cbx_Config->setEnabled(false);

    // Two rows, so that no caption is cut off in the window's smallest size.
    auto* buttons = new QGridLayout;
    buttons->addWidget(ui::NewButton(this, Btn_Trans, "Btn_Trans", QStringLiteral("传送(&T)"), true), 0, 0);
    buttons->addWidget(ui::NewButton(this, Btn_NoTrans, "Btn_NoTrans", QStringLiteral("未传数据"), true), 0,
                       1);
    buttons->addWidget(ui::NewButton(this, Button1, "Button1", QStringLiteral("最近传送时间"), true), 0, 2);
    buttons->addWidget(ui::NewButton(this, Btn_SetDef, "Btn_SetDef", QStringLiteral("设为默认"), true), 0, 3);
    buttons->addWidget(ui::NewButton(this, Btn_GetIP, "Btn_GetIP", QStringLiteral("获取服务器IP"), true), 1,
                       0);
    buttons->addWidget(ui::NewButton(this, Btn_UptIP, "Btn_UptIP", QStringLiteral("更新IP"), true), 1, 1);
    buttons->addWidget(ui::NewButton(this, Btn_Quit, "Btn_Quit", QStringLiteral("退出(&O)"), true), 1, 3);
    // Both stay hidden until FormCreate has read which of them the settings call for.
    Btn_GetIP->setVisible(false);
    Btn_UptIP->setVisible(false);
    for (QPushButton* b : {Btn_Trans, Btn_NoTrans, Button1, Btn_SetDef, Btn_GetIP, Btn_UptIP, Btn_Quit})
        b->setMinimumWidth(b->sizeHint().width() + fontMetrics().horizontalAdvance(u'中'));

    Report = new QPlainTextEdit(this);
    Report->setObjectName(QStringLiteral("Report"));
    Report->setReadOnly(true);
    Report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Report->setPlainText(QStringLiteral("欢迎使用..."));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ticks);
    layout->addLayout(buttons);
    layout->addWidget(Report, 1);

    // Only created here. FormCreate starts it, and only when an interval is set.
    Timer1 = new QTimer(this);
    NetHTTPClient1 = new QNetworkAccessManager(this);

    // Shows an exception from the handler to the user at this point, so that it does not travel on
    // into Qt's event loop, which is not made to carry exceptions.
    const auto on = [this](QPushButton* b, void (TFm_NetTrans::*handler)()) {
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (...) {
                ui::ShowCurrentException();
            }
        });
    };
    on(Btn_Trans, &TFm_NetTrans::Btn_TransClick);
    on(Btn_NoTrans, &TFm_NetTrans::Btn_NoTransClick);
    on(Button1, &TFm_NetTrans::Button1Click);
    on(Btn_SetDef, &TFm_NetTrans::Btn_SetDefClick);
    on(Btn_GetIP, &TFm_NetTrans::Btn_GetIPClick);
    on(Btn_UptIP, &TFm_NetTrans::Btn_UptIPClick);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(Timer1, &QTimer::timeout, this, [this] {
        try {
            Timer1Timer();
        } catch (...) {
            ui::ShowCurrentException();
        }
    });
}

void TFm_NetTrans::FormCreate() {
    // These settings are kept as text and compared as text. They are read here and not again for a
    // run, whereas Btn_TransClick reads the connection settings anew at each click.
    Is_UseThirdPlatform = cfg("TRANS_USETHIRDPLATOFRM", "0");
    Is_UpOrderOnlyAuthed = cfg("TRANS_UPORDERONLYAUTHED", "0");
    Is_UpOrderOnlySts = cfg("TRANS_UPORDERONLYSTS", "0");
    Is_TransGetLibPosition = cfg("TRANS_GETLIBPOSITION", "0");
    Is_TransFlagMode_Load = cfg("TRANS_TRANSFLAGMODE_LOAD", "0");
    Is_TransFlagMode_Sell = cfg("TRANS_TRANSFLAGMODE_SELL", "0");
    Is_LibModeSel = cfg("TRANS_LIBMODESEL", "0");
    Is_AddMemberMoneys = cfg("TRANS_ADDMEMBERMONEYS", "0");
    Is_UpCovOrderType = cfg("TRANS_UPCOVORDERTYPE", "0");
    Is_DownBookInDisc = cfg("TRANS_DOWNBOOKINDISC", "0");
    Is_DownBookInPrice = cfg("TRANS_DOWNBOOKINPRICE", "0");
    Is_UpOrderBToC = cfg("UPORDERBTOC", "1");
    Is_DownOrderBook = cfg("TRANS_DOWNORDERBOOK", "0");
    Is_TmpMode = cfg("TRANS_TMPMODE", "0");
    Is_StoreMode = cfg("TRANS_STOREMODE", "0");
    Is_TransMode = cfg("TRANSMODE", "0");
    Is_Db2Trans = cfg("DB2_TRANS", "0");
    Is_UpBookSToC = cfg("TRANS_UPBOOKSTOC", "0");
    Is_TransPublish = cfg("TRANS_PUBLISH", "");
    Is_TmpModeDesc = QStringLiteral("0");
    Is_Db2LibSel = QStringLiteral("1");
    Ii_DownClientID = 0;

    for (const DefaultTick& t : kDefaultTicks)
        (this->*t.box)
            ->setChecked(core::GetConfigFlag(QString::fromLatin1(t.key), QString::fromLatin1(t.defaultFlag)));

    // Needs the buttons and boxes to exist. It changes only whether they can be used, not the
    // ticks just loaded.
    OperatorChanged();

    Is_JxNetUrl = cfg("TRANSSEL_JXNETURL", "");
    Is_DownDistToIn = cfg("DOWNDISTTOIN", "0");
    Is_DownClientType = cfg("DOWNCLIENTTYPE", "0");
    Et_ServerIP->setText(cfg("SERVERIP", ""));

    const QString internet = cfg("USEJXINTERNETLIB", "0");
    // A setting of "1" shows the button that fetches the address, "2" the one that updates it, and
    // "3" both. A store number starting with 9 shows both whatever the setting; otherwise "0"
    // shows neither.
    const bool both = internet == u"3" || G().Gs_StoreNo.startsWith(u'9');
    Btn_GetIP->setVisible(internet == u"1" || both);
    Btn_UptIP->setVisible(internet == u"2" || both);

    // Given in minutes, while the timer wants milliseconds: 5 becomes 300000. Zero, a negative
    // number or text that is no number leaves the timer stopped.
    const int minutes =
        core::RegValue(QStringLiteral("TIMEAUTORESH"), QStringLiteral("0"), QStringLiteral("0")).toInt();
    if (minutes > 0)
        Timer1->start(minutes * 60000);
    Is_LastDistMaxTime.clear();

    // QIBASE is Qt's driver for InterBase and Firebird. Its absence is only announced; the window
    // opens all the same.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
        ui::ShowMessage(QStringLiteral("请检查fbclient.dll文件是否存在"));
}

// Has to run again when the operator or the store changes, since the right is looked up for the
// current store number.
void TFm_NetTrans::OperatorChanged() {
    const bool mayChoose = core::HasRight(G().Gs_StoreNo, QStringLiteral("TRANS_SELE"), false);
    Btn_SetDef->setEnabled(mayChoose);
    // Searches the window's children instead of naming the boxes, so a new check box falls under
    // the right without being listed. Only cbx_Publish is left as it is.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box != cbx_Publish)
            box->setEnabled(mayChoose);
}

void TFm_NetTrans::WriteReport(const QString& line) {
    Report->appendPlainText(line);
}

// Built anew for each call, so that it carries the direction source_ and desc_ have at that
// moment; the two databases also go in by fixed place, whatever the direction. The four
// collections are passed by address, so what one transfer notes is there for the next ones of the
// same click. The context points into this window and must not outlive it.
TransContext TFm_NetTrans::Context() {
    TransContext ctx;
    ctx.sides = {source_, desc_, &LocalDb(), &Database_Desc};
    ctx.ownStore = G().Gs_StoreNo;
    ctx.publisher = Is_TransPublish;
    ctx.downOrderBook = Is_DownOrderBook;
    ctx.report = [this](const QString& line) { WriteReport(line); };
    ctx.heldOrders = &heldOrders_;
    ctx.namedClashes = &namedClashes_;
    ctx.namedChanges = &namedChanges_;
    ctx.weakTitleCopies = &weakTitleCopies_;
    ctx.downBookInDisc = Is_DownBookInDisc;
    ctx.downBookInPrice = Is_DownBookInPrice;
    return ctx;
}

// Swaps the databases but leaves Is_DownType alone. RunStandard and RunTwoSites set it to "1"
// themselves, while RunThirdPlatform relies on it staying "0".
void TFm_NetTrans::SwitchToDownload() {
    source_ = &Database_Desc;
    desc_ = &LocalDb();
}

// Unlike SwitchToDownload this also resets Is_DownType, so one call brings back the complete
// upload state.
void TFm_NetTrans::SwitchToUpload() {
    source_ = &LocalDb();
    desc_ = &Database_Desc;
    Is_DownType = QStringLiteral("0");
}

void TFm_NetTrans::ConnectDesc() {
    Database_Desc.open();
}

// Runs one site from connecting to the last transfer. Errors end up in the memo and are not passed
// on, so after a failed second site Btn_TransClick still goes on to the main one.
void TFm_NetTrans::RunPass(const SiteSettings& site, bool secondSite) {
    // Without its settings, or out of reach, the site is named with what to do about it: the
    // driver's own words would name neither.
    const auto reached = [&] {
        if (const QString missing = MissingSiteSetting(site, secondSite); !missing.isEmpty()) {
            WriteReport(missing);
            return false;
        }
        try {
            ConnectDesc();
        } catch (const std::exception& e) {
            WriteReport(UnreachedSite(site, secondSite, QString::fromStdString(e.what())));
            return false;
        }
        return true;
    };
    try {
        // One connection object serves both sites, so it is closed before its parameters are
        // replaced.
        Database_Desc.close();
        Database_Desc.params() = DescConnectionParams(site, secondSite);
        if (reached()) {
            WriteReport(QStringLiteral("已连接到后台服务器... "));
            RunTransfer();
        }
    } catch (const std::exception& e) {
        // What the passes before the failure recorded stays recorded: named all the same.
        NameWeakCopies();
        WriteReport(QString::fromStdString(e.what()));
    }
    // Whatever happened, the next run reads this database again.
    SwitchToUpload();
}

void TFm_NetTrans::Btn_TransClick() {
    if (Et_ServerIP->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("服务器IP不能为空"));
        return;
    }
    raise();
    activateWindow();
    ui::WaitCursor wait;
    // Each click names its clashes anew.
    heldOrders_.clear();
    namedClashes_.clear();
    namedChanges_.clear();
    weakTitleCopies_.clear();
    // With a second site one click makes two passes, that site first and the main one after it.
    // Is_Db2LibSel, "1" and then "2", tells RunTwoSites which pass it is in.
    if (Is_Db2Trans == u"1") {
        // The values are matched by position. The empty one is the port, which the main site below
        // takes from SERVERPORT; no port is read for the second site.
        SiteSettings second{
            cfg("DB2_DATABASETYPE", ""), cfg("DB2_SERVERIP", ""),      {},
            cfg("DB2_DATABASENAME", ""), cfg("DB2_INTERBASEPATH", ""), cfg("DB2_USERNAME", ""),
            cfg("DB2_USERPASS", "")};
        MyDataBaseType = second.kind;
        MyInterbasePath = second.interbasePath;
        Is_Db2LibSel = QStringLiteral("1");
        RunPass(second, true);
        Database_Desc.close();
        // The main pass is the main pass, whether the second site's went through or not.
        Is_Db2LibSel = QStringLiteral("2");
    }
    // The address comes from the edit, not from the stored SERVERIP, so an address typed or
    // fetched counts for this run even if it was not saved as the default.
    SiteSettings main{cfg("DATABASETYPE", ""),   Et_ServerIP->text().trimmed(), cfg("SERVERPORT", ""),
                      cfg("ConnectionName", ""), cfg("INTERBASEPATH", ""),      cfg("USERNAME", ""),
                      cfg("USERPASS", "")};
    MyDataBaseType = main.kind;
    MyInterbasePath = main.interbasePath;
    Is_CenterNo = cfg("CENTERNO", "");
    RunPass(main, false);
}

// The order of the tests decides when several settings are on: with Is_Db2Trans and Is_TmpMode
// both "1", RunTwoSites runs and RunCollecting does not. Expects Database_Desc to be open already.
void TFm_NetTrans::RunTransfer() {
    WriteReport(QString());
    WriteReport(QStringLiteral("开始传送数据..."));
    if (Is_Db2Trans == u"1")
        RunTwoSites();
    else if (Is_TmpMode == u"1" || Is_StoreMode != u"0")
        RunCollecting();
    else if (Is_UseThirdPlatform == u"1")
        RunThirdPlatform();
    else
        RunStandard();
}

// Called once for each site. With Is_Db2LibSel "1" it sends kind 2 orders and, if ticked,
// downloads books and kind 3 orders for each centre. In the other pass it only uploads: partners,
// orders, stock and payments.
void TFm_NetTrans::RunTwoSites() {
    const QString own = G().Gs_StoreNo;
    if (Is_Db2LibSel == u"1") {
        Is_DownType = QStringLiteral("0");
        Is_CenterNo = cfg("CENTERNO", "");
        TransOrder(own, 2);
        if (ticked(cbx_downdata)) {
            SwitchToDownload();
            Is_DownType = QStringLiteral("1");
            // The pattern takes in the key CENTERNO itself and the longer keys that begin with it,
            // so one store can have several centres.
            db::Query rows = LocalDb().exec(
                QStringLiteral("select myvalue from wq_configure where name like 'CENTERNO%' order by name"));
            QStringList centres;
            while (rows.next())
                centres << rows.value(0).toString().trimmed();
            rows.finish();
            // Both flags are false because this pass sends neither titles nor partners up.
            RecordOwnNumbers(centres, false, false);
            for (const QString& centre : centres) {
                // Set before the transfers, because BookSettings and OrderSettings take the centre
                // from this member and not from the argument.
                Is_CenterNo = centre;
                if (centre.isEmpty())
                    continue;
                TransBookInfo(centre, QStringLiteral("1"), 0, 0);
                TransOrder(centre, 3);
            }
            SwitchToUpload();
        }
    } else {
        if (ticked(cbx_Client)) {
            TransClient(own, QStringLiteral("0"), 0, 0);
            TransClient(own, QStringLiteral("2"), 0, 0);
        }
        if (ticked(cbx_sell))
            TransOrder(own, 0);
        if (ticked(cbx_load))
            TransOrder(own, 1);
        if (ticked(cbx_lib)) {
            TransStock(own, QStringLiteral("0"));
            TransStock(own, QStringLiteral("2"));
        }
        if (ticked(cbx_pay))
            TransPay(own);
    }
    NameWeakCopies();
    WriteReport(QString());
    WriteReport(QStringLiteral("数据传送完毕！"));
}

// Goes through the stores listed in wq_store and makes the ticked transfers for each in turn, in
// the upload direction throughout. An error in one store ends the whole run, since nothing here
// catches it.
void TFm_NetTrans::RunCollecting() {
    const QString own = G().Gs_StoreNo;
    Is_DownType = QStringLiteral("0");
    Is_CenterNo = own;
    WriteReport(QString());
    if (Is_TmpMode == u"1") {
        WriteReport(QStringLiteral("各分店转上来的收订/销售退货单"));
        TransOrder(own, 0);
    }
    // OrderSettings passes this member on, so the order transfers in the loop below get "2" where
    // the setting says "1".
    if (Is_StoreMode == u"1")
        Is_StoreMode = QStringLiteral("2");
    // The list is read to its end first, so that no query is left open on the local connection
    // while the transfers use it.
    QList<std::pair<QString, QString>> stores;
    db::Query rows =
        LocalDb().exec(QStringLiteral("select store_no,store_name from wq_store order by store_no"));
    while (rows.next()) {
        const QString store = rows.value(0).toString().trimmed();
        // In this mode the own store has had its order transfer above and is left out of the loop.
        // In the other mode it stays in, and only its kind 0 orders are skipped further down.
        if (Is_TmpMode == u"1" && store == own)
            continue;
        stores.append({store, rows.value(1).toString().trimmed()});
    }
    rows.finish();
    for (const auto& [store, name] : stores) {
        WriteReport(QString());
        WriteReport(name + QStringLiteral(":开始传送..."));
        if (ticked(cbx_BookInfo))
            for (const char* m : {"0", "2", "3"})
                TransBookInfo(store, QString::fromLatin1(m), 0, 0);
        if (ticked(cbx_Client)) {
            TransClient(store, QStringLiteral("0"), 0, 0);
            TransClient(store, QStringLiteral("2"), 0, 0);
        }
        if (ticked(cbx_sell) && store != own)
            TransOrder(store, 0);
        if (ticked(cbx_load))
            TransOrder(store, 1);
        if (ticked(cbx_lib)) {
            TransStock(store, QStringLiteral("0"));
            TransStock(store, QStringLiteral("2"));
        }
        if (ticked(cbx_pay))
            TransPay(store);
        if (ticked(cbx_remark)) {
            TransRemark(store, QStringLiteral("0"));
            TransRemark(store, QStringLiteral("2"));
        }
        if (ticked(cbx_PreMoney))
            TransPreMoney(store, QStringLiteral("0"));
        WriteReport(name + QStringLiteral(":传送完毕!"));
    }
}

// A short sequence: partners go up, and kind 0 orders come down if both download boxes are ticked.
// Books, stock and payments take no part.
void TFm_NetTrans::RunThirdPlatform() {
    const QString own = G().Gs_StoreNo;
    Is_DownType = QStringLiteral("0");
    if (ticked(cbx_Client)) {
        TransClient(own, QStringLiteral("0"), 0, 0);
        TransClient(own, QStringLiteral("2"), 0, 0);
    }
    if (ticked(cbx_downdata)) {
        // The other site's orders come down through the download assignment while the
        // routines still see the upload direction.
        SwitchToDownload();
        if (ticked(cbx_DownOrder))
            TransOrder(own, 0);
        SwitchToUpload();
    }
    WriteReport(QString());
    WriteReport(QStringLiteral("数据传送完毕！"));
}

// Lists the centres this run deals with. Needs Is_DescStoreNO, so RunStandard asks the other site
// for its number first.
QStringList TFm_NetTrans::TakenCentres() {
    QStringList taken;
    db::Query rows = LocalDb().exec(
        QStringLiteral("select name,myvalue from wq_configure where name like 'CENTERNO%' order by name"));
    while (rows.next()) {
        const QString name = rows.value(0).toString().trimmed();
        const QString value = rows.value(1).toString();
        // The key CENTERNO and those starting with CENTERNOS count only if they name the site now
        // connected; other keys count whenever they are filled. With the other site being "001",
        // CENTERNO = "002" is dropped, while CENTERNO1 = "002" is kept.
        if ((name == u"CENTERNO" || name.startsWith(u"CENTERNOS")) && value.trimmed() != Is_DescStoreNO)
            continue;
        if (value.trimmed().isEmpty())
            continue;
        taken << value;
    }
    return taken;
}

// The usual run, in a fixed order: orders for the centres, this store's own uploads, the
// downloads, stock, and last the time of the run. With Is_TransMode "1" the kind 3 uploads and the
// store's own block are left out.
void TFm_NetTrans::RunStandard() {
    const QString own = G().Gs_StoreNo;
    db::Connection& local = LocalDb();
    Is_DescStoreNO =
        Database_Desc.scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
            .toString()
            .trimmed();
    // A site with no such value is treated as "0".
    const QVariant tmpMode =
        Database_Desc.scalar(QStringLiteral("select myvalue from wq_configure where name='TRANS_TMPMODE'"));
    Is_TmpModeDesc = tmpMode.isNull() ? QStringLiteral("0") : tmpMode.toString().trimmed();
    // The counters go up only when the other database bears this store's own number and the hidden
    // box is ticked.
    if (Is_DescStoreNO == own && ticked(cbx_Config))
        UploadIdCounters();

    const QStringList centres = TakenCentres();
    // The flags repeat the conditions under which titles and partners are uploaded further down;
    // change them together.
    RecordOwnNumbers(centres, Is_TransMode != u"1" && ticked(cbx_BookInfo),
                     Is_TransMode != u"1" && ticked(cbx_Client));
    QList<std::pair<int, int>> dmtiCounters; // (head-store client id, supplier id here)
    {
        db::Query rows = local.exec(
            QStringLiteral("select ctype,max_id from wq_maxid where ctype like 'DMTICLI%' order by max_id"));
        // DMTICLI has seven letters, and what follows them is the number. A row DMTICLI12 with
        // max_id 305 gives the pair (12, 305).
        while (rows.next())
            dmtiCounters.append(
                {rows.value(0).toString().trimmed().mid(7, 10).toInt(), rows.value(1).toInt()});
    }
    Is_DownType = QStringLiteral("0");
    for (const QString& centre : centres) {
        Is_CenterNo = centre.trimmed();
        if (Is_TransMode != u"1")
            TransOrder(Is_CenterNo, 3);
        Ii_UpProviderID = 0;
        Ii_DownClientID = 0;
        TransOrder(Is_CenterNo, 2);
        // OrderSettings reads both numbers, so they are set for one call and put back to 0 at
        // once; otherwise later order transfers would still be tied to this pair. With two
        // counters TransOrder of kind 2 runs three times for a centre: once with zeros and once
        // for each pair.
        for (const auto& [client, provider] : dmtiCounters) {
            Ii_UpProviderID = client;
            Ii_DownClientID = provider;
            TransOrder(Is_CenterNo, 2);
            Ii_UpProviderID = 0;
            Ii_DownClientID = 0;
        }
    }

    if (Is_TransMode != u"1") {
        if (ticked(cbx_BookInfo))
            for (const char* m : {"0", "2", "3"})
                TransBookInfo(own, QString::fromLatin1(m), 0, 0);
        if (ticked(cbx_Client)) {
            TransClient(own, QStringLiteral("0"), 0, 0);
            TransClient(own, QStringLiteral("2"), 0, 0);
        }
        // The loop above leaves the last centre in this member. The store's own uploads need the
        // configured one.
        Is_CenterNo = cfg("CENTERNO", "");
        if (ticked(cbx_sell))
            TransOrder(own, 0);
        if (ticked(cbx_load))
            TransOrder(own, 1);
        if (ticked(cbx_pay))
            TransPay(own);
        if (ticked(cbx_remark)) {
            TransRemark(own, QStringLiteral("0"));
            TransRemark(own, QStringLiteral("2"));
        }
        if (ticked(cbx_PreMoney))
            TransPreMoney(own, QStringLiteral("0"));
        if (ticked(cbx_Publish)) {
            TransSaleTotals(own, QStringLiteral("0"));
            TransStock(own, QStringLiteral("0"));
            TransStock(own, QStringLiteral("2"));
        }
    }

    if (ticked(cbx_downdata)) {
        // The direction and Is_DownType are two separate things, and both must be set: the first
        // decides which database is read, the second what the options objects report as download.
        SwitchToDownload();
        Is_DownType = QStringLiteral("1");
        for (const QString& centre : centres) {
            Is_CenterNo = centre;
            for (const char* m : {"4", "6", "7"})
                TransBookInfo(centre, QString::fromLatin1(m), 0, 0);
            // With any value but "0" the mode 1 pass over the books gives way to
            // DownloadOrderBooks, which also sets the time that OrderSettings hands to the order
            // transfers after it.
            if (Is_DownOrderBook == u"0")
                TransBookInfo(centre, QStringLiteral("1"), 0, 0);
            else
                DownloadOrderBooks(centre);
            // With "2" the partners are not fetched centre by centre but after this loop, from the
            // CLIENT8 counters.
            if (Is_DownClientType != u"2")
                for (const char* m : {"1", "4", "6"})
                    TransClient(centre, QString::fromLatin1(m), 0, 0);
            if (ticked(cbx_DownOrder)) {
                // Which orders come down depends on Is_TransMode, and the values "0", "1", "3" and
                // "4" are handled. With another value no orders are fetched here.
                if (Is_TransMode == u"0") {
                    Ii_DownClientID = 0;
                    TransOrder(centre, 2);
                    TransOrder(centre, 3);
                    QList<int> clients;
                    // Here the counters are those of the other site, and the name carries this
                    // store's number: for store 005 the pattern is DMTICLI005%. The client id is
                    // in max_id. The ids are collected before the transfers start, so the query is
                    // finished by then.
                    db::Query rows = Database_Desc.exec(
                        QStringLiteral(
                            "select max_id from wq_maxid where ctype like :prefix order by max_id"),
                        {{QStringLiteral("prefix"), QStringLiteral("DMTICLI") + own + QStringLiteral("%")}});
                    while (rows.next())
                        clients << rows.value(0).toInt();
                    rows.finish();
                    for (int client : clients) {
                        Ii_DownClientID = client;
                        TransOrder(centre, 3);
                        Ii_DownClientID = 0;
                    }
                } else if (Is_TransMode == u"1") {
                    TransOrder(centre, 3);
                } else if (Is_TransMode == u"3") {
                    TransOrder(own, 0);
                } else if (Is_TransMode == u"4") {
                    TransOrder(centre, 0);
                    TransOrder(centre, 1);
                }
            }
        }
        // Returns the names as a list, so that the query is gone before the caller starts
        // transfers on the same database.
        const auto counterNames = [&local](const QString& pattern) {
            QStringList names;
            db::Query rows =
                local.exec(QStringLiteral("select ctype from wq_maxid where ctype like :p order by ctype"),
                           {{QStringLiteral("p"), pattern}});
            while (rows.next())
                names << rows.value(0).toString().trimmed();
            return names;
        };
        if (Is_DownClientType == u"2") {
            // Cuts off only the six letters of CLIENT; the 8 belongs to the store number.
            // CLIENT8001 gives store 8001.
            for (const QString& name : counterNames(QStringLiteral("CLIENT8%")))
                TransClient(name.mid(6, 15), QStringLiteral("1"), 0, 0);
            TransClient(own, QStringLiteral("4"), 0, 0);
            TransClient(own, QStringLiteral("6"), 0, 0);
        }
        // LIBUP has five letters, so LIBUP002 asks for the stock of store 002.
        for (const QString& name : counterNames(QStringLiteral("LIBUP%")))
            TransStock(name.mid(5, 15), QStringLiteral("3"));
        SwitchToUpload();
    }

    Is_DownType = QStringLiteral("0");
    if (ticked(cbx_lib)) {
        TransStock(own, QStringLiteral("0"));
        TransStock(own, QStringLiteral("2"));
    }
    if (ticked(cbx_uptbooklist))
        TransBookChangeList();

    // Button1Click later cuts the store number back out of this key, so prefix and number must
    // stay joined like this. A transfer that throws leaves the method earlier, so the time is
    // recorded only for runs that got this far.
    const QString key = QStringLiteral("LASTTRANSTIME") + own;
    // One reading of the clock for both sites: read again after the write to the other site, the
    // two records of one run could fall into different seconds.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    // Updates first and inserts only if no row was changed, so the first run creates the row and
    // later ones reuse it.
    if (Database_Desc.execSql(QStringLiteral("update wq_configure set myvalue=:v where name=:n"),
                              {{QStringLiteral("v"), now}, {QStringLiteral("n"), key}}) == 0)
        Database_Desc.execSql(QStringLiteral("insert into wq_configure(name,myvalue) values(:n,:v)"),
                              {{QStringLiteral("n"), key}, {QStringLiteral("v"), now}});
    core::SetConfigValue(key, now);
    // Needs the other site's connection, so it has to come before the close.
    SettleNamedChanges(Database_Desc, namedChanges_);
    Database_Desc.close();
    NameWeakCopies();
    WriteReport(QString());
    WriteReport(QStringLiteral("数据传送完毕！"));
}

// Skips blank centres, so callers may pass the list as they read it from the settings.
void TFm_NetTrans::RecordOwnNumbers(const QStringList& centres, bool titlesGoUp, bool partnersGoUp) {
    // The first flag is not the caller's choice: it follows from Is_UpBookSToC and is off when
    // that is "1". The exchange:: in the call below is needed, since the bare name would find this
    // member function instead.
    const OwnNumbers what{Is_UpBookSToC != u"1", titlesGoUp, partnersGoUp};
    for (const QString& centre : centres)
        if (!centre.trimmed().isEmpty())
            exchange::RecordOwnNumbers(Context(), centre.trimmed(), what);
}

// Empties the set after naming it. It is called both at the end of a run and from the error
// handler in RunPass, and thanks to the clearing no title is named twice.
void TFm_NetTrans::NameWeakCopies() {
    if (weakTitleCopies_.isEmpty())
        return;
    WriteReport(WeakCopiesLine(weakTitleCopies_.values()));
    weakTitleCopies_.clear();
}

// Takes the state as it is at the call. The download flag comes from Is_DownType, not from the
// direction of source_ and desc_, which is how RunThirdPlatform can have the one without the
// other.
BookOptions TFm_NetTrans::BookSettings() const {
    BookOptions o;
    o.centreNo = Is_CenterNo;
    o.upBookSToC = Is_UpBookSToC;
    o.useThirdPlatform = Is_UseThirdPlatform;
    o.downBookInDisc = Is_DownBookInDisc;
    o.downBookInPrice = Is_DownBookInPrice;
    o.checkTrans = cbx_CheckTrans && cbx_CheckTrans->isChecked();
    o.download = Is_DownType == u"1";
    o.libNo = G().Gi_LibNo;
    return o;
}

// The two numbers are not used; callers pass 0 for them.
void TFm_NetTrans::TransBookInfo(const QString& store, const QString& mode, int, int) {
    exchange::TransBookInfo(Context(), BookSettings(), store, mode);
}

// Keeps the returned time in a member for OrderSettings. With several centres it is overwritten
// each time, and RunStandard transfers a centre's orders in the same turn of the loop, before the
// next call.
void TFm_NetTrans::DownloadOrderBooks(const QString& centre) {
    Is_LastDistMaxTime = exchange::DownloadOrderBooks(Context(), BookSettings(), centre);
}

void TFm_NetTrans::UploadIdCounters() {
    exchange::UploadIdCounters(Context());
}

void TFm_NetTrans::TransClient(const QString& store, const QString& mode, int, int) {
    ClientOptions o;
    o.downClientType = Is_DownClientType;
    o.useThirdPlatform = Is_UseThirdPlatform;
    o.checkTrans = cbx_CheckTrans && cbx_CheckTrans->isChecked();
    o.download = Is_DownType == u"1";
    exchange::TransClient(Context(), o, store, mode);
}

void TFm_NetTrans::TransRemark(const QString& store, const QString& mode) {
    exchange::TransRemark(Context(), store, mode);
}

// The mode is accepted but not passed on, so the transfer is the same for whatever mode is given.
void TFm_NetTrans::TransPreMoney(const QString& store, const QString&) {
    exchange::TransPreMoney(Context(), store);
}

// Read afresh by each TransOrder call. A sequence must therefore set the centre and the two
// partner ids before the call, and clear the ids when the next call is not meant to use them.
OrderOptions TFm_NetTrans::OrderSettings() const {
    OrderOptions o;
    o.download = Is_DownType == u"1";
    o.centreNo = Is_CenterNo;
    o.useThirdPlatform = Is_UseThirdPlatform;
    o.upOrderOnlyAuthed = Is_UpOrderOnlyAuthed;
    o.upOrderOnlySts = Is_UpOrderOnlySts;
    o.transGetLibPosition = Is_TransGetLibPosition;
    o.transFlagModeLoad = Is_TransFlagMode_Load;
    o.transFlagModeSell = Is_TransFlagMode_Sell;
    o.libModeSel = Is_LibModeSel;
    o.addMemberMoneys = Is_AddMemberMoneys;
    o.upCovOrderType = Is_UpCovOrderType;
    o.upOrderBToC = Is_UpOrderBToC;
    o.downOrderBook = Is_DownOrderBook;
    o.tmpMode = Is_TmpMode;
    o.tmpModeDesc = Is_TmpModeDesc;
    o.storeMode = Is_StoreMode;
    o.transMode = Is_TransMode;
    o.db2Trans = Is_Db2Trans;
    o.db2LibSel = Is_Db2LibSel;
    o.downDistToIn = Is_DownDistToIn;
    o.lastDistMaxTime = Is_LastDistMaxTime;
    o.downClientId = Ii_DownClientID;
    o.upProviderId = Ii_UpProviderID;
    o.descDbType = MyDataBaseType;
    o.libNo = G().Gi_LibNo;
    return o;
}

// The kind is handed through unchanged. In the run sequences 0 goes with the sales box and 1 with
// the purchase box, while 2 and 3 are used for the exchange with the centres.
void TFm_NetTrans::TransOrder(const QString& store, int kind) {
    exchange::TransOrder(Context(), OrderSettings(), store, kind);
}

void TFm_NetTrans::TransPay(const QString& store) {
    exchange::TransPay(Context(), store);
}

void TFm_NetTrans::TransStock(const QString& store, const QString& mode) {
    exchange::TransStock(Context(), store, mode);
}

void TFm_NetTrans::TransBookChangeList() {
    exchange::TransBookChangeList(Context());
}

void TFm_NetTrans::TransSaleTotals(const QString& store, const QString& mode) {
    exchange::TransSaleTotals(Context(), store, mode);
}

// Counts only in the local database and needs no connection to the other site.
void TFm_NetTrans::Btn_NoTransClick() {
    struct Count {
        const char* label;
        const char* sql;
    };
    // The flags differ by table: books count with 0, 2 and 3, partners and stock with 0 and 2, the
    // rest with 0 alone. Partner rows of ctype U are left out; PostServerIpRequest reads the
    // company name from such a row.
    static constexpr Count kCounts[] = {
        {"书目未传记录：",
         "select count(*) from wq_bookinfo where store_no=:s and trans_flag in ('0','2','3')"},
        {"销售/收订未传记录：", "select count(*) from wq_sell where store_no=:s and trans_flag='0'"},
        {"进货/报订未传记录：", "select count(*) from wq_loading where store_no=:s and trans_flag='0'"},
        {"客户/供应商未传记录：",
         "select count(*) from wq_client where store_no=:s and trans_flag in ('0','2') and ctype<>'U'"},
        {"库存未传记录：", "select count(*) from wq_libup where store_no=:s and trans_flag in ('0','2')"},
        {"收款/付款未传记录：", "select count(*) from wq_pay where store_no=:s and trans_flag='0'"},
    };
    ui::WaitCursor wait;
    WriteReport(QString());
    for (const Count& c : kCounts) {
        const QVariant n =
            LocalDb().scalar(QString::fromLatin1(c.sql), {{QStringLiteral("s"), G().Gs_StoreNo}});
        WriteReport(QString::fromUtf8(c.label) + QString::number(n.toLongLong()));
    }
}

// Shows the times that RunStandard has recorded in this database. The store names are loaded into
// a map first, so that one query serves all the lines.
void TFm_NetTrans::Button1Click() {
    db::Connection& local = LocalDb();
    QHash<QString, QString> stores;
    db::Query storeRows = local.exec(QStringLiteral("select store_no,store_name from wq_store"));
    while (storeRows.next())
        stores.insert(storeRows.value(0).toString().trimmed(), storeRows.value(1).toString().trimmed());
    storeRows.finish();
    WriteReport(QString());
    db::Query rows = local.exec(QStringLiteral(
        "select name,myvalue from wq_configure where name like 'LASTTRANSTIME%' order by name"));
    while (rows.next()) {
        // LASTTRANSTIME has 13 letters, so LASTTRANSTIME005 gives store 005; five characters at
        // most are taken. Entries whose store is not in wq_store are passed over.
        const QString store = rows.value(0).toString().trimmed().mid(13, 5);
        const auto it = stores.constFind(store);
        if (it == stores.constEnd())
            continue;
        WriteReport(store + QStringLiteral("-") + it.value() + QStringLiteral("最近传送时间: ") +
                    rows.value(1).toString().trimmed());
    }
}

// Saves just the boxes in kDefaultTicks and the address. The tick of cbx_Publish is not among them
// and is gone when the window closes.
void TFm_NetTrans::Btn_SetDefClick() {
    for (const DefaultTick& t : kDefaultTicks)
        core::SetConfigFlag(QString::fromLatin1(t.key), (this->*t.box)->isChecked());
    core::SetConfigValue(QStringLiteral("SERVERIP"), Et_ServerIP->text().trimmed());
}

// Enter in the address edit normally does nothing more than move on. Text starting with ^^^ is
// taken as a store number to work as instead of an address.
void TFm_NetTrans::Et_ServerIPKeyPress() {
    const QString text = Et_ServerIP->text().trimmed();
    if (text.isEmpty() || !text.startsWith(QStringLiteral("^^^")))
        return;
    // Working as another store changes every statement of the program: only for those who may
    // choose this window's options, and only to a store that exists.
    if (!core::HasRight(G().Gs_StoreNo, QStringLiteral("TRANS_SELE"), true))
        return;
    // Takes at most five characters after the mark: ^^^005 gives 005. With ^^^ alone the number is
    // empty, which counts as unknown without a query and brings up the message.
    const QString store = text.mid(3, 5);
    const bool known =
        !store.isEmpty() && LocalDb()
                                    .scalar(QStringLiteral("select count(*) from wq_store where store_no=:s"),
                                            {{QStringLiteral("s"), store}})
                                    .toInt() > 0;
    if (!known) {
        ui::ShowMessage(QStringLiteral("门店编号[") + store + QStringLiteral("]不存在，当前门店没有改变！"));
        return;
    }
    // Changes the store for the running program. Nothing is written to the settings here.
    G().Gs_StoreNo = store;
}

void TFm_NetTrans::Timer1Timer() {
    db::Query rows = LocalDb().exec(QStringLiteral("select * from wq_store"));
    while (rows.next()) {
    }
}

// The name is first turned into GBK bytes, and those are percent-encoded. For 中 the body is
// client_name=%D6%D0; encoding the text as UTF-8 would give %E4%B8%AD instead, which a GBK reader
// would take for other characters.
QByteArray ServerIpRequestBody(const QString& clientName) {
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(clientName);
    return QByteArrayLiteral("client_name=") + bytes.toPercentEncoding();
}

// There is no built-in host: without TRANSSEL_JXNETURL the user gets a message and nothing is
// sent. The setting holds the host alone, as the scheme and the path are added here. Kind "0"
// makes OnReplyFinished put the answer into the address edit.
void TFm_NetTrans::Btn_GetIPClick() {
    if (Is_JxNetUrl.trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("没有设置IP地址服务的主机（TRANSSEL_JXNETURL），无法获取服务器IP！"));
        return;
    }
    PostServerIpRequest(QStringLiteral("http://") + Is_JxNetUrl.trimmed() +
                            QStringLiteral("/bookip/readcip.php"),
                        QStringLiteral("0"));
}

void TFm_NetTrans::Btn_UptIPClick() {
    if (Is_JxNetUrl.trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("没有设置IP地址服务的主机（TRANSSEL_JXNETURL），无法更新服务器IP！"));
        return;
    }
    // Kind "1" makes OnReplyFinished only report the answer and leave the address edit alone.
    PostServerIpRequest(QStringLiteral("http://") + Is_JxNetUrl.trimmed() +
                            QStringLiteral("/bookip/getcipnew.php"),
                        QStringLiteral("1"));
}

// Sends the request and returns at once; the answer arrives later in OnReplyFinished, so the
// window stays usable meanwhile.
void TFm_NetTrans::PostServerIpRequest(const QString& url, const QString& kind) {
    Is_InetOpType = kind;
    QString company;
    // Uses the open data set if it has a row, and otherwise queries the store's own ctype U row.
    // The pointer is tested first, since the calls after it go through it.
    if (core::WQdata && core::WQdata->TQ_Corp.isOpen() && !core::WQdata->TQ_Corp.isEmpty())
        company = core::WQdata->TQ_Corp.asString(QStringLiteral("name")).trimmed();
    else
        company = LocalDb()
                      .scalar(QStringLiteral("select name from wq_client where store_no=:s and ctype='U'"),
                              {{QStringLiteral("s"), G().Gs_StoreNo}})
                      .toString()
                      .trimmed();
    // The stored name wins; the company name found above is only its default.
    const QString clientName = core::GetConfigValue(QStringLiteral("INTERNETIPCNAME"), company);

    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept-Charset", "utf-8");
    // Setting this header by hand also turns off Qt's own decompression, so readAll gives the body
    // just as it was sent.
    request.setRawHeader("Accept-Encoding", "65001");
    request.setRawHeader("Accept-Language", "zh-CN");
    // Ends a transfer that makes no progress for ten seconds. The timer below covers only the time
    // until the request has gone out.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = NetHTTPClient1->post(request, ServerIpRequestBody(clientName));
    // No connection within two seconds: the service is not there.
    auto* connectLimit = new QTimer(reply);
    connectLimit->setSingleShot(true);
    ui::connectGuarded(reply, &QNetworkReply::requestSent, connectLimit, &QTimer::stop);
    // Aborting also emits finished, so a timeout takes the same way through OnReplyFinished as
    // other failures and is reported there.
    ui::connectGuarded(connectLimit, &QTimer::timeout, reply, &QNetworkReply::abort);
    connectLimit->start(2000);
    // The kind is captured by value, so a second request started meanwhile can't change how this
    // answer is treated.
    ui::connectGuarded(reply, &QNetworkReply::finished, this,
                       [this, reply, kind] { OnReplyFinished(reply, kind); });
}

void TFm_NetTrans::OnReplyFinished(QNetworkReply* reply, const QString& kind) {
    // Deletes the reply only once control is back in the event loop. That way it can still be read
    // below, and each early return is covered too.
    reply->deleteLater();
    // Without an HTTP answer the attribute is empty and gives 0. The message then falls back to
    // Qt's error text, since there is no status to show.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString what =
        kind == u"0" ? QStringLiteral("获取服务器IP失败：") : QStringLiteral("更新服务器IP失败：");
    if (reply->error() != QNetworkReply::NoError) {
        WriteReport(what + (status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()));
        return;
    }
    // Qt reports no error for other success codes, such as 204, but only a 200 is taken to carry
    // an address.
    if (status != 200) {
        WriteReport(what + QStringLiteral("HTTP %1").arg(status));
        return;
    }
    const QString content = QString::fromUtf8(reply->readAll()).trimmed();
    // The trimmed body becomes the address as it stands. It is used by the next run, but stored
    // only if Btn_SetDef is clicked.
    if (kind == u"0")
        Et_ServerIP->setText(content);
    else if (kind == u"1")
        WriteReport(QStringLiteral("已更新服务器IP: ") + content);
}

void TFm_NetTrans::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Handles Enter for the address edit and hands other events to the base class.
bool TFm_NetTrans::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Et_ServerIP && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type has just been checked; the filter gets to see
        // other kinds of events as well.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            try {
                Et_ServerIPKeyPress();
            } catch (...) {
                ui::ShowCurrentException();
            }
            // Reached even after an error was shown, so Enter moves the focus on in any case.
            // Returning true then stops the event, and the edit itself does not get this key.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace exchange
