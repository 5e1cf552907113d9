/*
 * Queries the lines of one document kind at a time, then lists, totals, picks, edits and prints
 * them. SeLOrderType has to run first, because the kind and partner type it sets steer the other
 * methods. On a query, Criteria() gathers the widgets and the store, partner and sort members into
 * one value, and BuildHistorySql turns that into two statements: the list, opened in TQ_InMemo,
 * and the totals, started in Totals and shown later by showTotals. From the list, PickRow hands
 * lines to the receiver that opened the window, while the edit methods address a line by the key
 * rowAt() reads.
 */
#include "stock/FM_BookHistory.h"
#include "ui/GuardedConnect.h"

#include "core/BookLookup.h"
#include "core/Lookups.h"
#include "core/Openers.h"
#include "core/PackLabelOpener.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "masterdata/BooksForm.h"
#include "masterdata/ProviderForm.h"
#include "printing/FM_PrintOrder.h"
#include "stock/QueryPickers.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"
#include "ui/TotalsDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace stock {

namespace {

// The order matters as well as the texts: applyColumns() walks this list to place the columns, so
// moving an entry moves its column in a grid without a saved layout. Field names are matched
// against the query's columns, and an entry whose field is missing there is passed over.
const QList<QPair<QString, QString>>& captions() {
    static const QList<QPair<QString, QString>> list{
        {"NAME", "单位名称"},
        {"BOOK_NAME", "名称"},
        {"PUBLISH", "出版社"},
        {"STS_TIME", "下单日期"},
        {"ORDER_STSTIME", "审核日期"},
        {"BOOK_NUM", "数量"},
        {"ORIGINNUMBER", "原订数"},
        {"MONEY_M", "码洋"},
        {"MONEY_S", "实洋"},
        {"LIB", "库存"},
        {"DISCOUNT", "折扣"},
        {"STS", "状态"},
        {"PRICE", "单价"},
        {"ISBN", "ISBN"},
        {"ORDER_NO", "单号"},
        {"LIB_NO", "仓号"},
        {"LIB_POSITION", "货位号"},
        {"BOOK_ID", "书目编号"},
        {"SEQ_NO", "序号"},
        {"EXCH_RATE", "毛利"},
        {"IN_MODE", "购销方式"},
        {"PACK_NUM", "每包册数"},
        {"PACK", "包+册"},
        {"SELL_NUM", "销售数"},
        {"TRANS_TIME", "状态时间"},
        {"RESP_NO", "关联单号"},
        {"ADD_MESG", "其它信息"},
        {"REMARK", "明细备注"},
        {"ORDERREMARK", "总单备注"},
        {"ORDER_RESPNO", "总单对方单号"},
        {"ORDER_ADD_MESG", "总单附加信息"},
        {"ORDER_ADD_MESG1", "总单附加信息1"},
        {"ORDER_ADD_MESG2", "总单附加信息2"},
        {"SELF_NO", "自编号"},
        {"AUTHOR", "作者"},
        {"SELF_CLASS", "自定类别"},
        {"PUBLISH_DATE", "出版日期"},
        {"IN_DISCOUNT", "图书进货折扣"},
        {"DISCOUNT_PRICE", "折后价"},
        {"STORE_NO", "分店编号"},
        {"SEL_STS", "异常"},
        {"MEMBER_CLASS", "业务部"},
        {"DEPARTMENT", "事业部"},
        {"FF_MAN", "客服"},
        {"BUSIMAN", "业务经理"},
        {"SELE_STS", "是否选中"},
    };
    return list;
}

// These fields are fetched because the code or a receiver reads them by name, CLIENT_ID and CTYPE
// for example, but their columns are hidden. Names must be in upper case, since applyColumns()
// upper-cases the field name before it looks here.
const QStringList kHidden{"TEMPNUMBER", "TRANS_FLAG",   "CLIENT_ID", "CTYPE",   "CCLASS", "BANK",
                          "BANK_NAME",  "BLURB",        "ZZ_MONEY",  "BANK_NO", "MONEY",  "WEB",
                          "DG_NO",      "LIB_BOOKNAME", "LIB_PRICE", "PUB_TIME"};

// The English locale is fixed so that the grouping does not follow the machine's settings:
// 1234567.5 becomes 1,234,567.50. A null value turns into 0.00 and not into an empty text.
QString money(const QVariant& v) {
    return QLocale(QLocale::English).toString(v.toDouble(), 'f', 2);
}

QLineEdit* numberEdit(QWidget* parent, QLineEdit*& e, const char* name) {
    ui::NewEdit(parent, e, name);
    // The validator filters characters, not the shape of the number. The bound leaves the box as
    // text, and Criteria() copies it unconverted.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), e));
    e->setMaximumWidth(70);
    return e;
}

// A date with its time of day, wide enough for all of it.
QDateTimeEdit* dateTimePicker(QWidget* parent, QDateTimeEdit*& p, const char* name) {
    p = new QDateTimeEdit(parent);
    p->setObjectName(QLatin1String(name));
    // Seconds are not shown but stay in the value: the default end of 23:59:59 reads as 23:59.
    // That is why Criteria() passes an end time through PeriodEnd with the minute as its unit.
    p->setDisplayFormat(QStringLiteral("yyyy年MM月dd日 HH:mm"));
    return p;
}

} // namespace

TFM_BookHistory::TFM_BookHistory(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_BookHistory"));
    setWindowTitle(QStringLiteral("进销收报订历史查询"));
    // Closing destroys the window together with its list and totals, so a pointer to it must not
    // be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    // The outcome is kept in allowed_ because a constructor cannot refuse; the opener asks
    // Allowed() and discards the window.
    allowed_ = core::HasRight(core::G().Gs_StoreNo, QStringLiteral("QUERYORDER"), true);
    Is_QryStoreNo = core::G().Gs_StoreNo;
    buildControls();
    // Totals arrive some time after the query was started, so they come through this callback and
    // not as a result of BitBtn2Click().
    ui::ShowTotalsFrom(Totals, this, [this](const QVariantMap& totals) { showTotals(totals); });
    // Without the right the controls exist but stay unfilled, and no database list is read for a
    // window that is about to be thrown away.
    if (!allowed_)
        return;
    fillLists();
    // The call is needed although row 0 is already current: that row was set before the signal was
    // connected, and LB_ItemSelClick() ignores a kind equal to the present one.
    SeLOrderType(0);
}

// Builds the widgets first and connects the signals last, so that the starting rows and indexes
// set on the way do not run handlers that reach for widgets not yet created.
void TFM_BookHistory::buildControls() {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    LB_ItemSel = new QListWidget(this);
    LB_ItemSel->setObjectName(QStringLiteral("LB_ItemSel"));
    for (int k = 0; k < kHistoryKindCount; ++k)
        LB_ItemSel->addItem(HistoryKindCaption(k));
    LB_ItemSel->setCurrentRow(0);
    LB_ItemSel->setMaximumWidth(120);
    top->addWidget(LB_ItemSel);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* page1 = new QWidget(tabs);
    auto* g = new QGridLayout(page1);
    tabs->addTab(page1, QStringLiteral("查询条件"));
    top->addWidget(tabs, 1);
    // Three caption-and-field pairs a row, so the page fits a 1024x768 screen beside the kind list;
    // the bounds of discount, price and the rest wait on the next page.
    int r = 0;
    ui::AddField(g, QStringLiteral("书目编号"), ui::NewEdit(this, Et_BookID, "Et_BookID"), r, 0);
    ui::AddField(g, QStringLiteral("ISBN号"), ui::NewEdit(this, ISBNFind, "ISBNFind"), r, 2);
    ui::AddField(g, QStringLiteral("名称"), ui::NewEdit(this, NameFind, "NameFind"), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("自编号"), ui::NewEdit(this, Et_SelfNo, "Et_SelfNo"), r, 0);
    ui::AddBuddyLabel(g, QStringLiteral("出版社"), ui::NewCombo(this, PublishFind, "PublishFind", true), r,
                      2);
    // The publisher field shares its cell with the 不等 box, so the label is placed alone above and
    // this small layout is put into the field column by hand.
    auto* publisher = new QHBoxLayout;
    publisher->addWidget(PublishFind, 1);
    publisher->addWidget(ui::NewCheck(this, cbx_NotPublish, "cbx_NotPublish", QStringLiteral("不等")));
    g->addLayout(publisher, r, 3);
    ui::AddField(g, QStringLiteral("自定类别"), ui::NewCombo(this, SDFind, "SDFind", true), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("查询方式"), ui::NewCombo(this, cb_QueryType, "cb_QueryType", false), r,
                 0);
    // Criteria() passes the chosen text and not its index, so these words are what the statement
    // builder receives; rewording an entry changes the criteria.
    cb_QueryType->addItems({QStringLiteral("精确查询"), QStringLiteral("模糊查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含"),
                            QStringLiteral("全文检索")});
    cb_QueryType->setCurrentIndex(1);
    ui::AddField(g, QStringLiteral("单号"), ui::NewEdit(this, OrderNoFind, "OrderNoFind"), r, 2);
    ui::AddField(g, QStringLiteral("关联单号"), ui::NewEdit(this, Et_RespNo, "Et_RespNo"), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("单号>="), ui::NewEdit(this, Et_OrderNoMin, "Et_OrderNoMin"), r, 0);
    ui::AddField(g, QStringLiteral("单号<="), ui::NewEdit(this, Et_OrderNoMax, "Et_OrderNoMax"), r, 2);
    ui::AddField(g, QStringLiteral("单据货位号"), ui::NewEdit(this, Et_LibPosition, "Et_LibPosition"), r, 4);
    ++r;
    // Kept in a member because SeLOrderType() changes the caption to 会员编号 for the retail and
    // rental kinds.
    Lbl_ClientId = new QLabel(QStringLiteral("单位简拼"), this);
    g->addWidget(Lbl_ClientId, r, 0);
    g->addWidget(ui::NewEdit(this, CT_Client_ID, "CT_Client_ID"), r, 1);
    g->addWidget(ui::NewCheck(this, ClientNameCheck, "ClientNameCheck", QStringLiteral("单位名称")), r, 2);
    Lbl_ClientName = ClientNameCheck->findChild<QLabel*>();
    g->addWidget(ui::NewCombo(this, CT_Client_Name, "CT_Client_Name", false), r, 3, 1, 3);
    CT_Client_Name->setMinimumWidth(200);
    ++r;
    // The store last: with a single store it hides and leaves the row's end empty.
    ui::AddField(g, QStringLiteral("报订人"), ui::NewEdit(this, Et_BaoManName, "Et_BaoManName"), r, 0);
    ui::AddField(g, QStringLiteral("单位名称模糊"), ui::NewEdit(this, Et_CName_Simi, "Et_CName_Simi"), r, 2);
    g->addWidget(ui::NewCheck(this, cbx_Store, "cbx_Store", QStringLiteral("分店")), r, 4);
    g->addWidget(ui::NewCombo(this, cb_storeList, "cb_storeList", false), r, 5);
    ++r;
    g->addWidget(ui::NewCheck(this, cbx_BegDate, "cbx_BegDate", QStringLiteral("起始日期")), r, 0);
    g->addWidget(dateTimePicker(this, DateTimePicker1, "DateTimePicker1"), r, 1);
    g->addWidget(ui::NewCheck(this, cbx_EndDate, "cbx_EndDate", QStringLiteral("终止日期")), r, 2);
    g->addWidget(dateTimePicker(this, DateTimePicker2, "DateTimePicker2"), r, 3);
    ui::AddField(g, QStringLiteral("总单备注"), ui::NewEdit(this, Et_Remark, "Et_Remark"), r, 4);
    ++r;
    g->addWidget(ui::NewCheck(this, cbx_QryUseRemark, "cbx_QryUseRemark", QStringLiteral("备注查询条件")), r,
                 0);
    g->addWidget(ui::NewEdit(this, Et_OrderRemark, "Et_OrderRemark"), r, 1);
    g->addWidget(ui::NewCheck(this, cbx_QryAddMesg, "cbx_QryAddMesg", QStringLiteral("其它信息查询")), r, 2);
    g->addWidget(ui::NewEdit(this, Et_AddMesg, "Et_AddMesg"), r, 3);
    ui::AddField(g, QStringLiteral("购销方式"), ui::NewEdit(this, Et_InMode, "Et_InMode"), r, 4);
    ++r;
    auto* flags = new QHBoxLayout;
    flags->addWidget(ui::NewCombo(this, cb_QryRemarkSel, "cb_QryRemarkSel", false));
    // As with the query mode, the text itself goes into the criteria as remarkFilter.
    cb_QryRemarkSel->addItems(
        {QStringLiteral("备注不限"), QStringLiteral("备注不为空"), QStringLiteral("备注为空")});
    flags->addWidget(ui::NewCheck(this, cbx_WithBackOrder, "cbx_WithBackOrder", QStringLiteral("带退货单")));
    flags->addWidget(ui::NewCheck(this, cbx_NumNotZero, "cbx_NumNotZero", QStringLiteral("数量不为0")));
    flags->addWidget(
        ui::NewCheck(this, cbx_PackNumNotZero, "cbx_PackNumNotZero", QStringLiteral("每包册数不为0")));
    flags->addWidget(ui::NewCheck(this, cbx_StayOnTop, "cbx_StayOnTop", QStringLiteral("总在最上面")));
    flags->addStretch();
    g->addLayout(flags, r, 0, 1, 6);
    ++r;
    auto* picks = new QHBoxLayout;
    picks->addWidget(ui::NewCheck(this, cbx_SelBookNum, "cbx_SelBookNum", QStringLiteral("选取数量")));
    picks->addWidget(ui::NewCheck(this, cbx_SelDiscount, "cbx_SelDiscount", QStringLiteral("折扣")));
    picks->addWidget(ui::NewCheck(this, cbx_SelRemark, "cbx_SelRemark", QStringLiteral("备注")));
    picks->addWidget(ui::NewCheck(this, cbx_SelAddMesg, "cbx_SelAddMesg", QStringLiteral("其它信息")));
    picks->addWidget(
        ui::NewCheck(this, cbx_AutoInDist, "cbx_AutoInDist", QStringLiteral("自动取进货对应分发记录")));
    picks->addWidget(ui::NewCheck(this, cbx_OrderSel, "cbx_OrderSel", QStringLiteral("升序")));
    picks->addWidget(ui::NewCheck(this, cbx_MutiOrder, "cbx_MutiOrder", QStringLiteral("组合排序")));
    picks->addWidget(new QLabel(QStringLiteral("当前排序:"), this));
    LbL_OrderName = new QLabel(this);
    LbL_OrderName->setObjectName(QStringLiteral("LbL_OrderName"));
    picks->addWidget(LbL_OrderName, 1);
    g->addLayout(picks, r, 0, 1, 6);
    // The fields take the room a larger screen gives; the captions keep theirs.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    // The empty row below the last one takes the spare height, which keeps the condition rows
    // together at the top.
    g->setRowStretch(r + 1, 1);
    // Both further pages must be built before the connections below, which use their buttons and
    // boxes, such as Btn_SetRemark2 and cb_UptMemoSts.
    tabs->addTab(buildMorePage(), QStringLiteral("更多条件"));
    tabs->addTab(buildEditPage(), QStringLiteral("修改及设置"));

    auto* bar = new QHBoxLayout;
    lbl_OrderType = new QLabel(this);
    lbl_OrderType->setObjectName(QStringLiteral("lbl_OrderType"));
    bar->addWidget(lbl_OrderType);
    bar->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&Q查询"), true));
    bar->addWidget(ui::NewButton(this, Btn_Clear, "Btn_Clear", QStringLiteral("&C清除"), true));
    bar->addWidget(ui::NewButton(this, Btn_SelAll, "Btn_SelAll", QStringLiteral("&S全选"), true));
    bar->addWidget(ui::NewButton(this, Btn_DeleRec, "Btn_DeleRec", QStringLiteral("&D删除租书记录"), true));
    bar->addWidget(ui::NewButton(this, Button1, "Button1", QStringLiteral("&P打印"), true));
    bar->addWidget(ui::NewButton(this, Btn_Prnlabel, "Btn_Prnlabel", QStringLiteral("打印标签"), true));
    bar->addWidget(ui::NewButton(this, Btn_DispTot, "Btn_DispTot", QStringLiteral("显示总单信息"), true));
    bar->addWidget(
        ui::NewButton(this, Btn_ClientInfo, "Btn_ClientInfo", QStringLiteral("客户/供应商"), true));
    bar->addWidget(ui::NewButton(this, Btn_Exit, "Btn_Exit", QStringLiteral("&O退出"), true));
    bar->addStretch();
    root->addLayout(bar);

    Pnl_OrderInfo = new QWidget(this);
    Pnl_OrderInfo->setObjectName(QStringLiteral("Pnl_OrderInfo"));
    auto* info = new QHBoxLayout(Pnl_OrderInfo);
    info->setContentsMargins(0, 0, 0, 0);
    // The label parameter is a reference to the member pointer, so the lambda both creates the
    // label and stores it where ShowOrderInfo() finds it.
    auto infoField = [&](QLabel*& label, const char* name, const QString& caption) {
        info->addWidget(new QLabel(caption, Pnl_OrderInfo));
        label = new QLabel(Pnl_OrderInfo);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(80);
        info->addWidget(label);
    };
    infoField(Lbl_SentMode, "Lbl_SentMode", QStringLiteral("发货方式:"));
    infoField(Lbl_MoneyNo, "Lbl_MoneyNo", QStringLiteral("未结款:"));
    infoField(Lbl_ToDate, "Lbl_ToDate", QStringLiteral("要书期限:"));
    infoField(Lbl_Operator, "Lbl_Operator", QStringLiteral("制单人:"));
    infoField(Lbl_BaoMan, "Lbl_BaoMan", QStringLiteral("报订人:"));
    info->addStretch();
    // The panel starts hidden, and while it is, ShowOrderInfo() returns at once; moving through
    // the rows then costs no header query.
    Pnl_OrderInfo->hide();
    root->addWidget(Pnl_OrderInfo);

    DBGrid1_ = new QTableView(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1_->setModel(&TQ_InMemo);
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only 是否选中 is open to typing (the list's flags say so).
    DBGrid1_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    DBGrid1_->verticalHeader()->setDefaultSectionSize(22);
    // The filter gives Enter in the grid its own meaning: pick the line and step down one row.
    DBGrid1_->installEventFilter(this);
    root->addWidget(DBGrid1_, 1);

    auto* bottom = new QHBoxLayout;
    // Returns the caption label so that the two captions which change with the kind, net money and
    // profit, can be kept in members. The others are not needed again.
    auto total = [&](QLabel*& label, const char* name, const QString& caption) {
        auto* cap = new QLabel(caption, this);
        bottom->addWidget(cap);
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(70);
        bottom->addWidget(label);
        return cap;
    };
    total(Lbl_Num, "Lbl_Num", QStringLiteral("数量:"));
    total(Lbl_MoneyM, "Lbl_MoneyM", QStringLiteral("码洋:"));
    Lbl_MoneySCap = total(Lbl_MoneyS, "Lbl_MoneyS", QStringLiteral("实洋:"));
    total(Lbl_AveDisc, "Lbl_AveDisc", QStringLiteral("平均折扣:"));
    total(Lbl_Disc, "Lbl_Disc", QStringLiteral("折扣:"));
    Lbl_ProfitCap = total(Lbl_Profit, "Lbl_Profit", QStringLiteral("毛利合计:"));
    total(Lbl_Labels, "Lbl_Labels", QStringLiteral("标签数:"));
    bottom->addStretch();
    root->addLayout(bottom);

    ui::connectGuarded(LB_ItemSel, &QListWidget::currentRowChanged, this, &TFM_BookHistory::LB_ItemSelClick);
    ui::connectGuarded(ClientNameCheck, &QCheckBox::toggled, this, &TFM_BookHistory::ClientNameCheckClick);
    // The activated signal comes from the clerk's choice alone, not from filling or selecting in
    // code. Methods that set the partner by code must therefore set Ii_Client_id themselves.
    ui::connectGuarded(CT_Client_Name, qOverload<int>(&QComboBox::activated), this,
                       [this](int) { Ii_Client_id = core::GetComboItemId(CT_Client_Name, nullptr); });
    // The store number is the part of the entry before the first hyphen, so an entry 002-East
    // gives 002; unticking returns to the user's own store. The partner box is unticked because
    // its list was filled for the former store, and ticking it again refills it.
    ui::connectGuarded(cbx_Store, &QCheckBox::toggled, this, [this](bool on) {
        Is_QryStoreNo =
            on ? cb_storeList->currentText().section(QLatin1Char('-'), 0, 0).trimmed() : core::G().Gs_StoreNo;
        ClientNameCheck->setChecked(false);
    });
    ui::connectGuarded(cb_storeList, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // With the box unticked the choice has no effect yet; the toggle handler above reads it
        // once the box is ticked.
        if (cbx_Store->isChecked())
            Is_QryStoreNo = cb_storeList->currentText().section(QLatin1Char('-'), 0, 0).trimmed();
        ClientNameCheck->setChecked(false);
    });
    // Marking as 已阅 is set to work on the single line, so the scope is put back to 本单本品. The clerk
    // can still widen it afterwards, as this runs just on the choice of a status.
    ui::connectGuarded(cb_UptMemoSts, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (cb_UptMemoSts->currentText() == u"已阅")
            cb_UptType->setCurrentText(QStringLiteral("本单本品"));
    });
    // Qt hides a window when its flags change, so it has to be shown again or it would vanish on
    // the tick.
    ui::connectGuarded(cbx_StayOnTop, &QCheckBox::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::connectGuarded(Btn_Clear, &QPushButton::clicked, this, &TFM_BookHistory::Btn_ClearClick);
    ui::connectGuarded(Btn_SelAll, &QPushButton::clicked, this, &TFM_BookHistory::Btn_SelAllClick);
    ui::connectGuarded(Btn_SetRemark2, &QPushButton::clicked, this, &TFM_BookHistory::Btn_SetRemark2Click);
    ui::connectGuarded(Btn_SetAddMesg, &QPushButton::clicked, this,
                       [this] { UpdateMemoField(QStringLiteral("add_mesg")); });
    ui::connectGuarded(Btn_SetInMode, &QPushButton::clicked, this,
                       [this] { UpdateMemoField(QStringLiteral("in_mode")); });
    ui::connectGuarded(Btn_SetSelAll, &QPushButton::clicked, this, &TFM_BookHistory::Btn_SetSelAllClick);
    ui::connectGuarded(Btn_DeleRec, &QPushButton::clicked, this, &TFM_BookHistory::Btn_DeleRecClick);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, &TFM_BookHistory::Button1Click);
    ui::connectGuarded(Btn_Exit, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(Btn_SetDef, &QPushButton::clicked, this, &TFM_BookHistory::Btn_SetDefClick);
    ui::connectGuarded(Btn_DispTot, &QPushButton::clicked, this, &TFM_BookHistory::Btn_DispTotClick);
    ui::connectGuarded(Btn_ClientInfo, &QPushButton::clicked, this, &TFM_BookHistory::Btn_ClientInfoClick);
    ui::connectGuarded(Btn_Prnlabel, &QPushButton::clicked, this, &TFM_BookHistory::Btn_PrnlabelClick);
    // The selection model is created by setModel(), so this connection must come after it, and a
    // different model on the grid would need connecting anew.
    ui::connectGuarded(DBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this] { ShowOrderInfo(); });
    // The box changes the width of the ORDERREMARK column, so an open list is laid out again
    // without a new query. On a closed list there are no fields to find yet.
    ui::connectGuarded(cbx_OrderRemark, &QCheckBox::toggled, this, [this] {
        if (TQ_InMemo.isOpen())
            applyColumns();
    });
    // Double click is not among the grid's edit triggers, so even on the 是否选中 column it picks the
    // line and opens no editor.
    ui::connectGuarded(DBGrid1_, &QTableView::doubleClicked, this,
                       [this](const QModelIndex& i) { PickRow(i.row()); });
    // The header reports the logical column, which equals the field's index in the list, so
    // sorting stays right after the clerk has moved columns.
    ui::connectGuarded(DBGrid1_->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       &TFM_BookHistory::SortBy);
    ui::connectGuarded(&TQ_InMemo, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowMessage(m); });
    // Enter in these two boxes is handled in eventFilter(): a conversion of the ISBN text and a
    // partner lookup.
    ISBNFind->installEventFilter(this);
    CT_Client_ID->installEventFilter(this);
}

QWidget* TFM_BookHistory::buildMorePage() {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    int r = 0;
    auto* unpaid = new QHBoxLayout;
    unpaid->addWidget(ui::NewCheck(page, cbx_UnpaidZero, "cbx_UnpaidZero", QStringLiteral("未结款为0")));
    unpaid->addWidget(
        ui::NewCheck(page, cbx_UnpaidNotZero, "cbx_UnpaidNotZero", QStringLiteral("未结款不为0")));
    unpaid->addWidget(ui::NewCheck(page, cbx_WholesaleOnly, "cbx_WholesaleOnly", QStringLiteral("仅查批销")));
    unpaid->addWidget(
        ui::NewCheck(page, cbx_NumNotOrigin, "cbx_NumNotOrigin", QStringLiteral("数量不等于原订数")));
    unpaid->addStretch();
    g->addLayout(unpaid, r, 0, 1, 6);
    ++r;
    // The department first: with a single warehouse its pickers hide and leave the row's end empty.
    ui::AddField(g, QStringLiteral("事业部"), ui::NewCombo(page, cb_Department, "cb_Department", true), r, 0);
    g->addWidget(ui::NewCheck(page, cbx_libNo, "cbx_libNo", QStringLiteral("仓库")), r, 2);
    g->addWidget(ui::NewCombo(page, cbx_Lib, "cbx_Lib", false), r, 3);
    g->addWidget(ui::NewCheck(page, cbx_OutLib, "cbx_OutLib", QStringLiteral("转仓单转出仓")), r, 4);
    g->addWidget(ui::NewCombo(page, cb_OutLibNo, "cb_OutLibNo", false), r, 5);
    ++r;
    ui::AddField(g, QStringLiteral("业务部"), ui::NewCombo(page, cb_MemberClass, "cb_MemberClass", true), r,
                 0);
    ui::AddField(g, QStringLiteral("客服"), ui::NewEdit(page, Et_FFMan, "Et_FFMan"), r, 2);
    ui::AddField(g, QStringLiteral("业务经理"), ui::NewEdit(page, Et_Busiman, "Et_Busiman"), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("单位类别"), ui::NewCombo(page, cb_ClientClass, "cb_ClientClass", true), r,
                 0);
    ui::AddField(g, QStringLiteral("营业类别"), ui::NewCombo(page, cb_BusiClass, "cb_BusiClass", true), r, 2);
    ui::AddField(g, QStringLiteral("地区"), ui::NewEdit(page, Et_Province, "Et_Province"), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("城市"), ui::NewEdit(page, Et_City, "Et_City"), r, 0);
    ui::AddBuddyLabel(g, QStringLiteral("查询状态"),
                      ui::NewCombo(page, cb_QryMemoSts, "cb_QryMemoSts", false), r, 2);
    auto* sts = new QHBoxLayout;
    sts->addWidget(cb_QryMemoSts, 1);
    sts->addWidget(ui::NewCheck(page, cbx_NotSts, "cbx_NotSts", QStringLiteral("不等")));
    g->addLayout(sts, r, 3);
    ui::AddField(g, QStringLiteral("制单员"), ui::NewCombo(page, cb_Operator, "cb_Operator", true), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("业务员"), ui::NewCombo(page, cbx_man, "cbx_man", true), r, 0);
    ui::AddField(g, QStringLiteral("支付方式"), ui::NewCombo(page, combx_modeList, "combx_modeList", false),
                 r, 2);
    ui::AddField(g, QStringLiteral("总单状态"), ui::NewCombo(page, cb_OrderSts, "cb_OrderSts", false), r, 4);
    ++r;
    ui::AddField(g, QStringLiteral("发货方式"), ui::NewCombo(page, combx_SendDict, "combx_SendDict", true), r,
                 0);
    ui::AddField(g, QStringLiteral("购销方式"), ui::NewCombo(page, cb_InMode, "cb_InMode", true), r, 2);
    ++r;
    // A member because its caption follows the kind: return date for rentals, wanted-by date for
    // report and customer orders, settlement date otherwise.
    LbL_Limt = new QLabel(QStringLiteral("结算期限"), page);
    LbL_Limt->setObjectName(QStringLiteral("LbL_Limt"));
    g->addWidget(LbL_Limt, r, 0);
    auto* limit = new QHBoxLayout;
    limit->addWidget(ui::NewCheck(page, cbx_Limtbeg, "cbx_Limtbeg", QStringLiteral("起始")));
    limit->addWidget(dateTimePicker(page, DateTimePicker3, "DateTimePicker3"));
    limit->addWidget(ui::NewCheck(page, cbx_LimtEnd, "cbx_LimtEnd", QStringLiteral("终止")));
    limit->addWidget(dateTimePicker(page, DateTimePicker4, "DateTimePicker4"));
    limit->addStretch();
    g->addLayout(limit, r, 1, 1, 5);
    ++r;
    // The bounds, three to a row with their boxes one under the other.
    auto* ranges = new QGridLayout;
    int n = 0;
    // Adds one pair of bounds at the next free place and advances n, so the order of the calls
    // below is the order on the page.
    auto range = [&](const QString& caption, QLineEdit*& lo, const char* loName, QLineEdit*& hi,
                     const char* hiName) {
        // Three pairs go to a row, and a pair takes four grid columns plus one for the gap. The
        // fifth call has n = 4, which gives row 1 and first column 5.
        const int row = n / 3, col = n % 3 * 5;
        ranges->addWidget(new QLabel(caption + QStringLiteral(">="), page), row, col);
        ranges->addWidget(numberEdit(page, lo, loName), row, col + 1);
        ranges->addWidget(new QLabel(QStringLiteral("<="), page), row, col + 2);
        ranges->addWidget(numberEdit(page, hi, hiName), row, col + 3);
        ++n;
    };
    range(QStringLiteral("折扣"), Et_DiscMin, "Et_DiscMin", Et_DiscMax, "Et_DiscMax");
    range(QStringLiteral("单价"), Et_PriceMin, "Et_PriceMin", Et_PriceMax, "Et_PriceMax");
    range(QStringLiteral("数量"), Et_NumMin, "Et_NumMin", Et_NumMax, "Et_NumMax");
    range(QStringLiteral("序号"), Et_SeqMin, "Et_SeqMin", Et_SeqMax, "Et_SeqMax");
    range(QStringLiteral("库存"), Et_LibMin, "Et_LibMin", Et_LibMax, "Et_LibMax");
    // Columns 4 and 9 are the gaps after the first and second pair.
    for (int c : {4, 9})
        ranges->setColumnMinimumWidth(c, 12);
    // The third pair ends in column 13, so column 14 takes the spare width and the number boxes
    // stay narrow.
    ranges->setColumnStretch(14, 1);
    g->addLayout(ranges, r, 0, 2, 6);
    // The bounds span rows r and r + 1, so the first row free to stretch is r + 2.
    g->setRowStretch(r + 2, 1);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    for (QComboBox* b :
         {cbx_Lib, cb_OutLibNo, cb_Department, cb_MemberClass, cb_ClientClass, cb_BusiClass, cb_QryMemoSts,
          cb_Operator, cbx_man, combx_modeList, cb_OrderSts, combx_SendDict, cb_InMode})
        b->setMinimumWidth(110);
    return page;
}

QWidget* TFM_BookHistory::buildEditPage() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* memo = new QHBoxLayout;
    memo->addWidget(ui::NewCheck(page, cbx_UptMemoSts, "cbx_UptMemoSts", QStringLiteral("同时修改状态")));
    memo->addWidget(ui::NewCombo(page, cb_UptMemoSts, "cb_UptMemoSts", false));
    memo->addWidget(ui::NewCombo(page, cb_UptType, "cb_UptType", false));
    // These entries serve until SeLOrderType() refills the box, where the report kind gets a third
    // one.
    cb_UptType->addItems({QStringLiteral("本单本品"), QStringLiteral("本单全部")});
    memo->addWidget(ui::NewCheck(page, cbx_UptMemoSel, "cbx_UptMemoSel", QStringLiteral("按选择行修改")));
    memo->addWidget(
        ui::NewButton(page, Btn_SetRemark2, "Btn_SetRemark2", QStringLiteral("&M修改备注及状态"), true));
    memo->addStretch();
    v->addLayout(memo);
    auto* fields = new QHBoxLayout;
    fields->addWidget(ui::NewCombo(page, cb_UptAddMesg, "cb_UptAddMesg", false));
    fields->addWidget(
        ui::NewButton(page, Btn_SetAddMesg, "Btn_SetAddMesg", QStringLiteral("修改其它信息"), true));
    fields->addWidget(ui::NewCombo(page, cb_UptInMode, "cb_UptInMode", false));
    fields->addWidget(
        ui::NewButton(page, Btn_SetInMode, "Btn_SetInMode", QStringLiteral("修改购销方式"), true));
    // UpdateMemoField() compares these texts to decide between one line and the whole order, so
    // the words here and there must stay the same.
    for (QComboBox* b : {cb_UptAddMesg, cb_UptInMode})
        b->addItems({QStringLiteral("本单本品"), QStringLiteral("本单全部")});
    fields->addWidget(ui::NewButton(page, Btn_SetSelAll, "Btn_SetSelAll", QStringLiteral("全部选中"), true));
    fields->addStretch();
    v->addLayout(fields);
    auto* look = new QHBoxLayout;
    look->addWidget(new QLabel(QStringLiteral("显色状态"), page));
    look->addWidget(ui::NewCombo(page, cb_SelDispColorSts, "cb_SelDispColorSts", false));
    look->addWidget(new QLabel(QStringLiteral("显示颜色"), page));
    look->addWidget(ui::NewCombo(page, cb_SelColor, "cb_SelColor", false));
    // The names are keys for HistoryColorByName(); a name added here needs its colour there, or it
    // is painted in the fallback red.
    cb_SelColor->addItems({QStringLiteral("红色"), QStringLiteral("绿色"), QStringLiteral("蓝色"),
                           QStringLiteral("黑色"), QStringLiteral("褐红"), QStringLiteral("暗绿"),
                           QStringLiteral("灰色"), QStringLiteral("天蓝")});
    look->addWidget(
        ui::NewCheck(page, cbx_OrderRemark, "cbx_OrderRemark", QStringLiteral("查询总单备注/对方单号")));
    look->addWidget(ui::NewCheck(page, cbx_NotPrnMoneyS, "cbx_NotPrnMoneyS", QStringLiteral("不打实洋")));
    look->addStretch();
    v->addLayout(look);
    auto* print = new QHBoxLayout;
    print->addWidget(new QLabel(QStringLiteral("打印备注(会打印在题头)"), page));
    print->addWidget(ui::NewEdit(page, Et_PrnRemark, "Et_PrnRemark"), 1);
    print->addWidget(ui::NewButton(page, Btn_SetDef, "Btn_SetDef", QStringLiteral("设为默认"), true));
    v->addLayout(print);
    v->addStretch();
    return page;
}

// Runs once, after the signals are connected, so the ticks and texts set here do run their
// handlers. The boxes those handlers read have to be filled before they are set off.
void TFM_BookHistory::fillLists() {
    const core::RunState& g = core::G();
    FillPublishers(PublishFind);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    // Has to come before the store box is ticked below, as that tick reads the store number from
    // this combo's current entry.
    core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);
    const bool stores = g.Gi_StoreCnt > 1;
    cbx_Store->setVisible(stores);
    cb_storeList->setVisible(stores);
    // With several stores the tick runs the toggle handler, which sets Is_QryStoreNo. With one
    // store the box stays unticked and hidden, and Criteria() limits to that store by the store
    // count.
    cbx_Store->setChecked(stores);
    QStringList words;
    core::LoadDictToStrings(words, QStringLiteral("WQ_BOOKINFO_STS"));
    auto q = core::MainDb().exec(
        QStringLiteral("select key_id,key_word from wq_dict where name=:n order by key_id"),
        {{QStringLiteral("n"), QStringLiteral("WQ_BOOKINFO_STS")}});
    // The entry's text is the word and its data the key id. Criteria() and the edits use the data,
    // while stsWords_ translates the stored id back for display.
    while (q.next()) {
        stsWords_.insert(q.value(0).toString(), q.value(1).toString());
        cb_UptMemoSts->addItem(q.value(1).toString(), q.value(0));
    }
    // The two copies keep the order of the first box, so one saved position can select the same
    // status in the edit box and the colour box.
    for (int i = 0; i < cb_UptMemoSts->count(); ++i) {
        cb_SelDispColorSts->addItem(cb_UptMemoSts->itemText(i), cb_UptMemoSts->itemData(i));
        cb_QryMemoSts->addItem(cb_UptMemoSts->itemText(i), cb_UptMemoSts->itemData(i));
    }
    // No entry means no status condition; otherwise the first status would narrow the query from
    // the start.
    cb_QryMemoSts->setCurrentIndex(-1);
    // The setting holds a position in the list, not a key id. If the list is too short for it, as
    // with the default 8 and eight entries (0 to 7), nothing is selected.
    const int sts = core::GetConfigValue(QStringLiteral("HIST_DISPCOLORSTS"), QStringLiteral("8")).toInt();
    cb_UptMemoSts->setCurrentIndex(sts < cb_UptMemoSts->count() ? sts : -1);
    cb_SelDispColorSts->setCurrentIndex(sts < cb_SelDispColorSts->count() ? sts : -1);
    // With nothing selected the data is empty, and HistoryList::data() then paints no line by
    // status.
    Is_DispSts = cb_SelDispColorSts->currentData().toString();
    cb_SelColor->setCurrentText(
        core::GetConfigValue(QStringLiteral("HIST_DISPCOLORSEL"), QStringLiteral("黑色")));
    Lc_ColorSel = HistoryColorByName(cb_SelColor->currentText());
    // The painting is taken once here; changed lists count from the next window on.
    TQ_InMemo.dispSts = Is_DispSts;
    TQ_InMemo.dispColor = Lc_ColorSel;
    TQ_InMemo.paintUnusual = g.USESPECTELLMSG == u"1";
    cbx_OrderRemark->setChecked(core::GetConfigFlag(QStringLiteral("HIST_ORDERREMARK"), QStringLiteral("0")));
    Et_PrnRemark->setText(core::GetConfigValue(QStringLiteral("HIST_PRNREMARK"), QString()));
    cbx_UptMemoSts->setChecked(core::GetConfigFlag(QStringLiteral("HIST_UPTMEMOSTS"), QStringLiteral("0")));
    cbx_UptMemoSel->setChecked(core::GetConfigFlag(QStringLiteral("HIST_UPTMEMOSEL"), QStringLiteral("0")));
    cbx_QryUseRemark->setChecked(
        core::GetConfigFlag(QStringLiteral("HIST_QRYUSEREMARK"), QStringLiteral("0")));
    // The configured lengths are halved to get the number of characters: 60 allows 30, 80 allows
    // 40. An unreadable setting counts as 0, which the callers raise to 1 so that the box can
    // still be typed in.
    auto length = [](const char* key, const char* def) {
        return core::GetConfigValue(QLatin1String(key), QLatin1String(def)).toInt() / 2;
    };
    Et_OrderRemark->setMaxLength(qMax(1, length("MEMORMKLEN_ORDER", "60")));
    Et_AddMesg->setMaxLength(qMax(1, length("ADDMESGLEN_ORDER", "80")));
    Et_InMode->setMaxLength(qMax(1, length("INMODELEN_ORDER", "20")));
    const QDate today = QDate::currentDate();
    // The default span runs from midnight 30 days back to the end of today. The start box alone is
    // ticked below, so the end date waits in its picker and does not limit the query.
    DateTimePicker1->setDateTime(QDateTime(today.addDays(-30), QTime(0, 0, 0)));
    DateTimePicker2->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    DateTimePicker3->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    DateTimePicker4->setDateTime(QDateTime(today.addDays(60), QTime(23, 59, 59)));
    const QVariantMap store{{QStringLiteral("s"), g.Gs_StoreNo}};
    for (QComboBox* b : {cb_Operator, cbx_man})
        core::FillComboFromSql(b,
                               QStringLiteral("select name from wq_operator where store_no=:s order by name"),
                               QStringLiteral("name"), -1, store);
    // Both warehouse pickers are set up alike: the first for the line's warehouse, the second for
    // the warehouse a transfer leaves.
    SetUpWarehousePicker(cbx_libNo, cbx_Lib);
    SetUpWarehousePicker(cbx_OutLib, cb_OutLibNo);
    const std::pair<QComboBox*, const char*> dicts[] = {
        {cb_ClientClass, "WQ_UserMode"},  {cb_BusiClass, "WQ_BUSI_CLASS"},  {combx_modeList, "WQ_BOOKOUT"},
        {combx_SendDict, "WQ_SENTMODE"},  {cb_InMode, "JX_BOOKINMODE"},     {cb_OrderSts, "WQ_BOOKIN_STS"},
        {cb_MemberClass, "WQ_USERGRADE"}, {cb_Department, "JX_DEPARTMENT"},
    };
    // The -1 leaves the boxes without a choice, and Criteria() takes a box without a choice as no
    // condition.
    for (const auto& [box, dict] : dicts)
        core::LoadDictToCombo(box, QLatin1String(dict), -1);
    cbx_BegDate->setChecked(true);
    // The stored status is trimmed before the lookup, so a padded code still finds its word. A
    // code missing from the dictionary is shown as it is stored.
    TQ_InMemo.setDisplayFormatter(QStringLiteral("STS"), [this](const QVariant& v) {
        return stsWords_.value(v.toString().trimmed(), v.toString());
    });
    for (const char* f : {"MONEY_M", "MONEY_S"})
        TQ_InMemo.setDisplayFormatter(QLatin1String(f), [](const QVariant& v) { return money(v); });
    // Unlike the two money columns above, a null price stays blank here and does not read as 0.00.
    for (const char* f : {"PRICE", "DISCOUNT_PRICE", "EXCH_RATE"})
        TQ_InMemo.setDisplayFormatter(QLatin1String(f), [](const QVariant& v) {
            return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
        });
    // These captions are the same for the other kinds; applyColumns() overrides three of them for
    // rentals after a query.
    for (const auto& [field, caption] : captions())
        TQ_InMemo.setCaption(field, caption);
}

// --- receiver and hand-over ---------------------------------------------------------------------

void TFM_BookHistory::SetFMInputOrder(core::IBookReceiver* Receiver) {
    receiver_ = Receiver;
    // The interface pointer alone cannot show whether its window is still there, so the window is
    // kept beside it for InputOrder() to test.
    receiverWindow_ = Receiver ? Receiver->ReceiverWindow() : nullptr;
}

core::IBookReceiver* TFM_BookHistory::InputOrder() const {
    // Ask this anew before a hand-over and do not keep the result: it is null as soon as the
    // window pointer is, even though receiver_ still holds its old value.
    return receiverWindow_ ? receiver_ : nullptr;
}

void TFM_BookHistory::Apply(const core::BookHistoryRequest& Request) {
    // A request without a receiver keeps the former one, so a reused window goes on serving the
    // window it served before.
    if (Request.receiver)
        SetFMInputOrder(Request.receiver);
    // The kind comes first because SeLOrderType() may clear the partner and member fields that are
    // filled further down. A kind out of range leaves the present one.
    if (Request.selType >= 0 && Request.selType < kHistoryKindCount) {
        // The signal is blocked because SeLOrderType() is called directly; it then runs once, and
        // also when the requested kind is already current.
        const QSignalBlocker block(LB_ItemSel);
        LB_ItemSel->setCurrentRow(Request.selType);
        SeLOrderType(Request.selType);
    }
    // The three title fields go together: an empty name or ISBN in the request clears the box, so
    // no text of a former title remains beside the new id.
    if (Request.bookId > 0) {
        Ii_Book_id = Request.bookId;
        Et_BookID->setText(QString::number(Request.bookId));
        NameFind->setText(Request.bookName);
        ISBNFind->setText(Request.isbn);
    }
    if (!Request.orderNo.isEmpty())
        OrderNoFind->setText(Request.orderNo);
    // The box is disabled for retail and rental, where partners are found by member number, so a
    // partner id in the request is passed over there.
    if (Request.clientId > 0 && ClientNameCheck->isEnabled()) {
        // Ticking fills the partner list for the current type and store, which must happen before
        // the name is searched in it.
        ClientNameCheck->setChecked(true);
        // Set by hand, since selecting an entry in code does not raise the signal that normally
        // stores the id.
        Ii_Client_id = Request.clientId;
        CT_Client_Name->setCurrentText(Request.clientName);
        const int i = CT_Client_Name->findText(Request.clientName);
        if (i >= 0)
            CT_Client_Name->setCurrentIndex(i);
    }
    if (!Request.memberNo.isEmpty())
        CT_Client_ID->setText(Request.memberNo);
    // From here on the flags work one way: a request can untick the start date or tick the two
    // pick options, and otherwise the clerk's own setting stays.
    if (!Request.useStartDate)
        cbx_BegDate->setChecked(false);
    if (Request.selBookNum)
        cbx_SelBookNum->setChecked(true);
    if (Request.selDiscount)
        cbx_SelDiscount->setChecked(true);
    // The query runs last, when the conditions from the request are in place.
    if (Request.run)
        BitBtn2Click();
}

// --- kinds and partners -----------------------------------------------------------------------

void TFM_BookHistory::SeLOrderType(int Li_SelType) {
    // Switches the window to a document kind: it sets the kind and partner type the other methods
    // read, then brings captions, enabled boxes and list painting into line. It runs no query and
    // does not close the list.
    const HistoryKind& k = HistoryKindOf(Li_SelType);
    Ii_SelOrderType = Li_SelType;
    Is_SelOrderType = QString(QLatin1Char(k.ctype));
    // The former partner type is kept for the comparison below, as the next line overwrites it.
    const QString previous = Is_ClientType;
    Is_ClientType = QString(QLatin1Char(k.clientType));
    Btn_DeleRec->setVisible(Li_SelType == kKindRental);
    Lbl_MoneySCap->setText(Li_SelType == kKindRental ? QStringLiteral("租金:") : QStringLiteral("实洋:"));
    // Refilled from scratch so that 收报订单 is offered for the report kind and disappears with it;
    // for that kind it is also the starting choice.
    cb_UptType->clear();
    cb_UptType->addItems({QStringLiteral("本单本品"), QStringLiteral("本单全部")});
    if (Li_SelType == kKindReport)
        cb_UptType->addItem(QStringLiteral("收报订单"));
    cb_UptType->setCurrentText(Li_SelType == kKindReport ? QStringLiteral("收报订单")
                                                         : QStringLiteral("本单本品"));
    // These two kinds deal with members, who are found by number through CT_Client_ID and not
    // chosen from the partner list.
    const bool member = Li_SelType == kKindRetail || Li_SelType == kKindRental;
    if (member) {
        CT_Client_Name->clear();
        CT_Client_ID->clear();
        ClientNameCheck->setChecked(false);
    }
    // The name list is open when the box beside it is ticked, and stays closed for members
    // whatever the tick.
    CT_Client_Name->setEnabled(!member && ClientNameCheck->isChecked());
    ClientNameCheck->setEnabled(!member);
    Lbl_ClientId->setText(member ? QStringLiteral("会员编号") : QStringLiteral("单位简拼"));
    ClientNameCheck->setText(member ? QStringLiteral("会员名称") : QStringLiteral("单位名称"));
    // A partner chosen under one type means nothing under another, so text, list, tick and id are
    // dropped. Switching between kinds of the same type, outside retail and rental, keeps the
    // partner.
    if (previous != Is_ClientType) {
        CT_Client_ID->clear();
        CT_Client_Name->clear();
        ClientNameCheck->setChecked(false);
        Ii_Client_id = 0;
    }
    LbL_Limt->setText(Li_SelType == kKindRental ? QStringLiteral("还书日期")
                      : (Li_SelType == kKindReport || Li_SelType == kKindCustomerOrder)
                          ? QStringLiteral("要书期限")
                          : QStringLiteral("结算期限"));
    // Rental lines have no order header to ask.
    for (QWidget* w : std::initializer_list<QWidget*>{cbx_UnpaidZero, cbx_UnpaidNotZero, cb_Operator, cbx_man,
                                                      Et_Remark, combx_modeList, cb_OrderSts, combx_SendDict})
        w->setEnabled(Li_SelType != kKindRental);
    cbx_WholesaleOnly->setEnabled(Li_SelType == kKindSales);
    cbx_OutLib->setEnabled(Li_SelType == kKindTransfer);
    cbx_NumNotOrigin->setEnabled(Li_SelType == kKindReport || Li_SelType == kKindCustomerOrder);
    // The list needs the kind itself, because its data() colours lines for report and customer
    // orders and for no other kind.
    TQ_InMemo.kind = Li_SelType;
    // Gross profit is shown for sales, sales returns and retail, unless PROFIT_CAL is 0.
    // applyColumns() uses the same rule for the EXCH_RATE column, so change both together.
    const bool profit =
        core::G().PROFIT_CAL != u"0" &&
        (Li_SelType == kKindSalesBack || Li_SelType == kKindSales || Li_SelType == kKindRetail);
    Lbl_ProfitCap->setVisible(profit);
    Lbl_Profit->setVisible(profit);
    const bool withBack = Li_SelType == kKindPurchase || Li_SelType == kKindSales;
    cbx_WithBackOrder->setVisible(withBack);
    // Unticked as well as hidden, because Criteria() reads the tick whether or not the box can be
    // seen.
    if (!withBack)
        cbx_WithBackOrder->setChecked(false);
    // Hiding is enough here: PickRow() also asks for the purchase kind before it uses the tick.
    cbx_AutoInDist->setVisible(Li_SelType == kKindPurchase);
}

void TFM_BookHistory::LB_ItemSelClick(int Index) {
    // The row is -1 when the list has no current entry. Choosing the present kind again must not
    // throw away its result.
    if (Index < 0 || Index == Ii_SelOrderType)
        return;
    // Closed before the switch, because edits, painting and order details combine the listed row
    // with the current kind; rows of the old kind must not meet the new one.
    TQ_InMemo.close();
    SeLOrderType(Index);
}

void TFM_BookHistory::ClientNameCheckClick() {
    const bool on = ClientNameCheck->isChecked();
    CT_Client_Name->setEnabled(on);
    // The list is read afresh on ticking, for the partner type and store of that moment. Code that
    // changes either of them therefore unticks the box first.
    if (on)
        core::FillClientCombo(CT_Client_Name, Is_ClientType, Is_QryStoreNo);
}

void TFM_BookHistory::CT_Client_IDEnter() {
    // Runs on Enter in the short-code box. Retail and rental look up a member by exact number; the
    // other kinds search the partners of the current type and store.
    const QString text = CT_Client_ID->text().trimmed();
    if (Ii_SelOrderType == kKindRetail || Ii_SelOrderType == kKindRental) {
        auto q = core::MainDb().exec(
            QStringLiteral("select id,name from wq_client where ctype='M' and member_no=:m"),
            {{QStringLiteral("m"), text}});
        // An unknown number leaves the id and name found before as they were.
        if (!q.next()) {
            ui::ShowMessage(QStringLiteral("没有此编号的会员"));
            return;
        }
        Ii_Client_id = q.value(0).toInt();
        // The combo serves as a plain display here: the first entry added to an empty combo
        // becomes its current one, so the name shows even though the box is disabled.
        CT_Client_Name->clear();
        CT_Client_Name->addItem(q.value(1).toString());
        return;
    }
    // Ticked before the search, because the tick refills the list; done afterwards, it would
    // overwrite what FindClient left in it.
    ClientNameCheck->setChecked(true);
    Ii_Client_id = core::FindClient(text, CT_Client_Name, Is_ClientType, Is_QryStoreNo, nullptr);
}

// --- the query --------------------------------------------------------------------------------

HistoryCriteria TFM_BookHistory::Criteria() const {
    // Reads the conditions without changing anything, so the query and the label window build
    // their statements by the same rules. Fields left alone here keep the defaults of
    // HistoryCriteria.
    HistoryCriteria c;
    c.kind = Ii_SelOrderType;
    c.withReturns = cbx_WithBackOrder->isChecked();
    c.storeNo = Is_QryStoreNo;
    // A ticked partner ties the query to one store even when the store box is not ticked, as the
    // partner list was filled for Is_QryStoreNo. With a single store the answer is true whatever
    // is ticked.
    c.oneStore = cbx_Store->isChecked() || ClientNameCheck->isChecked() || core::G().Gi_StoreCnt < 2;
    c.orderNo = OrderNoFind->text();
    c.orderNoMin = Et_OrderNoMin->text();
    c.orderNoMax = Et_OrderNoMax->text();
    c.partnerTicked = ClientNameCheck->isChecked();
    // For rentals an empty member number means every member. Without this test the id of the last
    // member looked up would still narrow the query after the box was emptied.
    c.clientId =
        (Ii_SelOrderType == kKindRental && CT_Client_ID->text().trimmed().isEmpty()) ? 0 : Ii_Client_id;
    // Retail passes the number as typed, so it works even if the clerk never pressed Enter to look
    // the member up.
    if (Ii_SelOrderType == kKindRetail)
        c.memberNo = CT_Client_ID->text();
    c.queryType = cb_QueryType->currentText();
    c.clientNameLike = Et_CName_Simi->text();
    c.selfClass = SDFind->currentText();
    c.numNotZero = cbx_NumNotZero->isChecked();
    c.packNumNotZero = cbx_PackNumNotZero->isChecked();
    if (cbx_BegDate->isChecked())
        c.from = DateTimePicker1->dateTime();
    // The picker shows minutes, so the end is handed over as the end of a minute-wise period and
    // not as the bare time in the box.
    if (cbx_EndDate->isChecked())
        c.to = core::PeriodEnd(DateTimePicker2->dateTime(), core::PeriodUnit::Minute);
    c.bookId = Et_BookID->text();
    c.isbn = ISBNFind->text();
    c.name = NameFind->text();
    c.selfNo = Et_SelfNo->text();
    c.publish = PublishFind->currentText();
    c.notPublish = cbx_NotPublish->isChecked();
    c.libPosition = Et_LibPosition->text();
    c.respNo = Et_RespNo->text();
    c.orderRemark = Et_Remark->text();
    c.remarkFilter = cb_QryRemarkSel->currentText();
    // The same box supplies the new text when remarks are edited, so it is a condition only while
    // its tick says so. Et_AddMesg below has the same double use.
    if (cbx_QryUseRemark->isChecked())
        c.lineRemark = Et_OrderRemark->text();
    if (cbx_QryAddMesg->isChecked())
        c.addMesg = Et_AddMesg->text();
    c.baoMan = Et_BaoManName->text();
    c.numNotOrigin = cbx_NumNotOrigin->isChecked();
    c.unpaidZero = cbx_UnpaidZero->isChecked();
    c.unpaidNotZero = cbx_UnpaidNotZero->isChecked();
    c.wholesaleOnly = cbx_WholesaleOnly->isChecked();
    // The warehouse id is looked up together with the query store, so Is_QryStoreNo must already
    // be the one meant.
    if (cbx_libNo->isChecked())
        c.libNo = core::GetComboLibId(cbx_Lib, Is_QryStoreNo);
    if (cbx_OutLib->isChecked())
        c.outLibNo = core::GetComboLibId(cb_OutLibNo, Is_QryStoreNo);
    c.department = cb_Department->currentText();
    c.memberClass = cb_MemberClass->currentText();
    c.ffMan = Et_FFMan->text();
    c.busiman = Et_Busiman->text();
    c.clientClass = cb_ClientClass->currentText();
    c.busiClass = cb_BusiClass->currentText();
    c.province = Et_Province->text();
    c.city = Et_City->text();
    // The index is tested and not the text, because the condition needs the key id stored with the
    // entry.
    if (cb_QryMemoSts->currentIndex() >= 0)
        c.lineStatus = cb_QryMemoSts->currentData().toString();
    c.notStatus = cbx_NotSts->isChecked();
    c.operatorName = cb_Operator->currentText();
    c.salesman = cbx_man->currentText();
    // This box is filled with words, so the key id is fetched from the dictionary; without a
    // choice modeId keeps its default.
    if (combx_modeList->currentIndex() >= 0)
        c.modeId = core::GetComboDictKeyId(combx_modeList, QStringLiteral("WQ_BOOKOUT"));
    if (cb_OrderSts->currentIndex() >= 0)
        c.orderStatus =
            QString::number(core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS")));
    c.sentMode = combx_SendDict->currentText();
    c.inMode = cb_InMode->currentText();
    if (cbx_Limtbeg->isChecked())
        c.limitFrom = DateTimePicker3->dateTime();
    if (cbx_LimtEnd->isChecked())
        c.limitTo = core::PeriodEnd(DateTimePicker4->dateTime(), core::PeriodUnit::Minute);
    c.discountMin = Et_DiscMin->text();
    c.discountMax = Et_DiscMax->text();
    c.priceMin = Et_PriceMin->text();
    c.priceMax = Et_PriceMax->text();
    c.numMin = Et_NumMin->text();
    c.numMax = Et_NumMax->text();
    c.seqMin = Et_SeqMin->text();
    c.seqMax = Et_SeqMax->text();
    c.libMin = Et_LibMin->text();
    c.libMax = Et_LibMax->text();
    // The sort terms collected by SortBy(), so a query repeated with the button keeps the order
    // last clicked.
    c.orderBy = Is_OrderFName;
    return c;
}

// Returns true once the list is open and the totals are started. Until the statement is built
// nothing on screen changes, so a refusal leaves the former result standing.
bool TFM_BookHistory::BitBtn2Click() {
    const core::RunState& g = core::G();
    // QUERYORDER opened the window, but each kind has a query right of its own, and it is asked
    // again at every query.
    if (!core::HasRight(g.Gs_StoreNo, QLatin1String(HistoryKindOf(Ii_SelOrderType).queryRight), true))
        return false;
    // Unless switched off or covered by TIMELIMT_SELE, the query needs a start date no earlier
    // than Gd_UptOrderDate. Dates are compared without the hour: with a limit of 10 March, 9 March
    // is refused and 10 March passes at any time of day. An unticked start counts as too early.
    if (g.SYS_UPTORDERDAYSEL != u"0" &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_SELE"), false) &&
        (!cbx_BegDate->isChecked() || DateTimePicker1->date() < g.Gd_UptOrderDate.date())) {
        ui::ShowMessage(QStringLiteral("查询日期段不在允许查询日期范围内，请重设查询日期或权限"));
        return false;
    }
    HistorySql sql;
    // The builder reports a condition it cannot use by throwing, and its message is meant for the
    // clerk.
    try {
        sql = BuildHistorySql(Criteria());
    } catch (const std::invalid_argument& e) {
        ui::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    lbl_OrderType->setText(HistoryKindCaption(Ii_SelOrderType));
    db::Connection& conn = core::MainDb();
    TQ_InMemo.open(conn, sql.list.text, sql.list.params);
    // Follows open(), because the columns are found by field name and the fields come with the
    // result.
    applyColumns();
    // Making the first row current also runs ShowOrderInfo() through the selection signal, so an
    // open details panel follows the new list.
    if (TQ_InMemo.rowCount() > 0)
        DBGrid1_->selectRow(0);
    // A long list is counted beside the window; the figures of the former list go meanwhile.
    for (QLabel* l : {Lbl_Num, Lbl_MoneyM, Lbl_MoneyS, Lbl_AveDisc, Lbl_Disc, Lbl_Profit, Lbl_Labels})
        l->clear();
    Totals.start(conn, sql.totals.text, sql.totals.params);
    return true;
}

void TFM_BookHistory::applyColumns() {
    // The starting order and the saved layout are applied at the first query of a window. Later
    // queries leave the columns where the clerk has moved them.
    if (!layoutApplied_) {
        layoutApplied_ = true;
        // Until the clerk saves a layout the columns stand in the order of their captions, the
        // partner and the title first.
        QHeaderView* header = DBGrid1_->horizontalHeader();
        // Sections move by visual position, hence the visualIndex() below. The target advances for
        // fields that exist, so if NAME is absent BOOK_NAME takes place 0 and no gap is left.
        int target = 0;
        for (const auto& [field, caption] : captions()) {
            const int f = TQ_InMemo.fieldIndex(field);
            if (f >= 0)
                header->moveSection(header->visualIndex(f), target++);
        }
        DBGrid1_->resizeColumnsToContents();
        // Loaded after the default order so that a saved layout has the last word.
        ui::LoadGridColumns(DBGrid1_, ui::COLPOS_HISTMEMO);
    }
    const core::RunState& g = core::G();
    const bool profit = g.PROFIT_CAL != u"0";
    const int k = Ii_SelOrderType;
    // Visibility is worked out anew after each query, since the same grid serves kinds that need
    // different columns. This runs after the saved layout and decides over it.
    for (int f = 0; f < TQ_InMemo.fieldCount(); ++f) {
        const QString name = TQ_InMemo.shape().fieldName(f).toUpper();
        bool hidden = kHidden.contains(name);
        if (name == u"STORE_NO")
            hidden = g.Gi_StoreCnt < 2;
        else if (name == u"ORIGINNUMBER")
            hidden = k != kKindReport && k != kKindCustomerOrder;
        else if (name == u"EXCH_RATE")
            hidden = !(profit && (k == kKindSalesBack || k == kKindSales || k == kKindRetail));
        else if (name == u"SELL_NUM")
            hidden = !(profit && k == kKindPurchase);
        // Applied to shown columns too, so one hidden for the last kind comes back when the new
        // kind needs it.
        DBGrid1_->setColumnHidden(f, hidden);
    }
    const int remarkColumn = TQ_InMemo.fieldIndex(QStringLiteral("ORDERREMARK"));
    if (remarkColumn >= 0 && cbx_OrderRemark->isChecked())
        DBGrid1_->setColumnWidth(remarkColumn, 200);
    const bool rental = k == kKindRental;
    // Both captions are written out because the window can switch from rentals to another kind and
    // must then get the usual words back.
    TQ_InMemo.setCaption(QStringLiteral("STS_TIME"),
                         rental ? QStringLiteral("租借日期") : QStringLiteral("下单日期"));
    TQ_InMemo.setCaption(QStringLiteral("MONEY_S"), rental ? QStringLiteral("租金") : QStringLiteral("实洋"));
    TQ_InMemo.setCaption(QStringLiteral("TRANS_TIME"),
                         rental ? QStringLiteral("还书日期") : QStringLiteral("状态时间"));
    // A rental's loan and return dates stand near the front of its row.
    if (rental) {
        QHeaderView* header = DBGrid1_->horizontalHeader();
        // Places count from 0, so the loan date lands in the fifth place and the return date in
        // the sixth. If the first field is missing, the second takes its place.
        int target = 4;
        for (const char* field : {"STS_TIME", "TRANS_TIME"}) {
            const int f = TQ_InMemo.fieldIndex(QLatin1String(field));
            if (f >= 0)
                header->moveSection(header->visualIndex(f), target++);
        }
    }
}

void TFM_BookHistory::showTotals(const QVariantMap& t) {
    // The average is net over list money and the discount their difference: 1000 and 850 give
    // 0.850 and 150.00. Both use MONEY_S, while the net label shows MONEY_DS.
    const double m = t.value(QStringLiteral("MONEY_M")).toDouble();
    const double s = t.value(QStringLiteral("MONEY_S")).toDouble();
    Lbl_Num->setText(QString::number(t.value(QStringLiteral("BOOK_NUM")).toLongLong()));
    Lbl_MoneyM->setText(money(m));
    Lbl_MoneyS->setText(money(t.value(QStringLiteral("MONEY_DS"))));
    // An empty result has no list money, so the division is replaced by 0.000.
    Lbl_AveDisc->setText(m == 0 ? QStringLiteral("0.000") : QString::number(s / m, 'f', 3));
    Lbl_Disc->setText(money(m - s));
    Lbl_Profit->setText(money(t.value(QStringLiteral("PROFIT"))));
    Lbl_Labels->setText(QString::number(t.value(QStringLiteral("LABEL_NUM")).toDouble(), 'f', 0));
}

void TFM_BookHistory::Btn_ClearClick() {
    // Clears just the title, order number and discount fields named here and below. Dates,
    // partner, store and sort order remain, ready for the next query.
    for (QLineEdit* e : {Et_BookID, OrderNoFind, ISBNFind, NameFind, Et_LibPosition, Et_DiscMin, Et_DiscMax})
        e->clear();
    for (QComboBox* b : {SDFind, PublishFind, cbx_man, combx_modeList}) {
        b->setCurrentIndex(-1);
        // If no entry was chosen, setting the index to -1 changes nothing and typed text would
        // remain, so the text is cleared separately.
        b->clearEditText();
    }
    cbx_NumNotZero->setChecked(false);
}

void TFM_BookHistory::SortBy(int Column) {
    const QString field = TQ_InMemo.shape().fieldName(Column);
    const QString key = HistorySortKey(field);
    // A column without a sort key leaves the order and the list untouched.
    if (key.isEmpty())
        return;
    const QString term =
        key + (cbx_OrderSel->isChecked() ? QStringLiteral(" asc ") : QStringLiteral(" desc "));
    const QString title = TQ_InMemo.headerData(Column, Qt::Horizontal).toString();
    // With 组合排序 the term is added behind the earlier ones, so the first column clicked stays the
    // leading one. Keys K1 and then K2, both descending, give K1 desc ,K2 desc; without the tick
    // the new term replaces the rest.
    if (cbx_MutiOrder->isChecked()) {
        Is_OrderFName += QStringLiteral(",") + term;
        LbL_OrderName->setText(LbL_OrderName->text() + QStringLiteral("+") + title);
    } else {
        Is_OrderFName = term;
        LbL_OrderName->setText(title);
    }
    // The sorting is done by the database, so the list is queried again; arranging only the rows
    // loaded so far would give a wrong order.
    BitBtn2Click();
}

void TFM_BookHistory::SetClip() {
    // The labels are emptied when a query starts and filled when the totals arrive, so copying
    // without waiting could put blanks on the clipboard.
    Totals.waitForTotals();
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + Lbl_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + Lbl_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + Lbl_Num->text());
}

// --- picking ----------------------------------------------------------------------------------

int TFM_BookHistory::CurrentRow() const {
    // Falls back to the first row when none is current and to -1 on an empty list. Callers test
    // hasRow() first or, like PickRow(), check the range.
    return DBGrid1_->currentIndex().isValid() ? DBGrid1_->currentIndex().row()
                                              : (TQ_InMemo.rowCount() > 0 ? 0 : -1);
}

bool TFM_BookHistory::hasRow() const {
    return TQ_InMemo.isOpen() && TQ_InMemo.rowCount() > 0;
}

HistoryRow TFM_BookHistory::rowAt(int row) const {
    // Collects the key by which edits and deletions find the stored line. Store and ctype are
    // trimmed against padding, while the order number is passed exactly as stored.
    HistoryRow r;
    r.storeNo = TQ_InMemo.asString(row, QStringLiteral("store_no")).trimmed();
    r.orderNo = TQ_InMemo.asString(row, QStringLiteral("order_no"));
    r.ctype = TQ_InMemo.asString(row, QStringLiteral("ctype")).trimmed();
    r.seqNo = TQ_InMemo.asInteger(row, QStringLiteral("seq_no"));
    r.bookId = TQ_InMemo.asInteger(row, QStringLiteral("book_id"));
    return r;
}

void TFM_BookHistory::PickRow(int Row) {
    // The range test also catches the -1 that Enter in an empty grid passes in.
    if (!hasRow() || Row < 0 || Row >= TQ_InMemo.rowCount())
        return;
    const int bookId = TQ_InMemo.asInteger(Row, QStringLiteral("book_id"));
    core::IBookReceiver* receiver = InputOrder();
    // Without a receiver the pick becomes a condition: the book's id goes into the search box,
    // ready for a query on that title.
    if (!receiver) {
        Et_BookID->setText(QString::number(bookId));
        return;
    }
    core::HistoryLine line;
    line.BookId = bookId;
    line.LibNo = TQ_InMemo.asInteger(Row, QStringLiteral("lib_no"));
    line.LibPosition = TQ_InMemo.asString(Row, QStringLiteral("lib_position"));
    line.StsTime = TQ_InMemo.value(Row, QStringLiteral("sts_time")).toDateTime();
    line.AutoInDist = Ii_SelOrderType == kKindPurchase && cbx_AutoInDist->isChecked();
    // The receiver is first offered the line itself. If it takes it, the pick is finished;
    // otherwise the book is read and handed over through AddMemo().
    if (receiver->TakeHistoryLine(line))
        return;
    const core::RunState& g = core::G();
    // The book as it stands now, with its stock row of this store.
    QString sql = QStringLiteral("select ") + core::BookSelectColumns() +
                  QStringLiteral(" from wq_bookinfo b LEFT JOIN wq_libup a on a.book_id=b.id");
    // With MULTIBOOKIDTYPE 0 the join needs the store as well as the id, or a stock row could be
    // paired with a title of another store.
    if (g.MULTIBOOKIDTYPE == u"0")
        sql += QStringLiteral(" and a.store_no=b.store_no");
    QVariantMap params{{QStringLiteral("s"), g.Gs_StoreNo}, {QStringLiteral("id"), bookId}};
    // A user tied to a warehouse gets the stock row of that warehouse; with 0 there is no such
    // limit.
    if (g.Gi_UserLibNo > 0) {
        sql += QStringLiteral(" and a.lib_no=:lib");
        params.insert(QStringLiteral("lib"), g.Gi_UserLibNo);
    }
    sql += QStringLiteral(" where a.store_no=:s and b.id=:id");
    db::Dataset book;
    book.setSql(sql);
    book.setParams(params);
    book.open();
    if (book.isEmpty()) {
        ui::ShowMessage(QStringLiteral("此书已被删除!"));
        return;
    }
    core::BookHandOver args;
    // An unticked option passes 0, and for the texts an empty string, so the line's own figure
    // reaches the receiver just when the clerk asked for it.
    args.Quantity = cbx_SelBookNum->isChecked() ? TQ_InMemo.asInteger(Row, QStringLiteral("book_num")) : 0;
    args.Discount = cbx_SelDiscount->isChecked() ? TQ_InMemo.asFloat(Row, QStringLiteral("discount")) : 0;
    // Temporary orders get the remark whether or not the box is ticked.
    const bool temporary = receiver->BookReceiverKindOf() == core::BookReceiverKind::TemporaryOrders;
    args.Remark = (cbx_SelRemark->isChecked() || temporary)
                      ? TQ_InMemo.asString(Row, QStringLiteral("remark"))
                      : QString();
    args.ExtraText =
        cbx_SelAddMesg->isChecked() ? TQ_InMemo.asString(Row, QStringLiteral("add_mesg")) : QString();
    args.ClientId = TQ_InMemo.asInteger(Row, QStringLiteral("client_id"));
    args.ClientName = TQ_InMemo.asString(Row, QStringLiteral("name"));
    args.OrderNo = TQ_InMemo.asString(Row, QStringLiteral("order_no"));
    // The book dataset is local and gone when this method returns, so the receiver has to copy
    // what it needs during the call.
    receiver->AddMemo(book, args);
}

void TFM_BookHistory::Btn_SelAllClick() {
    if (!hasRow() || !InputOrder())
        return;
    // The row count covers the rows loaded so far, so the rest must be fetched before the loop or
    // a long list would be picked in part.
    TQ_InMemo.loadAll();
    // The receiver is asked for again on each round, as a hand-over can end with its window
    // closed.
    for (int r = 0; r < TQ_InMemo.rowCount() && InputOrder(); ++r)
        PickRow(r);
}

// --- edits ------------------------------------------------------------------------------------

void TFM_BookHistory::Btn_SetSelAllClick() {
    if (!hasRow())
        return;
    TQ_InMemo.loadAll();
    // The mark is what Btn_SetRemark2Click() reads and the field is what the grid shows, so the
    // two are set together, as in HistoryList::setData().
    for (int r = 0; r < TQ_InMemo.rowCount(); ++r) {
        TQ_InMemo.setMark(r, 1);
        TQ_InMemo.setValue(r, QStringLiteral("sele_sts"), QStringLiteral("1"));
    }
}

void TFM_BookHistory::Btn_SetRemark2Click() {
    if (!hasRow())
        return;
    const int current = CurrentRow();
    // An unset value tells the update that the clerk gave no status; the remark below works the
    // same way.
    std::optional<QString> status;
    if (cbx_UptMemoSts->isChecked()) {
        if (cb_UptMemoSts->currentIndex() < 0) {
            ui::ShowMessage(QStringLiteral("请选择一种要修改为的状态"));
            return;
        }
        status = cb_UptMemoSts->currentData().toString();
        const QString ctype = TQ_InMemo.asString(current, QStringLiteral("ctype")).trimmed();
        // Putting a line of ctype Y or D back to status 0 takes a further right, and without it
        // nothing is written, not even the remark.
        if (status == u"0" && (ctype == u"Y" || ctype == u"D") &&
            !core::HasRight(core::G().Gs_StoreNo, QStringLiteral("ORDERMMSTSNORM_MODI"), true))
            return;
    }
    std::optional<QString> remark;
    // A blank box means no new remark, so this button cannot be used to empty one. With 已阅 chosen
    // the text is left out as well.
    if (cb_UptMemoSts->currentText() != u"已阅" && !Et_OrderRemark->text().trimmed().isEmpty())
        remark = Et_OrderRemark->text();
    const QString scopeText = cb_UptType->currentText();
    // A text other than the first two counts as 收报订单, which SeLOrderType() offers for the report
    // kind alone.
    const EditScope scope = scopeText == u"本单本品"   ? EditScope::ThisBook
                            : scopeText == u"本单全部" ? EditScope::WholeOrder
                                                       : EditScope::ReportOrder;
    db::Connection& conn = core::MainDb();
    if (cbx_UptMemoSel->isChecked()) {
        // Marks are looked up row by row, so the whole list is loaded first; each marked line then
        // gets its own update with the same scope, status and remark.
        TQ_InMemo.loadAll();
        for (int r = 0; r < TQ_InMemo.rowCount(); ++r)
            if (TQ_InMemo.mark(r) == 1)
                UpdateHistoryRemark(conn, Ii_SelOrderType, rowAt(r), scope, true, status, remark);
    } else {
        UpdateHistoryRemark(conn, Ii_SelOrderType, rowAt(current), scope, false, status, remark);
    }
}

void TFM_BookHistory::UpdateMemoField(const QString& Field) {
    // The right to modify depends on the kind, so it is taken from the kind's entry and not fixed
    // here.
    const char* right = HistoryKindOf(Ii_SelOrderType).modifyRight;
    if (!core::HasRight(core::G().Gs_StoreNo, QLatin1String(right), true) || !hasRow())
        return;
    const bool addMesg = Field == u"add_mesg";
    // An empty box is passed on as it is, so this edit can also empty the field, unlike the remark
    // edit.
    const QString value = addMesg ? Et_AddMesg->text() : Et_InMode->text();
    const QString scope = (addMesg ? cb_UptAddMesg : cb_UptInMode)->currentText();
    const int row = CurrentRow();
    if (scope == u"本单本品") {
        UpdateHistoryField(core::MainDb(), Ii_SelOrderType, rowAt(row), false, Field, value);
        // One line changed, so its row is corrected in place and the list keeps its position.
        TQ_InMemo.setValue(row, Field, value);
    } else if (scope == u"本单全部") {
        UpdateHistoryField(core::MainDb(), Ii_SelOrderType, rowAt(row), true, Field, value);
        // The other lines of the order may be listed as well, so the list is read again rather
        // than patched.
        BitBtn2Click();
    }
}

void TFM_BookHistory::Btn_DeleRecClick() {
    if (!hasRow() || !core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKRENT_DELE"), true))
        return;
    // A false result means the line was no longer there, for instance because another user had
    // removed it since the query.
    if (!DeleteRentalLine(core::MainDb(), rowAt(CurrentRow())))
        ui::ShowMessage(QStringLiteral("此租书记录已不存在，请重新查询"));
}

// --- printing ---------------------------------------------------------------------------------

void TFM_BookHistory::Button1Click() {
    if (!TQ_InMemo.isOpen())
        return;
    core::RunState& g = core::G();
    // The print form takes this extra condition from the global state. It leaves the sold quantity
    // out by the same rule that hides the column in the grid.
    if (g.PROFIT_CAL == u"0" || Ii_SelOrderType != kKindPurchase)
        g.Gs_PrnAddQuery = QStringLiteral(" and field_name<>'sell_num'");
    Totals.waitForTotals(); // the printout carries them
    TQ_InMemo.loadAll();
    // Lists the row numbers 0 to n - 1 so that copyRows() takes the whole list in its shown order.
    std::vector<int> rows(size_t(TQ_InMemo.rowCount()));
    for (int r = 0; r < int(rows.size()); ++r)
        rows[size_t(r)] = r;
    db::Dataset printed;
    TQ_InMemo.copyRows(printed, rows);
    // The dialog runs its own event loop, during which this window could be destroyed and take its
    // child along. The guarded pointer is then null, and the delete below does nothing.
    QPointer<printing::TFM_PrintOrder> prn =
        new printing::TFM_PrintOrder(QStringLiteral("PRN_BMEMOHIST"), this);
    // The dialog keeps a pointer to this local dataset, so it must be deleted before the method
    // ends, as happens below.
    prn->TQ_Print = &printed;
    QString title = HistoryKindCaption(Ii_SelOrderType) + QStringLiteral("明细列表");
    if (!SDFind->currentText().trimmed().isEmpty())
        title += QStringLiteral("(") + SDFind->currentText().trimmed() + QStringLiteral(")");
    prn->edtHeaderFont->setText(title);
    QStringList items;
    // All three are asked for, since a tick without a chosen partner would print an empty or
    // misleading name.
    if (ClientNameCheck->isChecked() && Ii_Client_id > 0 && !CT_Client_Name->currentText().isEmpty())
        items << QStringLiteral("单位名称:") + CT_Client_Name->currentText();
    items << QStringLiteral("打印日期:") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString dates;
    if (cbx_BegDate->isChecked())
        dates = QStringLiteral("起始日期:") + DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (cbx_EndDate->isChecked())
        dates +=
            QStringLiteral("  终止日期:") + DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    // Added even if neither date is ticked, so the totals keep their place in the header.
    items << dates;
    QString totals =
        QStringLiteral("总数量:") + Lbl_Num->text() + QStringLiteral("  总码洋:") + Lbl_MoneyM->text();
    // Discount and average go with the net amount, because either one together with the list money
    // would let the reader work it out.
    if (!cbx_NotPrnMoneyS->isChecked()) {
        totals += QStringLiteral("  总实洋:") + Lbl_MoneyS->text() + QStringLiteral("  总折扣:") +
                  Lbl_Disc->text() + QStringLiteral("  平均折扣:") + Lbl_AveDisc->text();
        if ((Ii_SelOrderType == kKindSales || Ii_SelOrderType == kKindRetail) && g.PROFIT_CAL != u"0")
            totals += QStringLiteral("  毛利:") + Lbl_Profit->text();
    }
    totals += QStringLiteral("  记录数:") + QString::number(TQ_InMemo.rowCount());
    items << totals;
    if (!Et_PrnRemark->text().trimmed().isEmpty())
        items << Et_PrnRemark->text().trimmed();
    prn->Is_Items = items;
    prn->exec();
    delete prn.data();
    // Emptied again, or the condition would carry over to the next printout of another window.
    g.Gs_PrnAddQuery.clear();
}

void TFM_BookHistory::Btn_PrnlabelClick() {
    if (!TQ_InMemo.isOpen())
        return;
    core::PackLabelRequest request;
    // The label window is told which side of the business the kind belongs to, the opposite of the
    // kind's purchase flag.
    request.salesSide = !HistoryKindOf(Ii_SelOrderType).purchaseSide;
    const core::SqlCondition stmt = LabelStatement();
    // The statement and its parameters are handed over, not the rows, so labels do not depend on
    // how far the list has been loaded.
    request.sql = stmt.text;
    request.params = stmt.params;
    core::OpenPackLabels(this, request);
}

core::SqlCondition TFM_BookHistory::LabelStatement() const {
    // The listed lines as they are queried: the label window reads the columns it needs by name,
    // and the book and stock joins stay for the criteria and the order that use them.
    return BuildHistorySql(Criteria()).list;
}

// --- order details, partner card, defaults -------------------------------------------------------

void TFM_BookHistory::Btn_DispTotClick() {
    // isHidden() tells whether the panel itself was hidden; isVisible() would also be false while
    // the window around it is not shown.
    const bool show = Pnl_OrderInfo->isHidden();
    Pnl_OrderInfo->setVisible(show);
    Btn_DispTot->setText(show ? QStringLiteral("隐藏总单信息") : QStringLiteral("显示总单信息"));
    // Called in both directions: it fills a panel just opened and returns at once for one just
    // closed.
    ShowOrderInfo();
}

void TFM_BookHistory::ShowOrderInfo() {
    // Runs at every change of row, so it stops before any query when the panel is closed. Rentals
    // have no order header to read.
    if (Pnl_OrderInfo->isHidden() || Ii_SelOrderType == kKindRental)
        return;
    // Emptied first, so that a line whose header is not found does not show the details of the
    // order before it.
    for (QLabel* l : {Lbl_SentMode, Lbl_MoneyNo, Lbl_ToDate, Lbl_Operator, Lbl_BaoMan})
        l->clear();
    if (!hasRow())
        return;
    const int row = CurrentRow();
    db::Connection& conn = core::MainDb();
    // An order number is looked up together with its store, both taken from the listed row and not
    // from the store selected for the query.
    const QVariantMap key{
        {QStringLiteral("s"), TQ_InMemo.asString(row, QStringLiteral("store_no")).trimmed()},
        {QStringLiteral("o"), TQ_InMemo.asString(row, QStringLiteral("order_no"))}};
    // A table name cannot be bound as a parameter, so it is joined into the text from the kind,
    // while the values are bound.
    auto q = conn.exec(QStringLiteral("select sent_mode,money_no,to_date,operator from ") +
                           HistoryHeaderTable(Ii_SelOrderType) +
                           QStringLiteral(" where store_no=:s and order_no=:o"),
                       key);
    if (q.next()) {
        Lbl_SentMode->setText(q.value(0).toString());
        // The number is padded with zeros to at least five characters: 3.5 shows as 03.50, while
        // 1234.5 shows as 1234.50.
        Lbl_MoneyNo->setText(QString::asprintf("%05.2f", q.value(1).toDouble()));
        // A missing date gives an invalid QDate, whose text is empty, so the label stays blank.
        Lbl_ToDate->setText(q.value(2).toDate().toString(QStringLiteral("yyyy/MM/dd")));
        Lbl_Operator->setText(q.value(3).toString());
    }
    // For ctype Y the person who reported the order is the operator of the wq_loading record that
    // the line's resp_no points to. Other lines leave the label empty.
    if (TQ_InMemo.asString(row, QStringLiteral("ctype")).trimmed() == u"Y") {
        auto b =
            conn.exec(QStringLiteral("select operator from wq_loading where store_no=:s and order_no=:r"),
                      {{QStringLiteral("s"), key.value(QStringLiteral("s"))},
                       {QStringLiteral("r"), TQ_InMemo.asString(row, QStringLiteral("resp_no"))}});
        if (b.next())
            Lbl_BaoMan->setText(b.value(0).toString());
    }
}

void TFM_BookHistory::Btn_ClientInfoClick() {
    if (!hasRow())
        return;
    const int row = CurrentRow();
    const int clientId = TQ_InMemo.asInteger(row, QStringLiteral("client_id"));
    // No card is opened for partner id 1.
    if (clientId == 1)
        return;
    // The card opens under the right of the partner's own type; whatever is neither P nor C counts
    // as a member.
    const QString right = Is_ClientType == u"P"   ? QStringLiteral("PROVIDER_SELE")
                          : Is_ClientType == u"C" ? QStringLiteral("CLIENT_SELE")
                                                  : QStringLiteral("MEMBER_SELE");
    if (!core::HasRight(core::G().Gs_StoreNo, right, true))
        return;
    auto* card = new masterdata::TProviderForm(Is_ClientType);
    // The card's dataset is pointed at the one partner of this line, so it is closed before its
    // statement is replaced. Store, id and type together pick the record.
    card->TQ_Provider->close();
    card->TQ_Provider->setSql(QStringLiteral(
        "select * from wq_client where store_no=:store_no and id=:li_clientID and ctype=:ls_type"));
    card->TQ_Provider->setParams(
        {{QStringLiteral("store_no"), TQ_InMemo.asString(row, QStringLiteral("store_no")).trimmed()},
         {QStringLiteral("li_clientID"), clientId},
         {QStringLiteral("ls_type"), Is_ClientType}});
    card->TQ_Provider->open();
    const QDateTime build = card->TQ_Provider->value(QStringLiteral("build_date")).toDateTime();
    const QDateTime in = card->TQ_Provider->value(QStringLiteral("in_date")).toDateTime();
    // A null date is invalid here, and the picker then keeps what it had and is not given an
    // impossible value.
    if (build.isValid())
        card->CT_Build_Date->setDate(build.date());
    if (in.isValid())
        card->DT_In_Date->setDate(in.date());
    core::showChildWindow(card);
    card->ShowUptPassBtn();
}

void TFM_BookHistory::Btn_SetDefClick() {
    // Saved as a position, which is how fillLists() reads it back; reordering the status
    // dictionary therefore changes which status is meant.
    core::SetConfigValue(QStringLiteral("HIST_DISPCOLORSTS"),
                         QString::number(cb_SelDispColorSts->currentIndex()));
    core::SetConfigValue(QStringLiteral("HIST_DISPCOLORSEL"), cb_SelColor->currentText());
    core::SetConfigValue(QStringLiteral("HIST_PRNREMARK"), Et_PrnRemark->text());
    // The keys must match those read in fillLists(), which runs once per window. The present
    // window keeps its colours until it is opened again.
    core::SetConfigFlag(QStringLiteral("HIST_UPTMEMOSTS"), cbx_UptMemoSts->isChecked());
    core::SetConfigFlag(QStringLiteral("HIST_UPTMEMOSEL"), cbx_UptMemoSel->isChecked());
    core::SetConfigFlag(QStringLiteral("HIST_QRYUSEREMARK"), cbx_QryUseRemark->isChecked());
    core::SetConfigFlag(QStringLiteral("HIST_ORDERREMARK"), cbx_OrderRemark->isChecked());
    ui::ShowMessage(QStringLiteral("已设为默认，下次打开窗口时生效"));
}

// --- the list ---------------------------------------------------------------------------------

QColor HistoryColorByName(const QString& Name) {
    static const QHash<QString, QRgb> colours{
        {QStringLiteral("红色"), 0xFF0000}, {QStringLiteral("绿色"), 0x00FF00},
        {QStringLiteral("蓝色"), 0x000080}, {QStringLiteral("黑色"), 0x000000},
        {QStringLiteral("褐红"), 0x800000}, {QStringLiteral("暗绿"), 0x808000},
        {QStringLiteral("灰色"), 0x808080}, {QStringLiteral("天蓝"), 0xA6CAF0},
    };
    // The table holds plain RGB values without alpha; QColor built from a QRgb ignores alpha and
    // is opaque. An unknown or empty name falls back to red.
    return QColor(QRgb(colours.value(Name.trimmed(), 0xFF0000)));
}

QVariant HistoryList::data(const QModelIndex& index, int role) const {
    // Just the text colour is decided here, by row and without regard to the column, so a whole
    // line is coloured alike. Other roles and kinds go to the base list.
    if (role == Qt::ForegroundRole && index.isValid() &&
        (kind == kKindReport || kind == kKindCustomerOrder)) {
        const int row = index.row();
        // The unusual mark is tested first, so a line that is both unusual and of the highlighted
        // status is red.
        if (paintUnusual && asInteger(row, QStringLiteral("sel_sts")) == 1)
            return QColor(Qt::red);
        if (!dispSts.isEmpty() && asString(row, QStringLiteral("sts")).trimmed() == dispSts)
            return dispColor;
    }
    return db::ResultList::data(index, role);
}

Qt::ItemFlags HistoryList::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = db::ResultList::flags(index);
    // The base flags are kept and editing is added for this one column; the grid's key triggers
    // then work there and nowhere else.
    if (index.isValid() && index.column() == fieldIndex(QStringLiteral("sele_sts")))
        f |= Qt::ItemIsEditable;
    return f;
}

bool HistoryList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != fieldIndex(QStringLiteral("sele_sts")))
        return false;
    // Only "1" marks a line; anything else typed clears the mark.
    const bool marked = value.toString().trimmed() == u"1";
    // The shown value is normalised to 1 or 0 and the mark follows it: typing 1 gives 1 and a
    // mark, typing 5 gives 0 and no mark. The edits read the mark, so neither may change alone.
    setValue(index.row(), QStringLiteral("sele_sts"), marked ? QStringLiteral("1") : QStringLiteral("0"));
    setMark(index.row(), marked ? 1 : 0);
    return true;
}

// --- keys -------------------------------------------------------------------------------------

void TFM_BookHistory::keyPressEvent(QKeyEvent* event) {
    // Reached when the focused widget has not used Escape itself. Closing also deletes the window,
    // hence the return without touching the event further.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFM_BookHistory::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == DBGrid1_ && enter) {
            // The row is noted before the pick, because a hand-over may move the selection. On the
            // last row, and on an empty list where it is -1, the test below keeps the selection
            // where it is.
            const int row = CurrentRow();
            PickRow(row);
            if (row + 1 < TQ_InMemo.rowCount())
                DBGrid1_->selectRow(row + 1);
            // Reported as handled, so the grid does not act on the same key a second time.
            return true;
        }
        if (watched == CT_Client_ID && enter) {
            CT_Client_IDEnter();
            return true;
        }
        // The text is converted but the key is not consumed, so the box still receives its Enter.
        if (watched == ISBNFind && enter)
            core::ConvertIssnSearchBox(ISBNFind);
    }
    return QWidget::eventFilter(watched, event);
}

void TFM_BookHistory::OperatorChanged() {
    // The right belongs to the operator, so it is asked again after a change of operator, and the
    // window closes if the new one lacks it.
    allowed_ = core::HasRight(core::G().Gs_StoreNo, QStringLiteral("QUERYORDER"), false);
    if (!allowed_)
        close();
}

// --- opener -----------------------------------------------------------------------------------

QWidget* OpenBookHistoryWindow(QWidget* Owner, const core::BookHistoryRequest& Request) {
    // The cast gives null for no window as well as for one of another class, and both lead to a
    // new window. A reused one keeps its first owner and just takes the new request.
    auto* window = qobject_cast<TFM_BookHistory*>(Request.existing);
    if (!window) {
        window = new TFM_BookHistory;
        // The right was tested in the constructor. The window was not shown yet, and the caller
        // gets null and has to be ready for it.
        if (!window->Allowed()) {
            window->deleteLater();
            return nullptr;
        }
        // The history belongs to the window that opened it: a book handed over from it is that
        // window's work, and so are the questions it raises there; it goes when that window goes.
        if (Owner) {
            ui::SetOwnerWindow(window, Owner);
            // Queued because destroyed is sent from inside the owner's destructor; the history
            // closes once that has finished.
            ui::connectGuarded(Owner, &QObject::destroyed, window, &QWidget::close, Qt::QueuedConnection);
        }
        core::showChildWindow(window);
    }
    // Comes last, so that a query started by the request, and any message it raises, finds the
    // window already on screen.
    window->Apply(Request);
    return window;
}

} // namespace stock
