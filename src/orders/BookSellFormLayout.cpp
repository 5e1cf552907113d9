// How the sales-side order window is laid out: the toolbar, the header controls, the lines grid
// and the totals panel, with the lines dataset the grid shows.
#include "orders/BookSellForm.h"
#include "orders/SellLinesModel.h"
#include "orders/TotalsFigures.h"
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

// Enter in a cell editor commits the value and then moves on as Enter in the grid does.
class LinesDelegate : public QStyledItemDelegate {
public:
    LinesDelegate(TBookSellForm* form) : QStyledItemDelegate(form), form_(form) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* editor = qobject_cast<QWidget*>(object);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                form_->GridEnter();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TBookSellForm* form_;
};

} // namespace

// --- construction -------------------------------------------------------------------------

void TBookSellForm::buildButtons() {
    auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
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
    CT_Discount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.+\\-]*")), CT_Discount));
    edit(CT_Remark, "CT_Remark");
    Lb_ToDate = label(QStringLiteral("结算期限"));
    CT_To_Date = new QDateEdit(panel);
    CT_To_Date->setObjectName(QStringLiteral("CT_To_Date"));
    CT_To_Date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    CT_To_Date->setCalendarPopup(true);
    edit(Et_OtherFee, "Et_OtherFee", 60);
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
    Et_BookNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\-%]*")), Et_BookNum));
    combo(cb_UptType, "cb_UptType", 80);
    cb_UptType->addItems({QStringLiteral("其它信息"), QStringLiteral("备注"), QStringLiteral("购销方式"),
                          QStringLiteral("货位号")});
    edit(Et_AddMesg, "Et_AddMesg", 100);
    Et_AddMesg->setMaxLength(80);
    combo(cb_QryItem, "cb_QryItem", 80);
    cb_QryItem->addItems({QStringLiteral("书名"), QStringLiteral("出版社"), QStringLiteral("ISBN"),
                          QStringLiteral("自编号"), QStringLiteral("自定类别"), QStringLiteral("单价"),
                          QStringLiteral("备注"), QStringLiteral("其它信息"), QStringLiteral("购销方式"),
                          QStringLiteral("录入日期"), QStringLiteral("库存")});
    combo(cb_QrySign, "cb_QrySign", 60);
    cb_QrySign->addItems({QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="),
                          QStringLiteral("<>"), QStringLiteral("包含"), QStringLiteral("左匹配"),
                          QStringLiteral("右匹配")});
    edit(Et_QryStr, "Et_QryStr", 80);
    Btn_QryAdd = new QToolButton(panel);
    Btn_QryAdd->setObjectName(QStringLiteral("Btn_QryAdd"));
    Btn_QryAdd->setText(QStringLiteral("+"));
    Btn_QryDel = new QToolButton(panel);
    Btn_QryDel->setObjectName(QStringLiteral("Btn_QryDel"));
    Btn_QryDel->setText(QStringLiteral("-"));
    combo(cb_QryStr, "cb_QryStr", 160);
    cbx_IsFiltered = new QCheckBox(QStringLiteral("筛选条件"), panel);
    cbx_IsFiltered->setObjectName(QStringLiteral("cbx_IsFiltered"));
    combo(cb_storeList, "cb_storeList", 100);
    cb_storeList->setVisible(false);
    combo(cb_QueryType, "cb_QueryType", 70);
    cb_QueryType->addItems({QStringLiteral("ISBN"), QStringLiteral("名称"), QStringLiteral("名称简拼"),
                            QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")});
    edit(CT_ISBN, "CT_ISBN", 140);
    combo(cb_LibList, "cb_LibList", 80);
    cb_LibList->setVisible(false);
    ST_LIB = new QLabel(QStringLiteral("0"), panel);
    ST_LIB->setObjectName(QStringLiteral("ST_LIB"));
    ST_LIB->setMinimumWidth(70);
    ST_LIB->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    cbx_jump = new QCheckBox(QStringLiteral("跳转模式"), panel);
    cbx_jump->setObjectName(QStringLiteral("cbx_jump"));
    cbx_jump->setChecked(true);
    cbx_LinkHist = new QCheckBox(QStringLiteral("关联"), panel);
    cbx_LinkHist->setObjectName(QStringLiteral("cbx_LinkHist"));
    cbx_LineSele = new QCheckBox(QStringLiteral("双击整行选中"), panel);
    cbx_LineSele->setObjectName(QStringLiteral("cbx_LineSele"));
    cbx_QryLibNum = new QCheckBox(QStringLiteral("检测库存"), panel);
    cbx_QryLibNum->setObjectName(QStringLiteral("cbx_QryLibNum"));
    cbx_QryLibNum->setVisible(false);
    for (QCheckBox* c : {cbx_jump, cbx_LinkHist, cbx_LineSele, cbx_QryLibNum, cbx_IsFiltered})
        c->setFocusPolicy(Qt::ClickFocus);

    auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        for (QWidget* w : widgets)
            h->addWidget(w);
        return h;
    };
    // Row 0: the partner and the terms.
    g->addWidget(label(QStringLiteral("购货单位")), 0, 0);
    g->addLayout(row({CT_Client_ID, CT_Client_Name}), 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("支付方式")), 0, 4);
    g->addWidget(CT_Mode, 0, 5);
    g->addWidget(label(QStringLiteral("统一折扣")), 0, 6);
    g->addWidget(CT_Discount, 0, 7);
    g->addWidget(Lb_ToDate, 0, 8);
    g->addWidget(CT_To_Date, 0, 9);
    g->addWidget(cb_storeList, 0, 10);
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
    g->addLayout(row({cb_UptType, Et_AddMesg}), 2, 7, 1, 3);
    // Row 3: 查书指定.
    g->addWidget(label(QStringLiteral("查书指定")), 3, 0);
    g->addLayout(row({cb_QryItem, cb_QrySign, Et_QryStr, Btn_QryAdd, Btn_QryDel, cb_QryStr, cbx_IsFiltered}),
                 3, 1, 1, 9);
    // Row 4: the book code, the stock of the current line, the warehouses and the switches.
    g->addWidget(label(QStringLiteral("书号")), 4, 0);
    auto* stockLabel = label(QStringLiteral("库存"));
    g->addLayout(row({cb_QueryType, CT_ISBN, stockLabel, ST_LIB, cb_LibList, cbx_jump, cbx_LinkHist,
                      cbx_LineSele, cbx_QryLibNum}),
                 4, 1, 1, 9);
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
    GB_Lines = new QGroupBox(this);
    GB_Lines->setObjectName(QStringLiteral("GB_Lines"));
    auto* v = new QVBoxLayout(GB_Lines);
    v->setContentsMargins(2, 2, 2, 2);
    Grid = new QTableView(GB_Lines);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setItemDelegate(new LinesDelegate(this));
    v->addWidget(Grid);
    setupLinesDataset();
}

void TBookSellForm::buildTotals() {
    // Two rows: the order's figures above, the money to collect below. On one row they outgrow
    // a 1024-pixel screen as soon as an order reaches a million.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TotalsPanel"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    auto* payment = new QHBoxLayout;
    payment->setSpacing(4);
    v->addLayout(figures);
    v->addLayout(payment);
    auto figure = [panel, figures](QLabel*& l, const char* name, const QString& caption,
                                   const QString& widest) {
        figures->addWidget(new QLabel(caption, panel));
        l = MakeTotalsFigure(panel, name, widest);
        figures->addWidget(l);
        figures->addSpacing(8);
    };
    const QString& money = WidestMoneyFigure();
    figure(ST_RecNum, "ST_RecNum", QStringLiteral("品种数"), QStringLiteral("99999"));
    figure(ST_BookNum, "ST_BookNum", QStringLiteral("总数量"), QStringLiteral("9999999"));
    figure(ST_MoneyM, "ST_MoneyM", QStringLiteral("总码洋"), money);
    figure(ST_MoneyS, "ST_MoneyS", QStringLiteral("总实洋"), money);
    figure(ST_DiscountSum, "ST_DiscountSum", QStringLiteral("总折扣"), money);
    figure(ST_AveDiscount, "ST_AveDiscount", QStringLiteral("平均折扣"), QStringLiteral("0.000"));
    figures->addStretch();

    Lb_MoneyNo = new QLabel(QStringLiteral("应结款"), panel);
    payment->addWidget(Lb_MoneyNo);
    ST_MoneyNo = MakeTotalsFigure(panel, "ST_MoneyNo", money, QStringLiteral("red"));
    ST_MoneyNo->setText(QStringLiteral("0.00"));
    payment->addWidget(ST_MoneyNo);
    Lb_MoneyNo->setVisible(false);
    ST_MoneyNo->setVisible(false);
    payment->addWidget(new QLabel(QStringLiteral("总未结款"), panel));
    ST_MoneyNo_Sum = new QLabel(panel);
    ST_MoneyNo_Sum->setObjectName(QStringLiteral("ST_MoneyNo_Sum"));
    ST_MoneyNo_Sum->setMinimumWidth(QFontMetrics(ST_MoneyNo_Sum->font()).horizontalAdvance(money) + 4);
    payment->addWidget(ST_MoneyNo_Sum);
    Btn_CalMoneyNoSum->setParent(panel);
    payment->addWidget(Btn_CalMoneyNoSum);
    payment->addStretch();
    payment->addWidget(new QLabel(QStringLiteral("收取"), panel));
    Et_Cash = new QLineEdit(panel);
    Et_Cash->setObjectName(QStringLiteral("Et_Cash"));
    Et_Cash->setMaximumWidth(100);
    Et_Cash->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Et_Cash));
    payment->addWidget(Et_Cash);
    payment->addWidget(new QLabel(QStringLiteral("找赊"), panel));
    Et_Change = new QLineEdit(panel);
    Et_Change->setObjectName(QStringLiteral("Et_Change"));
    Et_Change->setMaximumWidth(100);
    Et_Change->setReadOnly(true);
    Et_Change->setFocusPolicy(Qt::ClickFocus);
    payment->addWidget(Et_Change);
}

void TBookSellForm::setupLinesDataset() {
    SetupSellLines(TQ_BookSInfo);
    model_ = new SellLinesModel(&TQ_BookSInfo, this);
    QStringList fields;
    for (const auto& [field, title] : lineColumns()) {
        fields << field;
        model_->setCaption(field, title);
    }
    model_->setVisibleFields(fields);
    for (const char* f : {"seq_no", "money_m", "money_s", "isbn", "self_no", "author", "book_id", "number_c",
                          "discount_price", "publish", "book_name", "price", "self_class", "pub_no",
                          "publish_date", "pub_time", "media", "originnumber", "pack"})
        model_->setFieldReadOnly(QLatin1String(f), true);
    model_->bindView(Grid);

    TQ_BookSInfo.OnFieldChange = [this](db::Dataset&, int field) { lineFieldChanged(field); };
    TQ_BookSInfo.BeforePost = [this](db::Dataset&) { beforeLinePost(); };
    TQ_BookSInfo.AfterScroll = [this](db::Dataset&) {
        if (Lb_QueryLib)
            LineScrolled();
    };
    auto totals = [this] { updateTotals(); };
    connect(&TQ_BookSInfo, &db::Dataset::rowChanged, this, totals);
    connect(&TQ_BookSInfo, &db::Dataset::rowInserted, this, totals);
    connect(&TQ_BookSInfo, &db::Dataset::rowRemoved, this, totals);
    connect(&TQ_BookSInfo, &db::Dataset::reset, this, totals);
}

void TBookSellForm::openEmptyLines() {
    TQ_BookSInfo.close();
    TQ_BookSInfo.setSql(SellLinesSql(QStringLiteral("and 0=1")));
    TQ_BookSInfo.open();
}

} // namespace orders
