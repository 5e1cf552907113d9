#include "orders/BookSellForm.h"

#include "core/AppPaths.h"
#include "core/BookLookup.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "orders/BookPicker.h"
#include "orders/HandlerGuard.h"
#include "orders/SellLinesModel.h"
#include "ui/Application.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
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
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orders {

namespace {

const QString kCaptionS = QStringLiteral("批销单");

struct KindLook {
    QString kind;
    QString caption;
    QString picture; // below the program folder
    QString lineGroup;
};

const KindLook& lookOf(const QString& kind) {
    static const QList<KindLook> looks{
        {QStringLiteral("S"), kCaptionS, QStringLiteral("bmp/wq_sell.bmp"), QStringLiteral("批销单明细")},
        {QStringLiteral("C"), QStringLiteral("销售退货单"), QStringLiteral("bmp/wq_sellback.bmp"),
         QStringLiteral("销售退货单明细")},
        {QStringLiteral("Y"), QStringLiteral("收订单"), QStringLiteral("bmp/wq_receive.bmp"),
         QStringLiteral("收订单明细")},
        {QStringLiteral("D"), QStringLiteral("分发单"), QString(), QStringLiteral("分发单明细")},
        {QStringLiteral("K"), QStringLiteral("分发退货单"), QString(), QStringLiteral("分发退货单明细")},
    };
    for (const KindLook& l : looks)
        if (l.kind == kind)
            return l;
    return looks.front();
}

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

QString moneyText(double v) {
    return QLocale::c().toString(v, 'f', 2);
}

// "#,###,##0.00"
QString groupedMoney(double v) {
    QLocale l = QLocale::c();
    l.setNumberOptions({});
    return l.toString(v, 'f', 2);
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

TBookSellForm::TBookSellForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookSellForm"));
    setWindowTitle(kCaptionS);
    TQ_BookSell.setObjectName(QStringLiteral("TQ_BookSell"));
    TQ_LibNo.setObjectName(QStringLiteral("TQ_LibNo"));
    buildButtons();
    buildHeader();
    buildLines();
    buildTotals();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(3);
    auto* bar = new QHBoxLayout;
    Img_Kind = new QLabel(this);
    Img_Kind->setObjectName(QStringLiteral("Img_Kind"));
    Img_Kind->setMaximumSize(64, 40);
    Img_Kind->setScaledContents(true);
    bar->addWidget(Img_Kind);
    for (QPushButton* b : {AddBtn, SaveBtn, PrintBtn, BTN_MADD, BTN_MDel, Btn_History, Btn_CovOut, Btn_UptAll,
                           Btn_ReSetLib, CloseBtn})
        bar->addWidget(b);
    bar->addStretch();
    top->addLayout(bar);
    top->addWidget(findChild<QWidget*>(QStringLiteral("HeaderPanel")));
    top->addWidget(GB_Lines, 1);
    top->addWidget(findChild<QWidget*>(QStringLiteral("TotalsPanel")));
    connectHandlers();
    FormCreate();
}

TBookSellForm::~TBookSellForm() = default;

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
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TotalsPanel"));
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto figure = [panel, h](QLabel*& l, const char* name, const QString& caption) {
        h->addWidget(new QLabel(caption, panel));
        l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(40);
        l->setStyleSheet(QStringLiteral("color: #0000A0; font-weight: bold"));
        h->addWidget(l);
    };
    figure(ST_RecNum, "ST_RecNum", QStringLiteral("品种数"));
    figure(ST_BookNum, "ST_BookNum", QStringLiteral("总数量"));
    figure(ST_MoneyM, "ST_MoneyM", QStringLiteral("总码洋"));
    figure(ST_MoneyS, "ST_MoneyS", QStringLiteral("总实洋"));
    figure(ST_DiscountSum, "ST_DiscountSum", QStringLiteral("总折扣"));
    figure(ST_AveDiscount, "ST_AveDiscount", QStringLiteral("平均折扣"));
    h->addStretch();
    Lb_MoneyNo = new QLabel(QStringLiteral("应结款"), panel);
    h->addWidget(Lb_MoneyNo);
    ST_MoneyNo = new QLabel(QStringLiteral("0.00"), panel);
    ST_MoneyNo->setObjectName(QStringLiteral("ST_MoneyNo"));
    ST_MoneyNo->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    h->addWidget(ST_MoneyNo);
    Lb_MoneyNo->setVisible(false);
    ST_MoneyNo->setVisible(false);
    h->addWidget(new QLabel(QStringLiteral("总未结款"), panel));
    ST_MoneyNo_Sum = new QLabel(panel);
    ST_MoneyNo_Sum->setObjectName(QStringLiteral("ST_MoneyNo_Sum"));
    ST_MoneyNo_Sum->setMinimumWidth(50);
    h->addWidget(ST_MoneyNo_Sum);
    Btn_CalMoneyNoSum->setParent(panel);
    h->addWidget(Btn_CalMoneyNoSum);
    h->addWidget(new QLabel(QStringLiteral("收取"), panel));
    Et_Cash = new QLineEdit(panel);
    Et_Cash->setObjectName(QStringLiteral("Et_Cash"));
    Et_Cash->setMaximumWidth(80);
    Et_Cash->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Et_Cash));
    h->addWidget(Et_Cash);
    h->addWidget(new QLabel(QStringLiteral("找赊"), panel));
    Et_Change = new QLineEdit(panel);
    Et_Change->setObjectName(QStringLiteral("Et_Change"));
    Et_Change->setMaximumWidth(80);
    Et_Change->setReadOnly(true);
    Et_Change->setFocusPolicy(Qt::ClickFocus);
    h->addWidget(Et_Change);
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

void TBookSellForm::connectHandlers() {
    connect(AddBtn, &QPushButton::clicked, this, [this] { guard([this] { AddBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(Btn_CalMoneyNoSum, &QPushButton::clicked, this,
            [this] { guard([this] { Btn_CalMoneyNoSumClick(); }); });
    connect(BTN_MDel, &QPushButton::clicked, this, [this] { guard([this] { BTN_MDelClick(); }); });
    connect(BTN_MADD, &QPushButton::clicked, this, [this] { guard([this] { BTN_MADDClick(); }); });
    connect(Btn_History, &QPushButton::clicked, this, [this] { guard([this] { Btn_HistoryClick(); }); });
    connect(Btn_ReSetLib, &QPushButton::clicked, this, [this] { guard([this] { Btn_ReSetLibClick(); }); });
    connect(Btn_UptAll, &QPushButton::clicked, this, [this] { guard([this] { Btn_UptAllClick(); }); });
    connect(Btn_QryAdd, &QToolButton::clicked, this, [this] { guard([this] { Btn_QryAddClick(); }); });
    connect(Btn_QryDel, &QToolButton::clicked, this, [this] { guard([this] { Btn_QryDelClick(); }); });
    connect(cbx_IsFiltered, &QCheckBox::clicked, this, [this] { guard([this] { cbx_IsFilteredClick(); }); });
    connect(CT_Client_Name, &QComboBox::activated, this,
            [this] { guard([this] { CT_Client_NameSelect(); }); });
    connect(cb_storeList, &QComboBox::activated, this, [this] { cb_storeListClick(); });
    connect(Et_OtherFee, &QLineEdit::editingFinished, this, [this] {
        if (!Et_OtherFee->hasFocus())
            guard([this] { Et_OtherFeeExit(); });
    });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { GetColPos(); });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (previous.isValid() && current.column() != previous.column() &&
                    previous.row() == current.row()) {
                    const int field = model_->fieldOfColumn(previous.column());
                    if (field >= 0)
                        guard([&] { QuantityColumnLeft(TQ_BookSInfo.fieldName(field).toLower()); });
                }
                if (current.isValid())
                    Ls_LastCol = model_->headerData(current.column(), Qt::Horizontal).toString();
            });
    connect(Grid, &QTableView::doubleClicked, this, [this] {
        if (Grid->selectionBehavior() == QAbstractItemView::SelectRows) {
            Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
            Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed);
        } else if (cbx_LineSele->isChecked()) {
            Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
    });
    for (QWidget* w : std::initializer_list<QWidget*>{
             CT_Client_ID, CT_Client_Name, CT_Mode,      cb_SendMode, cbx_man,   cb_QueryType,
             cb_LibList,   cb_QryItem,     cb_QrySign,   cb_QryStr,   CT_ISBN,   CT_Discount,
             Et_OtherFee,  Et_Cash,        Et_BookNum,   Grid,        CT_Remark, CT_To_Date,
             Et_PackNum,   CT_Allot_no,    cb_storeList, Et_AddMesg,  Et_QryStr, cb_UptType})
        w->installEventFilter(this);
}

// --- creation and showing -----------------------------------------------------------------

void TBookSellForm::FormCreate() {
    core::RunState& g = core::G();
    CT_Remark->setMaxLength(Settings.RmkLenOrder);
    Is_SamQueryLibPos = QStringLiteral("0");
    Is_Ctype = g.Gs_Ctype;
    TQ_LibNo.setSql(QStringLiteral("select * from wq_lib_info"));
    TQ_LibNo.open();
    const int typeIndex = cb_QueryType->findText(g.DEF_USEBOOKCODE.trimmed());
    cb_QueryType->setCurrentIndex(typeIndex >= 0 ? typeIndex : 0);
    move(1, 1);
    Lb_QueryLib = true;
    IB_DelUptLog = false;

    Settings = SellSettings::Read(Is_Ctype);
    CT_Remark->setMaxLength(Settings.RmkLenOrder);
    Et_AddMesg->setMaxLength(Settings.RmkLenOrder);
    if (Settings.OnlyUseOrderFilter == u"1")
        Btn_QryAdd->setEnabled(cbx_IsFiltered->isChecked());
    if (g.SYS_UPTORDERDAYSEL.trimmed() != u"0")
        Ib_TimeLimt_Right = core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_INPUT"), false);
    if (g.Gi_StoreCnt > 1 && g.MTICLIENTIDTYPE.trimmed() == u"1") {
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            g.Gs_StoreNo);
        cb_storeList->setVisible(true);
    }
    Is_StoreNo = g.Gs_StoreNo;
    Is_SubStoreNo.clear();
    if (g.ORDERALLCLIENT.trimmed() == u"1")
        core::FillClientCombo(CT_Client_Name, QStringLiteral("C"), Is_StoreNo);

    core::LoadDictToCombo(CT_Mode, QStringLiteral("WQ_BOOKOUT"), 0);
    if (Is_Ctype == u"S" || Is_Ctype == u"C") {
        const QString defMode =
            core::GetConfigValue(QStringLiteral("DEFMODEIDSELL"), QStringLiteral("1")).trimmed();
        if (defMode == u"-1") {
            CT_Mode->setCurrentIndex(-1);
        } else {
            const int index =
                CT_Mode->findText(core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), defMode.toInt()));
            CT_Mode->setCurrentIndex(index >= 0 ? index : (CT_Mode->count() > 0 ? 0 : -1));
        }
    }
    Is_DefModeName = CT_Mode->currentText();
    core::LoadDictToCombo(cb_SendMode, QStringLiteral("WQ_SENTMODE"), 0);
    core::FillComboFromSql(cbx_man, QStringLiteral("select name from wq_operator where store_no=:store_no"),
                           QStringLiteral("name"), -1, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    cbx_man->setCurrentIndex(cbx_man->findText(g.Gs_Operator));
    ui::ResetIme(CT_Client_ID);
    ui::ResetIme(CT_ISBN);

    if (g.Gi_LibCnt < 2 || g.Gi_UserLibNo > 0) {
        model_->setFieldReadOnly(QStringLiteral("lib_no"), true);
    } else {
        Btn_ReSetLib->setVisible(true);
        cb_LibList->setVisible(true);
        // The warehouses of this store only: another store's warehouse of the same name would
        // stand beside it and be looked up as this store's.
        core::FillLibComboFromSql(
            cb_LibList, QStringLiteral("select * from wq_lib_info where store_no=:store_no order by id"),
            g.Gi_LibNo, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    }
    model_->setFieldReadOnly(QStringLiteral("price"), g.Gs_OutUpdatePrice.trimmed() != u"1");
    if (Is_Ctype == u"Y") {
        for (const char* f : {"publish", "book_name", "price"})
            model_->setFieldReadOnly(QLatin1String(f), false);
    }

    ST_MoneyNo_Sum->clear();
    Is_OpType = QStringLiteral("insert");
    Ii_ClientID = 0;
    Is_ClientOno.clear();
    Is_QryStr = {};
    TQ_BookSell.setSql(QStringLiteral("select * from wq_sell where 0=1"));
    TQ_BookSell.open();
    openEmptyLines();
    for (const char* f : {"tempnumber", "number_c", "originnumber"})
        Grid->setColumnHidden(model_->columnOfField(QLatin1String(f)), true);
    // Widths until the operator saves a layout of his own.
    const QList<std::pair<const char*, int>> widths{
        {"seq_no", 40},   {"publish", 80},      {"book_name", 200}, {"price", 65},    {"lib_no", 40},
        {"book_num", 50}, {"discount", 55},     {"tempnumber", 80}, {"number_c", 50}, {"money_m", 75},
        {"money_s", 75},  {"lib_position", 60}, {"isbn", 110},      {"self_no", 80},  {"author", 80}};
    for (const auto& [field, width] : widths)
        Grid->setColumnWidth(model_->columnOfField(QLatin1String(field)), width);
    ui::LoadGridColumns(Grid, QStringLiteral("COLPOS_BOOKSELL"));
    GetColPos();
    applyKindLook();
}

void TBookSellForm::applyKindLook() {
    const KindLook& look = lookOf(Is_Ctype);
    setWindowTitle(look.caption);
    if (Is_Ctype == u"S")
        GB_Lines->setTitle(QStringLiteral("批销单明细"));
    else
        GB_Lines->setTitle(look.lineGroup);
    const QString picture = look.picture.isEmpty() ? QString() : core::ProgramFolder() + u'/' + look.picture;
    if (!picture.isEmpty() && QFile::exists(picture))
        Img_Kind->setPixmap(QPixmap(picture));
    Img_Kind->setVisible(!Img_Kind->pixmap().isNull());
    if (Is_Ctype == u"C")
        model_->setRedField(QStringLiteral("book_num"));
    if (Is_Ctype == u"Y")
        Lb_ToDate->setText(QStringLiteral("用书时间"));
    if (Is_Ctype == u"S" || Is_Ctype == u"D") {
        cbx_QryLibNum->setVisible(true);
        cbx_QryLibNum->setChecked(
            core::GetConfigValue(QStringLiteral("UNINUMQRYLIB"), QStringLiteral("0")).trimmed() == u"1");
    }
    CT_To_Date->setDate(QDate::currentDate().addDays(60));
    Ls_LastCol.clear();
}

void TBookSellForm::FormShow() {
    if (Is_OpType == u"update")
        Ii_ClientID = CT_Client_ID->text().trimmed().toInt();
    if (QWidget* w = CT_Client_ID; w->isEnabled())
        w->setFocus();
}

void TBookSellForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TBookSellForm::GetColPos() {
    QHeaderView* header = Grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int field = model_->fieldOfColumn(header->logicalIndex(visual));
        if (field < 0)
            continue;
        const QString name = TQ_BookSInfo.fieldName(field).toLower();
        if (name == u"price")
            Ii_PriceColPos = visual;
        else if (name == u"book_num")
            Ii_BookNumColPos = visual;
        else if (name == u"discount")
            Ii_DiscountColPos = visual;
        else if (name == u"tempnumber")
            Ii_TempNumPos = visual;
        else if (name == u"number_c")
            Ii_ErrorNumPos = visual;
    }
}

// --- partner and money ----------------------------------------------------------------------

void TBookSellForm::SetDiscAndSubS() {
    QSqlQuery q = core::MainDb().exec(
        QStringLiteral(
            "select ff_man,cclass,member_no,ibdiscount from wq_client where store_no=:store_no and id=:id"),
        {{QStringLiteral("store_no"), Is_StoreNo}, {QStringLiteral("id"), Ii_ClientID}});
    if (!q.next())
        return;
    CT_Discount->setText(q.value(3).isNull() ? QString() : QString::number(q.value(3).toDouble()));
    Is_Cclass = q.value(1).toString().trimmed();
    Is_SaleMan = q.value(0).toString().trimmed();
    if (Is_Ctype == u"D")
        Is_SubStoreNo = Is_Cclass == u"分店" ? q.value(2).toString().trimmed() : QString();
}

void TBookSellForm::cb_storeListClick() {
    Is_StoreNo = cb_storeList->currentText().section(u'-', 0, 0);
}

namespace {
void prefixPartnerOffset(QLineEdit* discount) {
    const QString t = discount->text().trimmed();
    if (!t.startsWith(u'-') && !t.startsWith(u'+'))
        discount->setText(QLatin1Char('+') + t);
}
} // namespace

void TBookSellForm::CT_Client_IDEnter() {
    Ii_ClientID = core::FindClient(CT_Client_ID->text().trimmed(), CT_Client_Name, QStringLiteral("C"),
                                   Is_StoreNo, CT_Discount);
    if (Ii_ClientID > 0)
        SetDiscAndSubS();
    if (Settings.SellDiscGetInDisc == u"1")
        prefixPartnerOffset(CT_Discount);
    ST_MoneyNo_Sum->clear();
    focusNextChild();
}

void TBookSellForm::CT_Client_NameSelect() {
    Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    if (Ii_ClientID > 0)
        SetDiscAndSubS();
    if (Settings.SellDiscGetInDisc == u"1")
        prefixPartnerOffset(CT_Discount);
    ST_MoneyNo_Sum->clear();
}

void TBookSellForm::Btn_CalMoneyNoSumClick() {
    if (Ii_ClientID <= 0)
        return;
    const double debt = core::GetClientDebt(QStringLiteral("C"), Ii_ClientID, QString(),
                                            Settings.FstOrderCalFlag, Is_StoreNo);
    ST_MoneyNo_Sum->setText(moneyText(debt));
}

SellTotals TBookSellForm::Totals() const {
    return ComputeSellTotals(TQ_BookSInfo, UsesTempNumber());
}

void TBookSellForm::updateTotals() {
    const SellTotals t = Totals();
    ST_RecNum->setText(QString::number(t.agg_recnum));
    ST_BookNum->setText(QString::number(t.agg_booknum));
    ST_MoneyM->setText(moneyText(t.agg_moneym));
    ST_MoneyS->setText(moneyText(t.agg_moneys));
    ST_DiscountSum->setText(moneyText(t.agg_discountsum));
    if (t.agg_avediscount.isNull()) {
        ST_AveDiscount->clear();
    } else {
        // "0.00#"
        QString s = QLocale::c().toString(t.agg_avediscount.toDouble(), 'f', 3);
        if (s.endsWith(u'0'))
            s.chop(1);
        ST_AveDiscount->setText(s);
    }
}

void TBookSellForm::SetMoneyNoDisp() {
    if (TQ_BookSInfo.isEmpty())
        return;
    Lb_MoneyNo->setVisible(true);
    ST_MoneyNo->setVisible(true);
    const double fee = Et_OtherFee->text().trimmed().toDouble();
    const double net = Totals().agg_moneys;
    double due = net + fee;
    if (Is_OpType != u"insert" && Is_Ctype != u"Y" && TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty()) {
        const double paid = TQ_BookSell.asFloat(QStringLiteral("money_s")) +
                            TQ_BookSell.asFloat(QStringLiteral("other_fee")) -
                            TQ_BookSell.asFloat(QStringLiteral("money_no"));
        due -= paid;
    }
    ST_MoneyNo->setText(groupedMoney(due));
    if (!Et_Cash->text().trimmed().isEmpty()) {
        const double cash = Et_Cash->text().trimmed().toDouble();
        Et_Change->setText(groupedMoney(std::round(((cash - fee) - net) * 100.0) / 100.0));
    }
}

void TBookSellForm::Et_OtherFeeExit() {
    SetMoneyNoDisp();
}

void TBookSellForm::Et_OtherFeeEnter() {
    if (!Et_Cash->text().trimmed().isEmpty())
        SetMoneyNoDisp();
    Et_Cash->setFocus();
}

void TBookSellForm::Et_CashEnter() {
    if (Et_Cash->text().trimmed().isEmpty())
        return;
    SetMoneyNoDisp();
    if (!SaveBtn->isEnabled())
        return;
    const QString mode = CT_Mode->currentText().trimmed();
    if (mode != u"现金" && mode != u"支票") {
        const bool cash = ui::AskYesNo(QStringLiteral("出货方式没有选为现金或支票，改为现金吗？"));
        const int index = CT_Mode->findText(cash ? QStringLiteral("现金") : QStringLiteral("支票"));
        if (index >= 0)
            CT_Mode->setCurrentIndex(index);
    }
    SaveBtn->click();
}

// --- new order, closing ---------------------------------------------------------------------

void TBookSellForm::AddBtnClick() {
    if (!TQ_BookSInfo.isEmpty() && !ui::AskYesNo(QStringLiteral("确认操作新单吗？")))
        return;
    NewOrder();
}

void TBookSellForm::clearEditMark() {
    if (!IB_DelUptLog && Is_OpType == u"update" && core::G().USEORDERINUPTSTS.trimmed() == u"1") {
        IB_DelUptLog = true;
        const QString orderNo = TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty()
                                    ? TQ_BookSell.asString(QStringLiteral("order_no"))
                                    : Is_OrderNO;
        core::ClearEditingLog(Is_Ctype, orderNo.trimmed(), QStringLiteral("0"));
    }
}

void TBookSellForm::NewOrder() {
    if (Is_Ctype == u"S")
        setWindowTitle(QStringLiteral("销售单 (按保存生成单号)"));
    else if (Is_Ctype == u"C")
        setWindowTitle(QStringLiteral("销售退货单 (按保存生成单号)"));
    else if (Is_Ctype == u"Y")
        setWindowTitle(QStringLiteral("收订单 (按保存生成单号)"));
    CT_Client_ID->setFocus();
    ITs_CovQuery.clear();
    SaveBtn->setEnabled(true);
    PrintBtn->setEnabled(false);
    for (QLineEdit* e :
         {CT_Client_ID, CT_Discount, CT_Remark, CT_ISBN, Et_Cash, Et_Change, Et_OtherFee, Et_PackNum})
        e->clear();
    CT_Client_Name->setCurrentIndex(-1);
    Ii_ClientID = 0;
    Is_SubStoreNo.clear();
    Is_ClientOno.clear();
    CT_Mode->setCurrentIndex(CT_Mode->findText(Is_DefModeName));
    BTN_MDel->setEnabled(true);
    BTN_MADD->setEnabled(true);
    Et_BookNum->setEnabled(true);
    openEmptyLines();
    clearEditMark();
    Is_OpType = QStringLiteral("insert");
    model_->setFieldReadOnly(QStringLiteral("book_num"), false);
    ST_LIB->setText(QStringLiteral("0"));
    ST_MoneyNo->setText(QStringLiteral("0.00"));
    ST_MoneyNo_Sum->clear();
    if (Btn_CovOut->isVisible()) {
        Btn_CovOut->setVisible(false);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("tempnumber")), true);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("number_c")), true);
    }
    Is_Cov_FromCtype.clear();
    updateTotals();
}

void TBookSellForm::CloseBtnClick() {
    close();
}

void TBookSellForm::closeEvent(QCloseEvent* event) {
    if (!closingConfirmed_ && TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty() &&
        !ui::AskYesNo(QStringLiteral("确认退出吗？"))) {
        event->ignore();
        return;
    }
    closingConfirmed_ = true;
    guard([this] { clearEditMark(); });
    ITs_CovQuery.clear();
    event->accept();
}

// --- saved orders -----------------------------------------------------------------------------

void TBookSellForm::OpenSavedOrder(const QString& orderNo, const QString& opType, const QString& covCaption) {
    const QVariantMap key{{QStringLiteral("store_no"), Is_StoreNo}, {QStringLiteral("order_no"), orderNo}};
    Lb_QueryLib = false;
    TQ_BookSell.close();
    TQ_BookSell.setSql(
        QStringLiteral("select * from wq_sell where store_no=:store_no and order_no=:order_no"));
    for (auto it = key.begin(); it != key.end(); ++it)
        TQ_BookSell.setParam(it.key(), it.value());
    TQ_BookSell.open();
    TQ_BookSInfo.close();
    TQ_BookSInfo.setSql(SellLinesSql(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no")));
    for (auto it = key.begin(); it != key.end(); ++it)
        TQ_BookSInfo.setParam(it.key(), it.value());
    TQ_BookSInfo.open();

    Is_OrderNO = orderNo;
    Is_OpType = opType == u"view" ? QStringLiteral("update") : opType;
    Is_ClientOno = TQ_BookSell.asString(QStringLiteral("client_ono")).trimmed();
    Ii_ClientID = TQ_BookSell.asInteger(QStringLiteral("client_id"));
    CT_Client_ID->setText(QString::number(Ii_ClientID));
    const QString name =
        core::MainDb()
            .scalar(QStringLiteral("select name from wq_client where store_no=:store_no and id=:id"),
                    {{QStringLiteral("store_no"), Is_StoreNo}, {QStringLiteral("id"), Ii_ClientID}})
            .toString()
            .trimmed();
    const QString item = QStringLiteral("%1-%2").arg(Ii_ClientID).arg(name);
    if (CT_Client_Name->findText(item) < 0)
        CT_Client_Name->addItem(item);
    CT_Client_Name->setCurrentIndex(CT_Client_Name->findText(item));
    if (Ii_ClientID > 0)
        SetDiscAndSubS();
    CT_Mode->setCurrentIndex(CT_Mode->findText(core::GetDictKeyWord(
        QStringLiteral("WQ_BOOKOUT"), TQ_BookSell.asInteger(QStringLiteral("mode_id")))));
    CT_Remark->setText(TQ_BookSell.asString(QStringLiteral("remark")).trimmed());
    if (!TQ_BookSell.isNull(QStringLiteral("to_date")))
        CT_To_Date->setDate(TQ_BookSell.asDateTime(QStringLiteral("to_date")).date());
    Et_OtherFee->setText(QString::number(TQ_BookSell.asFloat(QStringLiteral("other_fee"))));
    cb_SendMode->setCurrentIndex(
        cb_SendMode->findText(TQ_BookSell.asString(QStringLiteral("sent_mode")).trimmed()));
    if (TQ_BookSell.hasField(QStringLiteral("salesman")))
        cbx_man->setCurrentIndex(
            cbx_man->findText(TQ_BookSell.asString(QStringLiteral("salesman")).trimmed()));
    Et_PackNum->setText(QString::number(TQ_BookSell.asInteger(QStringLiteral("rate"))));
    if (TQ_BookSell.hasField(QStringLiteral("resp_no")))
        CT_Allot_no->setText(TQ_BookSell.asString(QStringLiteral("resp_no")).trimmed());
    setWindowTitle(lookOf(Is_Ctype).caption + QStringLiteral(" 单号：") + orderNo);

    SaveBtn->setEnabled(opType == u"update");
    PrintBtn->setEnabled(true);
    if (opType == u"convert") {
        Is_Cov_FromCtype = Is_Ctype;
        Btn_CovOut->setText(covCaption);
        Btn_CovOut->setVisible(true);
        model_->setFieldReadOnly(QStringLiteral("book_num"), true);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("tempnumber")), false);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("number_c")), false);
        // The delivered quantity starts as the whole outstanding quantity of each line.
        amountsBusy_ = true;
        for (int r = 0; r < TQ_BookSInfo.recordCount(); ++r) {
            TQ_BookSInfo.setCurrentRow(r);
            TQ_BookSInfo.setValue(QStringLiteral("tempnumber"),
                                  TQ_BookSInfo.value(QStringLiteral("book_num")));
            TQ_BookSInfo.post();
        }
        amountsBusy_ = false;
        TQ_BookSInfo.first();
    }
    Lb_QueryLib = true;
    updateTotals();
    if (!TQ_BookSInfo.isEmpty())
        LineScrolled();
}

// --- 查帐, clipboard, status hints ----------------------------------------------------------

void TBookSellForm::SetClip() {
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + ST_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + ST_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + ST_BookNum->text());
}

void TBookSellForm::setStatusHint(const QString& text) {
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(this, &tip);
}

// --- keys -----------------------------------------------------------------------------------

bool TBookSellForm::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        if (w == CT_Client_ID)
            setStatusHint(QStringLiteral("可直接任意输入客户编号、名称、名称简拼进行检索"));
        else if (w == CT_ISBN)
            setStatusHint(QStringLiteral("可直接任意输入书号、书名、书名简拼进行检索"));
        else if (w == Grid && TQ_BookSInfo.isOpen() && TQ_BookSInfo.isEmpty())
            QMetaObject::invokeMethod(CT_ISBN, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut) {
        if (w == CT_Client_ID || w == CT_ISBN)
            setStatusHint(QString());
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        guard([&] { handled = filterKey(w, key->key() | int(key->modifiers()), key->text()); });
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

bool TBookSellForm::filterKey(QWidget* w, int keyAndMods, const QString&) {
    const int key = keyAndMods & ~int(Qt::KeyboardModifierMask);
    const bool ctrl = keyAndMods & Qt::ControlModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Escape && w != Grid) {
        close();
        return true;
    }
    if (w == Grid) {
        if (key == Qt::Key_Down && TQ_BookSInfo.isOpen() &&
            TQ_BookSInfo.recNo() >= TQ_BookSInfo.recordCount())
            return true; // no empty line below the last
        if (key == Qt::Key_Delete && ctrl)
            return true; // lines go only through &L删除
        if (enter) {
            GridEnter();
            return true;
        }
        if (key == Qt::Key_Escape) { // an open cell editor keeps its own Esc
            close();
            return true;
        }
        return false;
    }
    if (!enter)
        return false;
    if (w == CT_Client_ID) {
        CT_Client_IDEnter();
    } else if (w == CT_ISBN) {
        CT_ISBNKeyPress();
    } else if (w == CT_Discount) {
        CT_DiscountEnter();
    } else if (w == Et_OtherFee) {
        Et_OtherFeeEnter();
    } else if (w == Et_Cash) {
        Et_CashEnter();
    } else if (w == Et_BookNum) {
        Et_BookNumEnter();
    } else if (w == CT_Allot_no) {
        CT_ISBN->setFocus();
    } else {
        focusNextChild();
    }
    return true;
}

} // namespace orders
