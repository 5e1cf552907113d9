/*
 * Collects order lines of one kind into a summary list and copies its rows into purchase or sales
 * documents. The source buttons set Is_Ctype, and a query freezes the controls into lastFilter_,
 * from which come both the rows of TQ_CovMemo and the source lines behind them in sources_.
 * Conversion picks a target kind, binds a target window, copies one row or the whole list and, for
 * some pairs, hands over the source lines. lastFilter_, sources_, summaryNo_ and TQ_CovMemo must
 * therefore come from the same query. Ib_QueryLib keeps row movement from running stock queries
 * while rows are loaded or copied.
 */
#include "orders/Fm_OrderConvert.h"

#include "core/Lookups.h"
#include "core/OrderLines.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "db/TypedNumber.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/HandlerGuard.h"
#include "orders/OrderGridParts.h"
#include "printing/FM_PrintOrder.h"
#include "ui/ContentFit.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>

namespace orders {

namespace {

// The position in this list ties a field to its heading: buildControls walks kColumns and takes
// kCaptions at the same index, so index 6 pairs BOOK_NUM with 数量. A field added, moved or dropped
// here needs the same change in kCaptions. A shorter kCaptions would be read past its end.
const QStringList kColumns{
    QStringLiteral("NAME"),       QStringLiteral("BOOK_NAME"),    QStringLiteral("PUBLISH"),
    QStringLiteral("AUTHOR"),     QStringLiteral("PRICE"),        QStringLiteral("MONEY_M"),
    QStringLiteral("BOOK_NUM"),   QStringLiteral("ISBN"),         QStringLiteral("SELF_NO"),
    QStringLiteral("SELF_CLASS"), QStringLiteral("PACK"),         QStringLiteral("ADD_MESG"),
    QStringLiteral("REMARK"),     QStringLiteral("IN_MODE"),      QStringLiteral("ORDER_NO"),
    QStringLiteral("SEQ_NO"),     QStringLiteral("RESP_NO"),      QStringLiteral("ORIGINNUMBER"),
    QStringLiteral("DISCOUNT"),   QStringLiteral("MEMBER_CLASS"), QStringLiteral("DEPARTMENT"),
    QStringLiteral("FF_MAN"),     QStringLiteral("BUSIMAN"),      QStringLiteral("BOOK_CLASS")};
const QStringList kCaptions{
    QStringLiteral("客户"),     QStringLiteral("名称"),     QStringLiteral("出版社"),
    QStringLiteral("作者"),     QStringLiteral("单价"),     QStringLiteral("码洋"),
    QStringLiteral("数量"),     QStringLiteral("ISBN"),     QStringLiteral("自编号"),
    QStringLiteral("自定类别"), QStringLiteral("每包册数"), QStringLiteral("其它信息"),
    QStringLiteral("备注"),     QStringLiteral("购销方式"), QStringLiteral("单号"),
    QStringLiteral("序号"),     QStringLiteral("收订单号"), QStringLiteral("收订序号"),
    QStringLiteral("折扣"),     QStringLiteral("业务部"),   QStringLiteral("事业部"),
    QStringLiteral("客服"),     QStringLiteral("业务经理"), QStringLiteral("二级分类")};

// One kind of document the list can be turned into. The caption doubles as the lookup key, since
// Btn_ConvertClick compares it with the text of cb_CovList, so captions must be unique. The kind
// is the letter given to the target window and compared with its ReadCtype.
struct Target {
    QString caption;
    QString kind;
    // The name of the right the user must hold in the current store before a conversion to this
    // kind starts.
    QString right;
    // True sends the rows to a TBookInForm, false to a TBookSellForm. This decides which of the
    // two bound windows is used and how findTarget casts its candidates.
    bool purchase;
};
// Built on the first call and shared afterwards. Btn_ConvertClick keeps a pointer to an element,
// which stays valid because the list is constant and lives until the program ends.
const QList<Target>& targets() {
    static const QList<Target> t{
        {QStringLiteral("转报订单"), QStringLiteral("X"), QStringLiteral("MADEORDER_INPUT"), true},
        {QStringLiteral("转进货单"), QStringLiteral("I"), QStringLiteral("BOOKIN_INPUT"), true},
        {QStringLiteral("转销售单"), QStringLiteral("S"), QStringLiteral("BOOKOUT_INPUT"), false},
        {QStringLiteral("转分发单"), QStringLiteral("D"), QStringLiteral("BOOKDIST_INPUT"), false}};
    return t;
}

// Which pairs carry their sources to the target's save. A customer order copied into a sale
// leaves its lines open: the sale is no delivery of that order.
bool SettlesSources(const QString& source, const QString& target) {
    // The source letter comes first: customer orders turned into a purchase order give "Y>X",
    // which is listed, while a purchase order turned into a sale gives "X>S", which is not. The
    // order matters, as "X>Y" would not match "Y>X".
    const QString pair = source + u'>' + target;
    return pair == u"Y>X" || pair == u"D>S" || pair == u"X>I" || pair == u"Y>D" || pair == u"D>D";
}

// Only the quantity of a summary row may be typed in (not for distributions).
class SummaryModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    // Kept up to date by cb_CovListChange from the source kind and the chosen target.
    bool quantityEditable = true;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = db::DatasetModel::flags(index);
        const int field = fieldOfColumn(index.column());
        // This only takes the edit flag away and never grants it, so a cell the base model holds
        // read-only stays so. A column without a field gives a negative index and must be caught
        // before fieldName is asked.
        if (field < 0 || dataset()->fieldName(field).toUpper() != u"BOOK_NUM" || !quantityEditable)
            f &= ~Qt::ItemIsEditable;
        return f;
    }
};

// The C locale leaves out group separators by default. Clearing its number options brings them
// back, so 1234567.5 becomes "1,234,567.50" whatever the language of the system.
QString money(double v) {
    QLocale l = QLocale::c();
    l.setNumberOptions({});
    return l.toString(v, 'f', 2);
}

// Shared by all windows of this class, so two summaries in one run of the program do not get the
// same number even when they come from different windows. The increment comes before the read, so
// the first summary is number 1.
std::atomic<qint64> g_summaryCounter{0};

} // namespace

// Builds the controls first, because the combo filling and the settings below write straight into
// them. It ends with the customer order source selected and no list open, so nothing is queried
// until the user asks.
TFm_OrderConvert::TFm_OrderConvert(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fm_OrderConvert"));
    setWindowTitle(QStringLiteral("收/报订单汇总转报订单"));
    // The window deletes itself when closed, so it has to be created with new, and a plain pointer
    // to it is stale after closing. closeEvent takes back the pointers held by the bound target
    // windows for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::CloseOnEscape(this); // from a button or a choice too, not only from the watched boxes
    TQ_CovMemo.setObjectName(QStringLiteral("TQ_CovMemo"));
    // Runs on each change of the current row, and ShowRowStock queries the database. Code that
    // moves through many rows should switch Ib_QueryLib off first.
    TQ_CovMemo.AfterScroll = [this](db::Dataset&) { ShowRowStock(); };
    // A quantity typed into the grid changes the sums once the row is posted, so the totals are
    // taken again here.
    TQ_CovMemo.AfterPost = [this](db::Dataset&) { updateTotals(); };
    TQ_CovMemo.AfterDelete = [this](db::Dataset&) { updateTotals(); };
    buildControls();

    core::RunState& g = core::G();
    Is_QryStoreNo = g.Gs_StoreNo;
    fillCombos();
    Is_RmkHead_Cov = core::GetConfigValue(QStringLiteral("RMKHEAD_COV"), QString());
    Is_OnlyAuthed =
        core::GetConfigValue(QStringLiteral("ORDERCOVERTONLYAUTHED"), QStringLiteral("0")).trimmed();
    Is_CovertSts = core::GetConfigValue(QStringLiteral("ORDERCOVERTONLYSTS"), QStringLiteral("0")).trimmed();
    cbx_ListNotGroup->setChecked(
        core::GetConfigValue(QStringLiteral("ORDERCOVERTNOTGROUP"), QStringLiteral("0")).trimmed() == u"1");
    const QDate today = QDate::currentDate();
    // The order period starts as the last 60 days and the delivery limit as the next 60. Only the
    // order period applies at once, since its two boxes are ticked in buildControls while the
    // limit boxes start unticked.
    DateTimePicker1->setDate(today.addDays(-60));
    DateTimePicker2->setDate(today);
    DateTimePicker3->setDate(today);
    DateTimePicker4->setDate(today.addDays(60));
    const int sort = cb_OrderName->findText(
        core::GetConfigValue(QStringLiteral("ORDERCOVERTORDERDEF"), QStringLiteral("出版社")).trimmed());
    // findText gives -1 when the saved sort name is not among the entries. The first entry is then
    // used, so the list always has a sort order.
    cb_OrderName->setCurrentIndex(sort >= 0 ? sort : 0);
    cbx_OrderDesc->setChecked(
        core::GetConfigValue(QStringLiteral("ORDERCOVERTORDERDESC"), QStringLiteral("0")).trimmed() == u"1");
    Pages->setCurrentIndex(0);
    RB_Y->setChecked(true);
    // setChecked does not emit idClicked, which follows only a click, so the handler is called by
    // hand. Without it Is_Ctype, the partner type and the columns would not be set for the first
    // source.
    RG_OrderSelClick();
}

TFm_OrderConvert::~TFm_OrderConvert() = default;

// The numbers are the same as the ids given to the buttons in RG_OrderSel: 0 for 收订, 1 for 报订 and
// 2 for 分发.
int TFm_OrderConvert::KindIndex() const {
    return RB_Y->isChecked() ? 0 : RB_X->isChecked() ? 1 : 2;
}

// Creates the widgets, lays them out on three filter pages around the grid, and only then connects
// the signals. The order counts: filling cb_CovList moves its index from -1 to 0 and emits a
// change, and the handler for it needs model_, which is created further down.
void TFm_OrderConvert::buildControls() {
    auto combo = [this](const char* name, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        c->setMinimumWidth(110);
        return c;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto check = [this](const QString& caption, const char* name) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto date = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    auto label = [this](const QString& t) { return new QLabel(t, this); };

    RB_Y = new QRadioButton(QStringLiteral("收订"), this);
    RB_X = new QRadioButton(QStringLiteral("报订"), this);
    RB_D = new QRadioButton(QStringLiteral("分发"), this);
    RG_OrderSel = new QButtonGroup(this);
    RG_OrderSel->addButton(RB_Y, 0);
    RG_OrderSel->addButton(RB_X, 1);
    RG_OrderSel->addButton(RB_D, 2);
    DateTimePicker1 = date("DateTimePicker1");
    DateTimePicker2 = date("DateTimePicker2");
    DateTimePicker3 = date("DateTimePicker3");
    DateTimePicker4 = date("DateTimePicker4");
    FromDateCheck = check(QStringLiteral("起始"), "FromDateCheck");
    ToDateCheck = check(QStringLiteral("终止"), "ToDateCheck");
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    cbx_Limtbeg = check(QStringLiteral("要书期限"), "cbx_Limtbeg");
    cbx_LimtEnd = check(QStringLiteral("至"), "cbx_LimtEnd");
    cb_CovList = combo("cb_CovList", false);
    // Filled from targets() so that each entry can be found again by its caption at conversion.
    for (const Target& t : targets())
        cb_CovList->addItem(t.caption);
    cb_AddRecType = combo("cb_AddRecType", false);
    // The code compares these texts literally: the first opens a new window in Btn_ConvertClick
    // and the last reverses the search in findTarget. A changed wording here must be changed there
    // too.
    cb_AddRecType->addItems(
        {QStringLiteral("新开窗口"), QStringLiteral("并到最早窗口"), QStringLiteral("并到最近窗口")});

    PublishFind = combo("PublishFind", true);
    ClientNameCheck = check(QStringLiteral("单位"), "ClientNameCheck");
    CT_Client_ID = edit("CT_Client_ID");
    CT_Client_ID->setMaximumWidth(80);
    CT_Client_Name = combo("CT_Client_Name", false);
    CT_Client_Name->setMinimumWidth(180);
    CT_Client_Name->setEnabled(false);
    Et_CName_Simi = edit("Et_CName_Simi");
    CB_NameQryType = combo("CB_NameQryType", false);
    CB_NameQryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"),
                              QStringLiteral("左匹配"), QStringLiteral("右匹配"), QStringLiteral("等于空")});
    Et_FFMan = edit("Et_FFMan");
    Et_Busiman = edit("Et_Busiman");
    cb_MemberClass = combo("cb_MemberClass", true);
    cb_Department = combo("cb_Department", true);
    cb_OrderName = combo("cb_OrderName", false);
    cb_OrderName->addItems({QStringLiteral("出版社"), QStringLiteral("名称"), QStringLiteral("作者"),
                            QStringLiteral("单价"), QStringLiteral("isbn"), QStringLiteral("自编号"),
                            QStringLiteral("自定类别"), QStringLiteral("购销方式"), QStringLiteral("单号"),
                            QStringLiteral("其它信息"), QStringLiteral("备注"), QStringLiteral("数量"),
                            QStringLiteral("出版社其它信息单价"), QStringLiteral("客服"),
                            QStringLiteral("业务经理"), QStringLiteral("事业部"), QStringLiteral("业务部")});
    cbx_OrderDesc = check(QStringLiteral("降序"), "cbx_OrderDesc");
    cbx_ListNotGroup = check(QStringLiteral("分发不合计"), "cbx_ListNotGroup");

    ISBNFind = edit("ISBNFind");
    cbx_NotSts = check(QStringLiteral("不等"), "cbx_NotSts");
    cb_QueryType = combo("cb_QueryType", false);
    // eventFilter selects entries of this list by their text, and the chosen text goes to the
    // statement builder as the match mode. A renamed entry would no longer be found by
    // setCurrentText, which leaves a list that is not editable as it was.
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含")});
    Et_OrderRemark = edit("Et_OrderRemark");
    Et_AddMesg = edit("Et_AddMesg");
    Et_OrderNo = edit("Et_OrderNo");
    Et_RespNo = edit("Et_RespNo");
    Et_InMode = edit("Et_InMode");
    Et_BookName = edit("Et_BookName");

    cb_Operator = combo("cb_Operator", true);
    cbx_PayMode = check(QStringLiteral("支付方式"), "cbx_PayMode");
    Cb_PayMode = combo("Cb_PayMode", false);
    SDFind = combo("SDFind", true);
    Et_SelfNo = edit("Et_SelfNo");
    cbx_SendMode = check(QStringLiteral("发货方式"), "cbx_SendMode");
    cb_SendMode = combo("cb_SendMode", false);
    cbx_libNo = check(QStringLiteral("仓库"), "cbx_libNo");
    cbx_Lib = combo("cbx_Lib", false);
    cbx_man = combo("cbx_man", true);
    Et_BookClass = edit("Et_BookClass");

    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    Btn_SetDefault = button(QStringLiteral("设为默认"), "Btn_SetDefault");
    Btn_Query = button(QStringLiteral("&Q检索"), "Btn_Query");
    Btn_Convert = button(QStringLiteral("&C转单"), "Btn_Convert");
    Btn_Del = button(QStringLiteral("&D删除明细"), "Btn_Del");
    Btn_Print = button(QStringLiteral("&P打印"), "Btn_Print");
    Btn_Close = button(QStringLiteral("&O退出"), "Btn_Close");

    Pages = new QTabWidget(this);
    auto page = [this](const QString& title) {
        auto* w = new QWidget(Pages);
        auto* grid = new QGridLayout(w);
        grid->setContentsMargins(4, 4, 4, 4);
        Pages->addTab(w, title);
        return grid;
    };
    QGridLayout* p1 = page(QStringLiteral("1"));
    p1->addWidget(label(QStringLiteral("出版社")), 0, 0);
    p1->addWidget(PublishFind, 0, 1);
    ui::FitBoxToTypical(PublishFind, QStringLiteral("出版社"));
    p1->addWidget(ClientNameCheck, 0, 2);
    auto* client = new QHBoxLayout;
    client->addWidget(CT_Client_ID);
    client->addWidget(CT_Client_Name, 1);
    p1->addLayout(client, 0, 3, 1, 3);
    p1->addWidget(label(QStringLiteral("单位名称模糊查询")), 1, 0);
    p1->addWidget(Et_CName_Simi, 1, 1);
    p1->addWidget(CB_NameQryType, 1, 2);
    p1->addWidget(label(QStringLiteral("客服")), 1, 3);
    p1->addWidget(Et_FFMan, 1, 4);
    p1->addWidget(label(QStringLiteral("业务经理")), 1, 5);
    p1->addWidget(Et_Busiman, 1, 6);
    p1->addWidget(label(QStringLiteral("业务部")), 2, 0);
    p1->addWidget(cb_MemberClass, 2, 1);
    p1->addWidget(label(QStringLiteral("事业部")), 2, 2);
    p1->addWidget(cb_Department, 2, 3);
    p1->addWidget(label(QStringLiteral("排序")), 2, 4);
    p1->addWidget(cb_OrderName, 2, 5);
    auto* sortBoxes = new QHBoxLayout;
    sortBoxes->addWidget(cbx_OrderDesc);
    sortBoxes->addWidget(cbx_ListNotGroup);
    p1->addLayout(sortBoxes, 2, 6);
    QGridLayout* p2 = page(QStringLiteral("2"));
    p2->addWidget(label(QStringLiteral("ISBN")), 0, 0);
    p2->addWidget(ISBNFind, 0, 1);
    p2->addWidget(cbx_NotSts, 0, 2);
    p2->addWidget(cb_QueryType, 0, 3);
    p2->addWidget(label(QStringLiteral("书名")), 0, 4);
    p2->addWidget(Et_BookName, 0, 5);
    p2->addWidget(label(QStringLiteral("备注")), 1, 0);
    p2->addWidget(Et_OrderRemark, 1, 1);
    p2->addWidget(label(QStringLiteral("其它信息")), 1, 2);
    p2->addWidget(Et_AddMesg, 1, 3);
    p2->addWidget(label(QStringLiteral("单号")), 1, 4);
    p2->addWidget(Et_OrderNo, 1, 5);
    p2->addWidget(label(QStringLiteral("关联收订")), 2, 0);
    p2->addWidget(Et_RespNo, 2, 1);
    p2->addWidget(label(QStringLiteral("购销方式")), 2, 2);
    p2->addWidget(Et_InMode, 2, 3);
    QGridLayout* p3 = page(QStringLiteral("3"));
    p3->addWidget(label(QStringLiteral("制单员")), 0, 0);
    p3->addWidget(cb_Operator, 0, 1);
    p3->addWidget(cbx_PayMode, 0, 2);
    p3->addWidget(Cb_PayMode, 0, 3);
    p3->addWidget(label(QStringLiteral("自定类别")), 0, 4);
    p3->addWidget(SDFind, 0, 5);
    p3->addWidget(label(QStringLiteral("自编号")), 1, 0);
    p3->addWidget(Et_SelfNo, 1, 1);
    p3->addWidget(cbx_SendMode, 1, 2);
    p3->addWidget(cb_SendMode, 1, 3);
    p3->addWidget(cbx_libNo, 1, 4);
    p3->addWidget(cbx_Lib, 1, 5);
    p3->addWidget(label(QStringLiteral("业务员")), 2, 0);
    p3->addWidget(cbx_man, 2, 1);
    p3->addWidget(label(QStringLiteral("二级分类")), 2, 2);
    p3->addWidget(Et_BookClass, 2, 3);
    p3->addWidget(Btn_SetDefault, 2, 5);

    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // The view works on TQ_CovMemo itself, not on a copy. A quantity typed in the grid is
    // therefore the one that is totalled, printed and converted.
    model_ = new SummaryModel(&TQ_CovMemo, this);
    model_->setVisibleFields(kColumns);
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        model_->setCaption(kColumns[i], kCaptions[i]);
    model_->setFieldRange(QStringLiteral("BOOK_NUM"), db::BookCountRange());
    model_->bindView(DBGrid2);
    DBGrid2->verticalHeader()->setDefaultSectionSize(22);
    DBGrid2->horizontalHeader()->setSectionsMovable(true);
    DBGrid2->setStyleSheet(QStringLiteral("QTableView { background-color: #A6CAF0; }"));

    auto panel = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(80);
        return l;
    };
    ST_Lib = panel("ST_Lib");
    ST_RecNum = panel("ST_RecNum");
    ST_OrderNum = panel("ST_OrderNum");
    Money_S_Sum = panel("Money_S_Sum");
    Money_M_Sum = panel("Money_M_Sum");
    BookNum_Sum = panel("BookNum_Sum");
    Lb_OrderNum = label(QStringLiteral("收订未到数量"));

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {Btn_Query, Btn_Convert, Btn_Del, Btn_Print, Btn_Close})
        bar->addWidget(b);
    bar->addSpacing(16);
    bar->addWidget(RB_Y);
    bar->addWidget(RB_X);
    bar->addWidget(RB_D);
    bar->addSpacing(16);
    bar->addWidget(cb_CovList);
    bar->addWidget(cb_AddRecType);
    bar->addStretch();
    top->addLayout(bar);
    auto* dates = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{FromDateCheck, DateTimePicker1, ToDateCheck, DateTimePicker2,
                                         cbx_Limtbeg, DateTimePicker3, cbx_LimtEnd, DateTimePicker4})
        dates->addWidget(w);
    dates->addStretch();
    top->addLayout(dates);
    top->addWidget(Pages);
    top->addWidget(DBGrid2, 1);
    auto* totals = new QHBoxLayout;
    totals->addWidget(label(QStringLiteral("库存")));
    totals->addWidget(ST_Lib);
    totals->addWidget(label(QStringLiteral("品种数")));
    totals->addWidget(ST_RecNum);
    totals->addWidget(label(QStringLiteral("总数量")));
    totals->addWidget(BookNum_Sum);
    totals->addWidget(label(QStringLiteral("总码洋")));
    totals->addWidget(Money_M_Sum);
    totals->addWidget(label(QStringLiteral("总实洋")));
    totals->addWidget(Money_S_Sum);
    totals->addWidget(Lb_OrderNum);
    totals->addWidget(ST_OrderNum);
    totals->addStretch();
    top->addLayout(totals);
    resize(1000, 640);

    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_QueryClick(); }); });
    ui::connectGuarded(Btn_Convert, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_ConvertClick(); }); });
    ui::connectGuarded(Btn_Del, &QPushButton::clicked, this, [this] { guard([this] { Btn_DelClick(); }); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_PrintClick(); }); });
    ui::connectGuarded(Btn_SetDefault, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetDefaultClick(); }); });
    ui::connectGuarded(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(RG_OrderSel, &QButtonGroup::idClicked, this,
                       [this] { guard([this] { RG_OrderSelClick(); }); });
    ui::connectGuarded(cb_CovList, &QComboBox::currentIndexChanged, this, [this] { cb_CovListChange(); });
    // The partner list can be used only while its box is ticked. LookUpClient and
    // CT_Client_NameSelect tick the box themselves, which enables the list through this
    // connection.
    ui::connectGuarded(ClientNameCheck, &QCheckBox::toggled, CT_Client_Name, &QWidget::setEnabled);
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this,
                       [this] { guard([this] { CT_Client_NameSelect(); }); });
    ui::connectGuarded(DBGrid2, &QTableView::doubleClicked, this,
                       [this] { guard([this] { DBGrid2DblClick(); }); });
    // These boxes need the filter for Enter, and most of them also for the match mode that changes
    // with the focus. CT_Client_ID is here for Enter alone, which looks up the partner instead of
    // running the query.
    for (QLineEdit* e : {Et_OrderRemark, Et_AddMesg, Et_OrderNo, Et_RespNo, Et_InMode, Et_BookName, ISBNFind,
                         Et_SelfNo, Et_BookClass, CT_Client_ID})
        e->installEventFilter(this);
    DBGrid2->installEventFilter(this);
}

// Handles two things for the watched widgets: gaining the focus sets the match mode, and the keys
// Enter and Esc start actions. A focus event is passed on after the mode is set, while a handled
// key returns true so that the widget does not act on it as well.
bool TFm_OrderConvert::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The match mode follows the box being filled in.
        if (watched == ISBNFind || watched == Et_SelfNo || watched == Et_BookClass)
            cb_QueryType->setCurrentText(QStringLiteral("左匹配"));
        else if (watched == Et_OrderRemark || watched == Et_AddMesg || watched == Et_OrderNo ||
                 watched == Et_RespNo || watched == Et_InMode || watched == Et_BookName)
            cb_QueryType->setCurrentText(QStringLiteral("模糊查询"));
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    // Must come before the general test for line edits below, which would also match this box and
    // run the whole query instead of the partner lookup.
    if (watched == CT_Client_ID && enter) {
        guard([this] { CT_Client_IDEnter(); });
        return true;
    }
    if (watched == DBGrid2 && enter) {
        guard([this] { DBGrid2DblClick(); });
        return true;
    }
    if (enter && qobject_cast<QLineEdit*>(watched)) {
        guard([this] { Btn_QueryClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Loads the choices for the filter boxes from the database and the dictionaries. It runs once,
// from the constructor, but PublishFind can be filled again by a query that brings its own list of
// publishers.
void TFm_OrderConvert::fillCombos() {
    core::RunState& g = core::G();
    core::FillComboFromSql(PublishFind, QStringLiteral("select name from wq_publish order by name"),
                           QStringLiteral("name"), -1);
    core::LoadDictToCombo(Cb_PayMode, QStringLiteral("WQ_BOOKOUT"), 0);
    core::LoadDictToCombo(cb_SendMode, QStringLiteral("WQ_SENTMODE"), 0);
    const QVariantMap store{{QStringLiteral("store_no"), g.Gs_StoreNo}};
    core::FillComboFromSql(cbx_man, QStringLiteral("select name from wq_operator where store_no=:store_no"),
                           QStringLiteral("name"), -1, store);
    core::FillComboFromSql(cb_Operator,
                           QStringLiteral("select name from wq_operator where store_no=:store_no"),
                           QStringLiteral("name"), -1, store);
    // No name is left selected, because the current text of both boxes goes into the filter and a
    // preselected first name would narrow the list unasked.
    for (QComboBox* c : {cbx_man, cb_Operator})
        c->setCurrentIndex(-1);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    core::LoadDictToCombo(cb_MemberClass, QStringLiteral("WQ_USERGRADE"), -1);
    core::LoadDictToCombo(cb_Department, QStringLiteral("JX_DEPARTMENT"), -1);
    // This store's warehouses: the one chosen is looked up among them.
    core::FillLibComboFromSql(
        cbx_Lib, QStringLiteral("select * from wq_lib_info where store_no=:store_no order by id"), g.Gi_LibNo,
        store);
    cbx_libNo->setChecked(
        core::GetConfigValue(QStringLiteral("ORDERCOVERTLIBNOSEL"), QStringLiteral("0")).trimmed() == u"1");
    // With fewer than two warehouses there is nothing to choose between. The tick is taken off as
    // well as hidden, since the saved setting may just have switched it on and the user could no
    // longer reach it.
    if (cbx_Lib->count() < 2) {
        cbx_libNo->setChecked(false);
        cbx_libNo->setVisible(false);
        cbx_Lib->setVisible(false);
    }
}

// --- source, columns, filters ---------------------------------------------------------------

void TFm_OrderConvert::RG_OrderSelClick() {
    const int id = RG_OrderSel->checkedId();
    // Only ids 1 and 2 are tested, so 0 and also -1, meaning no button is checked, both give "Y".
    Is_Ctype = id == 1 ? QStringLiteral("X") : id == 2 ? QStringLiteral("D") : QStringLiteral("Y");
    // The kind of partner follows the source: "P" for 报订 and "C" for the other two. LookUpClient
    // and the refill of the partner list in Btn_QueryClick search by it, which is why a partner
    // found earlier cannot be kept.
    Is_ClientType = id == 1 ? QStringLiteral("P") : QStringLiteral("C");
    if (id == 0)
        cb_CovList->setCurrentText(QStringLiteral("转报订单"));
    else if (id == 2)
        cb_CovList->setCurrentText(QStringLiteral("转销售单"));
    CT_Client_ID->clear();
    CT_Client_Name->clear();
    ClientNameCheck->setChecked(false);
    Ii_ClientID = 0;
    TQ_CovMemo.close();
    sources_.clear();
    Lb_OrderNum->setVisible(id == 2);
    ST_OrderNum->setVisible(id == 2);
    // Called directly because the combo signals only when its index changes. Going from 分发 with
    // 转分发单 chosen to 报订 leaves the combo alone, and without this call the quantity would stay
    // locked.
    cb_CovListChange();
    setColumns();
    updateTotals();
}

// Quantities may be typed for each source except distributions, and for those only when the target
// is a sale. With Is_Ctype "D", 转销售单 gives true and 转分发单 gives false.
void TFm_OrderConvert::cb_CovListChange() {
    // The cast holds because buildControls stores a SummaryModel in model_. Another model class
    // there would make it invalid.
    auto* m = static_cast<SummaryModel*>(model_);
    m->quantityEditable = Is_Ctype != u"D" || cb_CovList->currentText() == u"转销售单";
}

// Shows the columns that fit the source kind. Distributions add the partner name and the discount,
// and ungrouped distributions also add the columns of the single line, such as order number and
// remark. cbx_ListNotGroup has no handler of its own, so a new tick shows in the grid at the next
// query or change of source.
void TFm_OrderConvert::setColumns() {
    const bool dist = Is_Ctype == u"D";
    const bool lines = dist && cbx_ListNotGroup->isChecked();
    // A negative result means the model has no column for the field. Each use below tests for it
    // before touching the view.
    auto column = [this](const QString& field) { return model_->columnOfField(field); };
    static const QStringList lineColumns{QStringLiteral("REMARK"),      QStringLiteral("ADD_MESG"),
                                         QStringLiteral("IN_MODE"),     QStringLiteral("ORDER_NO"),
                                         QStringLiteral("SEQ_NO"),      QStringLiteral("RESP_NO"),
                                         QStringLiteral("ORIGINNUMBER")};
    for (const QString& f : lineColumns)
        if (column(f) >= 0)
            DBGrid2->setColumnHidden(column(f), !lines);
    for (const QString& f : {QStringLiteral("NAME"), QStringLiteral("DISCOUNT")})
        if (column(f) >= 0)
            DBGrid2->setColumnHidden(column(f), !dist);
    // The partner name gets 210 pixels when each line stands alone but 70 in the grouped list. The
    // widths are set on each call, so for distributions they replace what the user dragged or the
    // saved layout held.
    if (lines) {
        const QList<std::pair<QString, int>> widths{
            {QStringLiteral("NAME"), 210},     {QStringLiteral("REMARK"), 150},
            {QStringLiteral("ADD_MESG"), 100}, {QStringLiteral("IN_MODE"), 100},
            {QStringLiteral("ORDER_NO"), 120}, {QStringLiteral("SEQ_NO"), 60},
            {QStringLiteral("RESP_NO"), 120},  {QStringLiteral("ORIGINNUMBER"), 90},
            {QStringLiteral("DISCOUNT"), 70}};
        for (const auto& [f, w] : widths)
            if (column(f) >= 0)
                DBGrid2->setColumnWidth(column(f), w);
    } else if (dist) {
        for (const QString& f : {QStringLiteral("NAME"), QStringLiteral("DISCOUNT")})
            if (column(f) >= 0)
                DBGrid2->setColumnWidth(column(f), 70);
    }
}

// Copies the controls into a plain value without querying orders or changing the window.
// Btn_QueryClick stores the result, so later edits in the boxes do not alter what the shown list
// was selected by.
OrderConvertFilter TFm_OrderConvert::Filter() const {
    core::RunState& g = core::G();
    OrderConvertFilter f;
    f.sourceKind = Is_Ctype;
    f.fromChecked = FromDateCheck->isChecked();
    f.from = core::PeriodStart(DateTimePicker1->date());
    f.toChecked = ToDateCheck->isChecked();
    f.to = core::PeriodEnd(DateTimePicker2->date());
    f.limitBeginChecked = cbx_Limtbeg->isChecked();
    f.limitBegin = DateTimePicker3->date().startOfDay();
    f.limitEndChecked = cbx_LimtEnd->isChecked();
    f.limitEnd = core::PeriodEnd(DateTimePicker4->date());
    f.clientChecked = ClientNameCheck->isChecked();
    f.clientId = Ii_ClientID;
    f.orderNo = Et_OrderNo->text();
    f.matchMode = cb_QueryType->currentText();
    f.isbn = ISBNFind->text();
    f.isbnNot = cbx_NotSts->isChecked();
    f.bookName = Et_BookName->text();
    f.remark = Et_OrderRemark->text();
    f.addMesg = Et_AddMesg->text();
    f.inMode = Et_InMode->text();
    f.respNo = Et_RespNo->text();
    f.libChecked = cbx_libNo->isChecked() && cbx_libNo->isVisible();
    f.libId = f.libChecked ? core::GetComboLibId(cbx_Lib) : 0;
    f.payModeChecked = cbx_PayMode->isChecked();
    // The key is looked up only when the box is ticked, otherwise it is 0. The ticked state
    // travels beside it, so the filter can be told apart from a key of 0.
    f.payModeId = f.payModeChecked ? core::GetComboDictKeyId(Cb_PayMode, QStringLiteral("WQ_BOOKOUT")) : 0;
    f.sendModeChecked = cbx_SendMode->isChecked();
    f.sendMode = cb_SendMode->currentText();
    f.operatorName = cb_Operator->currentText();
    f.salesman = cbx_man->currentText();
    f.onlyAuthed = Is_OnlyAuthed;
    f.covertSts = Is_CovertSts;
    f.nameSimi = Et_CName_Simi->text();
    f.nameMode = CB_NameQryType->currentText();
    f.department = cb_Department->currentText();
    f.memberClass = cb_MemberClass->currentText();
    f.ffMan = Et_FFMan->text();
    f.busiman = Et_Busiman->text();
    f.publish = PublishFind->currentText();
    f.selfClass = SDFind->currentText();
    f.bookClass = Et_BookClass->text();
    f.selfNo = Et_SelfNo->text();
    f.orderName = cb_OrderName->currentText();
    f.orderDesc = cbx_OrderDesc->isChecked();
    f.listNotGroup = cbx_ListNotGroup->isChecked();
    // True for each business type other than 图书, with blanks around the setting ignored. An empty
    // setting therefore counts as true.
    f.inPrice = g.BUSI_TYPE.trimmed() != u"图书";
    return f;
}

void TFm_OrderConvert::CT_Client_IDEnter() {
    LookUpClient();
}

// Turns the typed partner number into Ii_ClientID and the entry in the name list. It returns false
// only when a number was typed and no partner was found. An empty box counts as success, so a
// query without a partner can go on.
bool TFm_OrderConvert::LookUpClient() {
    const QString code = CT_Client_ID->text().trimmed();
    // Clearing the mark tells Btn_QueryClick and Btn_ConvertClick that this text has been looked
    // up. They search again only after the user has edited the box.
    CT_Client_ID->setModified(false);
    ClientNameCheck->setChecked(true);
    Ii_ClientID = core::FindClient(code, CT_Client_Name, Is_ClientType, core::G().Gs_StoreNo, nullptr);
    return Ii_ClientID > 0 || code.isEmpty();
}

void TFm_OrderConvert::CT_Client_NameSelect() {
    Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    ClientNameCheck->setChecked(true);
}

// --- summary ----------------------------------------------------------------------------

void TFm_OrderConvert::Btn_QueryClick() {
    // A number typed over the partner found, without Enter, is looked up as Enter would: the list
    // is of the partner the box shows.
    if (CT_Client_ID->isModified() && !LookUpClient()) {
        CT_Client_ID->setFocus();
        return;
    }
    ui::WaitCursor wait;
    lastFilter_ = Filter();
    const OrderConvertStatements s = BuildOrderConvertStatements(lastFilter_);
    // Remembers whether the statements were built for a chosen partner. Btn_ConvertClick refuses
    // to turn distributions into a sale without it.
    Ib_DSeleClient = s.dSeleClient;
    if (!s.publishers.isEmpty()) {
        // Filling the combo again would lose what the user typed, so the text is kept aside and
        // put back.
        const QString typed = PublishFind->currentText();
        core::FillComboFromSql(PublishFind, s.publishers.text, QStringLiteral("publish"), -1,
                               s.publishers.params);
        PublishFind->setCurrentText(typed);
    }
    if (!s.clients.isEmpty()) {
        core::FillClientCombo(CT_Client_Name, Is_ClientType, core::G().Gs_StoreNo, s.clients.text,
                              s.clients.params);
        CT_Client_Name->setEnabled(true);
    }
    // The source lines are grouped under the key of the summary row they belong to. Conversion
    // computes the same key with SummaryRowKey from the row and lastFilter_, so both must use this
    // one filter.
    sources_ = LoadSummarySources(s.sources, lastFilter_);
    summaryNo_ = ++g_summaryCounter;
    // Opening the dataset can scroll it, and each scroll would query the stock. The flag is off
    // for that time and then gets its former value back, and the call to ShowRowStock at the end
    // fills in the row that is current by then.
    const bool lookup = Ib_QueryLib;
    Ib_QueryLib = false;
    TQ_CovMemo.close();
    TQ_CovMemo.setSql(s.summary.text);
    for (auto it = s.summary.params.cbegin(); it != s.summary.params.cend(); ++it)
        TQ_CovMemo.setParam(it.key(), it.value());
    TQ_CovMemo.open();
    ui::SetFloatDisplayFormat(TQ_CovMemo);
    Ib_QueryLib = lookup;
    if (!layoutLoaded_) {
        // The grid has its columns once the first summary is open: defaults, then the saved layout.
        layoutLoaded_ = true;
        SetOrderColumnWidths(DBGrid2, model_);
        ui::LoadGridColumns(DBGrid2, ui::COLPOS_ORDERCONVERT, OrderColumnSamples());
    }
    // Comes after the saved layout is loaded, so the hiding of columns by source kind has the last
    // word over what the layout holds.
    setColumns();
    updateTotals();
    ShowRowStock();
}

// Sums the rows now in TQ_CovMemo rather than asking the database, so typed quantities and removed
// rows count at once. With no list open it shows zeros, which also keeps sum from being called on
// a closed dataset.
void TFm_OrderConvert::updateTotals() {
    const bool open = TQ_CovMemo.isOpen();
    ST_RecNum->setText(QString::number(open ? TQ_CovMemo.recordCount() : 0));
    Money_S_Sum->setText(money(open ? TQ_CovMemo.sum(QStringLiteral("money_s")).toDouble() : 0));
    Money_M_Sum->setText(money(open ? TQ_CovMemo.sum(QStringLiteral("money_m")).toDouble() : 0));
    BookNum_Sum->setText(QString::number(open ? TQ_CovMemo.sum(QStringLiteral("book_num")).toLongLong() : 0));
}

// Shows the stock of the current book and, for distributions, also the quantity ordered by the
// partner. With Ib_QueryLib off or no row to show, it clears both panels instead of leaving the
// figures of another row.
void TFm_OrderConvert::ShowRowStock() {
    if (!Ib_QueryLib || !TQ_CovMemo.isOpen() || TQ_CovMemo.isEmpty()) {
        ST_Lib->clear();
        ST_OrderNum->clear();
        return;
    }
    const int book = TQ_CovMemo.asInteger(QStringLiteral("book_id"));
    db::Connection& c = core::MainDb();
    // The sum over no rows is null in SQL, and toLongLong turns that into 0. A book without stock
    // records therefore shows 0, not an empty panel.
    ST_Lib->setText(QString::number(
        c.scalar(QStringLiteral(
                     "select sum(lib) lib_sum from wq_libup where store_no=:store_no and book_id=:book_id"),
                 {{QStringLiteral("store_no"), Is_QryStoreNo}, {QStringLiteral("book_id"), book}})
            .toLongLong()));
    if (Is_Ctype != u"D")
        return;
    QString sql =
        QStringLiteral("select sum(book_num) book_sum from wq_sellmemo where store_no=:store_no and "
                       "book_id=:book_id and client_id=:client_id and ctype='Y' and book_num>0");
    QVariantMap p{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                  {QStringLiteral("book_id"), book},
                  {QStringLiteral("client_id"), Ii_ClientID}};
    // The period includes its start and leaves out its end. Each bound is added only when its box
    // is ticked, so with both unticked the orders of all dates are summed.
    if (FromDateCheck->isChecked()) {
        sql += QStringLiteral(" and sts_time>=:from_time");
        p.insert(QStringLiteral("from_time"), core::PeriodStart(DateTimePicker1->date()));
    }
    if (ToDateCheck->isChecked()) {
        sql += QStringLiteral(" and sts_time<:to_time");
        p.insert(QStringLiteral("to_time"), core::PeriodEnd(DateTimePicker2->date()));
    }
    ST_OrderNum->setText(QString::number(c.scalar(sql, p).toLongLong()));
}

// Takes the current row out of the list and thereby out of any later conversion, which copies from
// TQ_CovMemo and builds its source keys from the rows still there. The entry in sources_ stays
// untouched.
void TFm_OrderConvert::Btn_DelClick() {
    if (!TQ_CovMemo.isOpen() || TQ_CovMemo.isEmpty())
        return;
    TQ_CovMemo.remove();
    // The row only leaves the list; nothing of the summary is ever written back.
    TQ_CovMemo.commitUpdates();
    updateTotals();
}

// Saves the sort choice and three ticks for the next window. They are read back by the constructor
// and fillCombos, which accept only "1" as ticked, so the ticks must be written as "1" or "0".
void TFm_OrderConvert::Btn_SetDefaultClick() {
    core::SetConfigValue(QStringLiteral("ORDERCOVERTORDERDEF"), cb_OrderName->currentText());
    core::SetConfigValue(QStringLiteral("ORDERCOVERTNOTGROUP"),
                         cbx_ListNotGroup->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    core::SetConfigValue(QStringLiteral("ORDERCOVERTLIBNOSEL"),
                         cbx_libNo->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    core::SetConfigValue(QStringLiteral("ORDERCOVERTORDERDESC"),
                         cbx_OrderDesc->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFm_OrderConvert::Btn_PrintClick() {
    if (!TQ_CovMemo.isOpen() || TQ_CovMemo.isEmpty())
        return;
    const QString head = Is_Ctype == u"X"   ? QStringLiteral("报订未到")
                         : Is_Ctype == u"D" ? QStringLiteral("分发未送")
                                            : QStringLiteral("收订未报");
    QStringList items;
    items << QStringLiteral("打印日期: ") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString dates;
    if (FromDateCheck->isChecked())
        dates = QStringLiteral("起始日期: ") + DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (ToDateCheck->isChecked())
        dates +=
            QStringLiteral("  终止日期: ") + DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    // With only the end date ticked the text starts with the two blanks meant to part it from the
    // start date, so it is trimmed. With neither ticked it is empty and no line is added.
    if (!dates.isEmpty())
        items << dates.trimmed();
    if (ClientNameCheck->isChecked() && !CT_Client_Name->currentText().trimmed().isEmpty())
        items << QStringLiteral("单位名称: ") + core::TextAfterDash(CT_Client_Name->currentText());
    // Quantity and value are taken from the panels, so the printout carries the same formatted
    // figures as the screen.
    items << QStringLiteral("品种数: ") + QString::number(TQ_CovMemo.recordCount()) +
                 QStringLiteral("  总数量: ") + BookNum_Sum->text() + QStringLiteral("  总码洋: ") +
                 Money_M_Sum->text();
    QPointer<printing::TFM_PrintOrder> prn =
        new printing::TFM_PrintOrder(QStringLiteral("PRN_COVMEMOLIST"), this);
    // The print dialog gets a pointer to the live dataset, not a copy, so it works on the rows as
    // they stand in the list, with typed quantities and without removed rows.
    prn->TQ_Print = &TQ_CovMemo;
    prn->edtHeaderFont->setText(head + QStringLiteral("图书明细列表"));
    prn->Is_Items = items;
    prn->exec();
}

// --- conversion -------------------------------------------------------------------------

void TFm_OrderConvert::DBGrid2DblClick() {
    if (!TQ_CovMemo.isOpen() || TQ_CovMemo.isEmpty())
        return;
    Ii_DblClk = 1;
    Btn_ConvertClick();
}

// Looks for an open window that can take the rows: of the right class, of the wanted kind, and
// with its own conversion button not shown. The first match wins, so the order of the list decides
// between several. Returns null when none fits, and the caller then tells the user.
QWidget* TFm_OrderConvert::findTarget(const QString& targetKind, bool purchaseSide) {
    QList<QWidget*> windows;
    QMdiArea* area = nullptr;
    // Climbs the chain of parents until it meets the work area. The loop ends with area still null
    // when this window stands alone.
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder))
            windows << sub->widget();
    } else {
        // Without a main window (the windows stand alone) the open windows count in creation order.
        windows = QApplication::topLevelWidgets();
    }
    // StackingOrder runs from the back-most to the front-most.
    if (cb_AddRecType->currentText() == u"并到最近窗口")
        std::reverse(windows.begin(), windows.end());
    for (QWidget* w : windows) {
        if (purchaseSide) {
            auto* in = qobject_cast<TBookInForm*>(w);
            // isVisibleTo tells whether the button would show if its window did. Plain isVisible
            // would also be false for a window that is merely hidden, and would then accept it
            // wrongly.
            if (in && in->ReadCtype() == targetKind && !in->Btn_CovIn->isVisibleTo(in))
                return in;
        } else {
            auto* sell = qobject_cast<TBookSellForm*>(w);
            if (sell && sell->ReadCtype() == targetKind && !sell->Btn_CovOut->isVisibleTo(sell))
                return sell;
        }
    }
    return nullptr;
}

// Puts the window into the work area if there is one, otherwise shows it on its own. A window that
// already has a parent is only shown, so calling this again for a hosted target does not wrap it
// in a second frame.
void TFm_OrderConvert::showInHost(QWidget* window) {
    QMdiArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    if (area && !window->parentWidget()) {
        // As every window of the work area: closed by its own 退出 or Esc it goes, and its frame
        // with it (queued: a frame closing itself is gone before the call arrives).
        window->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        ui::connectGuarded(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    }
    window->show();
}

// Copies the list, or one row after a double click, into a target window. All checks run before a
// window is created or bound, so a refusal changes no document. Then the target is bound, the rows
// are copied, the source lines are attached where the pair settles them, and the converted rows
// leave the list.
void TFm_OrderConvert::Btn_ConvertClick() {
    if (!TQ_CovMemo.isOpen() || TQ_CovMemo.isEmpty()) {
        // Early exits reset the mark too, or the next press of the button would convert a single
        // row.
        Ii_DblClk = 0;
        return;
    }
    core::RunState& g = core::G();
    const QString caption = cb_CovList->currentText();
    const Target* target = nullptr;
    for (const Target& t : targets())
        if (t.caption == caption)
            target = &t;
    if (!target) {
        Ii_DblClk = 0;
        return;
    }
    // Read and cleared before the checks below, so a missing partner or right does not leave the
    // mark set for the next call.
    const bool single = Ii_DblClk == 1;
    Ii_DblClk = 0;
    if (CT_Client_ID->isModified() && !LookUpClient()) {
        CT_Client_ID->setFocus();
        return;
    }
    // The sales order takes the partner the list was queried for, which the box must still show.
    if (Is_Ctype == u"D" && target->kind == u"S" &&
        (!Ib_DSeleClient || lastFilter_.clientId != Ii_ClientID)) {
        ui::ShowMessage(QStringLiteral("分发转批销单，必须选中客户查询!"));
        return;
    }
    if (!core::HasRight(g.Gs_StoreNo, target->right, true))
        return;

    // The bound target when it is still open and of the chosen kind; otherwise a new binding.
    TBookInForm* in = target->purchase && IFM_BookIn && IFM_BookIn->ReadCtype() == target->kind
                          ? IFM_BookIn.data()
                          : nullptr;
    TBookSellForm* sell = !target->purchase && IFM_BookSell && IFM_BookSell->ReadCtype() == target->kind
                              ? IFM_BookSell.data()
                              : nullptr;
    const bool bound = in || sell;
    if (!bound) {
        QWidget* found = nullptr;
        if (cb_AddRecType->currentText() == u"新开窗口") {
            if (target->purchase)
                found = new TBookInForm(target->kind);
            else
                found = new TBookSellForm(target->kind);
        } else {
            found = findTarget(target->kind, target->purchase);
            if (!found) {
                ui::ShowMessage(QStringLiteral("没有要归并的窗口!"));
                return;
            }
        }
        in = qobject_cast<TBookInForm*>(found);
        sell = qobject_cast<TBookSellForm*>(found);
        if (in) {
            // The link goes both ways: the target knows this window and this window remembers the
            // target. closeEvent clears the target's side.
            in->IFM_CovertOrder = this;
            IFM_BookIn = in;
        } else {
            sell->IFM_CovertOrder = this;
            IFM_BookSell = sell;
            // A sale made from distributions belongs to the partner the list was queried for. Id,
            // number box and name list are set together, and the name list is cut down to this one
            // entry so that the three agree.
            if (Is_Ctype == u"D" && target->kind == u"S" && Ii_ClientID > 0) {
                sell->Ii_ClientID = Ii_ClientID;
                sell->CT_Client_ID->setText(QString::number(Ii_ClientID));
                sell->CT_Client_Name->clear();
                sell->CT_Client_Name->addItem(CT_Client_Name->currentText());
                sell->CT_Client_Name->setCurrentIndex(0);
            }
        }
    }

    // Copying may move through the whole list, and each scroll would otherwise run the stock
    // queries.
    Ib_QueryLib = false;
    // Each summary row hands its own source lines over; the copied line's tempnumber finds them.
    const bool settles = SettlesSources(Is_Ctype, target->kind);
    // A reference, so that summaries added below land in the target window's own list, where they
    // stay after this list is closed.
    ConversionSources& handedOver = in ? in->ITs_CovQuery : sell->ITs_CovQuery;
    auto rowIndex = [&](int row) {
        // For a pair that does not settle its sources nothing is handed over, and the copied line
        // carries 0.
        if (!settles)
            return 0;
        ConversionSummary s;
        s.SourceKind = Is_Ctype;
        s.SummaryNo = summaryNo_;
        // The filter must be the one the list was queried with. Controls changed since then could
        // give a different key, and sources_ would return an empty set of lines.
        s.RowKey = SummaryRowKey(TQ_CovMemo, row, lastFilter_);
        s.Lines = sources_.value(s.RowKey);
        return AddConversionSummary(handedOver, s);
    };
    // For a single row the sources are added first, because the index goes into the copy call. For
    // the whole list 0 is passed, and each line gets its own index after the copy.
    const int index = single ? rowIndex(TQ_CovMemo.currentRow()) : 0;
    db::Dataset& lines = in ? in->TQ_BookInInfo : sell->TQ_BookSInfo;
    bool& targetQueryLib = in ? in->Lb_QueryLib : sell->Lb_QueryLib;
    targetQueryLib = false;
    if (sell)
        sell->Et_BookNum->setEnabled(false);
    const QString remark = Is_Ctype == u"D" && target->kind == u"S" ? Is_RmkHead_Cov : QString();
    // The target may already hold lines from earlier conversions. This count marks where the new
    // ones begin, and later shows whether a single row was really added.
    const int before = lines.isOpen() ? lines.recordCount() : 0;
    // On failure both windows get their lookups back before the error goes on to the caller.
    // Without this, moving through rows here would no longer show any stock.
    try {
        core::CopyBooksToOrder(TQ_CovMemo, lines, QString::number(index), remark, Is_Ctype, target->kind,
                               single ? 1 : 0);
    } catch (...) {
        targetQueryLib = true;
        Ib_QueryLib = true;
        throw;
    }
    if (!single && settles)
        for (int row = 0; before + row < lines.recordCount() && row < TQ_CovMemo.recordCount(); ++row) {
            lines.setCurrentRow(before + row);
            lines.setValue(QStringLiteral("tempnumber"), rowIndex(row));
            lines.post();
        }
    targetQueryLib = true;
    lines.first();
    QWidget* window = in ? static_cast<QWidget*>(in) : sell;
    // Converting the whole list shows the target each time. After a double click a target that is
    // already visible is left alone, so the user can go on picking rows here.
    if (!single)
        showInHost(window);
    else if (!bound && !window->isVisible())
        showInHost(window);
    // Switched on before the row is removed, so a scroll caused by the removal can show the stock
    // of the row that becomes current.
    Ib_QueryLib = true;
    if (single) {
        // The row leaves the list only if the target gained a line. With 3 lines before and 4
        // after it is removed, and with 3 after it stays and can be tried again.
        if (lines.recordCount() > before) {
            TQ_CovMemo.remove();
            TQ_CovMemo.commitUpdates();
        }
    } else {
        TQ_CovMemo.close();
    }
    updateTotals();
}

// The window is deleted after closing, so the bound targets must drop their pointer to it first.
// The targets themselves stay open with the lines and sources they were given.
void TFm_OrderConvert::closeEvent(QCloseEvent* event) {
    if (IFM_BookIn)
        IFM_BookIn->IFM_CovertOrder = nullptr;
    if (IFM_BookSell)
        IFM_BookSell->IFM_CovertOrder = nullptr;
    event->accept();
}

} // namespace orders
