/*
 * Builds and runs the entry window for one purchase-side order: a header row in TQ_BookIn
 * (wq_loading), its lines in TQ_BookInInfo, and the totals beneath. The constructor builds the
 * widgets, connects them and ends in FormCreate, which applies settings and the order kind in
 * Is_Ctype and finishes with NewOrder; FormShow follows at the first showing. The kind decides
 * titles, visible columns, whether the partner is fixed and how the header is written back. A
 * changed line passes through tally_ before updateTotals shows the sums. Is_OpType tells a new
 * order from a stored one, and Ii_ClientID holds the partner found.
 */
#include "orders/BookInForm.h"
#include "orders/FM_DisbtBook.h"
#include "orders/TotalsFigures.h"

#include "core/AppPaths.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "orders/HandlerGuard.h"
#include "orders/LineTally.h"
#include "orders/OrderFormParts.h"
#include "orders/OrderGridParts.h"
#include "orders/PurchaseLines.h"
#include "orders/PurchaseSave.h"
#include "orders/SellLinesModel.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orders {

namespace {

// "#,###,##0.00"
QString grouped(double v) {
    // The locale is fixed to English so that grouping and decimal point do not follow the system:
    // 1234567.8 gives 1,234,567.80 and 0.5 gives 0.50.
    return QLocale(QLocale::English).toString(v, 'f', 2);
}

// Reads a fee box as a number, with 0 for an empty or unparsable text. The box's validator limits
// the characters and not their arrangement, so a lone minus or 1.2.3 can be typed and counts as 0
// here.
double feeOf(const QLineEdit* e) {
    bool ok = false;
    const double v = e->text().trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// The grid's columns in their standard order: field, title.
static const QList<std::pair<QString, QString>>& lineColumns() {
    // Built once and handed out by reference. The titles of lib_no and tempnumber are the general
    // ones; FormCreate sets them again for the order kind after the saved layout is loaded.
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("seq_no"), QStringLiteral("序号")},
        {QStringLiteral("publish"), QStringLiteral("出版社")},
        {QStringLiteral("book_name"), QStringLiteral("名称")},
        {QStringLiteral("price"), QStringLiteral("单价")},
        {QStringLiteral("lib_no"), QStringLiteral("仓号")},
        {QStringLiteral("book_num"), QStringLiteral("数量")},
        {QStringLiteral("discount"), QStringLiteral("折扣")},
        {QStringLiteral("sell_discount"), QStringLiteral("批销折扣")},
        {QStringLiteral("tempnumber"), QStringLiteral("实到数量")},
        {QStringLiteral("originnumber"), QStringLiteral("原初数")},
        {QStringLiteral("number_c"), QStringLiteral("差错数")},
        {QStringLiteral("lib_position"), QStringLiteral("货位号")},
        {QStringLiteral("money_m"), QStringLiteral("码洋")},
        {QStringLiteral("money_s"), QStringLiteral("实洋")},
        {QStringLiteral("isbn"), QStringLiteral("ISBN")},
        {QStringLiteral("self_no"), QStringLiteral("自编号")},
        {QStringLiteral("author"), QStringLiteral("作者")},
        {QStringLiteral("self_class"), QStringLiteral("自定类别")},
        {QStringLiteral("discount_price"), QStringLiteral("折后价")},
        {QStringLiteral("remark"), QStringLiteral("备注")},
        {QStringLiteral("add_mesg"), QStringLiteral("其它信息")},
        {QStringLiteral("pub_no"), QStringLiteral("刊号")},
        {QStringLiteral("publish_date"), QStringLiteral("出版日期")},
        {QStringLiteral("pub_time"), QStringLiteral("版次")},
        {QStringLiteral("pack_num"), QStringLiteral("册/包")},
        {QStringLiteral("pack"), QStringLiteral("包+册")},
        {QStringLiteral("media"), QStringLiteral("介质")},
        {QStringLiteral("in_mode"), QStringLiteral("购销方式")},
        {QStringLiteral("book_id"), QStringLiteral("书目编号")},
    };
    return columns;
}

// The order of the calls matters: the layout and connectHandlers use pointers that the build
// functions fill, and FormCreate writes to those widgets and to model_, so it comes last.
TBookInForm::TBookInForm(const QString& kind, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookInForm"));
    // Closing hides the window and does not destroy it, so its owner may show the same object
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    TQ_BookIn.setObjectName(QStringLiteral("TQ_BookIn"));
    TQ_LibNo.setObjectName(QStringLiteral("TQ_LibNo"));
    setStyleSheet(
        QStringLiteral("TBookInForm, QWidget#HeaderPanel, QWidget#TotalsPanel { background: #87CEEB; }"));
    buildButtons();
    buildHeader();
    buildLines();
    buildTotals();
    // The header and totals panels are locals of their build functions, so they are found again by
    // object name. Renaming either one means changing the name here too.
    LayOutOrderWindow(this, Img_Kind,
                      {AddBtn, SaveBtn, PrintBtn, BTN_MADD, BTN_MDel, Btn_History, Btn_Dist, Btn_CovIn,
                       Btn_UptAll, Btn_ReSetLib, CloseBtn},
                      findChild<QWidget*>(QStringLiteral("HeaderPanel")), GB_Lines,
                      findChild<QWidget*>(QStringLiteral("TotalsPanel")));
    connectHandlers();
    FormCreate(kind);
}

TBookInForm::~TBookInForm() = default;

void TBookInForm::buildButtons() {
    // The pointer is taken by reference, so each call fills the member itself.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
        b = MakeOrderButton(this, name, caption);
    };
    // The letter after the ampersand becomes the Alt key of the button, as Alt+N here. Each letter
    // is used once among these captions, since a shared one would be ambiguous and click neither
    // button.
    button(AddBtn, "AddBtn", QStringLiteral("&N新单"));
    button(SaveBtn, "SaveBtn", QStringLiteral("&S保存"));
    button(PrintBtn, "PrintBtn", QStringLiteral("&P打印"));
    button(CloseBtn, "CloseBtn", QStringLiteral("&O退出"));
    button(Btn_Dist, "Btn_Dist", QStringLiteral("&D分发"));
    button(Btn_CovIn, "Btn_CovIn", QStringLiteral("转进货"));
    button(BTN_MDel, "BTN_MDel", QStringLiteral("&L删除"));
    button(BTN_MADD, "BTN_MADD", QStringLiteral("&B选书"));
    button(Btn_History, "Btn_History", QStringLiteral("&H进销史"));
    button(Btn_ReSetLib, "Btn_ReSetLib", QStringLiteral("重置仓号"));
    button(Btn_UptAll, "Btn_UptAll", QStringLiteral("&A统一"));
    PrintBtn->setEnabled(false);
    // Hidden explicitly, which is what isHidden reports; NewOrder relies on that to know whether
    // the conversion columns need to be put back.
    Btn_CovIn->setVisible(false);
}

void TBookInForm::buildHeader() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("HeaderPanel"));
    panel->setAutoFillBackground(true);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    // Creates a line edit in the panel and stores it in the member passed by reference. The
    // optional pattern must match the whole text, which restricts the characters typed but does
    // not make the text a valid number. The validator belongs to the edit and goes with it.
    auto edit = [panel](QLineEdit*& e, const char* name, int width, const char* rx = nullptr) {
        e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(width);
        if (rx)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(rx)), e));
    };
    auto combo = [panel](QComboBox*& c, const char* name, int width) {
        c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(width);
    };
    auto label = [panel](const QString& t) { return new QLabel(t, panel); };
    edit(CT_Client_ID, "CT_Client_ID", 60);
    CT_Client_ID->setMaximumWidth(90);
    combo(CT_Client_Name, "CT_Client_Name", 180);
    combo(CT_Mode, "CT_Mode", 80);
    edit(CT_Discount, "CT_Discount", 50, "[0-9.+\\-]*");
    CT_Discount->setMaximumWidth(70);
    edit(CT_Allot_no, "CT_Allot_no", 80);
    CT_Allot_no->setMaxLength(20);
    edit(CT_Remark, "CT_Remark", 120);
    Lb_ToDate = label(QStringLiteral("结算期限"));
    CT_To_Date = new QDateEdit(panel);
    CT_To_Date->setObjectName(QStringLiteral("CT_To_Date"));
    CT_To_Date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    CT_To_Date->setCalendarPopup(true);
    combo(cbx_man, "cbx_man", 80);
    edit(Et_OtherFee, "Et_OtherFee", 60, "[0-9.\\-]*");
    combo(cb_SendMode, "cb_SendMode", 80);
    cbx_DirectDist = new QCheckBox(QStringLiteral("立即分发"), panel);
    cbx_DirectDist->setObjectName(QStringLiteral("cbx_DirectDist"));
    cbx_DirectDist->setEnabled(false);
    combo(cb_storeList, "cb_storeList", 100);
    // Stays hidden unless FormCreate finds more than one store and the setting that offers a
    // choice of store.
    cb_storeList->setVisible(false);
    edit(Et_BookNum, "Et_BookNum", 50, "[0-9+\\-%]*");
    combo(cb_UptType, "cb_UptType", 80);
    cb_UptType->addItems(OrderUptTypes());
    edit(Et_AddMesg, "Et_AddMesg", 100);
    combo(cb_LibList, "cb_LibList", 80);
    combo(cb_LibType, "cb_LibType", 70);
    cb_LibType->addItems({QStringLiteral("转入仓"), QStringLiteral("转出仓")});
    // Shown by FormCreate for the kinds with a fixed partner.
    cb_LibType->setVisible(false);
    QHBoxLayout* qryRow = QryBar.Build(panel);
    combo(cb_QueryType, "cb_QueryType", 70);
    cb_QueryType->addItems(OrderBookCodeKinds());
    edit(CT_ISBN, "CT_ISBN", 140);
    ui::SetScannerBox(this, CT_ISBN);
    cbx_jump = new QCheckBox(QStringLiteral("跳转"), panel);
    cbx_jump->setObjectName(QStringLiteral("cbx_jump"));
    cbx_jump->setChecked(true);
    cbx_LinkHist = new QCheckBox(QStringLiteral("关联"), panel);
    cbx_LinkHist->setObjectName(QStringLiteral("cbx_LinkHist"));
    cbx_LineSele = new QCheckBox(QStringLiteral("双击整行选中"), panel);
    cbx_LineSele->setObjectName(QStringLiteral("cbx_LineSele"));
    // With click focus the Tab key passes over the check boxes, so keyboard entry is not held up
    // by them.
    for (QCheckBox* c : {cbx_jump, cbx_LinkHist, cbx_LineSele, cbx_IsFiltered, cbx_DirectDist})
        c->setFocusPolicy(Qt::ClickFocus);

    AddOrderTermsRow(this, panel, g, QStringLiteral("供货单位"));
    // From here the columns alternate label and field, 0 to 9. The wide rows span several: the row
    // for uniform changes takes columns 3 to 7 and leaves 8 to cbx_DirectDist, and the query and
    // book code rows take 1 to 9.
    g->addWidget(label(QStringLiteral("对方单号")), 1, 0);
    g->addWidget(CT_Allot_no, 1, 1);
    g->addWidget(label(QStringLiteral("备注")), 1, 2);
    g->addWidget(CT_Remark, 1, 3);
    g->addWidget(label(QStringLiteral("其它费用")), 1, 4);
    g->addWidget(Et_OtherFee, 1, 5);
    g->addWidget(label(QStringLiteral("发货方式")), 1, 6);
    g->addWidget(cb_SendMode, 1, 7);
    g->addWidget(label(QStringLiteral("业务员")), 1, 8);
    g->addWidget(cbx_man, 1, 9);
    g->addWidget(label(QStringLiteral("统一数量")), 2, 0);
    g->addWidget(Et_BookNum, 2, 1);
    g->addWidget(label(QStringLiteral("统一")), 2, 2);
    g->addLayout(
        OrderWidgetRow({cb_UptType, Et_AddMesg, label(QStringLiteral("仓库")), cb_LibType, cb_LibList}), 2, 3,
        1, 5);
    g->addWidget(cbx_DirectDist, 2, 8);
    g->addWidget(label(QStringLiteral("查书指定")), 3, 0);
    g->addLayout(qryRow, 3, 1, 1, 9);
    g->addWidget(label(QStringLiteral("书号")), 4, 0);
    g->addLayout(OrderWidgetRow({cb_QueryType, CT_ISBN, cbx_jump, cbx_LinkHist, cbx_LineSele}), 4, 1, 1, 9);
    // Spare width goes to the column that holds the remark.
    g->setColumnStretch(3, 1);

    // Each call places its second widget right after its first, so the chain has to be given from
    // front to back. It leads from the partner through the header to CT_ISBN, past the boxes for
    // uniform changes.
    setTabOrder(CT_Client_ID, CT_Client_Name);
    setTabOrder(CT_Client_Name, CT_Mode);
    setTabOrder(CT_Mode, CT_Discount);
    setTabOrder(CT_Discount, CT_To_Date);
    setTabOrder(CT_To_Date, CT_Allot_no);
    setTabOrder(CT_Allot_no, CT_Remark);
    setTabOrder(CT_Remark, Et_OtherFee);
    setTabOrder(Et_OtherFee, cb_SendMode);
    setTabOrder(cb_SendMode, cbx_man);
    setTabOrder(cbx_man, CT_ISBN);
}

void TBookInForm::buildLines() {
    Grid = MakeOrderLinesGrid(this, GB_Lines, [this] { guard([this] { GridEnter(); }); });

    // The dataset is set up before the model is made on it, and the hooks below are in place
    // before FormCreate first opens the lines.
    SetupPurchaseLines(TQ_BookInInfo);
    model_ = new SellLinesModel(&TQ_BookInInfo, this);
    ShowOrderLineColumns(model_, lineColumns(),
                         {"seq_no", "publish", "book_name", "price", "money_m", "money_s", "isbn", "self_no",
                          "author", "pub_no", "publish_date", "media", "book_id"});
    model_->bindView(Grid);
    TQ_BookInInfo.OnFieldChange = [this](db::Dataset&, int field) { lineFieldChanged(field); };
    TQ_BookInInfo.BeforePost = [this](db::Dataset&) { beforeLinePost(); };
    ClearRefusalMarkOutOfEdit(TQ_BookInInfo, this, Ib_PostError);
    // Lb_QueryLib switches the reaction to a moved cursor on and off; FormCreate and NewOrder both
    // leave it on.
    TQ_BookInInfo.AfterScroll = [this](db::Dataset&) {
        if (Lb_QueryLib)
            guard([this] { LineScrolled(); });
    };
    // Before the totals' own reaction to a changed line, so that they find the line counted.
    tally_ = new LineTally(
        TQ_BookInInfo, [](const db::Dataset& lines, int row, int) { return PurchaseLineFigures(lines, row); },
        this);
    // While totalsHeld_ is set, a changed line leaves the displayed totals as they were. Whoever
    // holds them has to call updateTotals after letting go, or the labels stay behind the lines.
    OnOrderLinesChanged(TQ_BookInInfo, this, [this] {
        if (!totalsHeld_)
            updateTotals();
    });
}

void TBookInForm::buildTotals() {
    // Two rows: the order's figures above, the money paid and the second save button below. On
    // one row they outgrow a 1024-pixel screen as soon as an order reaches a million.
    const OrderTotalsRows rows = MakeOrderTotalsRows(this);
    rows.panel->setAutoFillBackground(true);
    AddOrderFigures(rows, ST_RecNum, &ST_LIB, ST_BookNum, ST_MoneyM, ST_MoneyS, ST_DiscountSum,
                    ST_AveDiscount);
    // This label and its figure are hidden by NewOrder and appear once SetMoneyNoDisp runs on an
    // order that has lines.
    AddOrderMoneyNo(rows, QStringLiteral("应结款:"), Lb_MoneyNo, ST_MoneyNo);
    rows.payment->addStretch();
    AddOrderCash(rows, QStringLiteral("付出"), Et_Cash, Et_Change);
    // Alt+S belongs to the toolbar's 保存: one key, one button.
    SaveBtn2 = MakeOrderButton(rows.panel, "SaveBtn2", QStringLiteral("保存"));
    rows.payment->addWidget(SaveBtn2);
}

void TBookInForm::connectHandlers() {
    // Connects a button to a member function and runs it inside guard, so the handlers listed
    // below need no wrapper of their own.
    auto on = [this](QPushButton* b, void (TBookInForm::*handler)()) {
        ui::connectGuarded(b, &QPushButton::clicked, this,
                           [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    on(AddBtn, &TBookInForm::AddBtnClick);
    on(SaveBtn, &TBookInForm::SaveBtnClick);
    // Both save buttons run the same handler and should be enabled and disabled together:
    // clearEditMark and Et_CashEnter ask SaveBtn alone whether saving is possible.
    on(SaveBtn2, &TBookInForm::SaveBtnClick);
    on(PrintBtn, &TBookInForm::PrintBtnClick);
    on(Btn_CovIn, &TBookInForm::Btn_CovInClick);
    on(Btn_Dist, &TBookInForm::Btn_DistClick);
    on(BTN_MDel, &TBookInForm::BTN_MDelClick);
    on(BTN_MADD, &TBookInForm::BTN_MADDClick);
    on(Btn_History, &TBookInForm::Btn_HistoryClick);
    on(Btn_ReSetLib, &TBookInForm::Btn_ReSetLibClick);
    on(Btn_UptAll, &TBookInForm::Btn_UptAllClick);
    ui::connectGuarded(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    ConnectOrderHeader(this);
    ConnectOrderLinesGrid(this, Grid, model_, TQ_BookInInfo, Ls_LastCol, cbx_LineSele,
                          [this](const QString& field) { guard([&] { QuantityColumnLeft(field); }); });
    // The form's event filter sees the events of these widgets before the widgets do. The list
    // type is spelled out because the pointers are of different classes and no common type would
    // be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{
             CT_Client_ID, CT_Client_Name, CT_Mode,      cb_SendMode, cbx_man,   cb_QueryType,
             cb_LibList,   cb_LibType,     cb_QryItem,   cb_QrySign,  cb_QryStr, CT_ISBN,
             CT_Discount,  Et_OtherFee,    Et_Cash,      Et_BookNum,  Grid,      CT_Remark,
             CT_To_Date,   CT_Allot_no,    cb_storeList, Et_AddMesg,  Et_QryStr, cb_UptType})
        w->installEventFilter(this);
}

// --- creation, showing, new order -----------------------------------------------------------

void TBookInForm::FormCreate(const QString& kind) {
    core::RunState& g = core::G();
    Is_OpType = QStringLiteral("insert");
    Is_Ctype = kind;
    // A kind outside the four handled here falls back to I, so the later comparisons meet one of
    // these letters and nothing else.
    if (Is_Ctype != u"I" && Is_Ctype != u"B" && Is_Ctype != u"X" && Is_Ctype != u"L")
        Is_Ctype = QStringLiteral("I");
    Lb_QueryLib = true;
    cb_QueryType->setCurrentText(g.DEF_USEBOOKCODE);
    Settings = PurchaseSettings::Read();
    CT_Remark->setMaxLength(Settings.RmkLenOrder);
    if (Settings.OnlyUseOrderFilter == u"1")
        Btn_QryAdd->setEnabled(false);
    decideTimeLimit();
    // The order belongs to the user's own store until cb_storeListClick takes another from the
    // selector.
    Is_StoreNO = g.Gs_StoreNo;
    if (g.Gi_StoreCnt > 1 && g.MTICLIENTIDTYPE == u"1") {
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            g.Gs_StoreNo);
        cb_storeList->setVisible(true);
    }
    if (g.ORDERALLCLIENT == u"1")
        core::FillClientCombo(CT_Client_Name, QStringLiteral("P"), g.Gs_StoreNo);
    core::LoadDictToCombo(CT_Mode, QStringLiteral("WQ_BOOKOUT"), 0);
    if (Is_Ctype == u"I" || Is_Ctype == u"B") {
        // The setting holds a dictionary id, not a position in the list: -1 leaves the mode
        // unselected, and another value is turned into its word and searched for in the combo.
        // With the default 1, a word that is unknown or not listed selects the first entry, or
        // nothing when the combo is empty.
        const QString def =
            core::GetConfigValue(QStringLiteral("DEFMODEIDLOAD"), QStringLiteral("1")).trimmed();
        if (def == u"-1") {
            CT_Mode->setCurrentIndex(-1);
        } else {
            const QString word = core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), def.toInt());
            const int i = word.isEmpty() ? -1 : CT_Mode->findText(word);
            CT_Mode->setCurrentIndex(i >= 0 ? i : (CT_Mode->count() > 0 ? 0 : -1));
        }
    }
    // Read after the default has been selected and before NewOrder runs, since NewOrder finds the
    // mode again by this text for each new order.
    Is_DefModeName = CT_Mode->currentText();
    core::LoadDictToCombo(cb_SendMode, QStringLiteral("WQ_SENTMODE"), 0);
    core::FillComboFromSql(cbx_man, QStringLiteral("select name from wq_operator where store_no=:s"),
                           QStringLiteral("name"), -1, {{QStringLiteral("s"), g.Gs_StoreNo}});
    // An operator who is not in the list gives index -1, which leaves the box unselected.
    cbx_man->setCurrentIndex(cbx_man->findText(g.Gs_Operator));

    // There is no choice of warehouse with fewer than two of them or when the user is tied to one.
    // With three warehouses, user warehouse 0 leaves lib_no editable, while user warehouse 2 makes
    // it read-only and disables the reset button.
    const bool oneLib = g.Gi_LibCnt < 2 || g.Gi_UserLibNo > 0;
    Btn_ReSetLib->setEnabled(!oneLib);
    model_->setFieldReadOnly(QStringLiteral("lib_no"), oneLib);
    if (oneLib)
        OpenGoneLibCells(model_);
    model_->setFieldReadOnly(QStringLiteral("price"), g.Gs_InUpdatePrice != u"1");
    TQ_LibNo.setSql(QStringLiteral("select * from wq_lib_info"));
    TQ_LibNo.open();
    // The warehouses of this store only: another store's warehouse of the same name would stand
    // beside it and give its number to every line.
    for (int r = 0; r < TQ_LibNo.recordCount(); ++r)
        if (TQ_LibNo.valueAt(r, TQ_LibNo.fieldIndex(QStringLiteral("store_no"))).toString().trimmed() ==
            g.Gs_StoreNo.trimmed())
            cb_LibList->addItem(
                TQ_LibNo.valueAt(r, TQ_LibNo.fieldIndex(QStringLiteral("lib_name"))).toString().trimmed(),
                TQ_LibNo.valueAt(r, TQ_LibNo.fieldIndex(QStringLiteral("id"))));
    cb_LibList->setCurrentIndex(cb_LibList->count() > 0 ? 0 : -1);

    // A kind with a fixed partner works with partner number 2 from the start; the others begin at
    // 0, meaning none found yet. NewOrder sets the same values again for each order.
    const PurchaseKindLook& look = PurchaseLookOf(Is_Ctype);
    Ii_ClientID = look.partnerFixed ? 2 : 0;
    if (look.partnerFixed)
        cb_LibType->setVisible(true);
    openEmptyHeader();
    openEmptyLines();
    ui::LoadGridColumns(Grid, ui::COLPOS_BOOKIN, OrderColumnSamples());
    // The two warehouse titles are the kind's: a layout last saved by a transfer window carries
    // its 转入仓 and 转出仓, which name nothing on the other kinds.
    const bool transfer = Is_Ctype == u"L";
    model_->setCaption(QStringLiteral("lib_no"),
                       transfer ? QStringLiteral("转入仓") : QStringLiteral("仓号"));
    model_->setCaption(QStringLiteral("tempnumber"),
                       transfer ? QStringLiteral("转出仓") : QStringLiteral("实到数量"));
    // The rules of the kind decide the columns shown, whatever the saved layout says; a column
    // shown is at least as wide as its title.
    auto show = [this](const char* f, bool on, int width = 0) {
        // A field without a column gives a negative index and is passed over. These calls must
        // stay after LoadGridColumns, or the saved layout would undo the visibility and widths set
        // here.
        const int c = ColumnOf(QLatin1String(f));
        if (c < 0)
            return;
        Grid->setColumnHidden(c, !on);
        if (on && width > 0)
            Grid->setColumnWidth(c, std::max(width, ui::FittedColumnWidth(Grid, c)));
    };
    show("sell_discount", Is_Ctype == u"I" && Settings.InputInDiscSellDisc == u"1", 60);
    show("lib_position", g.LIB_POSITION == u"1", 65);
    show("originnumber", false);
    show("number_c", false);
    show("tempnumber", Is_Ctype == u"L", 42);
    if (Is_Ctype == u"L")
        show("lib_no", true, 42);
    if (look.quantityRed)
        model_->setRedField(QStringLiteral("book_num"));
    // Comes last because it uses the default mode name, the kind and the update rules prepared
    // above, and leaves the window ready for entry.
    NewOrder();
}

void TBookInForm::openEmptyHeader() {
    // Dropping the previous result also drops the order that was in the window. The new one has no
    // rows but still carries the columns of wq_loading, and the statement for writing back is
    // chosen by the kind.
    TQ_BookIn.close();
    // No order has an empty number: the key index finds no row at once, where a constant false
    // condition still reads every stored row.
    TQ_BookIn.setSql(QStringLiteral("select * from wq_loading where store_no='' and order_no=''"));
    TQ_BookIn.setUpdateSql(PurchaseHeaderUpdateSql(Is_Ctype));
    TQ_BookIn.open();
}

void TBookInForm::openEmptyLines() {
    TQ_BookInInfo.close();
    // No order has an empty number: the key index finds no row at once, where a constant false
    // condition still reads every stored row.
    TQ_BookInInfo.setSql(PurchaseLinesSql(QStringLiteral("and a.store_no='' and a.order_no=''")));
    TQ_BookInInfo.open();
}

void TBookInForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event also comes when the window is hidden and shown again or restored, so the flag
    // keeps FormShow from resetting partner and focus in the middle of an order.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TBookInForm::FormShow() {
    const PurchaseKindLook& look = PurchaseLookOf(Is_Ctype);
    // Rows grow with the user's font but never fall below 22 pixels: size 9 gives 20 and is raised
    // to 22, size 12 gives 26.
    Grid->verticalHeader()->setDefaultSectionSize(std::max(22, core::G().PERSON_FONTSIZE * 2 + 2));
    if (!look.picture.isEmpty()) {
        // A picture that cannot be loaded leaves the label as it is.
        const QPixmap pic(core::ProgramFolder() + u'/' + look.picture);
        if (!pic.isNull())
            Img_Kind->setPixmap(pic);
    }
    // For a stored order the partner number is taken from the box, because NewOrder had set it to
    // 0 while the window was being created.
    if (Is_OpType == u"update" && !look.partnerFixed)
        Ii_ClientID = CT_Client_ID->text().trimmed().toInt();
    if (look.partnerFixed)
        CT_ISBN->setFocus();
    else
        CT_Client_ID->setFocus();
}

void TBookInForm::NewOrder() {
    const PurchaseKindLook& look = PurchaseLookOf(Is_Ctype);
    setWindowTitle(PurchaseLookOf(Is_Ctype).name + QStringLiteral(" (按保存生成单号)"));
    GB_Lines->setTitle(look.lineGroup);
    Lb_ToDate->setText(look.toDateLabel);
    Btn_Dist->setText(look.distButton);
    CT_Client_ID->setEnabled(!look.partnerFixed);
    CT_Client_Name->setEnabled(!look.partnerFixed);
    Ii_ClientID = look.partnerFixed ? 2 : 0;
    // Must run before the fields below are reset: it needs Is_OpType still at update, the old
    // order still in TQ_BookIn and the save button in its former state. Moved further down, it
    // would leave the old order marked as being edited.
    clearEditMark();
    Is_OpType = QStringLiteral("insert");
    Is_ClientOno.clear();
    Is_OrderNO.clear();
    Is_CovSaleKind.clear();
    Is_CovSaleOrderNo.clear();
    ITs_CovQuery.clear();
    PrintBtn->setEnabled(false);
    SaveBtn->setEnabled(true);
    SaveBtn2->setEnabled(true);
    CT_Client_ID->clear();
    CT_Client_Name->setCurrentIndex(-1);
    CT_Client_Name->setEditText(QString());
    CT_Discount->clear();
    CT_Mode->setCurrentIndex(CT_Mode->findText(Is_DefModeName));
    CT_Allot_no->clear();
    CT_Remark->clear();
    CT_ISBN->clear();
    Et_Cash->clear();
    Et_Change->clear();
    Et_OtherFee->clear();
    ST_LIB->setText(QStringLiteral("0"));
    BTN_MDel->setEnabled(true);
    BTN_MADD->setEnabled(true);
    // The settlement date starts 60 days ahead, so an order begun on 1 March proposes 30 April.
    CT_To_Date->setDate(QDate::currentDate().addDays(60));
    openEmptyHeader();
    openEmptyLines();
    ST_MoneyNo->setText(QStringLiteral("0.00"));
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // whole window is not yet shown, and the columns would then not be put back.
    if (!Btn_CovIn->isHidden()) {
        Btn_CovIn->setVisible(false);
        setConversionColumns(false);
    }
    Lb_MoneyNo->setVisible(false);
    ST_MoneyNo->setVisible(false);
    Lb_QueryLib = true;
    if (look.partnerFixed)
        CT_ISBN->setFocus();
    else
        CT_Client_ID->setFocus();
}

// Switches the grid for a conversion: the ordered quantity is locked, and the columns tempnumber
// and number_c appear. Switching back hides both, except tempnumber on kind L, where it holds the
// outgoing warehouse and has to stay visible.
void TBookInForm::setConversionColumns(bool on) {
    model_->setFieldReadOnly(QStringLiteral("book_num"), on);
    for (const char* f : {"tempnumber", "number_c"}) {
        const int c = ColumnOf(QLatin1String(f));
        if (c >= 0)
            Grid->setColumnHidden(
                c, !on && !(Is_Ctype == u"L" && QLatin1String(f) == QLatin1String("tempnumber")));
    }
}

void TBookInForm::clearEditMark() {
    // The mark is cleared only for a stored order that could be saved, with the setting on and the
    // header row still loaded, because the order number comes from that row. IB_DelUptLog then
    // keeps a second call from clearing it again.
    if (Is_OpType == u"update" && !IB_DelUptLog && SaveBtn->isEnabled() &&
        core::G().USEORDERINUPTSTS == u"1" && TQ_BookIn.isOpen() && !TQ_BookIn.isEmpty()) {
        core::ClearEditingLog(Is_Ctype, TQ_BookIn.asString(QStringLiteral("order_no")).trimmed(),
                              QStringLiteral("0"));
        IB_DelUptLog = true;
    }
}

// --- partner and money ------------------------------------------------------------------------

void TBookInForm::CT_Client_IDEnter() {
    // LookUpClient also returns true for an empty box, so the partner number is tested as well
    // before the focus moves on.
    if (LookUpClient() && Ii_ClientID > 0 && !PurchaseLookOf(Is_Ctype).partnerFixed)
        CT_Mode->setFocus();
}

bool TBookInForm::LookUpClient() {
    if (PurchaseLookOf(Is_Ctype).partnerFixed)
        return true; // a transfer's partner is always 2
    const QString code = CT_Client_ID->text().trimmed();
    // The typed text counts as looked up from here on, which ClientAsShown reads to avoid a second
    // search for the same text.
    CT_Client_ID->setModified(false);
    Ii_ClientID =
        core::FindClient(code, CT_Client_Name, QStringLiteral("P"), core::G().Gs_StoreNo, CT_Discount);
    if (Ii_ClientID > 0) {
        if (Is_Ctype == u"I" && Settings.SellDiscGetInDiscP == u"1")
            SetDiscAndSubS();
        // The box ends up with the number of the partner found, whatever code was typed to find
        // it.
        CT_Client_ID->setText(QString::number(Ii_ClientID));
    }
    // An empty box is not a failed search, so callers see false only when a code was given and no
    // partner matched.
    return Ii_ClientID > 0 || code.isEmpty();
}

bool TBookInForm::ClientAsShown() {
    // A number typed over the partner found, without Enter, is looked up as Enter would: no save
    // takes the partner the box no longer names.
    if (!CT_Client_ID->isModified() || LookUpClient())
        return true;
    CT_Client_ID->setFocus();
    return false;
}

void TBookInForm::CT_Client_NameSelect() {
    Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    if (Ii_ClientID <= 0)
        return;
    db::Query q = core::MainDb().exec(
        QStringLiteral("select ibdiscount,tot_money from wq_client where store_no=:s and id=:id"),
        {{QStringLiteral("s"), core::G().Gs_StoreNo}, {QStringLiteral("id"), Ii_ClientID}});
    if (q.next()) {
        // A partner without a stored discount leaves the box empty, which keeps it distinct from a
        // discount of 0.
        CT_Discount->setText(q.value(0).isNull() ? QString() : QString::number(q.value(0).toDouble()));
        If_AddSellDisc = q.value(1).toDouble();
    }
}

void TBookInForm::SetDiscAndSubS() {
    db::Query q = core::MainDb().exec(
        QStringLiteral(
            "select tot_money,ibdiscount from wq_client where store_no=:s and id=:id and ctype='P'"),
        {{QStringLiteral("s"), core::G().Gs_StoreNo}, {QStringLiteral("id"), Ii_ClientID}});
    // A partner number that is not stored with type P in this store gives 0, so the value of an
    // earlier partner is not carried over.
    If_AddSellDisc = q.next() ? q.value(0).toDouble() : 0.0;
}

void TBookInForm::cb_storeListClick() {
    // Only a store the selector lists is taken: a text it does not hold (left unfilled with one
    // partner list for every store) would leave the order of no store.
    if (cb_storeList->currentIndex() < 0)
        return;
    const QString t = cb_storeList->currentText();
    // The store number is the part before the first dash, so 01-East gives 01; a text without a
    // dash is taken whole. If nothing is left, the store chosen before stays.
    const int dash = t.indexOf(u'-');
    const QString no = (dash >= 0 ? t.left(dash) : t).trimmed();
    if (!no.isEmpty())
        Is_StoreNO = no;
}

void TBookInForm::SetClip() {
    // The text is taken from the labels, so the amounts are copied with the grouping and two
    // decimals seen on screen.
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + ST_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + ST_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + ST_BookNum->text());
}

core::OrderLineTotals TBookInForm::Totals() const {
    // Worked out from the lines dataset itself, whereas updateTotals reads the sums kept by
    // tally_.
    return core::orderLineTotals(TQ_BookInInfo);
}

void TBookInForm::updateTotals() {
    // The discount figures rest on the stored net amounts, while the net label shows moneyS. With
    // a list value of 200 and stored net amounts of 150, the discount is 50.00 and the average
    // 0.750. A list value of 0 leaves the average null, which avoids the division and shows as
    // 0.000.
    const LineTally::Sums s = tally_->sums();
    core::OrderLineTotals t;
    t.recNum = s.rows;
    t.bookNum = s.bookNum;
    t.moneyM = s.moneyM;
    t.moneyS = s.moneyS;
    t.discountSum = s.moneyM - s.storedMoneyS;
    if (s.moneyM != 0)
        t.avgDiscount = s.storedMoneyS / s.moneyM;
    ST_RecNum->setText(QString::number(t.recNum));
    ST_BookNum->setText(QString::number(t.bookNum));
    ST_MoneyM->setText(grouped(t.moneyM));
    ST_MoneyS->setText(grouped(t.moneyS));
    ST_DiscountSum->setText(QString::number(t.discountSum, 'f', 2));
    ST_AveDiscount->setText(t.avgDiscount.isNull() ? QStringLiteral("0.000")
                                                   : QString::number(t.avgDiscount.toDouble(), 'f', 3));
}

void TBookInForm::SetMoneyNoDisp() {
    // Without lines nothing is recalculated, and the labels keep their state.
    if (!TQ_BookInInfo.isOpen() || TQ_BookInInfo.isEmpty())
        return;
    Lb_MoneyNo->setVisible(true);
    ST_MoneyNo->setVisible(true);
    const double fee = feeOf(Et_OtherFee);
    const double net = Totals().moneyS;
    double shown = net + fee;
    if (Is_OpType != u"insert" && (Is_Ctype == u"I" || Is_Ctype == u"B") && !TQ_BookIn.isEmpty()) {
        const double paid = TQ_BookIn.oldValue(QStringLiteral("money_s")).toDouble() +
                            TQ_BookIn.oldValue(QStringLiteral("other_fee")).toDouble() -
                            TQ_BookIn.oldValue(QStringLiteral("money_no")).toDouble();
        shown -= paid;
    }
    ST_MoneyNo->setText(grouped(shown));
    // Change is the cash less the fee, less the net rounded to cents: cash 200, fee 10 and net
    // 185.554 give 4.45. An empty cash box leaves the change untouched.
    if (!Et_Cash->text().trimmed().isEmpty()) {
        const double cash = Et_Cash->text().trimmed().toDouble();
        Et_Change->setText(grouped((cash - fee) - std::round(net * 100.0) / 100.0));
    }
}

void TBookInForm::Et_OtherFeeExit() {
    SetMoneyNoDisp();
}

void TBookInForm::Et_CashEnter() {
    if (Et_Cash->text().trimmed().isEmpty())
        return;
    // The amounts are refreshed even when the order cannot be saved; the mode question and the
    // save below are reached only with the save button enabled.
    SetMoneyNoDisp();
    if (!SaveBtn->isEnabled())
        return;
    const QString mode = CT_Mode->currentText().trimmed();
    if (mode != u"现金" && mode != u"支票") {
        const bool cash = ui::AskYesNo(QStringLiteral("进货方式没有选为现金或支票，改为现金吗？"));
        CT_Mode->setCurrentIndex(CT_Mode->findText(cash ? QStringLiteral("现金") : QStringLiteral("支票")));
    }
    SaveBtnClick();
}

void TBookInForm::AddBtnClick() {
    // The question is asked only when there are lines to lose; an empty order is replaced at once.
    if (TQ_BookInInfo.recordCount() > 0 && !ui::AskYesNo(QStringLiteral("确认操作新单吗？")))
        return;
    NewOrder();
}

void TBookInForm::Btn_DistClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKDIST_INPUT"), true))
        return;
    if (!TQ_BookInInfo.isOpen() || TQ_BookInInfo.isEmpty())
        return;
    // The distribution window is made at the first use and kept for later ones. The form is its
    // parent, so it is destroyed together with the form.
    if (!IFM_DisbtBook)
        IFM_DisbtBook = new TFM_DisbtBook(this);
    IFM_DisbtBook->OpenFromPurchase();
}

void TBookInForm::decideTimeLimit() {
    const core::RunState& g = core::G();
    // A setting of 0 switches the time limit right off for everyone, and the user's own right is
    // then not looked up.
    Ib_TimeLimt_Right = g.SYS_UPTORDERDAYSEL.trimmed() != u"0" &&
                        core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_INPUT"), false);
}

void TBookInForm::OperatorChanged() {
    // What depends on the user is decided again here: the time limit right and whether prices may
    // be edited. The distribution window is told only if it has been created.
    decideTimeLimit();
    const core::RunState& g = core::G();
    model_->setFieldReadOnly(QStringLiteral("price"), g.Gs_InUpdatePrice != u"1");
    if (IFM_DisbtBook)
        IFM_DisbtBook->OperatorChanged();
}

} // namespace orders
