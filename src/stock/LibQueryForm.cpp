/*
 * Lets the operator search the book stock, or the stock-taking records when records_ is set, and
 * act on the rows found. A query runs from Criteria() through BuildLibQuerySql into TQ_LibQuery,
 * which feeds the grid, while Totals counts separately and fills the labels through showTotals.
 * Steps that need every row call loadAll first, and steps that read the labels wait for the
 * totals. lastQuery_ keeps the criteria of the list on screen, so deletion follows that list and
 * not the boxes as they stand now. Rows leave the window to the receiver set by SetParentReceiver,
 * to an order window shared by the query windows, or to the printer.
 */
#include "stock/LibQueryForm.h"
#include "ui/GuardedConnect.h"

#include "core/BookLookup.h"
#include "core/Lookups.h"
#include "core/Openers.h"
#include "core/OrderLines.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "orders/BookInForm.h"
#include "printing/FM_PrintOrder.h"
#include "stock/LibTotCalForm.h"
#include "stock/QueryPickers.h"
#include "stock/StockWork.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/ListParts.h"
#include "ui/Prompts.h"
#include "ui/ScannerKeys.h"
#include "ui/TotalsDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace stock {

namespace {

// The date editors show the day only, yet their dateTime() still carries a time. That hidden time
// decides whether a record made on the shown day matches, which is why FormCreate sets it
// explicitly.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

const char* const kMoneyFields[] = {"price", "money_m", "money_s"};

// Grid captions of the stock mode, by field.
const QList<QPair<QString, QString>>& gridCaptions() {
    // Built once, on the first call, and returned by reference. The keys are upper case;
    // setCaptions applies the whole table first and then replaces three captions in records mode.
    static const QList<QPair<QString, QString>> captions{
        {"PUBLISH", "出版社"},
        {"NAME", "名称"},
        {"ISBN", "ISBN"},
        {"SELF_NO", "自编号"},
        {"PRICE", "单价"},
        {"STORE_NO", "店号"},
        {"LIB_NO", "仓库"},
        {"LIB", "库存"},
        {"LIB_LOW", "下限"},
        {"LIB_POSITION", "货位号"},
        {"STS_TIME", "状态时间"},
        {"AUTHOR", "作者"},
        {"OPERATOR", "操作员"},
        {"IN_DISCOUNT", "进货折扣"},
        {"DISCOUNT", "批销折扣"},
        {"SALE_DISCOUNT", "零售折扣"},
        {"FST_PRICE", "零售会员折扣"},
        {"IN_PRICE", "音像进价"},
        {"ID", "书目编号"},
        {"SELF_CLASS", "自定类别"},
        {"BOOK_CLASS", "二级分类"},
        {"PUBLISH_DATE", "出版日期"},
        {"IN_MODE", "购销方式"},
        {"PUB_TIME", "版次"},
        {"PUB_NO", "刊号"},
        {"ISSUE_NO", "期号"},
        {"PACK", "每包册数"},
        {"MONEY_M", "码洋"},
        {"MONEY_S", "实洋"},
    };
    return captions;
}

// Fields the list carries for the receivers and the workers, never shown.
const QStringList kHiddenFields{"TRANS_FLAG", "BUSI_CLASS", "MEDIA", "INPUT_TIME", "STS", "ROW_ID"};

// The English locale is fixed so that totals look the same on any system: 1234567.5 gives
// "1,234,567.50". A null or absent value converts to 0 and shows "0.00", unlike the grid's
// formatter, which leaves a null blank.
QString money(const QVariant& v) {
    return QLocale(QLocale::English).toString(v.toDouble(), 'f', 2);
}

QDateTime atTime(const QDate& date, int h, int m, int s) {
    return QDateTime(date, QTime(h, m, s));
}

// Limits which characters can be typed, not whether they form a number: "1-2" and "--" both pass
// "[-0-9]*". The number check stays with BuildLibQuerySql. The edit is the validator's parent and
// so deletes it.
void acceptOnly(QLineEdit* edit, const QString& pattern) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

// Supplies "0" as the fallback, so for ALLLIBRECDISP a missing setting means the same as "0": no
// query on opening, and a question before an unrestricted one.
QString GetConfigValueOr(const QString& name) {
    return core::GetConfigValue(name, QStringLiteral("0"));
}

} // namespace

// One pointer for the whole program, shared by the query windows. It is returned by reference so
// that a conversion can put a new window in it, and being a QPointer it turns null by itself when
// that window is destroyed.
QPointer<QWidget>& LibConversionTarget() {
    static QPointer<QWidget> target;
    return target;
}

// The order matters: records_ is read while the controls are built, and FormCreate fills widgets
// that buildControls has to create first. The window deletes itself on closing, so whoever keeps a
// pointer to it must expect it to vanish.
TLibQueryForm::TLibQueryForm(bool Records, QWidget* parent) : QWidget(parent), records_(Records) {
    setObjectName(QStringLiteral("LibQueryForm"));
    setWindowTitle(Records ? QStringLiteral("盘盈亏历史查询") : QStringLiteral("书目/库存查询"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    FormCreate();
    ui::ShowTotalsFrom(Totals, this, [this](const QVariantMap& totals) { showTotals(totals); });
}

// The link is cut only if it still points here. The shared window may have been made by another
// query window, whose link must stay, and the cast gives null when no such window exists.
TLibQueryForm::~TLibQueryForm() {
    // An order window made from here no longer has us to tell when it closes.
    if (auto* in = qobject_cast<orders::TBookInForm*>(LibConversionTarget().data()))
        if (in->IFM_CovertOrder == this)
            in->IFM_CovertOrder = nullptr;
}

// --- building --------------------------------------------------------------------------------

void TLibQueryForm::buildControls() {
    // Builds from top to bottom: the criteria tabs, the button bar, the grid, then the totals
    // line. The connections come last because they need the widgets made above.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildBookPage(), QStringLiteral("查询条件"));
    PageControl1->addTab(buildStockPage(), QStringLiteral("库存实洋"));
    root->addWidget(PageControl1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("排序:"), this));
    bar->addWidget(ui::NewCombo(this, ComboBox_Order, "ComboBox_Order", false));
    bar->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&Q查询"), true));
    bar->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&C清除"), true));
    bar->addWidget(ui::NewButton(this, Btn_SelAll, "Btn_SelAll", QStringLiteral("&S全选"), true));
    bar->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("&P打印"), true));
    bar->addWidget(ui::NewButton(this, Btn_Hist, "Btn_Hist", QStringLiteral("&H进销史"), true));
    bar->addWidget(ui::NewCheck(this, cbx_LinkHist, "cbx_LinkHist", QStringLiteral("关联")));
    bar->addWidget(ui::NewButton(this, Btn_CalLibMS, "Btn_CalLibMS", QStringLiteral("库存实洋计算"), true));
    bar->addWidget(ui::NewButton(this, Btn_DelCheckRec, "Btn_DelCheckRec", QStringLiteral("&D删除"), true));
    bar->addWidget(ui::NewCheck(this, cbx_DelAll, "cbx_DelAll", QStringLiteral("全部删除")));
    bar->addWidget(ui::NewButton(this, BitBtn4, "BitBtn4", QStringLiteral("&O退出"), true));
    bar->addStretch();
    root->addLayout(bar);

    DBGrid1_ = new QTableView(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    // The model has to be set before selectionModel() is used for the row-change connection below:
    // setModel gives the view a new selection model, and a connection made earlier would listen to
    // the old one.
    DBGrid1_->setModel(&TQ_LibQuery);
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1_->verticalHeader()->setDefaultSectionSize(22);
    // The filter is what makes Enter in the grid hand the current row to the receiver; see
    // eventFilter.
    DBGrid1_->installEventFilter(this);
    root->addWidget(DBGrid1_, 1);

    auto* bottom = new QHBoxLayout;
    // Takes the label by reference because it creates the widget and stores it in the member
    // passed in. The caption in front of it is never changed later, so no pointer to it is kept.
    auto total = [&](QLabel*& label, const char* name, const QString& caption) {
        bottom->addWidget(new QLabel(caption, this));
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(70);
        bottom->addWidget(label);
    };
    total(Lbl_KindSum, "Lbl_KindSum", QStringLiteral("品种数:"));
    total(Lbl_Number, "Lbl_Number", QStringLiteral("总册数:"));
    total(Lbl_MMSum, "Lbl_MMSum", QStringLiteral("总码洋:"));
    total(Lbl_Number0, "Lbl_Number0", QStringLiteral("盈亏册数:"));
    total(lbl_MoneyM0, "lbl_MoneyM0", QStringLiteral("码洋:"));
    total(Lbl_MoneyS0, "Lbl_MoneyS0", QStringLiteral("实洋:"));
    bottom->addStretch();
    bottom->addWidget(ui::NewCombo(this, cb_CovOrder, "cb_CovOrder", false));
    cb_CovOrder->addItems({QStringLiteral("转报订单"), QStringLiteral("转进货退货单")});
    bottom->addWidget(ui::NewButton(this, Btn_CovOrder, "Btn_CovOrder", QStringLiteral("转单"), true));
    root->addLayout(bottom);

    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TLibQueryForm::BitBtn1Click);
    ui::connectGuarded(Btn_SelAll, &QPushButton::clicked, this, &TLibQueryForm::Btn_SelAllClick);
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, &TLibQueryForm::BitBtn3Click);
    ui::connectGuarded(Btn_Hist, &QPushButton::clicked, this, &TLibQueryForm::Btn_HistClick);
    // Keeps an already open history window on the current row's book, provided cbx_LinkHist is
    // ticked. It never opens the first one; Btn_HistClick does that. IB_FMH_Close is refreshed
    // here and is true while the history window still exists.
    ui::connectGuarded(DBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        IB_FMH_Close = !IFM_BookHistory.isNull();
        if (!IB_FMH_Close || !cbx_LinkHist->isChecked() || !hasRow())
            return;
        core::BookHistoryRequest r;
        r.selType = -1;
        r.bookId = TQ_LibQuery.asInteger(CurrentRow(), QStringLiteral("id"));
        r.bookName = TQ_LibQuery.asString(CurrentRow(), QStringLiteral("name"));
        r.run = true;
        core::OpenBookHistory(this, r, IFM_BookHistory);
    });
    ui::connectGuarded(Btn_CalLibMS, &QPushButton::clicked, this, &TLibQueryForm::Btn_CalLibMSClick);
    ui::connectGuarded(Btn_DelCheckRec, &QPushButton::clicked, this, &TLibQueryForm::Btn_DelCheckRecClick);
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(Btn_CovOrder, &QPushButton::clicked, this, &TLibQueryForm::Btn_CovOrderClick);
    ui::connectGuarded(cbx_CheckSum, &QCheckBox::toggled, this, &TLibQueryForm::cbx_CheckSumClick);
    ui::connectGuarded(DBGrid1_, &QTableView::doubleClicked, this, [this] { AddToParent(); });
    // A search box may hold more than its column: such a search finds nothing.
    TQ_LibQuery.setTruncationFindsNothing(true);
    // The list and the totals get the same setting, so an overlong search text gives no rows and
    // no figures, rather than figures that disagree with an empty list.
    Totals.setTruncationFindsNothing(true);
    ui::connectGuarded(&TQ_LibQuery, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
}

// The grid has eight columns, and each field starts at column 0, 2, 4 or 6; the check box rows
// span the full width. The widgets for records are created in both modes and merely hidden in
// stock mode, so Criteria() can read them without testing for null.
QWidget* TLibQueryForm::buildBookPage() {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    g->setContentsMargins(4, 4, 4, 4);
    int r = 0;
    ui::AddField(g, QStringLiteral("名称"), ui::NewEdit(page, NameFind, "NameFind"), r, 0);
    ui::AddField(g, QStringLiteral("匹配"), ui::NewCombo(page, cb_QueryType, "cb_QueryType", false), r, 2);
    ui::AddField(g, QStringLiteral("书名简拼"), ui::NewEdit(page, Et_Name_Jp, "Et_Name_Jp"), r, 4);
    ui::AddField(g, QStringLiteral("ISBN号"), ui::NewEdit(page, ISBNFind, "ISBNFind"), r, 6);
    ui::SetScannerBox(this, ISBNFind);
    // Enter in ISBN号 only moves on: a code scanned into the list (or into a question) is searched for
    // as though typed there and 查询 pressed, and the keyboard stays where it was.
    ui::LookUpCodesWith(ISBNFind, [this](const QString& code) {
        // This runs only when a code is scanned. It captures this rather than the button, because
        // BitBtn2 is created after this page and its member is not yet set at this point.
        ISBNFind->setText(code);
        core::ConvertIssnSearchBox(ISBNFind);
        BitBtn2->click();
    });
    ++r;
    ui::AddField(g, QStringLiteral("自编号"), ui::NewEdit(page, Et_SelfNo, "Et_SelfNo"), r, 0);
    ui::AddField(g, QStringLiteral("出版社"), ui::NewCombo(page, PublishFind, "PublishFind", true), r, 2);
    ui::AddField(g, QStringLiteral("作者"), ui::NewEdit(page, AuthorFind, "AuthorFind"), r, 4);
    ui::AddField(g, QStringLiteral("书目编号"), ui::NewEdit(page, Et_BookID, "Et_BookID"), r, 6);
    ++r;
    ui::AddField(g, QStringLiteral("自定类别"), ui::NewCombo(page, SDFind, "SDFind", true), r, 0);
    ui::AddField(g, QStringLiteral("二级分类"), ui::NewCombo(page, cb_BookSecClass, "cb_BookSecClass", true),
                 r, 2);
    ui::AddField(g, QStringLiteral("营业类别"), ui::NewCombo(page, BCFind, "BCFind", true), r, 4);
    ui::AddField(g, QStringLiteral("ISBN分类"), ui::NewCombo(page, ISBNClassFind, "ISBNClassFind", true), r,
                 6);
    ++r;
    ui::AddField(g, QStringLiteral("介质"), ui::NewCombo(page, cb_Media, "cb_Media", true), r, 0);
    ui::AddField(g, QStringLiteral("购销方式"), ui::NewCombo(page, cb_InMode, "cb_InMode", true), r, 2);
    // The box ending in _L holds the lower bound and the one ending in _S the upper; Criteria()
    // maps them to PriceFrom and PriceTo. The stock and lower-limit boxes follow the same pattern.
    ui::AddField(g, QStringLiteral("定价从"), ui::NewEdit(page, PriceFind_L, "PriceFind_L"), r, 4);
    ui::AddField(g, QStringLiteral("到"), ui::NewEdit(page, PriceFind_S, "PriceFind_S"), r, 6);
    ++r;
    auto* pub = new QHBoxLayout;
    pub->addWidget(ui::NewCheck(page, DateCheck, "DateCheck", QStringLiteral("出版日期")));
    pub->addWidget(ui::NewCombo(page, cb_PubDateOp, "cb_PubDateOp", false));
    pub->addWidget(ui::NewDateTime(page, DTP_PubDate, "DTP_PubDate", kDayFormat));
    pub->addWidget(ui::NewCheck(page, cbx_InputDate, "cbx_InputDate", QStringLiteral("录入日期")));
    pub->addWidget(ui::NewCombo(page, cb_InputDateOp, "cb_InputDateOp", false));
    pub->addWidget(ui::NewDateTime(page, DTP_InputDate, "DTP_InputDate", kDayFormat));
    pub->addWidget(ui::NewCheck(page, cbx_booksts, "cbx_booksts", QStringLiteral("非普通状态")));
    pub->addWidget(ui::NewCombo(page, cb_ShowType, "cb_ShowType", false));
    pub->addStretch();
    g->addLayout(pub, r, 0, 1, 8);
    ++r;
    // Stock criteria.
    auto* lib = new QHBoxLayout;
    lib->addWidget(ui::NewCheck(page, cbx_NoZero, "cbx_NoZero", QStringLiteral("库存不等于0")));
    // This label and lbl_LibLow are members, unlike their neighbours, because FormCreate gives
    // them other texts in records mode.
    Label12 = new QLabel(QStringLiteral("现有库存"), page);
    lib->addWidget(Label12);
    lib->addWidget(ui::NewEdit(page, Et_LibL, "Et_LibL"));
    lib->addWidget(new QLabel(QStringLiteral("到"), page));
    lib->addWidget(ui::NewEdit(page, Et_LibS, "Et_LibS"));
    lbl_LibLow = new QLabel(QStringLiteral("库存下限"), page);
    lib->addWidget(lbl_LibLow);
    lib->addWidget(ui::NewEdit(page, Et_LibLowL, "Et_LibLowL"));
    lib->addWidget(new QLabel(QStringLiteral("到"), page));
    lib->addWidget(ui::NewEdit(page, Et_LibLowS, "Et_LibLowS"));
    lib->addWidget(new QLabel(QStringLiteral("货位号"), page));
    lib->addWidget(ui::NewEdit(page, Et_LibPosition, "Et_LibPosition"));
    lib->addWidget(ui::NewCheck(page, cbx_lowlib, "cbx_lowlib", QStringLiteral("库存报警")));
    lib->addStretch();
    g->addLayout(lib, r, 0, 1, 8);
    ++r;
    auto* place = new QHBoxLayout;
    place->addWidget(ui::NewCheck(page, cbx_libNo, "cbx_libNo", QStringLiteral("仓库")));
    place->addWidget(ui::NewCombo(page, cbx_Lib, "cbx_Lib", false));
    place->addWidget(ui::NewCheck(page, cbx_chglib, "cbx_chglib", QStringLiteral("库存未动日期从")));
    place->addWidget(ui::NewDateTime(page, DTP_ChgLib, "DTP_ChgLib", kDayFormat));
    place->addWidget(ui::NewCheck(page, cbx_ChgLibEnd, "cbx_ChgLibEnd", QStringLiteral("到")));
    place->addWidget(ui::NewDateTime(page, DTP_ChgLibEnd, "DTP_ChgLibEnd", kDayFormat));
    place->addWidget(ui::NewCheck(page, cbx_store, "cbx_store", QStringLiteral("分部")));
    place->addWidget(ui::NewCombo(page, cb_storeList, "cb_storeList", false));
    place->addStretch();
    g->addLayout(place, r, 0, 1, 8);
    ++r;
    // Records criteria.
    auto* rec = new QHBoxLayout;
    rec->addWidget(ui::NewCombo(page, cb_CheckRecType, "cb_CheckRecType", false));
    rec->addWidget(ui::NewDateTime(page, DateTimePicker2, "DateTimePicker2", kDayFormat));
    auto* until = new QLabel(QStringLiteral("至"), page);
    rec->addWidget(until);
    rec->addWidget(ui::NewDateTime(page, DateTimePicker3, "DateTimePicker3", kDayFormat));
    Lbl_Operator = new QLabel(QStringLiteral("操作员"), page);
    rec->addWidget(Lbl_Operator);
    rec->addWidget(ui::NewCombo(page, combx_Operator, "combx_Operator", true));
    rec->addWidget(ui::NewCheck(page, cbx_CheckSum, "cbx_CheckSum", QStringLiteral("盘点统计")));
    rec->addWidget(
        ui::NewCheck(page, cbx_DelLibHist, "cbx_DelLibHist", QStringLiteral("删除盘点记录使用唯一增量标识")));
    rec->addStretch();
    g->addLayout(rec, r, 0, 1, 8);
    const bool on = records_;
    // The element type is spelled out because the list mixes combo boxes, editors, labels and
    // check boxes, from which no common type can be deduced. The label between the two dates is
    // included so that it does not stay behind alone.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cb_CheckRecType, DateTimePicker2, until, DateTimePicker3,
                                         Lbl_Operator, combx_Operator, cbx_CheckSum, cbx_DelLibHist})
        w->setVisible(on);
    for (QLineEdit* e : {NameFind, Et_Name_Jp, ISBNFind, Et_SelfNo, AuthorFind, Et_BookID, PriceFind_L,
                         PriceFind_S, Et_LibL, Et_LibS, Et_LibLowL, Et_LibLowS, Et_LibPosition})
        ui::EnterMovesFocus(e);
    return page;
}

// The three value labels here are filled by showTotals along with those under the grid, in both
// modes. cbx_SelLib has no part in the query; it changes the quantity that AddRowToParent hands to
// an order.
QWidget* TLibQueryForm::buildStockPage() {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    g->addWidget(ui::NewCheck(page, cbx_SelLib, "cbx_SelLib", QStringLiteral("选取库存数")), 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("按书目资料以下折扣计算库存实洋"), page), 1, 0, 1, 2);
    auto total = [&](QLabel*& label, const char* name, const QString& caption, int row) {
        g->addWidget(new QLabel(caption, page), row, 0);
        label = new QLabel(page);
        label->setObjectName(QLatin1String(name));
        g->addWidget(label, row, 1);
    };
    total(Lbl_InDisc_Sum, "Lbl_InDisc_Sum", QStringLiteral("进货折扣实洋:"), 2);
    total(Lbl_SellDisc_Sum, "Lbl_SellDisc_Sum", QStringLiteral("批销折扣实洋:"), 3);
    total(Lbl_SaleDisc_Sum, "Lbl_SaleDisc_Sum", QStringLiteral("零售折扣实洋:"), 4);
    // Column 2 and row 5 are empty and take up the spare space, which keeps the labels together in
    // the upper left corner.
    g->setColumnStretch(2, 1);
    g->setRowStretch(5, 1);
    return page;
}

// Sets defaults, fills the choices and adapts the window to its mode. The last step may already
// run a query with these defaults, so anything Criteria() reads or the grid needs must be set up
// before it.
void TLibQueryForm::FormCreate() {
    core::RunState& g = core::G();
    const QDate today = QDate::currentDate();
    // The end of yesterday fits the operator ">" that the choice starts with. If today is the
    // 10th, the editor shows the 9th and the condition finds books published from the 10th on.
    DTP_PubDate->setDateTime(atTime(today.addDays(-1), 23, 59, 59));
    DTP_ChgLib->setDateTime(atTime(today.addDays(-60), 23, 59, 59));
    DTP_ChgLibEnd->setDateTime(atTime(today.addDays(-30), 23, 59, 59));
    DTP_InputDate->setDateTime(atTime(today, 0, 0, 0));
    DateTimePicker2->setDateTime(atTime(today.addDays(-5), 0, 0, 0));
    DateTimePicker3->setDateTime(atTime(today, 23, 59, 59));
    // The times repeat those set just above. The editors do not show them, so the operator could
    // neither notice nor correct one that had changed. DTP_PubDate is left out because its time
    // depends on its operator.
    KeepTimeOfDay(DTP_ChgLib, QTime(23, 59, 59));
    KeepTimeOfDay(DTP_ChgLibEnd, QTime(23, 59, 59));
    KeepTimeOfDay(DTP_InputDate, QTime(0, 0, 0));
    KeepTimeOfDay(DateTimePicker2, QTime(0, 0, 0));
    KeepTimeOfDay(DateTimePicker3, QTime(23, 59, 59));
    DTP_PubDate->setEnabled(false);
    // Follows the check box however it changes, so the clear button, which unticks it, disables
    // the date as well.
    ui::connectGuarded(DateCheck, &QCheckBox::toggled, DTP_PubDate, &QWidget::setEnabled);
    cb_PubDateOp->addItems({QStringLiteral(">"), QStringLiteral("<")});
    cb_InputDateOp->addItems({QStringLiteral(">"), QStringLiteral("<")});
    ui::connectGuarded(cb_PubDateOp, &QComboBox::currentTextChanged, this, [this](const QString& op) {
        // Keeps the shown day itself out of both comparisons. With the 10th shown, ">" compares
        // with 23:59:59 and finds the 11th onwards, while "<" compares with 00:00:00 and finds up
        // to the 9th. The connection is made after the items are added; the starting ">" already
        // agrees with the time set above.
        DTP_PubDate->setTime(op == u">" ? QTime(23, 59, 59) : QTime(0, 0, 0));
    });
    cb_QueryType->addItems(TextMatchModes());
    // NameFind is watched for receiving the focus, ISBNFind for Enter; eventFilter handles both.
    NameFind->installEventFilter(this);
    ISBNFind->installEventFilter(this);

    // Starts with the program's current warehouse and later follows the choice in cbx_Lib. It
    // becomes a condition only when cbx_libNo is ticked.
    Ii_LibNo = g.Gi_LibNo;
    SetUpStorePicker(cbx_store, cb_storeList);
    // Any value except "0" shows the button, an empty one included.
    Btn_CalLibMS->setVisible(g.PROFIT_CAL != u"0");
    cb_ShowType->addItems({QStringLiteral("全部"), QStringLiteral("在用目录"), QStringLiteral("不显目录")});
    // Titles in use are preselected, but the choice counts only where USENOTSHOWCLASS is "1".
    // Elsewhere it is hidden and Criteria() leaves ShowType empty, so the preselection does not
    // narrow the search unseen.
    cb_ShowType->setCurrentIndex(1);
    cb_ShowType->setVisible(g.USENOTSHOWCLASS == u"1");
    FillPublishers(PublishFind);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    core::LoadDictToCombo(ISBNClassFind, QStringLiteral("WQ_ISBN"), -1);
    core::LoadDictToCombo(BCFind, QStringLiteral("WQ_BUSI_CLASS"), -1);
    core::LoadDictToCombo(cb_Media, QStringLiteral("WQ_MEDIA"), -1);
    core::LoadDictToCombo(cb_InMode, QStringLiteral("JX_BOOKINMODE"), -1);
    // A filled combo box may stand on its first item, which would then act as a condition. Index
    // -1 leaves the text empty, which stands for no choice.
    for (QComboBox* c : {PublishFind, SDFind, ISBNClassFind, BCFind, cb_Media, cb_InMode, cb_BookSecClass})
        c->setCurrentIndex(-1);
    // Reloads the second-level classes for the chosen SDFind entry. With an empty entry it does
    // nothing, so the former items stay. It is connected after the resets above, which therefore
    // cause no loading.
    auto secondClass = [this] {
        if (core::G().USESECONDCLASS == u"1" && !SDFind->currentText().trimmed().isEmpty())
            core::LoadSecondClassCombo(SDFind, cb_BookSecClass);
    };
    ui::connectGuarded(SDFind, &QComboBox::currentTextChanged, this, secondClass);
    ui::connectGuarded(cb_InMode, &QComboBox::currentTextChanged, this, secondClass);
    SetUpWarehousePicker(cbx_libNo, cbx_Lib);
    ui::connectGuarded(cbx_Lib, &QComboBox::currentTextChanged, this, [this] {
        // A negative id means the text stands for no warehouse. The last valid number is then
        // kept, so a passing empty text cannot turn the warehouse condition into one for -1.
        const int id = core::GetComboLibId(cbx_Lib);
        if (id >= 0)
            Ii_LibNo = id;
    });
    ComboBox_Order->addItems(LibQueryOrderItems(records_));
    // Must come before setCurrentText: a combo box that is not editable ignores a text missing
    // from its items, and DEF_USEBOOKCODE need not be one of them.
    ComboBox_Order->setEditable(true);
    ComboBox_Order->setCurrentText(records_ ? QStringLiteral("盘点日期") : g.DEF_USEBOOKCODE);
    acceptOnly(PriceFind_L, QStringLiteral("[-0-9.]*"));
    acceptOnly(PriceFind_S, QStringLiteral("[-0-9.]*"));
    acceptOnly(Et_BookID, QStringLiteral("[-0-9.]*"));
    // Stock figures are whole numbers, so the decimal point allowed for prices is refused here.
    // The minus sign stays, since stock and differences can be negative.
    for (QLineEdit* e : {Et_LibL, Et_LibS, Et_LibLowL, Et_LibLowS})
        acceptOnly(e, QStringLiteral("[-0-9]*"));

    if (records_) {
        cb_CheckRecType->addItems({kRecCurrent, kRecHistory, kRecAll});
        cbx_NoZero->setText(QStringLiteral("盈亏不等于0"));
        Label12->setText(QStringLiteral("盘点库存"));
        // In records mode the two lower-limit boxes hold the bounds of the counted difference.
        // They still travel as LowFrom and LowTo, so a change to those fields concerns both
        // meanings.
        lbl_LibLow->setText(QStringLiteral("盘盈亏数"));
        core::FillComboFromSql(combx_Operator, QStringLiteral("select name from wq_operator order by name"),
                               QStringLiteral("name"), -1);
        combx_Operator->setCurrentIndex(-1);
        OperatorChanged();
        // Only displays the setting. The box is disabled, so it cannot be changed from this
        // window.
        cbx_DelLibHist->setChecked(
            core::GetConfigFlag(QStringLiteral("USEROWIDDELHIST"), QStringLiteral("0")));
        cbx_DelLibHist->setEnabled(false);
        Btn_SelAll->setVisible(false);
        cbx_lowlib->setVisible(false);
    } else {
        Btn_DelCheckRec->setVisible(false);
        cbx_DelAll->setVisible(false);
        for (QLabel* l : {Lbl_Number0, lbl_MoneyM0, Lbl_MoneyS0})
            l->clear();
    }
    setCaptions();
    // ALLLIBRECDISP has three effects: "1" runs the query as soon as the window is made, "0" makes
    // BitBtn2Click ask before a query without conditions, and any other value does neither.
    if (GetConfigValueOr(QStringLiteral("ALLLIBRECDISP")) == u"1")
        BitBtn2Click();
}

// Moves the header sections only; the model's field order stays, so code that uses fieldIndex is
// not affected.
void TLibQueryForm::arrangeRecordColumns() {
    QHeaderView* header = DBGrid1_->horizontalHeader();
    const int time = TQ_LibQuery.fieldIndex(QStringLiteral("sts_time"));
    const int publisher = TQ_LibQuery.fieldIndex(QStringLiteral("publish"));
    const int position = TQ_LibQuery.fieldIndex(QStringLiteral("lib_position"));
    if (time < 0 || publisher < 0 || position < 0)
        return; // the statistic: no time, no position
    // moveSection takes positions on screen while fieldIndex gives model columns, hence
    // visualIndex. It is asked again for the second move because the first one shifts the others:
    // with publisher at 0, position at 5 and time at 7, moving the time makes them 1 and 6. The
    // publisher then goes to 6, directly behind the position, which slips to 5.
    header->moveSection(header->visualIndex(time), 0);
    header->moveSection(header->visualIndex(publisher), header->visualIndex(position));
}

void TLibQueryForm::setCaptions() {
    for (const auto& [field, caption] : gridCaptions())
        TQ_LibQuery.setCaption(field, caption);
    // Must follow the loop, whose general captions would otherwise overwrite these three.
    if (records_) {
        TQ_LibQuery.setCaption(QStringLiteral("LIB"), QStringLiteral("盘点数"));
        TQ_LibQuery.setCaption(QStringLiteral("LIB_LOW"), QStringLiteral("盘盈亏数"));
        TQ_LibQuery.setCaption(QStringLiteral("STS_TIME"), QStringLiteral("盘点时间"));
    }
    for (const char* f : kMoneyFields)
        TQ_LibQuery.setDisplayFormatter(QLatin1String(f), [](const QVariant& v) {
            // A null stays blank, so a missing price does not look like a price of zero. There are
            // no thousands separators here: 1234.5 shows as "1234.50".
            return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
        });
}

// --- query -----------------------------------------------------------------------------------

LibQueryCriteria TLibQueryForm::Criteria() const {
    // Takes a snapshot of the controls without checking or trimming it. Conditions that depend on
    // a check box are optionals left unset when the box is not ticked, so the date or warehouse
    // shown next to it has no effect.
    const core::RunState& g = core::G();
    LibQueryCriteria c;
    c.Records = records_;
    c.CheckSum = records_ && cbx_CheckSum->isChecked();
    c.MatchMode = cb_QueryType->currentText();
    c.Name = NameFind->text();
    c.NameJp = Et_Name_Jp->text();
    c.Isbn = ISBNFind->text();
    c.SelfNo = Et_SelfNo->text();
    c.Publish = PublishFind->currentText();
    c.Author = AuthorFind->text();
    c.BookId = Et_BookID->text();
    c.SelfClass = SDFind->currentText();
    c.BookClass = cb_BookSecClass->currentText();
    c.Media = cb_Media->currentText();
    c.BusiClass = BCFind->currentText();
    c.InMode = cb_InMode->currentText();
    // An empty text keeps the key at -1, meaning no class is chosen. A text that the lookup
    // answers with a negative key becomes 0 through std::max, so it remains a condition and is not
    // mistaken for no choice, which would widen the search.
    if (!ISBNClassFind->currentText().trimmed().isEmpty())
        c.IsbnClassKey =
            std::max(0, core::GetDictKeyId(QStringLiteral("WQ_ISBN"), ISBNClassFind->currentText()));
    if (g.USENOTSHOWCLASS == u"1")
        c.ShowType = cb_ShowType->currentText();
    c.PriceFrom = PriceFind_L->text();
    c.PriceTo = PriceFind_S->text();
    c.NonNormalSts = cbx_booksts->isChecked();
    if (DateCheck->isChecked())
        c.PubDate = LibQueryDate{cb_PubDateOp->currentText(), DTP_PubDate->dateTime()};
    if (cbx_InputDate->isChecked())
        c.InputDate = LibQueryDate{cb_InputDateOp->currentText(), DTP_InputDate->dateTime()};
    c.NoZero = cbx_NoZero->isChecked();
    c.LibFrom = Et_LibL->text();
    c.LibTo = Et_LibS->text();
    c.LowFrom = Et_LibLowL->text();
    c.LowTo = Et_LibLowS->text();
    c.LibPosition = Et_LibPosition->text();
    c.LowLib = !records_ && cbx_lowlib->isChecked();
    // Uses the remembered number and not the text of cbx_Lib, because Ii_LibNo keeps the last
    // valid warehouse.
    if (cbx_libNo->isChecked())
        c.LibNo = Ii_LibNo;
    if (cbx_chglib->isChecked())
        c.ChgFrom = DTP_ChgLib->dateTime();
    // Only the editor's date is used and its time is ignored. For the 10th the bound is the start
    // of the 11th, so a change in the last second of the 10th still falls within the period.
    // PeriodTo is formed the same way.
    if (cbx_ChgLibEnd->isChecked())
        c.ChgTo = core::PeriodEnd(DTP_ChgLibEnd->date());
    if (cbx_store->isChecked())
        c.StoreItem = cb_storeList->currentText();
    c.Operator = combx_Operator->currentText();
    // Empty in stock mode, where the choice was given no items; it replaces the default of the
    // struct.
    c.RecType = cb_CheckRecType->currentText();
    c.PeriodFrom = DateTimePicker2->dateTime();
    c.PeriodTo = core::PeriodEnd(DateTimePicker3->date());
    c.OrderText = ComboBox_Order->currentText();
    c.BookPerStore = g.MULTIBOOKIDTYPE == u"0";
    return c;
}

namespace {
// Per store item, whether its last totals found stock for fewer than half the titles: the
// choice of the whole-store statement outlives the window.
QHash<QString, bool>& fewTitlesStocked() {
    static QHash<QString, bool> stores;
    return stores;
}
} // namespace

// Returns false when a number is malformed or the operator declines the long query. Both happen
// before anything is opened, so the former list, its totals and lastQuery_ remain as they were.
bool TLibQueryForm::BitBtn2Click() {
    LibQueryCriteria c = Criteria();
    // A store whose titles have not been counted yet is treated as well stocked. Its first totals
    // may change that in showTotals, which then affects the next query.
    if (c.StoreItem)
        c.FewTitlesStocked = fewTitlesStocked().value(*c.StoreItem, false);
    LibQuerySql sql;
    try {
        sql = BuildLibQuerySql(c);
    } catch (const std::invalid_argument& e) {
        ui::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // A store alone does not count as a condition, so choosing only a store still brings up the
    // question. It is asked only while the setting is "0".
    if (!sql.HasCondition && GetConfigValueOr(QStringLiteral("ALLLIBRECDISP")) == u"0" &&
        !ui::AskYesNo(QStringLiteral("最好选择一些查询条件，否则如果记录多，查询时间会较长，继续吗？")))
        return false;
    db::Connection& conn = core::MainDb();
    TQ_LibQuery.open(conn, sql.List.text, sql.List.params);
    // Stored only after the list has been opened, so it describes the rows in the grid.
    // Btn_DelCheckRecClick relies on that: changing the store or record type afterwards must not
    // redirect a deletion.
    lastQuery_ = c;
    // Done for the first query only, since the columns do not exist before it; later queries keep
    // the widths and order the operator has set. The saved layout is loaded last so that it wins
    // over the automatic widths and the default order.
    if (!layoutApplied_) {
        layoutApplied_ = true;
        // Widths from the first rows; a saved layout then sets its own.
        DBGrid1_->resizeColumnsToContents();
        // A stock-taking record leads with its time, the list's order, and shows its figures before
        // the publisher: behind the book's columns the time stood cut at the window's edge.
        if (records_)
            arrangeRecordColumns();
        ui::LoadGridColumns(DBGrid1_, records_ ? ui::COLPOS_LIBUPHISTORY : ui::COLPOS_LIBUP);
    }
    const core::RunState& g = core::G();
    // Repeated for each query and after the saved layout, so the operator's rights have the last
    // word on the discount columns. Each column is set to either hidden or shown, which also
    // brings back those that cbx_CheckSumClick has hidden. Names are raised to upper case to match
    // the constants.
    for (int f = 0; f < TQ_LibQuery.fieldCount(); ++f) {
        const QString name = TQ_LibQuery.shape().fieldName(f).toUpper();
        bool hidden = kHiddenFields.contains(name);
        // The store number tells rows apart only when there are at least two stores; with one it
        // would repeat the same value.
        if (name == u"STORE_NO")
            hidden = records_ || g.Gi_StoreCnt < 2;
        else if (name == u"IN_DISCOUNT")
            hidden = !core::HasRight(g.Gs_StoreNo, QStringLiteral("BOOKIN_INPUT"), false);
        else if (name == u"DISCOUNT")
            hidden = !core::HasRight(g.Gs_StoreNo, QStringLiteral("BOOKOUT_INPUT"), false);
        else if (name == u"SALE_DISCOUNT")
            hidden = !core::HasRight(g.Gs_StoreNo, QStringLiteral("BOOKSALE_INPUT"), false);
        DBGrid1_->setColumnHidden(f, hidden);
    }
    // Selecting the first row changes the current row, so a linked history window moves to the new
    // list's first book.
    if (TQ_LibQuery.rowCount() > 0)
        DBGrid1_->selectRow(0);
    // A long list is counted beside the window; the figures of the former list go meanwhile.
    for (QLabel* l : {Lbl_KindSum, Lbl_Number, Lbl_MMSum, Lbl_InDisc_Sum, Lbl_SellDisc_Sum, Lbl_SaleDisc_Sum,
                      Lbl_Number0, lbl_MoneyM0, Lbl_MoneyS0})
        if (l)
            l->clear();
    // Set before the count starts, because showTotals uses it to file the result under the right
    // store. It is empty when the statement counts no titles or no store is chosen, and nothing is
    // remembered then.
    countedStore_ = sql.CountsTitles && c.StoreItem ? *c.StoreItem : QString();
    Totals.start(conn, sql.Totals.text, sql.Totals.params);
    return true;
}

// Runs when the count is finished, which may be after BitBtn2Click has returned. A field missing
// from the result reads as zero, so its label shows 0 or 0.00.
void TLibQueryForm::showTotals(const QVariantMap& t) {
    // Remembers for the store whether most of its titles lack stock, which helps choose the
    // statement of the next query. Totals without TITLE_SUM say nothing about that and leave the
    // former answer in place.
    if (!countedStore_.isEmpty() && t.contains(QStringLiteral("TITLE_SUM")))
        fewTitlesStocked().insert(countedStore_, FewTitlesStocked(t));
    Lbl_KindSum->setText(QString::number(t.value(QStringLiteral("KIND_SUM")).toInt()));
    Lbl_Number->setText(QString::number(t.value(QStringLiteral("BOOK_NUM")).toLongLong()));
    Lbl_MMSum->setText(money(t.value(QStringLiteral("MONEY_M"))));
    Lbl_InDisc_Sum->setText(money(t.value(QStringLiteral("MONEY_DS"))));
    Lbl_SellDisc_Sum->setText(money(t.value(QStringLiteral("MONEY_DS_SELL"))));
    Lbl_SaleDisc_Sum->setText(money(t.value(QStringLiteral("MONEY_DS_SALE"))));
    if (records_) {
        Lbl_Number0->setText(QString::number(t.value(QStringLiteral("NUMBER0")).toLongLong()));
        lbl_MoneyM0->setText(money(t.value(QStringLiteral("MONEY_M0"))));
        // The setting decides which of two sums fills the same label: MONEY_DS0 when it is "1",
        // otherwise MONEY_S0.
        const bool byDiscount =
            core::GetConfigValue(QStringLiteral("USE_DISCOUNT_M"), QStringLiteral("0")) == u"1";
        Lbl_MoneyS0->setText(
            money(t.value(byDiscount ? QStringLiteral("MONEY_DS0") : QStringLiteral("MONEY_S0"))));
    }
}

// Touches the criteria only; the list on screen stays until the next query. Resetting SDFind
// triggers the loading of second-level classes, which does nothing for an empty text.
void TLibQueryForm::BitBtn1Click() {
    for (QLineEdit* e :
         {NameFind, ISBNFind, PriceFind_L, PriceFind_S, AuthorFind, Et_LibL, Et_LibS, Et_LibLowL, Et_LibLowS})
        e->clear();
    for (QComboBox* c : {PublishFind, SDFind, ISBNClassFind, BCFind})
        c->setCurrentIndex(-1);
    DateCheck->setChecked(false);
}

// Adapts the list already shown, ahead of the next query. A sum over a book and warehouse has no
// single position, time or operator, and it is no single record that could be deleted. A field
// missing from the current list gives a negative index and is skipped.
void TLibQueryForm::cbx_CheckSumClick() {
    const bool sums = cbx_CheckSum->isChecked();
    for (const char* f : {"LIB_POSITION", "STS_TIME", "OPERATOR"}) {
        const int c = TQ_LibQuery.fieldIndex(QLatin1String(f));
        if (c >= 0)
            DBGrid1_->setColumnHidden(c, sums);
    }
    Btn_DelCheckRec->setEnabled(!sums);
}

bool TLibQueryForm::CheckSumTicked() const {
    return records_ && cbx_CheckSum->isChecked();
}

void TLibQueryForm::SetClip() {
    // A query blanks the labels and showTotals fills them later. Without the wait the copied text
    // could hold captions with no figures.
    Totals.waitForTotals();
    QApplication::clipboard()->setText(QStringLiteral("品种数:%1 总册数:%2 总码洋:%3")
                                           .arg(Lbl_KindSum->text(), Lbl_Number->text(), Lbl_MMSum->text()));
}

// Falls back to the first row when nothing is current, so the buttons work on a fresh list without
// a click in the grid. An empty list gives -1.
int TLibQueryForm::CurrentRow() const {
    const QModelIndex i = DBGrid1_->currentIndex();
    return i.isValid() ? i.row() : (TQ_LibQuery.rowCount() > 0 ? 0 : -1);
}

bool TLibQueryForm::hasRow() const {
    return CurrentRow() >= 0 && CurrentRow() < TQ_LibQuery.rowCount();
}

// --- picking ---------------------------------------------------------------------------------

void TLibQueryForm::SetParentReceiver(core::IBookReceiver* Receiver) {
    // The receiver is a plain pointer that cannot tell when its object is gone, so its window is
    // kept beside it as a sign of life. When that window is destroyed this one closes, having
    // nobody left to pick for.
    receiver_ = Receiver;
    IFM_Parent = Receiver ? Receiver->ReceiverWindow() : nullptr;
    if (IFM_Parent)
        ui::connectGuarded(IFM_Parent.data(), &QObject::destroyed, this, &QWidget::close);
}

// The way to reach the receiver: it gives null once the window is gone, and also for a receiver
// that has no window. Using receiver_ directly could touch a destroyed object.
core::IBookReceiver* TLibQueryForm::ParentReceiver() const {
    return IFM_Parent ? receiver_ : nullptr;
}

// Only stores the trading partner. Btn_HistClick uses it when the name is not empty and the id is
// above zero.
void TLibQueryForm::SetHistClient(int Pi_ClientID, const QString& Ps_ClientName, int Pi_ItemIndex) {
    Ii_ClientID = Pi_ClientID;
    Is_ClientName = Ps_ClientName;
    Ii_SelItemIndex = Pi_ItemIndex;
}

void TLibQueryForm::AddToParent() {
    if (hasRow())
        AddRowToParent(CurrentRow());
}

// Checks receiver and row itself, so callers may loop over it. The row is copied into a dataset of
// its own, and the settings for the hand-over start from those of the receiver's kind.
void TLibQueryForm::AddRowToParent(int Row) {
    core::IBookReceiver* receiver = ParentReceiver();
    if (!receiver || Row < 0 || Row >= TQ_LibQuery.rowCount())
        return;
    db::Dataset book;
    TQ_LibQuery.copyRows(book, {Row});
    const core::BookReceiverKind kind = receiver->BookReceiverKindOf();
    core::BookHandOver args = core::BookReceiverTraitsOf(kind).HandOver;
    const bool order =
        kind == core::BookReceiverKind::PurchaseOrder || kind == core::BookReceiverKind::SalesOrder;
    // Purchase and sales orders can take the stock figure as quantity: with 12 in stock the order
    // line is offered 12. Other receivers keep their usual quantity even when the box is ticked.
    if (order && cbx_SelLib->isChecked())
        args.Quantity = TQ_LibQuery.asInteger(Row, QStringLiteral("lib"));
    receiver->AddMemo(book, args);
}

void TLibQueryForm::Btn_SelAllClick() {
    if (!ParentReceiver() || TQ_LibQuery.rowCount() == 0)
        return;
    // With several warehouses a book has a row for each one that holds it, so taking the whole
    // list would add the book several times. Restricting the query to one warehouse avoids this.
    if (core::G().Gi_LibCnt > 1 && !cbx_libNo->isChecked()) {
        ui::ShowMessage(QStringLiteral("多仓可能会选有各仓的相同书目,先选中仓库后检索,再全选."));
        return;
    }
    // Comes before the comparison, since rowCount covers only the rows loaded so far. Exactly 300
    // rows pass without a question; 301 bring it up.
    TQ_LibQuery.loadAll();
    if (TQ_LibQuery.rowCount() > 300 && !ui::AskYesNo(QStringLiteral("记录数超过300,没选错?全选继续吗？")))
        return;
    // The receiver is asked for again before each row, because its window may close while a row is
    // being added; the loop then stops.
    for (int r = 0; r < TQ_LibQuery.rowCount() && ParentReceiver(); ++r)
        AddRowToParent(r);
}

// --- conversion, history, printing, stock value -----------------------------------------------

void TLibQueryForm::Btn_CovOrderClick() {
    if (!hasRow())
        return;
    const bool back = cb_CovOrder->currentText() == u"转进货退货单";
    const QString store = core::G().Gs_StoreNo;
    if (!core::HasRight(store, back ? QStringLiteral("BOOKBACK_INPUT") : QStringLiteral("MADEORDER_INPUT"),
                        true))
        return;
    // Held by reference, so a new window stored below becomes the shared one. If query window A
    // made an order window and B then made another, A's next conversion goes into B's while both
    // stay open.
    QPointer<QWidget>& held = LibConversionTarget();
    auto* target = qobject_cast<orders::TBookInForm*>(held.data());
    // The held window is used while ours is open; when it has gone (closed, or replaced by
    // another query window's conversion and then closed) a new one is made.
    if (!IB_FMC_Close || !target) {
        target = new orders::TBookInForm(back ? QStringLiteral("B") : QStringLiteral("X"));
        // Lets the order window reach back to this one. The destructor clears the link if this
        // window goes first.
        target->IFM_CovertOrder = this;
        held = target;
        IB_FMC_Close = true;
    }
    // The conversion covers the whole list, not the current row and not only the rows fetched so
    // far for scrolling.
    TQ_LibQuery.loadAll();
    std::vector<int> rows(size_t(TQ_LibQuery.rowCount()));
    for (int r = 0; r < int(rows.size()); ++r)
        rows[size_t(r)] = r;
    db::Dataset source;
    TQ_LibQuery.copyRows(source, rows);
    // Switched off for the duration of the copy and back on afterwards. The catch block restores
    // it as well before passing the error on; otherwise a failed copy would leave the order window
    // with the flag off.
    target->Lb_QueryLib = false;
    try {
        core::CopyBooksToOrder(source, target->TQ_BookInInfo,
                               back ? QStringLiteral("LIBCOVBACK") : QStringLiteral("LIBCOVORDER"), QString(),
                               QString(), target->ReadCtype(), 0);
    } catch (...) {
        target->Lb_QueryLib = true;
        throw;
    }
    target->Lb_QueryLib = true;
    target->TQ_BookInInfo.first();
    // The window appears only once its lines are in place. One that is already visible just
    // receives the new lines.
    if (!target->isVisible())
        core::showChildWindow(target);
}

void TLibQueryForm::Btn_HistClick() {
    core::BookHistoryRequest r;
    r.selType = -1;
    // Without a row the history opens with no book set. The partner is added separately, so either
    // can be present without the other.
    if (hasRow()) {
        r.bookId = TQ_LibQuery.asInteger(CurrentRow(), QStringLiteral("id"));
        r.bookName = TQ_LibQuery.asString(CurrentRow(), QStringLiteral("name"));
    }
    if (!Is_ClientName.isEmpty() && Ii_ClientID > 0) {
        // OpenStockPicker passes 3 for sales orders and 0 for purchase orders, so sales get
        // selType 3 and purchases stay at -1.
        if (Ii_SelItemIndex > 0)
            r.selType = 3;
        r.clientId = Ii_ClientID;
        r.clientName = Is_ClientName;
    }
    // The present window is passed in and the result kept, so that later row changes can follow
    // the same history window.
    IFM_BookHistory = core::OpenBookHistory(this, r, IFM_BookHistory);
    IB_FMH_Close = !IFM_BookHistory.isNull();
}

void TLibQueryForm::Btn_CalLibMSClick() {
    core::showChildWindow(new TFM_LibTotCal);
}

void TLibQueryForm::BitBtn3Click() {
    if (!TQ_LibQuery.isOpen())
        return;
    Totals.waitForTotals(); // the printout carries them
    TQ_LibQuery.loadAll();
    std::vector<int> rows(size_t(TQ_LibQuery.rowCount()));
    for (int r = 0; r < int(rows.size()); ++r)
        rows[size_t(r)] = r;
    // Lives on the stack while the print dialog holds a pointer to it. That works because exec()
    // returns only when the dialog is finished and the dialog is deleted before this function
    // ends; a dialog that outlived the call would point at nothing.
    db::Dataset printed;
    TQ_LibQuery.copyRows(printed, rows);
    // The sums have their own print layout, chosen by the check box. The QPointer covers the case
    // that the dialog is destroyed together with this window while exec() runs: it is null then,
    // and deleting null does nothing.
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(
        CheckSumTicked() ? QStringLiteral("PRN_LIBUPSUM") : QStringLiteral("LIBUP"), this);
    prn->TQ_Print = &printed;
    prn->edtHeaderFont->setText(records_ ? QStringLiteral("盘点列表") : QStringLiteral("库存列表"));
    prn->Is_Items = QStringList{QStringLiteral("打印日期:") + QDateTime::currentDateTime().toString(
                                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                QStringLiteral("码洋：") + Lbl_MMSum->text() + QStringLiteral(" 数量：") +
                                    Lbl_Number->text() + QStringLiteral(" 品种：") + Lbl_KindSum->text()};
    prn->exec();
    delete prn.data();
}

// --- records ---------------------------------------------------------------------------------

void TLibQueryForm::Btn_DelCheckRecClick() {
    // Deletes by the hidden row id of each record. The sums carry no single record, so they are
    // refused here as well as by the disabled button.
    if (!records_ || CheckSumTicked() || !TQ_LibQuery.isOpen())
        return;
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("INVENTORY_DELE"), true))
        return;
    // Taken from the query that produced the list, so the question names what is actually shown
    // even if the choice has been changed since.
    const QString recType = lastQuery_.RecType;
    std::vector<int> ids;
    const int rowId = TQ_LibQuery.fieldIndex(QStringLiteral("row_id"));
    if (cbx_DelAll->isChecked()) {
        const QString question =
            recType == kRecAll
                ? QStringLiteral("注意!将删除当前列表全部盘点记录!继续吗?")
                : QStringLiteral("注意!将删除当前列表全部") + recType + QStringLiteral("!继续吗?");
        if (!ui::AskYesNo(question))
            return;
        // Loaded after the confirmation, so declining costs nothing. Without it only the rows
        // fetched so far would be deleted, although the question speaks of the whole list.
        TQ_LibQuery.loadAll();
        for (int r = 0; r < TQ_LibQuery.rowCount(); ++r)
            ids.push_back(TQ_LibQuery.value(r, rowId).toInt());
    } else {
        if (!hasRow() || !ui::AskYesNo(QStringLiteral("确认删除此条盘点记录吗?")))
            return;
        ids.push_back(TQ_LibQuery.value(CurrentRow(), rowId).toInt());
    }
    // The own store's lines, or those of the store chosen under 分部.
    QString storeNo = core::G().Gs_StoreNo;
    // The item starts with the store number, followed by a hyphen and the name: "80001-总店" gives
    // "80001". Without a chosen store the operator's own one set above applies.
    if (lastQuery_.StoreItem)
        storeNo = lastQuery_.StoreItem->section(u'-', 0, 0).trimmed();
    // The status goes along with the ids: "9" for current records, "0" for history, empty for
    // both. The grid is not refreshed and still shows the deleted rows, hence the message asking
    // for a new search.
    DeleteCountLines(core::MainDb(), storeNo, ids, RecTypeStatus(recType));
    ui::ShowDoneMessage(QStringLiteral("删除完毕!,请重新检索"));
}

// --- keys ------------------------------------------------------------------------------------

void TLibQueryForm::keyPressEvent(QKeyEvent* event) {
    // Closing also deletes the window, because of WA_DeleteOnClose, so the key is not passed on
    // afterwards.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TLibQueryForm::eventFilter(QObject* watched, QEvent* event) {
    // Entering the name box puts the match mode back to the first item. A different mode therefore
    // has to be chosen after the name has been typed, and returning to the box resets it.
    if (watched == NameFind && event->type() == QEvent::FocusIn)
        cb_QueryType->setCurrentIndex(0);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Reported as handled, so the grid does not act on the same Enter a second time.
        if (watched == DBGrid1_ && enter) {
            AddToParent();
            return true;
        }
        // Converts the typed code but does not consume the key, so Enter still moves the focus on
        // as in the other boxes.
        if (watched == ISBNFind && enter)
            core::ConvertIssnSearchBox(ISBNFind);
    }
    return QWidget::eventFilter(watched, event);
}

// --- opener ----------------------------------------------------------------------------------

QWidget* OpenStockPicker(QWidget* Owner, const core::StockQueryRequest& Request) {
    // The receiver is set after the constructor, in which FormCreate may already have run a query;
    // only the handing over of rows needs it. The window has no parent and deletes itself on
    // closing, so the returned pointer is valid only while it is open.
    auto* f = new TLibQueryForm(Request.records);
    f->SetParentReceiver(Request.receiver);
    if (Request.receiver) {
        const core::BookReceiverKind kind = Request.receiver->BookReceiverKindOf();
        // The order windows preset the partner for the trading history: purchases on its
        // first kind, sales on the partner's sales.
        if (kind == core::BookReceiverKind::PurchaseOrder)
            f->SetHistClient(Request.clientId, Request.clientName, 0);
        else if (kind == core::BookReceiverKind::SalesOrder)
            f->SetHistClient(Request.clientId, Request.clientName, 3);
    }
    (void)Owner;
    core::showChildWindow(f);
    return f;
}

// Hides or shows the button and its check box together. Testing records_ first means the right is
// not even looked up for the stock list.
void TLibQueryForm::OperatorChanged() {
    // The deletion of count records is offered to those who may count; the stock list has none.
    const bool mayDelete =
        records_ && core::HasRight(core::G().Gs_StoreNo, QStringLiteral("LIBCHECK"), false);
    Btn_DelCheckRec->setVisible(mayDelete);
    cbx_DelAll->setVisible(mayDelete);
}

} // namespace stock
