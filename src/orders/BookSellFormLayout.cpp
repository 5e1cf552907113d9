// How the sales-side order window is laid out: the toolbar, the header controls, the lines grid
// and the totals panel, with the lines dataset the grid shows.
#include "orders/BookSellForm.h"
#include "orders/OrderFormParts.h"
#include "orders/SellLinesModel.h"
#include "orders/TotalsFigures.h"
#include "ui/Prompts.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// The grid's columns: field, title.
const QList<std::pair<QString, QString>>& lineColumns() {
    // The list is built on the first call and kept for the life of the program, so the returned
    // reference stays valid for later callers. The field names must match those of the lines
    // dataset, which the form's methods also use as plain text, such as book_num and discount.
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("seq_no"), QStringLiteral("序号")},
        {QStringLiteral("publish"), QStringLiteral("出版社")},
        {QStringLiteral("book_name"), QStringLiteral("名称")},
        {QStringLiteral("price"), QStringLiteral("单价")},
        {QStringLiteral("lib_no"), QStringLiteral("仓号")},
        {QStringLiteral("book_num"), QStringLiteral("数量")},
        {QStringLiteral("discount"), QStringLiteral("折扣")},
        {QStringLiteral("tempnumber"), QStringLiteral("实际发货数量")},
        {QStringLiteral("originnumber"), QStringLiteral("订数")},
        {QStringLiteral("number_c"), QStringLiteral("差错数")},
        {QStringLiteral("money_m"), QStringLiteral("码洋")},
        {QStringLiteral("money_s"), QStringLiteral("实洋")},
        {QStringLiteral("lib_position"), QStringLiteral("货位号")},
        {QStringLiteral("isbn"), QStringLiteral("ISBN")},
        {QStringLiteral("self_no"), QStringLiteral("自编号")},
        {QStringLiteral("author"), QStringLiteral("作者")},
        {QStringLiteral("self_class"), QStringLiteral("自定类别")},
        {QStringLiteral("discount_price"), QStringLiteral("折后价")},
        {QStringLiteral("add_mesg"), QStringLiteral("其它信息")},
        {QStringLiteral("remark"), QStringLiteral("备注")},
        {QStringLiteral("in_mode"), QStringLiteral("购销方式")},
        {QStringLiteral("pub_no"), QStringLiteral("刊号")},
        {QStringLiteral("publish_date"), QStringLiteral("出版日期")},
        {QStringLiteral("pub_time"), QStringLiteral("版次")},
        {QStringLiteral("media"), QStringLiteral("介质")},
        {QStringLiteral("pack_num"), QStringLiteral("册/包")},
        {QStringLiteral("pack"), QStringLiteral("包+册")},
        {QStringLiteral("book_id"), QStringLiteral("书目编号")},
    };
    return columns;
}

} // namespace

// --- construction -------------------------------------------------------------------------

void TBookSellForm::buildButtons() {
    // The button pointer comes in by reference, so the new button lands directly in the form's own
    // member. In a caption, the letter after & becomes the Alt shortcut, so two buttons should not
    // share one.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
        b = MakeOrderButton(this, name, caption);
    };
    button(AddBtn, "AddBtn", QStringLiteral("&N新单"));
    button(SaveBtn, "SaveBtn", QStringLiteral("&S保存"));
    button(PrintBtn, "PrintBtn", QStringLiteral("&P打印"));
    button(CloseBtn, "CloseBtn", QStringLiteral("&O退出"));
    button(Btn_CovOut, "Btn_CovOut", QStringLiteral("转批销"));
    button(Btn_CalMoneyNoSum, "Btn_CalMoneyNoSum", QStringLiteral("查帐"));
    button(BTN_MDel, "BTN_MDel", QStringLiteral("&L删除"));
    button(BTN_MADD, "BTN_MADD", QStringLiteral("&B选书"));
    button(Btn_History, "Btn_History", QStringLiteral("&H进销史"));
    button(Btn_ReSetLib, "Btn_ReSetLib", QStringLiteral("重置仓号"));
    button(Btn_UptAll, "Btn_UptAll", QStringLiteral("&A统一"));
    PrintBtn->setEnabled(false);
    // The hidden state of this button doubles as a mode flag: stockQuantityField, LineScrolled,
    // QuantityColumnLeft and Et_BookNumEnter ask isHidden() to learn whether an order is being
    // converted. isHidden() reports an explicit hide, whereas isVisible() would also be false
    // while the window itself is not on screen yet.
    Btn_CovOut->setVisible(false);
    Btn_ReSetLib->setVisible(false);
}

void TBookSellForm::buildHeader() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("HeaderPanel"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);

    // A width of 0 leaves the minimum to Qt. The width is only a lower bound, so a box that must
    // not grow gets its own maximum after the call.
    auto edit = [panel](QLineEdit*& e, const char* name, int width = 0) {
        e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        if (width > 0)
            e->setMinimumWidth(width);
    };
    auto combo = [panel](QComboBox*& c, const char* name, int width = 0) {
        c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false); // items are chosen from the list, never typed
        if (width > 0)
            c->setMinimumWidth(width);
    };
    auto label = [panel](const QString& text) { return new QLabel(text, panel); };

    edit(CT_Client_ID, "CT_Client_ID", 60);
    CT_Client_ID->setMaximumWidth(90);
    combo(CT_Client_Name, "CT_Client_Name", 180);
    combo(CT_Mode, "CT_Mode", 80);
    edit(CT_Discount, "CT_Discount", 50);
    CT_Discount->setMaximumWidth(70);
    // The plus and minus signs are let in because CT_DiscountEnter accepts a signed text such as
    // +0.05 for the batch edit. An empty box passes too, and AddMemo then fills in 1. The upper
    // limit of 1 is checked in CT_DiscountEnter, not here.
    CT_Discount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.+\\-]*")), CT_Discount));
    edit(CT_Remark, "CT_Remark");
    Lb_ToDate = label(QStringLiteral("结算期限"));
    CT_To_Date = new QDateEdit(panel);
    CT_To_Date->setObjectName(QStringLiteral("CT_To_Date"));
    CT_To_Date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    CT_To_Date->setCalendarPopup(true);
    edit(Et_OtherFee, "Et_OtherFee", 60);
    // The minus sign is admitted, so a negative fee can be typed.
    Et_OtherFee->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), Et_OtherFee));
    combo(cb_SendMode, "cb_SendMode", 80);
    combo(cbx_man, "cbx_man", 80);
    edit(Et_PackNum, "Et_PackNum", 40);
    Et_PackNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Et_PackNum));
    edit(CT_Allot_no, "CT_Allot_no", 80);
    CT_Allot_no->setMaxLength(20);
    edit(Et_BookNum, "Et_BookNum", 50);
    // The percent sign is admitted because Et_BookNumEnter treats a text such as 120% differently
    // from a plain number.
    Et_BookNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\-%]*")), Et_BookNum));
    combo(cb_UptType, "cb_UptType", 80);
    cb_UptType->addItems(OrderUptTypes());
    edit(Et_AddMesg, "Et_AddMesg", 100);
    Et_AddMesg->setMaxLength(80);
    // Build creates the row now, but it is placed only further down, in grid row 3.
    QHBoxLayout* qryRow = QryBar.Build(panel);
    combo(cb_storeList, "cb_storeList", 100);
    cb_storeList->setVisible(false);
    combo(cb_QueryType, "cb_QueryType", 70);
    cb_QueryType->addItems(OrderBookCodeKinds());
    edit(CT_ISBN, "CT_ISBN", 140);
    ui::SetScannerBox(this, CT_ISBN);
    combo(cb_LibList, "cb_LibList", 80);
    cb_LibList->setVisible(false);
    // This label is read as well as shown: showStock passes its text to the stock lookup, and
    // QuantityColumnLeft turns it back into a number to compare with the quantity typed. Other
    // text put here would therefore change that comparison.
    ST_LIB = new QLabel(QStringLiteral("0"), panel);
    ST_LIB->setObjectName(QStringLiteral("ST_LIB"));
    ST_LIB->setMinimumWidth(70);
    ST_LIB->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    cbx_jump = new QCheckBox(QStringLiteral("跳转模式"), panel);
    cbx_jump->setObjectName(QStringLiteral("cbx_jump"));
    // Jump mode starts switched on. It makes CT_ISBNKeyPress move the focus to the grid after a
    // book is found, and makes GridEnter return to the code box after the discount.
    cbx_jump->setChecked(true);
    cbx_LinkHist = new QCheckBox(QStringLiteral("关联"), panel);
    cbx_LinkHist->setObjectName(QStringLiteral("cbx_LinkHist"));
    cbx_LineSele = new QCheckBox(QStringLiteral("双击整行选中"), panel);
    cbx_LineSele->setObjectName(QStringLiteral("cbx_LineSele"));
    cbx_QryLibNum = new QCheckBox(QStringLiteral("检测库存"), panel);
    cbx_QryLibNum->setObjectName(QStringLiteral("cbx_QryLibNum"));
    cbx_QryLibNum->setVisible(false);
    // Click focus keeps these switches out of the Tab chain, so typing runs from field to field
    // without stopping at them. cbx_IsFiltered is not created in this method, so it has to exist
    // before this loop runs.
    for (QCheckBox* c : {cbx_jump, cbx_LinkHist, cbx_LineSele, cbx_QryLibNum, cbx_IsFiltered})
        c->setFocusPolicy(Qt::ClickFocus);

    // Row 0: the partner and the terms.
    AddOrderTermsRow(this, panel, g, QStringLiteral("购货单位"));
    // Row 1: remark, fee, shipping, salesman.
    g->addWidget(label(QStringLiteral("备注")), 1, 0);
    g->addWidget(CT_Remark, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("其它费用")), 1, 4);
    g->addWidget(Et_OtherFee, 1, 5);
    g->addWidget(label(QStringLiteral("发货方式")), 1, 6);
    g->addWidget(cb_SendMode, 1, 7);
    g->addWidget(label(QStringLiteral("业务员")), 1, 8);
    g->addWidget(cbx_man, 1, 9);
    // Row 2: packages, partner's number, batch values.
    g->addWidget(label(QStringLiteral("发货件数")), 2, 0);
    g->addWidget(Et_PackNum, 2, 1);
    g->addWidget(label(QStringLiteral("对方单号")), 2, 2);
    g->addWidget(CT_Allot_no, 2, 3);
    g->addWidget(label(QStringLiteral("统一数量")), 2, 4);
    g->addWidget(Et_BookNum, 2, 5);
    g->addWidget(label(QStringLiteral("其它信息")), 2, 6);
    // The arguments are row, column, row span and column span: 2, 7, 1, 3 covers columns 7 to 9,
    // which keeps the right edge in line with the rows that fill all ten columns.
    g->addLayout(OrderWidgetRow({cb_UptType, Et_AddMesg}), 2, 7, 1, 3);
    // Row 3: 查书指定.
    g->addWidget(label(QStringLiteral("查书指定")), 3, 0);
    g->addLayout(qryRow, 3, 1, 1, 9);
    // Row 4: the book code, the stock of the current line, the warehouses and the switches.
    g->addWidget(label(QStringLiteral("书号")), 4, 0);
    auto* stockLabel = label(QStringLiteral("库存"));
    g->addLayout(OrderWidgetRow({cb_QueryType, CT_ISBN, stockLabel, ST_LIB, cb_LibList, cbx_jump,
                                 cbx_LinkHist, cbx_LineSele, cbx_QryLibNum}),
                 4, 1, 1, 9);
    // Column 3 takes the spare width when the window grows. The remark box spans columns 1 to 3
    // and the partner's number sits in column 3, so these two widen.
    g->setColumnStretch(3, 1);

    // Keyboard order: partner, terms, remark, then the book code.
    setTabOrder(CT_Client_ID, CT_Client_Name);
    setTabOrder(CT_Client_Name, CT_Mode);
    setTabOrder(CT_Mode, CT_Discount);
    setTabOrder(CT_Discount, CT_To_Date);
    setTabOrder(CT_To_Date, CT_Remark);
    setTabOrder(CT_Remark, Et_OtherFee);
    setTabOrder(Et_OtherFee, cb_SendMode);
    setTabOrder(cb_SendMode, cbx_man);
    setTabOrder(cbx_man, Et_PackNum);
    setTabOrder(Et_PackNum, CT_Allot_no);
    setTabOrder(CT_Allot_no, CT_ISBN);
}

void TBookSellForm::buildLines() {
    // The grid has to exist before setupLinesDataset, which binds the model to it. The Enter key
    // in the grid is routed to GridEnter.
    Grid = MakeOrderLinesGrid(this, GB_Lines, [this] { GridEnter(); });
    setupLinesDataset();
}

void TBookSellForm::buildTotals() {
    // Two rows: the order's figures above, the money to collect below. On one row they outgrow
    // a 1024-pixel screen as soon as an order reaches a million.
    const OrderTotalsRows rows = MakeOrderTotalsRows(this);
    AddOrderFigures(rows, ST_RecNum, nullptr, ST_BookNum, ST_MoneyM, ST_MoneyS, ST_DiscountSum,
                    ST_AveDiscount);
    AddOrderMoneyNo(rows, QStringLiteral("应结款"), Lb_MoneyNo, ST_MoneyNo);
    rows.payment->addWidget(new QLabel(QStringLiteral("总未结款"), rows.panel));
    ST_MoneyNo_Sum = new QLabel(rows.panel);
    ST_MoneyNo_Sum->setObjectName(QStringLiteral("ST_MoneyNo_Sum"));
    // Reserves room for the widest figure in the label's own font plus 4 pixels, so the widgets
    // beside it do not shift as the sum gets longer.
    ST_MoneyNo_Sum->setMinimumWidth(
        QFontMetrics(ST_MoneyNo_Sum->font()).horizontalAdvance(WidestMoneyFigure()) + 4);
    rows.payment->addWidget(ST_MoneyNo_Sum);
    // The button was made by buildButtons as a child of the form and moves into the totals panel
    // here, so buildButtons has to run before this method.
    Btn_CalMoneyNoSum->setParent(rows.panel);
    rows.payment->addWidget(Btn_CalMoneyNoSum);
    // The stretch takes up the spare width at this point, which separates the unpaid sums from the
    // cash boxes that follow.
    rows.payment->addStretch();
    AddOrderCash(rows, QStringLiteral("收取"), Et_Cash, Et_Change);
}

void TBookSellForm::setupLinesDataset() {
    // The dataset is prepared first, then the model is made on top of it, the columns are chosen
    // and only then the view is bound. The handlers below come last and tie the dataset's events
    // to the form's methods.
    SetupSellLines(TQ_BookSInfo);
    model_ = new SellLinesModel(&TQ_BookSInfo, this);
    ShowOrderLineColumns(model_, lineColumns(),
                         {"seq_no", "money_m", "money_s", "isbn", "self_no", "author", "book_id", "number_c",
                          "discount_price", "publish", "book_name", "price", "self_class", "pub_no",
                          "publish_date", "pub_time", "media", "originnumber", "pack"});
    model_->bindView(Grid);

    // Values set from code arrive here as well as typed ones. That is why lineFieldChanged starts
    // by testing amountsBusy_.
    TQ_BookSInfo.OnFieldChange = [this](db::Dataset&, int field) { lineFieldChanged(field); };
    // beforeLinePost refuses a line by throwing db::Abort, which stops the post.
    TQ_BookSInfo.BeforePost = [this](db::Dataset&) { beforeLinePost(); };
    ClearRefusalMarkOutOfEdit(TQ_BookSInfo, this, Ib_PostError);
    // Loops that walk through the lines set Lb_QueryLib to false, so that the stock lookup and
    // history refresh in LineScrolled do not run for each row passed. A new loop that moves the
    // current row should do the same.
    TQ_BookSInfo.AfterScroll = [this](db::Dataset&) {
        if (Lb_QueryLib)
            LineScrolled();
    };
    // Before the totals' own reaction to a changed line, so that they find the line counted.
    tally_ = new LineTally(
        TQ_BookSInfo,
        [](const db::Dataset& lines, int row, int tempNumberIsQuantity) {
            return SellLineFigures(lines, row, tempNumberIsQuantity != 0);
        },
        this);
    OnOrderLinesChanged(TQ_BookSInfo, this, [this] { updateTotals(); });
}

void TBookSellForm::openEmptyLines() {
    // The dataset is closed before its SQL is replaced and then opened again. The result has no
    // rows but is open, so lines can be appended to it straight away.
    TQ_BookSInfo.close();
    // No order has an empty number: the key index finds no row at once, where a constant false
    // condition still reads every stored row.
    TQ_BookSInfo.setSql(SellLinesSql(QStringLiteral("and a.store_no='' and a.order_no=''")));
    TQ_BookSInfo.open();
}

} // namespace orders
