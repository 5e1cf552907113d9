/*
 * Lets a user query saved orders and payment or invoice vouchers of one kind at a time, showing
 * the documents in an upper grid, the lines of the current one in a lower grid and totals below.
 * Picking a kind calls LB_ItemSelClick, which empties the lists, swaps the models and rewords
 * captions. A query then runs from the controls through Criteria and BuildOrderFindSql into
 * Headers(), whose current row drives reloadLines, while Totals reports to showTotals separately.
 * Ii_SelOrderType decides nearly every branch, and linesSql_ holds the statement of the last query
 * that succeeded. Opening a row passes a chain of checks in editBtnClick before openOrder or
 * openConversion builds the order window.
 */
#include "stock/BookInFindForm.h"
#include "ui/GuardedConnect.h"

#include "core/BookLookup.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/Openers.h"
#include "core/OrderLines.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "masterdata/BooksForm.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace stock {

namespace {

// The English locale is fixed so figures look alike on any system setting: 1234567.5 becomes
// 1,234,567.50. A null value converts to 0 and shows as 0.00.
QString money(const QVariant& v) {
    return QLocale(QLocale::English).toString(v.toDouble(), 'f', 2);
}

// Whole numbers with the same grouping as money: 12345 becomes 12,345, and null becomes 0.
QString count(const QVariant& v) {
    return QLocale(QLocale::English).toString(v.toLongLong());
}

// Keys are upper-case column names, and both header lists, orders and vouchers, get the full set
// in FormCreate. LB_ItemSelClick later overrides a few entries by kind, such as TO_DATE or
// STS_TIME, so a caption changed here may still be replaced there.
const QHash<QString, QString>& headerCaptions() {
    static const QHash<QString, QString> captions{
        {"CAL_FLAG", "核算"},       {"MONEY_M", "总码洋"},
        {"MONEY_S", "总实洋"},      {"MONEY_NO", "未结款"},
        {"INVOICE_MNO", "未开票"},  {"SALE_COST", "成本"},
        {"BOOK_SUM", "总数量"},     {"REC_NUM", "品种"},
        {"OTHER_FEE", "其它费用"},  {"MONEY_PF", "毛利"},
        {"RESP_NO", "对方单号"},    {"SENT_MODE", "发货方式"},
        {"CLIENT_ID", "单位编号"},  {"CFLAG", "标志"},
        {"ORDER_NO", "单号"},       {"CLIENT_ONO", "单位流水"},
        {"CTYPE", "类型"},          {"ORDER_DATE", "日期"},
        {"PRINT_NUM", "打印次数"},  {"OPERATOR", "操作员"},
        {"SALESMAN", "业务员"},     {"NAME", "单位名称"},
        {"CCLASS", "单位类别"},     {"TO_DATE", "结算期限"},
        {"DISCOUNT", "折扣"},       {"MODE_ID", "支付方式"},
        {"REMARK", "备注"},         {"ADD_MESG", "附加信息"},
        {"ADD_MESG1", "附加信息1"}, {"ADD_MESG2", "附加信息2"},
        {"RATE", "件数"},           {"STS", "状态"},
        {"STS_TIME", "状态时间"},   {"TRANS_FLAG", "已传"},
        {"TRANS_TIME", "传送时间"}, {"LAST_UPTNAME", "最后修改人"},
        {"STORE_NO", "店号"},       {"MEMBER_CLASS", "业务部"},
        {"DEPARTMENT", "事业部"},   {"FF_MAN", "客服"},
        {"BANK", "开户行"},         {"BANK_NAME", "户名"},
        {"BLURB", "简介"},          {"ZZ_MONEY", "信用额度"},
        {"BANK_NO", "帐号"},        {"TAX_NO", "业务经理"},
        {"MONEY", "预付款"},        {"WEB", "网址"},
        {"DG_NO", "订购号"},        {"PAY_ID", "支付方式"},
        {"MONEY_SUM", "总实洋"},    {"MONEY_PAY", "实付款"},
        {"CHECK_NBR", "支票号"},    {"INVOICE_NBR", "发票号"},
    };
    return captions;
}

// Shared by the order lines and the voucher lines. For vouchers, SUB_ORDER_NO, MONEY_NO and
// MONEY_PAY are replaced from kVoucherLooks when the kind is picked; LIB_NO depends on the kind as
// well.
const QHash<QString, QString>& lineCaptions() {
    static const QHash<QString, QString> captions{
        {"TEMPNUMBER", "转出仓"},
        {"ORIGINNUMBER", "原订数"},
        {"SEQ_NO_OLD", "原序号"},
        {"ID", "书目编号"},
        {"LIB_BOOKNAME", "书目书名"},
        {"LIB_PRICE", "书目定价"},
        {"SELF_CLASS", "自定类别"},
        {"SELF_NO", "自编号"},
        {"AUTHOR", "作者"},
        {"PUBLISH_DATE", "出版日期"},
        {"MEDIA", "介质"},
        {"PUB_TIME", "版次"},
        {"ISSUE_NO", "期号"},
        {"PUB_NO", "刊号"},
        {"SELL_DISCOUNT", "批销折扣"},
        {"IN_DISCOUNT", "进货折扣"},
        {"BOOK_ID", "书号"},
        {"PUBLISH", "出版社"},
        {"ISBN", "ISBN"},
        {"BOOK_NAME", "书名"},
        {"PRICE", "单价"},
        {"MONEY_M", "码洋"},
        {"MONEY_S", "实洋"},
        {"DISCOUNT_PRICE", "折后价"},
        {"PACK", "每包册数"},
        {"PACK_NUM", "包数"},
        {"LIB_NO", "仓号"},
        {"LIB_NO_OLD", "原仓号"},
        {"SEQ_NO", "序号"},
        {"BOOK_NUM", "数量"},
        {"DISCOUNT", "折扣"},
        {"DISCOUNT_OLD", "原折扣"},
        {"LIB_POSITION", "货位号"},
        {"IN_MODE", "购销方式"},
        {"ADD_MESG", "附加信息"},
        {"RESP_NO", "对方单号"},
        {"EXCH_RATE", "毛利"},
        {"STORE_NO", "店号"},
        {"ORDER_NO", "单号"},
        {"STS", "状态"},
        {"STS_TIME", "状态时间"},
        {"TRANS_FLAG", "已传"},
        {"TRANS_TIME", "传送时间"},
        {"UPTPRICE_STS", "改价"},
        {"REMARK", "备注"},
        {"CLIENT_ID", "单位编号"},
        {"CTYPE", "类型"},
        {"SUB_ORDER_NO", "单号"},
        {"MONEY_SUM", "实洋"},
        {"MONEY_NO", "未付款"},
        {"MONEY_PAY", "本次付款"},
    };
    return captions;
}

// The line grid opens on the line's own figures, in the order a clerk checks them; the
// catalogue's columns follow every column of the line. A stored layout still decides.
const char* const kLineFiguresFirst[] = {"book_id",  "isbn",       "book_name",   "price",
                                         "book_num", "discount",   "money_m",     "money_s",
                                         "lib_no",   "tempnumber", "originnumber"};
// The array order is the final column order, because arrangeLineColumns sends these to the end one
// after another.
const char* const kCatalogueColumns[] = {"id",     "lib_bookname",  "lib_price",  "self_class", "self_no",
                                         "author", "publish_date",  "media",      "pub_time",   "issue_no",
                                         "pub_no", "sell_discount", "in_discount"};

// Works on visual positions, while fieldIndex gives logical ones, so each position is looked up
// again after the earlier moves. Model columns keep their numbers, which the header's sort handler
// and setColumnHidden depend on.
void arrangeLineColumns(QTableView* grid, const db::ResultList& lines) {
    QHeaderView* header = grid->horizontalHeader();
    // Advances only for fields the result has, so an absent one leaves no gap: if book_id is
    // missing, isbn goes to position 0 and book_name to 1.
    int to = 0;
    for (const char* field : kLineFiguresFirst)
        if (const int column = lines.fieldIndex(QLatin1String(field)); column >= 0)
            header->moveSection(header->visualIndex(column), to++);
    // Moving a column to the last place pushes those moved before it one step left. After id,
    // lib_bookname and lib_price the grid therefore ends in that same order.
    for (const char* field : kCatalogueColumns)
        if (const int column = lines.fieldIndex(QLatin1String(field)); column >= 0)
            header->moveSection(header->visualIndex(column), header->count() - 1);
}

// Captions of the voucher lines' order, open and paid columns, and of the three totals.
struct VoucherLook {
    // Matches Ii_SelOrderType, which is also the row number in LB_ItemSel.
    int kind;
    // UTF-8 literals, converted with fromUtf8 where they are used. The first three caption
    // SUB_ORDER_NO, MONEY_NO and MONEY_PAY of the lines; net and netOpen go to the labels
    // Lbl_MoneyS and Lbl_MoneyNo.
    const char *order, *open, *paid, *net, *netOpen;
};
const VoucherLook kVoucherLooks[] = {
    {2, "进货单号", "未付款", "本次付款", "总付款", "总未付款"},
    {12, "销售退货付款单号", "未付款", "本次付款", "总付款", "总未付款"},
    {4, "销售单号", "未收款", "本次收款", "总收款", "总未收款"},
    {11, "进货退货收款单号", "未收款", "本次收款", "总收款", "总未收款"},
    {16, "进货进退单号", "未开票", "本次开票", "总开票", "总未开票"},
    {17, "批销批退单号", "未开票", "本次开票", "总开票", "总未开票"},
};

// Falls back to the first entry, kind 2, so the returned reference is valid for any number. A new
// voucher kind without its own entry would silently show payment wording.
const VoucherLook& voucherLook(int kind) {
    for (const auto& l : kVoucherLooks)
        if (l.kind == kind)
            return l;
    return kVoucherLooks[0];
}

// Names the conversions offered for a kind; an empty list makes LB_ItemSelClick hide the convert
// controls. The texts double as keys: editBtnClick and openConversion compare them literally, so a
// wording changed here must change there too.
QStringList conversionItems(int kind) {
    switch (kind) {
    case 3:
    case 15:
        return {QStringLiteral("转进货退货单"), QStringLiteral("转销售单"), QStringLiteral("转分发单")};
    case 6:
        return {QStringLiteral("转进货单")};
    case 0:
    case 7:
        return {QStringLiteral("转销售单"), QStringLiteral("转分发单")};
    default:
        return {};
    }
}

// One list shared by every query window of the process. QPointer turns null when its widget is
// destroyed, so entries may stay behind and readers must test each one before use.
QList<QPointer<QWidget>>& openedWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Registering the window lets FindOpenOrderWindow find it by title even if it does not sit in an
// MDI area.
void showWindow(QWidget* w) {
    openedWindows().append(w);
    core::showChildWindow(w);
}

// The display format shows the date alone, so the time given here is not visible to the user.
// NewDateTime fills the member through the reference before the next line uses it, and returning
// the pointer lets the caller put it straight into a layout.
QDateTimeEdit* newPicker(QWidget* parent, QDateTimeEdit*& edit, const char* name, QTime time) {
    ui::NewDateTime(parent, edit, name, QStringLiteral("yyyy年MM月dd日"));
    edit->setDateTime(QDateTime(QDate::currentDate(), time));
    KeepTimeOfDay(edit, time);
    return edit;
}

} // namespace

// The window title is the identity of an open order, so the match is on the whole string, and a
// title built differently elsewhere would not be recognised. MDI subwindows are searched first,
// then the list kept by this code. The result is the inner widget, not the QMdiSubWindow around
// it, or null when nothing matches.
QWidget* FindOpenOrderWindow(const QString& Caption) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QMdiArea* area : top->findChildren<QMdiArea*>())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget() && sub->widget()->windowTitle() == Caption)
                    return sub->widget();
    for (const QPointer<QWidget>& w : openedWindows())
        if (w && w->windowTitle() == Caption)
            return w;
    return nullptr;
}

// Builds a query window preset from a request and returns it even if the query is refused or
// fails, since the result of BitBtn2Click is not passed on. The window deletes itself on close, so
// a caller must not hold the bare pointer beyond that. The conditions are set before the run
// because the query reads them from the controls.
QWidget* OpenOrderQueryFor(QWidget* /*Owner*/, const core::OrderQueryRequest& Request) {
    auto* w = new TBookInFindForm;
    if (Request.datesUnticked) {
        w->FromDateCheck->setChecked(false);
        w->ToDateCheck->setChecked(false);
    }
    // A number outside the list leaves kind 0, which the constructor has already applied. Asking
    // for row 0 emits no signal for the same reason.
    if (Request.itemSel >= 0 && Request.itemSel < kOrderFindKindCount)
        w->LB_ItemSel->setCurrentRow(Request.itemSel); // applies the kind as a click does
    w->OrderNoFind->setText(Request.orderNo);
    core::showChildWindow(w);
    if (Request.run)
        w->BitBtn2Click();
    return w;
}

// The order matters: FormCreate fills and reads the controls that buildControls creates, and the
// totals callback writes to labels that must exist by then.
TBookInFindForm::TBookInFindForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookInFindForm"));
    setWindowTitle(QStringLiteral("所有单据查询窗口"));
    // The form frees itself when closed, so it has to be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    move(1, 1);
    buildControls();
    FormCreate();
    ui::ShowTotalsFrom(Totals, this, [this](const QVariantMap& totals) { showTotals(totals); });
}

TBookInFindForm::~TBookInFindForm() = default;

// Creates the controls and stores them in the members through reference parameters. The signals
// are connected at the end, after the initial ticks and the first list row are set, so these
// starting values trigger no handler; FormCreate applies kind 0 explicitly instead.
void TBookInFindForm::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    LB_ItemSel = new QListWidget(this);
    LB_ItemSel->setObjectName(QStringLiteral("LB_ItemSel"));
    // Rows are added in kind order, so the row number is the kind. LB_ItemSelClick relies on this
    // and takes currentRow directly as the kind.
    for (int k = 0; k < kOrderFindKindCount; ++k)
        LB_ItemSel->addItem(OrderFindKindOf(k).caption);
    LB_ItemSel->setCurrentRow(0);
    LB_ItemSel->setMaximumWidth(130);
    top->addWidget(LB_ItemSel);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // page 1
    auto* p1 = new QWidget(this);
    auto* g1 = new QGridLayout(p1);
    int r = 0;
    ui::AddField(g1, QStringLiteral("单号"), ui::NewEdit(p1, OrderNoFind, "OrderNoFind"), r, 0);
    auto* partner = new QHBoxLayout;
    partner->addWidget(ui::NewCheck(p1, ClientNameCheck, "ClientNameCheck", QStringLiteral("单位")));
    partner->addWidget(ui::NewEdit(p1, CT_Client_ID, "CT_Client_ID"));
    CT_Client_ID->setMaximumWidth(80);
    partner->addWidget(ui::NewCombo(p1, ClientNameFind, "ClientNameFind", false), 1);
    // Stays disabled until ClientNameCheck is ticked; its toggled handler switches the box on and
    // off.
    ClientNameFind->setEnabled(false);
    g1->addLayout(partner, r, 2, 1, 4);
    ++r;
    auto* from = new QHBoxLayout;
    from->addWidget(ui::NewCheck(p1, FromDateCheck, "FromDateCheck", QStringLiteral("从")));
    from->addWidget(newPicker(p1, DateTimePicker1, "DateTimePicker1", QTime(0, 0, 0)));
    from->addWidget(ui::NewCheck(p1, ToDateCheck, "ToDateCheck", QStringLiteral("到")));
    from->addWidget(newPicker(p1, DateTimePicker2, "DateTimePicker2", QTime(23, 59, 59)));
    g1->addLayout(from, r, 0, 1, 4);
    // Both pickers start on today's date, so with both ticks set a new window asks for the current
    // day's documents.
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    ui::AddField(g1, QStringLiteral("匹配"), ui::NewCombo(p1, cb_QueryType, "cb_QueryType", false), r, 4);
    cb_QueryType->addItems(TextMatchModes());
    ++r;
    ui::AddField(g1, QStringLiteral("单位名称"), ui::NewEdit(p1, Et_CName_Simi, "Et_CName_Simi"), r, 0);
    ui::AddField(g1, QStringLiteral("客服"), ui::NewEdit(p1, Et_FFMan, "Et_FFMan"), r, 2);
    ui::AddField(g1, QStringLiteral("业务经理"), ui::NewEdit(p1, Et_TaxNo, "Et_TaxNo"), r, 4);
    ++r;
    ui::AddField(g1, QStringLiteral("事业部"), ui::NewCombo(p1, cb_Department, "cb_Department", true), r, 0);
    ui::AddField(g1, QStringLiteral("制单人"), ui::NewCombo(p1, cb_Operator, "cb_Operator", true), r, 2);
    ui::AddField(g1, QStringLiteral("业务员"), ui::NewCombo(p1, cbx_man, "cbx_man", true), r, 4);
    ++r;
    ui::AddField(g1, QStringLiteral("结款"), ui::NewCombo(p1, cb_MoneyNo, "cb_MoneyNo", false), r, 0);
    // Entry 0 is the neutral choice that BitBtn1Click returns to. Criteria passes the shown text,
    // not the index, so rewording an entry changes what the query builder receives; the invoice
    // and print boxes below work the same way.
    cb_MoneyNo->addItems({QStringLiteral("是否已结款"), QStringLiteral("未结款"), QStringLiteral("已结款")});
    ui::AddField(g1, QStringLiteral("开票"), ui::NewCombo(p1, cb_IsInvoice, "cb_IsInvoice", false), r, 2);
    cb_IsInvoice->addItems(
        {QStringLiteral("是否已开票"), QStringLiteral("未开票"), QStringLiteral("已开票")});
    ui::AddField(g1, QStringLiteral("打印"), ui::NewCombo(p1, cb_IsPrint, "cb_IsPrint", false), r, 4);
    cb_IsPrint->addItems({QStringLiteral("是否已打印"), QStringLiteral("未打印"), QStringLiteral("已打印")});
    ++r;
    g1->addWidget(ui::NewCheck(p1, cbx_WithBackOrder, "cbx_WithBackOrder", QStringLiteral("带退货单")), r, 0);
    g1->addWidget(ui::NewCheck(p1, cbx_store, "cbx_store", QStringLiteral("分店")), r, 2);
    g1->addWidget(ui::NewCombo(p1, cb_storeList, "cb_storeList", false), r, 3);
    PageControl1->addTab(p1, QStringLiteral("查询条件1"));
    // page 2
    auto* p2 = new QWidget(this);
    auto* g2 = new QGridLayout(p2);
    r = 0;
    ui::AddField(g2, QStringLiteral("明细状态"), ui::NewCombo(p2, cb_BookMemoSts, "cb_BookMemoSts", true), r,
                 0);
    // The label is kept because LB_ItemSelClick rewords it: the same box takes the other party's
    // order number for orders and the invoice number for vouchers.
    Lbl_RespNO =
        ui::AddBuddyLabel(g2, QStringLiteral("对方单号"), ui::NewEdit(p2, Et_RespNO, "Et_RespNO"), r, 2);
    g2->addWidget(Et_RespNO, r, 3);
    // Kept for rewording too: the box stands for the partner's serial number, the member number
    // for kind 8, or the cheque number for vouchers.
    Lbl_ClientOno = ui::AddBuddyLabel(g2, QStringLiteral("单位流水"),
                                      ui::NewEdit(p2, Et_ClientOno, "Et_ClientOno"), r, 4);
    g2->addWidget(Et_ClientOno, r, 5);
    ++r;
    ui::AddField(g2, QStringLiteral("单据备注"), ui::NewEdit(p2, Et_Remark, "Et_Remark"), r, 0);
    ui::AddField(g2, QStringLiteral("单据状态"), ui::NewCombo(p2, cb_OrderSts, "cb_OrderSts", true), r, 2);
    ui::AddField(g2, QStringLiteral("单位类别"), ui::NewCombo(p2, cb_ClientClass, "cb_ClientClass", true), r,
                 4);
    ++r;
    ui::AddField(g2, QStringLiteral("付款单号"), ui::NewEdit(p2, Et_QryPayOrder, "Et_QryPayOrder"), r, 0);
    ui::AddField(g2, QStringLiteral("支付方式"), ui::NewCombo(p2, combx_modeList, "combx_modeList", true), r,
                 2);
    ui::AddField(g2, QStringLiteral("业务部"), ui::NewCombo(p2, cb_MemberClass, "cb_MemberClass", true), r,
                 4);
    ++r;
    g2->addWidget(ui::NewCheck(p2, cbx_NetOrder, "cbx_NetOrder", QStringLiteral("网上订单")), r, 0);
    PageControl1->addTab(p2, QStringLiteral("查询条件2"));
    // page 3
    auto* p3 = new QWidget(this);
    auto* g3 = new QGridLayout(p3);
    r = 0;
    ui::AddField(g3, QStringLiteral("地区"), ui::NewEdit(p3, ProvinceEdit, "ProvinceEdit"), r, 0);
    ui::AddField(g3, QStringLiteral("发货方式"), ui::NewCombo(p3, cb_SendList, "cb_SendList", true), r, 2);
    ui::AddField(g3, QStringLiteral("传送"), ui::NewCombo(p3, cb_TransFlag, "cb_TransFlag", true), r, 4);
    cb_TransFlag->addItems({QString(), QStringLiteral("未传"), QStringLiteral("已传")});
    ++r;
    ui::AddField(g3, QStringLiteral("单号>="), ui::NewEdit(p3, Et_OrderNoMin, "Et_OrderNoMin"), r, 0);
    ui::AddField(g3, QStringLiteral("单号<="), ui::NewEdit(p3, Et_OrderNoMax, "Et_OrderNoMax"), r, 2);
    g3->addWidget(ui::NewCheck(p3, cbx_otherfee, "cbx_otherfee", QStringLiteral("其它费用不为0")), r, 4);
    PageControl1->addTab(p3, QStringLiteral("查询条件3"));
    // page 4
    auto* p4 = new QWidget(this);
    auto* g4 = new QGridLayout(p4);
    g4->addWidget(ui::NewCheck(p4, cbx_QryAddMesg, "cbx_QryAddMesg", QStringLiteral("附加信息")), 0, 0);
    g4->addWidget(ui::NewEdit(p4, Et_AddMesg, "Et_AddMesg"), 0, 1);
    // This label and the next get their final text in FormCreate, from the configured display
    // names.
    Lbl_Addmesg1 = ui::AddBuddyLabel(g4, QStringLiteral("附加信息1"),
                                     ui::NewCombo(p4, cb_Addmesg1, "cb_Addmesg1", true), 0, 2);
    g4->addWidget(cb_Addmesg1, 0, 3);
    Lbl_Addmesg2 = ui::AddBuddyLabel(g4, QStringLiteral("附加信息2"),
                                     ui::NewCombo(p4, cb_Addmesg2, "cb_Addmesg2", true), 0, 4);
    g4->addWidget(cb_Addmesg2, 0, 5);
    PageControl1->addTab(p4, QStringLiteral("查询条件4"));
    buildActionControls(p2, p3, p4);
    top->addWidget(PageControl1, 1);
    root->addLayout(top);

    // The choices in one row, the buttons below them: in one row they made the window wider than a
    // small screen.
    auto* options = new QHBoxLayout;
    auto* bar = new QHBoxLayout;
    options->addWidget(ui::NewCheck(this, cbx_OrderSel, "cbx_OrderSel", QStringLiteral("总单升序")));
    options->addWidget(ui::NewCheck(this, cbx_MemoOrderSel, "cbx_MemoOrderSel", QStringLiteral("明细降序")));
    bar->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&Q查询"), true));
    bar->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&C清除"), true));
    bar->addWidget(ui::NewButton(this, editBtn, "editBtn", QStringLiteral("&E修改"), true));
    options->addWidget(ui::NewCheck(this, cbx_convert, "cbx_convert", QStringLiteral("转单")));
    options->addWidget(ui::NewCombo(this, cb_covList, "cb_covList", false));
    bar->addWidget(ui::NewButton(this, DeleteBtn, "DeleteBtn", QStringLiteral("&D删除"), true));
    options->addWidget(ui::NewCheck(this, cbx_UnDoLib, "cbx_UnDoLib", QStringLiteral("删单不变库存")));
    bar->addWidget(ui::NewButton(this, cb_ReCover, "cb_ReCover", QStringLiteral("&R废单恢复"), true));
    bar->addWidget(ui::NewButton(this, Btn_PrnSingle, "Btn_PrnSingle", QStringLiteral("&S单张打印"), true));
    bar->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("&P打印"), true));
    options->addWidget(ui::NewCheck(this, cbx_PrnMoneyPf, "cbx_PrnMoneyPf", QStringLiteral("列表打印毛利")));
    bar->addWidget(ui::NewButton(this, Btn_PrnLabel, "Btn_PrnLabel", QStringLiteral("&L打印标签"), true));
    bar->addWidget(ui::NewButton(this, BitBtn4, "BitBtn4", QStringLiteral("&X退出"), true));
    bar->addStretch();
    options->addStretch();
    Lbl_MemberName = new QLabel(this);
    Lbl_MemberName->setObjectName(QStringLiteral("Lbl_MemberName"));
    options->addWidget(Lbl_MemberName);
    root->addLayout(options);
    root->addLayout(bar);
    // Stays off until a query returns rows; picking another kind switches it off again.
    editBtn->setEnabled(false);

    // Gives both grids the same read-only behaviour with one selected row. Clickable sections are
    // needed for sorting by header, and the event filter is what lets eventFilter see the Return
    // key.
    auto grid = [this](QTableView*& view, const char* name) {
        view = new QTableView(this);
        view->setObjectName(QLatin1String(name));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->setDefaultSectionSize(22);
        view->horizontalHeader()->setSectionsClickable(true);
        view->installEventFilter(this);
    };
    grid(DBGrid1_, "DBGrid1");
    grid(DBGrid2_, "DBGrid2");
    // The pair for orders, matching kind 0. LB_ItemSelClick exchanges both models together for the
    // voucher kinds.
    DBGrid1_->setModel(&TQ_BookInFind);
    DBGrid2_->setModel(&TQ_InMemo);
    root->addWidget(DBGrid1_, 3);
    root->addWidget(DBGrid2_, 2);

    auto* bottom = new QHBoxLayout;
    // Adds a caption and its value label side by side. The caption pointer is optional: it is
    // passed where LB_ItemSelClick later rewords or hides the caption, and null where the text
    // stays fixed.
    auto total = [&](QLabel*& label, const char* name, QLabel** caption, const QString& text) {
        auto* c = new QLabel(text, this);
        if (caption)
            *caption = c;
        bottom->addWidget(c);
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(60);
        bottom->addWidget(label);
    };
    total(ST_OrderNum, "ST_OrderNum", nullptr, QStringLiteral("单数:"));
    total(ST_BookSum, "ST_BookSum", nullptr, QStringLiteral("总数量:"));
    total(ST_MoneyM, "ST_MoneyM", &Lbl_MoneyM, QStringLiteral("总码洋"));
    total(ST_MoneyS, "ST_MoneyS", &Lbl_MoneyS, QStringLiteral("总实洋"));
    total(ST_MoneyNo, "ST_MoneyNo", &Lbl_MoneyNo, QStringLiteral("总未付款"));
    total(ST_SaleCost, "ST_SaleCost", &Lbl_SaleCost, QStringLiteral("成本"));
    total(ST_MoneyPf, "ST_MoneyPf", &Lbl_MoneyPf, QStringLiteral("毛利"));
    total(ST_RecNum, "ST_RecNum", nullptr, QStringLiteral("品种:"));
    total(ST_OtherFee, "ST_OtherFee", nullptr, QStringLiteral("其它费用:"));
    bottom->addStretch();
    root->addLayout(bottom);

    // Arrow keys and setCurrentRow raise this signal as well as the mouse, so OpenOrderQueryFor
    // can switch the kind simply by setting the row.
    ui::connectGuarded(LB_ItemSel, &QListWidget::currentRowChanged, this, [this] { LB_ItemSelClick(); });
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TBookInFindForm::BitBtn1Click);
    ui::connectGuarded(editBtn, &QPushButton::clicked, this, &TBookInFindForm::editBtnClick);
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(DeleteBtn, &QPushButton::clicked, this, &TBookInFindForm::DeleteBtnClick);
    ui::connectGuarded(cb_ReCover, &QPushButton::clicked, this, &TBookInFindForm::cb_ReCoverClick);
    ui::connectGuarded(Btn_PrnSingle, &QPushButton::clicked, this, &TBookInFindForm::Btn_PrnSingleClick);
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, &TBookInFindForm::BitBtn3Click);
    ui::connectGuarded(Btn_PrnLabel, &QPushButton::clicked, this, &TBookInFindForm::Btn_PrnLabelClick);
    // A double-click reaches editBtnClick even while editBtn is disabled, which is why that method
    // checks the row itself.
    ui::connectGuarded(DBGrid1_, &QTableView::doubleClicked, this, &TBookInFindForm::editBtnClick);
    ui::connectGuarded(FromDateCheck, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    ui::connectGuarded(ToDateCheck, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    // The leading space is needed because the direction is appended directly to a sort expression.
    // The new direction affects the next query, not the rows already shown.
    ui::connectGuarded(cbx_OrderSel, &QCheckBox::toggled, this, [this](bool on) {
        Is_OrderSeqSel = on ? QStringLiteral(" asc") : QStringLiteral(" desc");
    });
    // Here the tick means descending, the reverse of the box for the headers. It takes effect when
    // the lines are next sorted or queried.
    ui::connectGuarded(cbx_MemoOrderSel, &QCheckBox::toggled, this, [this](bool on) {
        Is_MemoSeqSel = on ? QStringLiteral(" desc") : QStringLiteral(" asc");
    });
    // With ORDERALLCLIENT set to 1, ticking fills the box with partners of the current type and
    // store. Unticking disables the box but leaves its text and Ii_ClientID; Criteria then reports
    // the partner as not ticked.
    ui::connectGuarded(ClientNameCheck, &QCheckBox::toggled, this, [this](bool on) {
        ClientNameFind->setEnabled(on);
        if (on && core::G().ORDERALLCLIENT == u"1")
            core::FillClientCombo(ClientNameFind, Is_ClientType, Is_QryStoreNo);
    });
    // The partner number is resolved on Enter, not while typing. Kinds 8 and 9 take no partner, so
    // they return at once.
    ui::connectGuarded(CT_Client_ID, &QLineEdit::returnPressed, this, [this] {
        if (Ii_SelOrderType == 8 || Ii_SelOrderType == 9)
            return;
        // Ticked first, because the toggled handler enables ClientNameFind and may refill it;
        // doing so after FindClient could discard what was found.
        ClientNameCheck->setChecked(true);
        Ii_ClientID = core::FindClient(CT_Client_ID->text().trimmed(), ClientNameFind, Is_ClientType,
                                       Is_QryStoreNo, nullptr);
    });
    // Entries begin with the number, so 12-Name gives 12 for the edit box and for Ii_ClientID;
    // text that is not a number gives 0. The activated signal comes from user choices alone, so
    // clearing the box in code does not run this.
    ui::connectGuarded(ClientNameFind, &QComboBox::activated, this, [this] {
        const QString id = ClientNameFind->currentText().section(u'-', 0, 0).trimmed();
        CT_Client_ID->setText(id);
        Ii_ClientID = id.toInt();
    });
    ui::connectGuarded(cbx_store, &QCheckBox::toggled, this, [this] { storeChanged(); });
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, [this] { storeChanged(); });
    // The model is read at click time rather than captured, since the grid changes models with the
    // kind. The section is a logical index, so it still names the right field after columns have
    // been moved, and the range check covers a list that is closed.
    auto sortBy = [this](QTableView* view, bool header) {
        ui::connectGuarded(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
                           [this, view, header](int section) {
                               auto* list = qobject_cast<db::ResultList*>(view->model());
                               if (!list || section >= list->fieldCount())
                                   return;
                               const QString field = list->shape().fieldName(section);
                               header ? SortHeaders(field) : SortLines(field);
                           });
    };
    sortBy(DBGrid1_, true);
    sortBy(DBGrid2_, false);
    for (db::ResultList* list : {&TQ_BookInFind, &TQ_InMemo, &TQ_Pay, &TQ_PayMemo}) {
        // A search box may hold more than its column: such a search finds nothing.
        list->setTruncationFindsNothing(true);
        ui::connectGuarded(list, &db::ResultList::loadFailed, this,
                           [](const QString& m) { ui::ShowError(m); });
    }
    // Totals runs its own statement, so it needs the same rule as the lists; otherwise the figures
    // could disagree with an empty grid.
    Totals.setTruncationFindsNothing(true);
}

// Loads settings, dictionaries, captions and formatters, then applies kind 0. Is_QryStoreNo comes
// first because fillOperators uses it.
void TBookInFindForm::FormCreate() {
    const core::RunState& g = core::G();
    Is_QryStoreNo = g.Gs_StoreNo;
    Is_OperatorGroup = core::GetConfigValue(QStringLiteral("OPERATORGROUP"), QStringLiteral("0"));
    Is_ClearOrderData = core::GetConfigValue(QStringLiteral("CLEARORDERDATA"), QStringLiteral("1"));
    Is_UptOrderOnlyBySelf =
        core::GetConfigValue(QStringLiteral("USEUPTORDERONLYBYSELF"), QStringLiteral("0"));
    // Criteria later resolves cb_OrderSts against WQ_BOOKIN_STS and combx_modeList against
    // WQ_BOOKOUT. A dictionary changed here must be changed there as well, or the chosen words
    // would be looked up in the wrong one.
    const QList<QPair<QComboBox*, const char*>> dicts{
        {combx_modeList, "WQ_BOOKOUT"},   {cb_SendList, "WQ_SENTMODE"},
        {cb_OrderSts, "WQ_BOOKIN_STS"},   {cb_BookMemoSts, "WQ_BOOKINFO_STS"},
        {cb_MemberClass, "WQ_USERGRADE"}, {cb_Department, "JX_DEPARTMENT"},
        {cb_ClientClass, "WQ_UserMode"},  {cb_Addmesg1, "ORDER_ADDMESG1"},
        {cb_Addmesg2, "ORDER_ADDMESG2"}};
    for (const auto& [combo, dict] : dicts)
        core::LoadDictToCombo(combo, QLatin1String(dict), -1);
    // Builds lookup tables from key number to word, so the grids can show words for the codes
    // stored in sts, mode_id and pay_id without a query per cell.
    for (const auto& [words, dict] :
         {std::pair{&stsWords_, "WQ_BOOKIN_STS"}, std::pair{&modeWords_, "WQ_BOOKOUT"}}) {
        db::Query q = core::MainDb().exec(QStringLiteral("select key_id,key_word from wq_dict where name=:d"),
                                          {{QStringLiteral("d"), QLatin1String(dict)}});
        while (q.next())
            words->insert(q.value(0).toInt(), q.value(1).toString().trimmed());
    }
    fillOperators();
    const QString m1 =
        core::GetConfigValue(QStringLiteral("ORDERADDMESG1DISPNAME"), QStringLiteral("附加信息1"));
    const QString m2 =
        core::GetConfigValue(QStringLiteral("ORDERADDMESG2DISPNAME"), QStringLiteral("附加信息2"));
    Lbl_Addmesg1->setText(m1);
    Lbl_Addmesg2->setText(m2);
    // Looked up by object name and skipped when there is no such label, so the form also works
    // without it.
    if (auto* l = findChild<QLabel*>(QStringLiteral("Lbl_UptMesg1")))
        l->setText(m1);
    if (auto* l = findChild<QLabel*>(QStringLiteral("Lbl_UptMesg2")))
        l->setText(m2);
    TQ_BookInFind.setCaption(QStringLiteral("ADD_MESG1"), m1);
    TQ_BookInFind.setCaption(QStringLiteral("ADD_MESG2"), m2);
    SetUpStorePicker(cbx_store, cb_storeList);
    cb_covList->addItems({QStringLiteral("转销售单"), QStringLiteral("转分发单")});
    // The general captions go in first; whatever is specific to a setting or a kind has to be set
    // after this loop.
    for (auto* list : {&TQ_BookInFind, &TQ_Pay}) {
        for (auto it = headerCaptions().begin(); it != headerCaptions().end(); ++it)
            list->setCaption(it.key(), it.value());
        for (const char* f : {"money_m", "money_s", "money_no", "invoice_mno", "sale_cost", "other_fee",
                              "money_pf", "money_sum", "money_pay"})
            list->setDisplayFormatter(QLatin1String(f), [](const QVariant& v) { return money(v); });
        // A null status shows blank, and a number without a dictionary word shows its stored
        // value. The lambda reads stsWords_ when a cell is formatted, so the table may change
        // later.
        list->setDisplayFormatter(QStringLiteral("sts"), [this](const QVariant& v) {
            return v.isNull() ? QString() : stsWords_.value(v.toString().trimmed().toInt(), v.toString());
        });
    }
    // Needed again here: headerCaptions has its own ADD_MESG1 and ADD_MESG2, and the loop has just
    // written those defaults over the configured names.
    TQ_BookInFind.setCaption(QStringLiteral("ADD_MESG1"), m1);
    TQ_BookInFind.setCaption(QStringLiteral("ADD_MESG2"), m2);
    TQ_BookInFind.setDisplayFormatter(QStringLiteral("mode_id"), [this](const QVariant& v) {
        return v.isNull() ? QString() : modeWords_.value(v.toInt(), v.toString());
    });
    TQ_Pay.setDisplayFormatter(QStringLiteral("pay_id"), [this](const QVariant& v) {
        return v.isNull() ? QString() : modeWords_.value(v.toInt(), v.toString());
    });
    // Three decimals, so 0.65 shows as 0.650. A null stays blank, unlike money, which would show a
    // zero.
    TQ_BookInFind.setDisplayFormatter(QStringLiteral("discount"), [](const QVariant& v) {
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 3);
    });
    for (auto* list : {&TQ_InMemo, &TQ_PayMemo})
        for (auto it = lineCaptions().begin(); it != lineCaptions().end(); ++it)
            list->setCaption(it.key(), it.value());
    for (const char* f : {"price", "money_m", "money_s", "discount_price", "exch_rate", "lib_price"})
        TQ_InMemo.setDisplayFormatter(QLatin1String(f), [](const QVariant& v) { return money(v); });
    for (const char* f : {"money_sum", "money_no", "money_pay"})
        TQ_PayMemo.setDisplayFormatter(QLatin1String(f), [](const QVariant& v) { return money(v); });
    OperatorChanged();
    const int first = 0;
    SeLOrderType(first);
    Ii_SelOrderType = -1; // the first click applies kind 0 fully
    // LB_ItemSelClick returns early when the row equals Ii_SelOrderType. With the kind still at 0,
    // the label texts, profit columns, conversion list and action buttons would not be set up.
    LB_ItemSelClick();
    PageControl1->setCurrentIndex(0);
}

// Fills the maker and salesman boxes with the same names from the store being queried. The blank
// first entry leaves the condition empty. Refilling drops an earlier choice, which might not exist
// in the new store.
void TBookInFindForm::fillOperators() {
    cb_Operator->clear();
    cbx_man->clear();
    cb_Operator->addItem(QString());
    cbx_man->addItem(QString());
    db::Query q =
        core::MainDb().exec(QStringLiteral("select name from wq_operator where store_no=:s order by id"),
                            {{QStringLiteral("s"), Is_QryStoreNo}});
    while (q.next()) {
        cb_Operator->addItem(q.value(0).toString().trimmed());
        cbx_man->addItem(q.value(0).toString().trimmed());
    }
}

// Resets the tick, both visible fields and the stored number together. If Ii_ClientID were left
// out, a later tick could send the number of a partner no longer on screen.
void TBookInFindForm::clearPartner() {
    ClientNameCheck->setChecked(false);
    ClientNameFind->clear();
    CT_Client_ID->clear();
    Ii_ClientID = 0;
}

// A ticked box takes the part before the dash, so 003-Name gives 003; an unticked one returns to
// the own store. Is_QryStoreNo must be set first, since fillOperators reads it, and partner and
// operators are reset because both are looked up by store.
void TBookInFindForm::storeChanged() {
    Is_QryStoreNo = cbx_store->isChecked() ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                           : core::G().Gs_StoreNo;
    clearPartner();
    fillOperators();
}

// Records the kind with its document type and partner type, without touching lists or captions;
// LB_ItemSelClick does that afterwards. A kind with no partner type of its own leaves the former
// one standing.
void TBookInFindForm::SeLOrderType(int Li_SelType) {
    const OrderFindKind& k = OrderFindKindOf(Li_SelType);
    Ii_SelOrderType = Li_SelType;
    Is_SelOrderType = k.ctype;
    const QString former = Is_ClientType;
    if (!k.partner.isEmpty())
        Is_ClientType = k.partner;
    const bool noPartner = Li_SelType == 8 || Li_SelType == 9;
    // Unticks the partner but keeps Ii_ClientID and the number box. This does no harm to the
    // query, because Criteria ignores the partner for kinds 8 and 9.
    if (noPartner) {
        if (ClientNameCheck->isChecked()) {
            ClientNameCheck->setChecked(false);
            ClientNameFind->setCurrentIndex(-1);
        }
    } else if (Is_ClientType != former) {
        clearPartner();
    }
    ClientNameCheck->setEnabled(!noPartner);
    CT_Client_ID->setEnabled(!noPartner);
}

// Switches the whole window to the chosen kind. It does nothing without a row or when the kind is
// already applied, so selecting the same entry again keeps the current result.
void TBookInFindForm::LB_ItemSelClick() {
    const int kind = LB_ItemSel->currentRow();
    if (kind < 0 || kind == Ii_SelOrderType)
        return;
    SeLOrderType(kind);
    const bool voucher = IsVoucherKind(kind);
    // Emptied before the models change, so that no rows of the former kind remain under the new
    // one.
    TQ_BookInFind.close();
    TQ_InMemo.close();
    TQ_Pay.close();
    TQ_PayMemo.close();
    // The choice must agree with Headers() and Lines(), which test the same condition. When the
    // model really changes, Qt gives the view a new selection model, so BitBtn2Click has to
    // connect the row signal again.
    DBGrid1_->setModel(voucher ? &TQ_Pay : &TQ_BookInFind);
    DBGrid2_->setModel(voucher ? &TQ_PayMemo : &TQ_InMemo);
    if (voucher) {
        const VoucherLook& l = voucherLook(kind);
        TQ_PayMemo.setCaption(QStringLiteral("SUB_ORDER_NO"), QString::fromUtf8(l.order));
        TQ_PayMemo.setCaption(QStringLiteral("MONEY_NO"), QString::fromUtf8(l.open));
        TQ_PayMemo.setCaption(QStringLiteral("MONEY_PAY"), QString::fromUtf8(l.paid));
        Lbl_MoneyM->setText(QStringLiteral("总实洋"));
        Lbl_MoneyS->setText(QString::fromUtf8(l.net));
        Lbl_MoneyNo->setText(QString::fromUtf8(l.netOpen));
        // Kinds 2 and 12 are money paid out, 4 and 11 money received, and the remaining voucher
        // kinds, 16 and 17, invoices. The date captions below divide the kinds the same way.
        const char* paid = kind == 2 || kind == 12   ? "实付款"
                           : kind == 4 || kind == 11 ? "实收款"
                                                     : "开票金额";
        TQ_Pay.setCaption(QStringLiteral("MONEY_PAY"), QString::fromUtf8(paid));
        const char* date = kind == 2 || kind == 12   ? "付款日期"
                           : kind == 4 || kind == 11 ? "收款日期"
                                                     : "开票日期";
        // For vouchers, the status time column is presented as the payment, receipt or invoice
        // date.
        TQ_Pay.setCaption(QStringLiteral("STS_TIME"), QString::fromUtf8(date));
        TQ_Pay.setCaption(QStringLiteral("MONEY_NO"),
                          kind >= 16 ? QStringLiteral("未开票金额") : QStringLiteral("未结款"));
        // The two search boxes change meaning along with their labels; Criteria still passes them
        // as respNo and clientOno.
        Lbl_RespNO->setText(QStringLiteral("发票号"));
        Lbl_ClientOno->setText(QStringLiteral("支票号"));
    } else {
        Lbl_MoneyM->setText(QStringLiteral("总码洋"));
        Lbl_MoneyS->setText(QStringLiteral("总实洋"));
        Lbl_MoneyNo->setText(QStringLiteral("总未付款"));
        // Kind 9 moves stock between two warehouses: lib_no is then the receiving one, and
        // reloadLines shows tempnumber as the sending one.
        TQ_InMemo.setCaption(QStringLiteral("LIB_NO"),
                             kind == 9 ? QStringLiteral("转入仓") : QStringLiteral("仓号"));
        TQ_BookInFind.setCaption(QStringLiteral("TO_DATE"), kind == 6 || kind == 7
                                                                ? QStringLiteral("要书时间")
                                                                : QStringLiteral("结算期限"));
        // Kind 8 keeps the member number in client_ono, which currentRowChanged uses to look up
        // the member's name.
        TQ_BookInFind.setCaption(QStringLiteral("CLIENT_ONO"),
                                 kind == 8 ? QStringLiteral("会员编号") : QStringLiteral("单位流水"));
        Lbl_RespNO->setText(QStringLiteral("对方单号"));
        Lbl_ClientOno->setText(kind == 8 ? QStringLiteral("会员编号") : QStringLiteral("单位流水"));
    }
    Totals.cancel(); // the figures of the former kind no longer belong here
    clearTotals();
    // Reads Ii_SelOrderType, which SeLOrderType has already updated above. Captions and values are
    // hidden together.
    const bool profit = showsProfit();
    for (QLabel* l : {ST_SaleCost, ST_MoneyPf, Lbl_SaleCost, Lbl_MoneyPf})
        l->setVisible(profit);
    const QStringList items = conversionItems(kind);
    cbx_convert->setVisible(!items.isEmpty());
    cb_covList->setVisible(!items.isEmpty());
    // A tick left on a hidden box would be back in force once a kind with conversions is picked,
    // so it is removed here.
    if (items.isEmpty()) {
        cbx_convert->setChecked(false);
    } else {
        cb_covList->clear();
        cb_covList->addItems(items);
        cb_covList->setCurrentIndex(0);
    }
    // Kinds 0 and 5 alone can include returns. The tick is removed for other kinds because
    // Criteria reads the box whether or not it is visible.
    const bool withBack = kind == 0 || kind == 5;
    cbx_WithBackOrder->setVisible(withBack);
    if (!withBack)
        cbx_WithBackOrder->setChecked(false);
    editBtn->setEnabled(false);
    Lbl_MemberName->clear();
    applyActionButtons();
}

// Single rule for cost and profit: the setting PROFIT_CAL must not be 0 and the kind must be 3, 5
// or 8. The totals labels, header columns and the lines' exch_rate column all ask here, so they
// stay in step.
bool TBookInFindForm::showsProfit() const {
    const int k = Ii_SelOrderType;
    return core::G().PROFIT_CAL != u"0" && (k == 3 || k == 5 || k == 8);
}

// Takes a snapshot of the controls and settings for the query builder and changes nothing itself.
// A new search control has no effect until it is copied here.
OrderFindCriteria TBookInFindForm::Criteria() const {
    const core::RunState& g = core::G();
    OrderFindCriteria c;
    c.kind = Ii_SelOrderType;
    c.storeNo = Is_QryStoreNo;
    // With a visible store box the tick decides; with a hidden one, a single store counts as
    // ticked. For example, three stores and an unticked box give storeTicked and storeLimited both
    // false, while one store with the box hidden gives both true.
    c.storeTicked = cbx_store->isVisibleTo(this) ? cbx_store->isChecked() : g.Gi_StoreCnt <= 1;
    c.storeLimited = g.Gi_StoreCnt <= 1 || cbx_store->isChecked();
    // Vouchers use a stricter rule: a single store counts as not ticked, and with several stores
    // the tick decides.
    if (IsVoucherKind(c.kind))
        c.storeTicked = g.Gi_StoreCnt > 1 && cbx_store->isChecked();
    c.sharedClients = g.MTICLIENTIDTYPE != u"0";
    c.partnerTicked = ClientNameCheck->isChecked() && c.kind != 8 && c.kind != 9;
    c.clientId = Ii_ClientID;
    c.orderNo = OrderNoFind->text();
    c.orderNoMin = Et_OrderNoMin->text();
    c.orderNoMax = Et_OrderNoMax->text();
    c.respNo = Et_RespNO->text();
    c.clientOno = Et_ClientOno->text();
    // -1 stands for no choice. A blank box is tested first, so the dictionary is searched only for
    // an actual text; the payment mode below follows the same pattern.
    c.stsKeyId = cb_OrderSts->currentText().trimmed().isEmpty()
                     ? -1
                     : core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"));
    c.modeKeyId = combx_modeList->currentText().trimmed().isEmpty()
                      ? -1
                      : core::GetComboDictKeyId(combx_modeList, QStringLiteral("WQ_BOOKOUT"));
    c.transFlag = cb_TransFlag->currentText();
    c.sentMode = cb_SendList->currentText();
    c.operatorName = cb_Operator->currentText();
    c.salesman = cbx_man->currentText();
    c.fromTicked = FromDateCheck->isChecked();
    c.toTicked = ToDateCheck->isChecked();
    // Only the dates are taken from the pickers; the exact bounds come from PeriodStart and
    // PeriodEnd. They are filled in even for an unticked date, so the builder has to go by
    // fromTicked and toTicked.
    c.from = core::PeriodStart(DateTimePicker1->date());
    c.to = core::PeriodEnd(DateTimePicker2->date());
    c.matchMode = cb_QueryType->currentText();
    c.department = cb_Department->currentText();
    c.memberClass = cb_MemberClass->currentText();
    c.ffMan = Et_FFMan->text();
    c.taxNo = Et_TaxNo->text();
    c.clientClass = cb_ClientClass->currentText();
    c.clientName = Et_CName_Simi->text();
    c.qryAddMesg = cbx_QryAddMesg->isChecked();
    c.addMesg = Et_AddMesg->text();
    c.addMesg1 = cb_Addmesg1->currentText();
    c.addMesg2 = cb_Addmesg2->currentText();
    c.province = ProvinceEdit->text();
    // The setting is kept per operator, with the number appended to the name: operator 07 reads
    // ONLYSELFMANORDER07. When it is 1 the operator's own name goes along as a further condition.
    if (core::GetConfigValue(QStringLiteral("ONLYSELFMANORDER") + g.Gs_OperatorId, QStringLiteral("0")) ==
        u"1")
        c.onlySelfMan = g.Gs_Operator;
    c.isPrint = cb_IsPrint->currentText();
    c.moneyNo = cb_MoneyNo->currentText();
    c.isInvoice = cb_IsInvoice->currentText();
    c.otherFeeNotZero = cbx_otherfee->isChecked();
    c.netOrder = cbx_NetOrder->isChecked();
    c.withBack = cbx_WithBackOrder->isChecked();
    c.remark = Et_Remark->text();
    c.payOrder = Et_QryPayOrder->text();
    c.orderBy = Is_OrderFName;
    c.orderSeq = Is_OrderSeqSel;
    c.memoSeq = Is_MemoSeqSel;
    c.memoBySelfClass = g.PRN_ORDERTYPE == 2;
    return c;
}

// Picks the list by kind, so shared code need not know whether it handles orders or vouchers. The
// grid's model is chosen by the same test.
db::ResultList& TBookInFindForm::Headers() {
    return IsVoucherKind(Ii_SelOrderType) ? TQ_Pay : TQ_BookInFind;
}

db::ResultList& TBookInFindForm::Lines() {
    return IsVoucherKind(Ii_SelOrderType) ? TQ_PayMemo : TQ_InMemo;
}

// Runs the query after checking rights, stores and dates. False means it was refused or the list
// failed to open; true means the list opened, even with no rows in it.
bool TBookInFindForm::BitBtn2Click() {
    const core::RunState& g = core::G();
    const OrderFindKind& k = OrderFindKindOf(Ii_SelOrderType);
    if (!core::HasRight(g.Gs_StoreNo, k.right, true))
        return false;
    // Another store's documents, or every store's, need the branch-store right; a query the
    // partner keeps to the own store does not.
    const bool otherStores =
        g.Gi_StoreCnt > 1 && (Is_QryStoreNo != g.Gs_StoreNo || !OrderFindKeepsToItsStore(Criteria()));
    if (otherStores && !core::HasRight(g.Gs_StoreNo, QStringLiteral("SUBSTOREDATA_SELE"), true))
        return false;
    // The period is restricted when SYS_UPTORDERDAYSEL is not 0 and the operator lacks the
    // TIMELIMT_SELE right. Whatever its name suggests, IsDateLocked returning false is what
    // refuses the query here. The ticks are passed along because an open-ended period has to be
    // judged too.
    if (g.SYS_UPTORDERDAYSEL != u"0" &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_SELE"), false) &&
        !core::IsDateLocked(FromDateCheck->isChecked(), ToDateCheck->isChecked(),
                            QDateTime(DateTimePicker1->date(), QTime(0, 0, 0)),
                            DateTimePicker2->dateTime())) {
        ui::ShowMessage(QStringLiteral("查询日期段不在允许查询日期范围内，请重设查询日期或权限"));
        return false;
    }
    OrderFindCriteria c = Criteria();
    const OrderFindSql sql = BuildOrderFindSql(c);
    db::ResultList& list = Headers();
    db::Connection& conn = core::MainDb();
    // On an error the method leaves before the fields below change, so table names and line
    // statement still belong to the last query that succeeded.
    try {
        list.open(conn, sql.list.text, sql.list.params);
    } catch (const db::DbError& e) {
        ui::ShowError(e.text());
        return false;
    }
    Is_TableName = k.table;
    Is_TableMemoName = k.memoTable;
    Ls_QueryMemoHead = sql.lines;
    Is_QueryMemo_Tmp = sql.queryMemoTmp;
    // SortLines rewrites this copy with a new sort order, while Ls_QueryMemoHead above keeps the
    // statement as it was built.
    linesSql_ = sql.lines;
    // Remembers how the listed rows were queried. SortHeaders needs this rather than the box,
    // which the user may have changed since.
    withBack_ = c.withBack && (c.kind == 0 || c.kind == 5);
    applyColumns();
    const bool any = list.rowCount() > 0;
    for (QPushButton* b : {editBtn, DeleteBtn, Btn_SetSts})
        b->setEnabled(any);
    // Emptied before a row is selected, so an empty result does not leave the lines of a former
    // document below it.
    Lines().close();
    if (any) {
        // At the first query the row signal is not connected yet, so the lines of the first
        // document are loaded by a direct call.
        DBGrid1_->selectRow(0);
        currentRowChanged();
    }
    // Once per selection model: the grid keeps its model across queries.
    QObject::disconnect(DBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, nullptr);
    ui::connectGuarded(DBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       &TBookInFindForm::currentRowChanged);
    Id_QryTime = core::GetServerDateTime();
    // A long list is counted beside the window; the figures of the former list go meanwhile.
    clearTotals();
    // The result comes back through the callback bound in the constructor, which calls showTotals.
    // The rows can therefore be used before the figures appear.
    Totals.start(conn, sql.totals.text, sql.totals.params);
    return true;
}

// Runs after each successful open, because the columns come from the result and differ between
// kinds.
void TBookInFindForm::applyColumns() {
    const int kind = Ii_SelOrderType;
    const bool voucher = IsVoucherKind(kind);
    db::ResultList& list = Headers();
    const bool profit = showsProfit();
    const bool relabel =
        core::GetConfigValue(QStringLiteral("USECLIENTLABELCHANGE"), QStringLiteral("0")) == u"1";
    if (relabel) {
        // Selects the set of configured captions: kind 3 reads CLILBLC_WEB, kind 0 reads
        // CLILBLP_WEB. Kind 8 takes neither and shows a fixed word.
        const bool customer = QList<int>{3, 4, 5, 7, 10, 12, 14, 15, 17}.contains(kind);
        const QString side = customer ? QStringLiteral("CLILBLC_") : QStringLiteral("CLILBLP_");
        list.setCaption(QStringLiteral("WEB"),
                        kind == 8 ? QStringLiteral("保留")
                                  : core::GetConfigValue(side + "WEB", QStringLiteral("网址")));
        list.setCaption(QStringLiteral("BANK_NAME"),
                        kind == 8 ? QStringLiteral("保留")
                                  : core::GetConfigValue(side + "BANKNAME", QStringLiteral("户名")));
    }
    // Visibility is set for each column, not just the hidden ones, since the grid keeps a column
    // hidden from the former result otherwise. Names are upper-cased so the comparison does not
    // depend on the case the database returns.
    for (int f = 0; f < list.fieldCount(); ++f) {
        const QString name = list.shape().fieldName(f).toUpper();
        bool hidden = false;
        if (name == u"MONEY_PF" || name == u"SALE_COST")
            hidden = voucher || !profit;
        else if (name == u"SALESMAN")
            hidden = relabel;
        DBGrid1_->setColumnHidden(f, hidden);
    }
    // The stored layout is loaded once per window, at the first query for orders, and after the
    // automatic sizing so that it has the last word. Vouchers have other columns and are merely
    // sized to their contents.
    if (!layoutLoaded_ && !voucher) {
        layoutLoaded_ = true;
        DBGrid1_->resizeColumnsToContents();
        ui::LoadGridColumns(DBGrid1_, ui::COLPOS_BOOKINFIND);
    } else {
        DBGrid1_->resizeColumnsToContents();
    }
}

// Blank labels mean that no figures have arrived yet; writing zeros would look like a finished
// count, as money and count give zero for missing values.
void TBookInFindForm::clearTotals() {
    for (QLabel* l : {ST_OrderNum, ST_BookSum, ST_MoneyM, ST_MoneyS, ST_MoneyNo, ST_SaleCost, ST_MoneyPf,
                      ST_RecNum, ST_OtherFee})
        l->clear();
}

// Judges the figures by the kind selected when they arrive, not when they were requested. That is
// why LB_ItemSelClick cancels a running count before it shows another kind.
void TBookInFindForm::showTotals(const QVariantMap& t) {
    ST_OrderNum->setText(count(t.value(QStringLiteral("ORDER_NUM"))));
    ST_MoneyM->setText(money(t.value(QStringLiteral("AGG_MONEYM"))));
    ST_MoneyS->setText(money(t.value(QStringLiteral("AGG_MONEYS"))));
    ST_MoneyNo->setText(money(t.value(QStringLiteral("AGG_MONEYNO"))));
    // Vouchers have no quantity, cost, profit, title or fee figures. Without this branch the
    // missing keys would appear as zeros.
    if (IsVoucherKind(Ii_SelOrderType)) {
        for (QLabel* l : {ST_BookSum, ST_SaleCost, ST_MoneyPf, ST_RecNum, ST_OtherFee})
            l->clear();
        return;
    }
    ST_BookSum->setText(count(t.value(QStringLiteral("AGG_BOOKSUM"))));
    ST_SaleCost->setText(money(t.value(QStringLiteral("AGG_SALECOST"))));
    ST_MoneyPf->setText(money(t.value(QStringLiteral("AGG_MONEYPF"))));
    ST_RecNum->setText(count(t.value(QStringLiteral("AGG_RECNUM"))));
    ST_OtherFee->setText(money(t.value(QStringLiteral("AGG_OTHERFEE"))));
}

// Returns -1 without a current cell. The upper bound is not checked here, so callers compare the
// row with the row count before reading.
int TBookInFindForm::CurrentRow() const {
    const QModelIndex i = DBGrid1_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Updates what depends on the selected document: the member's name, the remark box and the lines.
// It is called directly after a query and by the selection signal afterwards.
void TBookInFindForm::currentRowChanged() {
    const int row = CurrentRow();
    db::ResultList& heads = Headers();
    if (row < 0 || row >= heads.rowCount())
        return;
    // For kind 8 the name is read from wq_client by member number. A blank number skips the query,
    // and an unknown one clears the label, so the name of the former row does not stay.
    if (Ii_SelOrderType == 8) {
        const QString ono = heads.asString(row, QStringLiteral("client_ono")).trimmed();
        QString name;
        if (!ono.isEmpty())
            name = core::MainDb()
                       .scalar(QStringLiteral("select name from wq_client where member_no=:m and ctype='M'"),
                               {{QStringLiteral("m"), ono}})
                       .toString()
                       .trimmed();
        Lbl_MemberName->setText(name.isEmpty() ? QString() : QStringLiteral("会员名称:") + name);
    }
    // With this choice the remark editor follows the selected row, so moving to another row
    // replaces text typed there.
    if (cb_RemarkUptType->currentText() == u"本单")
        Et_UptOrderRemark->setText(heads.asString(row, QStringLiteral("remark")).trimmed());
    reloadLines();
}

// Loads the lines of the current document with linesSql_. It returns quietly while there is no row
// or no query has succeeded, and SortLines uses it to repeat the load in another order.
void TBookInFindForm::reloadLines() {
    const int row = CurrentRow();
    db::ResultList& heads = Headers();
    if (row < 0 || row >= heads.rowCount() || linesSql_.isEmpty())
        return;
    // Store and order number together name the document, since the list can hold several stores.
    // The names must match the placeholders in the lines statement.
    const QVariantMap key{
        {QStringLiteral("pr_store_no"), heads.asString(row, QStringLiteral("store_no")).trimmed()},
        {QStringLiteral("pr_order"), heads.asString(row, QStringLiteral("order_no")).trimmed()}};
    try {
        Lines().open(core::MainDb(), linesSql_, key);
    } catch (const db::DbError& e) {
        ui::ShowError(e.text());
        return;
    }
    const int kind = Ii_SelOrderType;
    db::ResultList& lines = Lines();
    for (int f = 0; f < lines.fieldCount(); ++f) {
        const QString name = lines.shape().fieldName(f).toUpper();
        bool hidden = false;
        // Tempnumber belongs to kind 9 and originnumber to kinds 6 and 7. For vouchers, the last
        // branch leaves just the order, total, open and paid columns.
        if (name == u"TEMPNUMBER")
            hidden = kind != 9;
        else if (name == u"ORIGINNUMBER")
            hidden = kind != 6 && kind != 7;
        else if (name == u"EXCH_RATE")
            hidden = !showsProfit();
        else if (IsVoucherKind(kind))
            hidden = !(name == u"SUB_ORDER_NO" || name == u"MONEY_SUM" || name == u"MONEY_NO" ||
                       name == u"MONEY_PAY");
        DBGrid2_->setColumnHidden(f, hidden);
    }
    if (IsVoucherKind(kind)) {
        DBGrid2_->setColumnWidth(lines.fieldIndex(QStringLiteral("sub_order_no")), 160);
        DBGrid2_->setColumnWidth(lines.fieldIndex(QStringLiteral("money_sum")), 100);
    } else if (!DBGrid2_->horizontalHeader()->sectionsMoved()) {
        // A fresh header, at the first query or after the grid showed a voucher's lines.
        arrangeLineColumns(DBGrid2_, lines);
        DBGrid2_->resizeColumnsToContents();
        ui::LoadGridColumns(DBGrid2_, ui::COLPOS_BOOKINFINDMEMO);
    }
}

// Sorts by running the whole query again, so it repeats the rights checks and picks up conditions
// changed since. An empty expression marks a column that cannot be sorted. The expression stays in
// Is_OrderFName and goes into later queries too.
void TBookInFindForm::SortHeaders(const QString& field) {
    if (!IsSortableKind(Ii_SelOrderType) || TQ_BookInFind.rowCount() == 0)
        return;
    const QString expr = HeaderSortExpression(Ii_SelOrderType, field, withBack_);
    if (expr.isEmpty())
        return;
    Is_OrderFName = expr;
    BitBtn2Click();
}

// Sorts the lines of the current document by changing the statement and loading again. The new
// order also holds for other rows, until the next query replaces linesSql_.
void TBookInFindForm::SortLines(const QString& field) {
    if (!IsSortableKind(Ii_SelOrderType) || CurrentRow() < 0 || linesSql_.isEmpty())
        return;
    const QString expr = LineSortExpression(Ii_SelOrderType, field);
    if (expr.isEmpty())
        return;
    // Cuts at the last order by, so one inside a subquery survives: a statement ending in order by
    // seq_no asc becomes order by price desc for that expression and direction. The search needs
    // the exact lower-case text with its spaces. If it is absent, left(-1) returns the whole
    // string and the clause is simply appended.
    linesSql_ = linesSql_.left(linesSql_.lastIndexOf(QStringLiteral(" order by "))) + " order by " + expr +
                Is_MemoSeqSel;
    reloadLines();
}

// Resets the conditions named here; kind, dates, store, operators and the other boxes keep their
// values. The rows on screen stay until the next query.
void TBookInFindForm::BitBtn1Click() {
    OrderNoFind->clear();
    ClientNameFind->setCurrentIndex(-1);
    ClientNameFind->setEditText(QString());
    cb_OrderSts->setCurrentIndex(-1);
    combx_modeList->setCurrentIndex(-1);
    Et_AddMesg->clear();
    cb_Addmesg1->setCurrentIndex(-1);
    cb_Addmesg2->setCurrentIndex(-1);
    ClientNameCheck->setChecked(false);
    Ii_ClientID = 0;
    cb_IsPrint->setCurrentIndex(0);
    cb_MoneyNo->setCurrentIndex(0);
    cb_IsInvoice->setCurrentIndex(0);
}

// The totals are counted apart from the list, so this waits for them first; otherwise blank labels
// could be copied. The text is taken from the labels and keeps their formatting. For vouchers the
// quantity is empty.
void TBookInFindForm::SetClip() {
    Totals.waitForTotals();
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + ST_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + ST_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + ST_BookSum->text());
}

// Finds the maker's number by name in the own store, then compares it with that of the current
// operator. A name that is not found counts as the same group, so editBtnClick goes on.
bool TBookInFindForm::IsSameOperatorGroup(const QString& Maker) const {
    db::Query q =
        core::MainDb().exec(QStringLiteral("select id from wq_operator where store_no=:s and name=:n"),
                            {{QStringLiteral("s"), core::G().Gs_StoreNo}, {QStringLiteral("n"), Maker}});
    if (!q.next())
        return true;
    return SameOperatorGroup(q.value(0).toString().trimmed(), core::G().Gs_OperatorId.trimmed());
}

// --- opening a saved order ------------------------------------------------------------------

void TBookInFindForm::editBtnClick() {
    // Runs the checks from general to specific, and the first failure ends the attempt with
    // nothing opened. Conversion shares the checks on transfer, rights, store and operator group,
    // then leaves for openConversion. Viewing and editing part only after the question to the
    // user, so the checks before it apply to viewing as well.
    const int kind = Ii_SelOrderType;
    const int row = CurrentRow();
    if (IsVoucherKind(kind)) {
        if (row >= 0)
            ui::ShowMessage(
                QStringLiteral("收付款单或发票单不能修改,如若做错,可以删除此单,系统会自动把相应单据的未结款"
                               "或开票状态恢复."));
        return;
    }
    // The button is disabled without rows, but a double-click or the Return key gets here
    // regardless.
    if (row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    const core::RunState& g = core::G();
    const db::ResultList& h = TQ_BookInFind;
    const QString store = h.asString(row, QStringLiteral("store_no")).trimmed();
    const QString orderNo = h.asString(row, QStringLiteral("order_no")).trimmed();
    // The tick counts only while its box is shown for this kind.
    const bool converting = cbx_convert->isVisibleTo(this) && cbx_convert->isChecked();
    if (h.asString(row, QStringLiteral("trans_flag")).trimmed() == u"1" &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("TRANSORDER_MODI"), true))
        return;
    if (converting) {
        if (store != g.Gs_StoreNo) {
            ui::ShowMessage(QStringLiteral(
                "暂不允许分店单据直接转单,可在做单窗口打开进销史窗口检索分单数据来选取相应明细"));
            return;
        }
        // For these kinds status 2 marks an order that was already converted, and refusing it
        // prevents a second document from the same source.
        if (QList<int>{3, 6, 7, 15}.contains(kind) &&
            h.asString(row, QStringLiteral("sts")).trimmed() == u"2") {
            ui::ShowMessage(QStringLiteral("此单已转"));
            return;
        }
        const QString item = cb_covList->currentText();
        // The right needed is the one for entering the document to be created, not for the one
        // selected. Converting to a purchase return has no entry here and falls back to the modify
        // right of the current kind.
        const QString right = item == u"转进货单"   ? QStringLiteral("BOOKIN_INPUT")
                              : item == u"转销售单" ? QStringLiteral("BOOKOUT_INPUT")
                              : item == u"转分发单" ? QStringLiteral("BOOKDIST_INPUT")
                                                    : OrderFindModifyRight(kind);
        if (!core::HasRight(g.Gs_StoreNo, right, true))
            return;
    } else if (!core::HasRight(g.Gs_StoreNo, OrderFindModifyRight(kind), true)) {
        return;
    }
    // Conversions from another store were turned away above, so in practice this stops
    // modification.
    if (store != g.Gs_StoreNo) {
        ui::ShowMessage(
            QStringLiteral("暂不允许修改分店单据,可在总店删除此单(注意要彻底删除,即若转为废单也须删除),"
                           "在分店设置此单为未传(单据查询窗口页面2有重置传送状态按钮),重传即可"));
        return;
    }
    const QString maker = h.asString(row, QStringLiteral("operator")).trimmed();
    if (Is_OperatorGroup == u"1" && !IsSameOperatorGroup(maker)) {
        ui::ShowMessage(QStringLiteral("你没有权利修改此单!"));
        return;
    }
    if (converting) {
        openConversion(row);
        return;
    }
    // Operator 01 is exempt. With the setting at 1, other operators can open just the orders
    // carrying their own name, and this holds for viewing too.
    if (g.Gs_OperatorId != u"01" && Is_UptOrderOnlyBySelf == u"1" && maker != g.Gs_Operator) {
        ui::ShowMessage(QStringLiteral("操作员不对，不能修改!"));
        return;
    }
    // This exact text becomes the window title below and is what FindOpenOrderWindow searches for.
    // The order number in it keeps two orders of one kind apart.
    const QString caption =
        QStringLiteral("修改") + OrderFindKindOf(kind).caption + QStringLiteral(" 单号：") + orderNo;
    if (QWidget* open = FindOpenOrderWindow(caption)) {
        ui::ShowMessage(QStringLiteral("注意!，已有打开此单修改窗口,同一单据同时只能打开一个修改窗口"));
        // Inside an MDI area the parent is the subwindow, which has to be made active there; a
        // free-standing window is just raised.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget()))
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        open->raise();
        open->activateWindow();
        return;
    }
    const ui::Answer a = ui::AskYesNoCancel(
        QStringLiteral("注意! 若仅查看单据不修改请选:[是]，若可能修改请选:[否]，返回选:[取消]"),
        QStringLiteral("系统提示"));
    if (a == ui::Answer::Cancel)
        return;
    // Yes means view only, No means the order may be changed. The checks on status, date and a
    // colleague's editing are skipped for viewing.
    const bool view = a == ui::Answer::Yes;
    const bool marks = g.USEORDERINUPTSTS.trimmed() == u"1";
    // The same text is used to ask for an editing notice and to write the log entry, so both calls
    // must keep using this one variable.
    const QString mark = QStringLiteral("在改") + OrderFindKindOf(kind).caption;
    if (!view) {
        if (h.asString(row, QStringLiteral("sts")).trimmed() == u"8") {
            ui::ShowMessage(QStringLiteral("已核状态单据不能再修改!"));
            return;
        }
        // The order date is compared with Gd_UptOrderDate; an earlier order needs the
        // TIMELIMT_MODI right unless SYS_UPTORDERDAYSEL is 0.
        if (g.SYS_UPTORDERDAYSEL != u"0" &&
            !core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_MODI"), false) &&
            h.value(row, QStringLiteral("order_date")).toDateTime() < g.Gd_UptOrderDate) {
            ui::ShowMessage(QStringLiteral("此单日期不在可允许修改日期范围内!"));
            return;
        }
        if (marks) {
            const QString notice = core::GetEditingNotice(mark, orderNo);
            if (!notice.isEmpty()) {
                ui::ShowMessage(notice);
                return;
            }
        }
    }
    QWidget* w = nullptr;
    try {
        w = openOrder(row, view);
    } catch (const db::DbError& e) {
        ui::ShowError(e.text());
        return;
    }
    if (!w)
        return;
    // Set after loading, so it replaces any title the order window gave itself, and before the
    // window is registered, so a second attempt finds it.
    w->setWindowTitle(caption);
    // Written once the order has opened; a failed load returns above and leaves no editing mark
    // behind.
    if (!view && marks)
        core::WriteOpLog(mark, orderNo);
    // The window for kind 8 comes from core::OpenTill and is not passed to showChildWindow here.
    // It is still registered, so the check for an already open window covers it.
    if (kind != 8)
        showWindow(w);
    else
        openedWindows().append(w);
}

namespace {

// The order window's selector shows the store the order was stored with, when it lists it (it is
// filled only where partners are kept per store), and is fixed there: the order keeps its store
// whatever the query's own box shows.
template <class Form> void showOrderStore(Form& w, const QString& store) {
    // Works for both order forms because they share the names cb_storeList and cb_storeListClick.
    QComboBox* list = w.cb_storeList;
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).section(u'-', 0, 0).trimmed() == store) {
            list->setCurrentIndex(i);
            // Setting the index in code does not raise the activated signal, so the handler is
            // called directly.
            w.cb_storeListClick();
            break;
        }
    // Locked even when no entry matched, so the order cannot be moved to another store from its
    // own window.
    list->setEnabled(false);
}

} // namespace

// Creates the window for a saved order but leaves title and display to editBtnClick. Kinds 0, 1, 6
// and 9 use TBookInForm, kind 8 the till, and the rest TBookSellForm. Database errors are passed
// on to the caller.
QWidget* TBookInFindForm::openOrder(int row, bool view) {
    const int kind = Ii_SelOrderType;
    const db::ResultList& h = TQ_BookInFind;
    const QString orderNo = h.asString(row, QStringLiteral("order_no")).trimmed();
    const QString store = h.asString(row, QStringLiteral("store_no")).trimmed();
    const QString opType = view ? QStringLiteral("view") : QStringLiteral("update");
    if (kind == 8)
        return core::OpenTill(this, store, orderNo, opType);
    const QString ctype = h.asString(row, QStringLiteral("ctype")).trimmed();
    if (kind == 0 || kind == 1 || kind == 6 || kind == 9) {
        auto* w = new orders::TBookInForm(ctype);
        // The store comes before the load, because an order number is looked up within a store.
        w->SetStoreNO(store);
        w->OpenSavedOrder(orderNo, opType);
        if (cbx_store->isVisibleTo(this) && cbx_store->isChecked())
            showOrderStore(*w, store);
        return w;
    }
    auto* w = new orders::TBookSellForm(ctype);
    w->SetStoreNO(store);
    w->OpenSavedOrder(orderNo, opType);
    // These two come from the header row and are set after loading. The column tax_no, captioned
    // as business manager, feeds Is_SaleMan.
    w->Is_Cclass = h.asString(row, QStringLiteral("cclass")).trimmed();
    w->Is_SaleMan = h.asString(row, QStringLiteral("tax_no")).trimmed();
    if (cbx_store->isVisibleTo(this) && cbx_store->isChecked())
        showOrderStore(*w, store);
    return w;
}

// Opens a new document prefilled from the selected order. Unlike openOrder it shows the window and
// handles database errors itself, returning null after a failure. Kinds 6 and 7 load the order in
// convert mode; for the others the chosen text selects a purchase return, a sale or a
// distribution.
QWidget* TBookInFindForm::openConversion(int row) {
    const int kind = Ii_SelOrderType;
    const db::ResultList& h = TQ_BookInFind;
    const QString orderNo = h.asString(row, QStringLiteral("order_no")).trimmed();
    const QString store = h.asString(row, QStringLiteral("store_no")).trimmed();
    const QString item = cb_covList->currentText();
    QWidget* w = nullptr;
    try {
        if (kind == 6) {
            auto* in = new orders::TBookInForm(QStringLiteral("X"));
            // Assigned before the loading calls in this and the other branches, so the catch block
            // can delete a form whose load failed partway.
            w = in;
            in->SetStoreNO(store);
            in->OpenSavedOrder(orderNo, QStringLiteral("convert"));
        } else if (kind == 7) {
            auto* sell = new orders::TBookSellForm(QStringLiteral("Y"));
            w = sell;
            sell->SetStoreNO(store);
            // Kind 7 uses one form type for both targets, and the third argument tells them apart.
            sell->OpenSavedOrder(orderNo, QStringLiteral("convert"),
                                 item == u"转分发单" ? QStringLiteral("转分发") : QStringLiteral("转批销"));
        } else if (item == u"转进货退货单") {
            auto* in = new orders::TBookInForm(QStringLiteral("B"));
            w = in;
            in->SetStoreNO(store);
            in->OpenSalesReturnForConversion(orderNo);
        } else {
            auto* sell =
                new orders::TBookSellForm(item == u"转分发单" ? QStringLiteral("D") : QStringLiteral("S"));
            w = sell;
            // The source's document type goes along with store and number, because the form itself
            // was created with the type of the target.
            sell->OpenConvertSource(OrderFindKindOf(kind).ctype, store, orderNo);
        }
    } catch (const db::DbError& e) {
        delete w;
        ui::ShowError(e.text());
        return nullptr;
    }
    showWindow(w);
    return w;
}

void TBookInFindForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closing schedules the deletion of this form, so the method returns at once and the key
        // is not passed on.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Makes Return in the header grid open the order, like a double-click. Returning true keeps the
// key from the grid; the lines grid has the same filter installed, but its events pass through
// unchanged.
bool TBookInFindForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The box for deleting without changing stock is usable only with the UNMODILIB_DELE right. The
// right is read at the time of the call, so the box reflects a new operator once this has run
// again.
void TBookInFindForm::OperatorChanged() {
    cbx_UnDoLib->setEnabled(core::HasRight(core::G().Gs_StoreNo, QStringLiteral("UNMODILIB_DELE"), false));
}

} // namespace stock
