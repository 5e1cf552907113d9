/*
 * Builds an account statement for one customer or supplier and lets the user tick, filter, sort,
 * remark and print its rows. A statement gets a fresh number; its rows are collected from the
 * order, voucher and prepayment tables into the work table jx_paylisttemp under that number, while
 * running totals are added up. OpenList then reads the rows back and keeps a full copy in
 * allRows_, from which ApplyFilter fills the visible dataset. Ticks are not read back, so
 * reopening the list clears them. For a customer of class 总发 the linked supplier's rows are
 * collected under the same number.
 */
#include "accounts/FM_CompAccount.h"
#include "ui/GuardedConnect.h"

#include "accounts/WindowParts.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OrderQuery.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace accounts {

using orders::guard;

namespace {

// The statement's rows: ticked ones in red, returns (B, C) in fuchsia, which wins on a ticked
// return.
class StatementModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    // Changes the text colour alone; other roles, rows past the end and datasets without the ctype
    // or sele_sts field go to the base model. The row check matters because a view can still ask
    // for an old index after the dataset was filled with fewer rows.
    QVariant data(const QModelIndex& index, int role) const override {
        const db::Dataset* ds = dataset();
        if (role != Qt::ForegroundRole || !ds || !index.isValid() || index.row() >= ds->recordCount())
            return db::DatasetModel::data(index, role);
        const int kind = ds->fieldIndex(QStringLiteral("ctype"));
        const int ticked = ds->fieldIndex(QStringLiteral("sele_sts"));
        if (kind < 0 || ticked < 0)
            return db::DatasetModel::data(index, role);
        const QString k = ds->valueAt(index.row(), kind).toString().trimmed();
        if (k == u"B" || k == u"C")
            return QBrush(Qt::magenta);
        if (ds->valueAt(index.row(), ticked).toString() == u"1")
            return QBrush(Qt::red);
        return db::DatasetModel::data(index, role);
    }
};

const QString kMoneyPreKey = QStringLiteral("ACCOUNT_MONEYPRECAL");
const QString kOtherFeeKey = QStringLiteral("ACCOUNT_OTHERFEECAL");
const QString kFstOrderKey = QStringLiteral("ACCOUNT_FSTORDER");

// One kind of statement row: the letter stored in ctype, the UTF-8 caption stored in cctype, and
// the factor put on its amounts. With sign -1 a return of 100 is listed as -100 and lowers the
// totals by 100.
struct KindInfo {
    const char* kind;
    const char* name;
    int sign;
};
// The row kinds of a statement with their display type and the sign of their amounts.
constexpr KindInfo kKinds[] = {
    {"S", "批销单", 1},          {"C", "批销退货单", -1},     {"F", "期初批销单", 1},  {"G", "批销收款单", 1},
    {"H", "批销退货付款单", -1}, {"I", "进货单", 1},          {"B", "进货退货单", -1}, {"E", "期初进货单", 1},
    {"P", "进货付款单", 1},      {"Q", "进货退货收款单", -1}, {"2", "预收款", 1},      {"1", "预付款", 1},
    {"0", "其它费用合计", 1}};

// Compares exactly, without trimming. The pointer leads into a static table, so it stays valid and
// must not be freed; null stands for an unknown kind, and callers have to test for it.
const KindInfo* kindInfo(const QString& kind) {
    for (const KindInfo& k : kKinds)
        if (kind == QLatin1String(k.kind))
            return &k;
    return nullptr;
}

// Kinds whose rows come from the order table of the current side. The kinds "0", "1" and "2" pass
// neither this test nor isVoucherKind, so the code that follows both tests handles them.
bool isOrderKind(const QString& k) {
    return k == u"S" || k == u"C" || k == u"F" || k == u"I" || k == u"B" || k == u"E";
}
bool isVoucherKind(const QString& k) {
    return k == u"G" || k == u"H" || k == u"P" || k == u"Q";
}

QString money(double v) {
    return QString::number(v, 'f', 2);
}

// Two decimals with thousands commas whatever the system locale is: 1234.5 gives 1,234.50, where
// money gives 1234.50.
QString grouped(double v) {
    return QLocale(QLocale::English).toString(v, 'f', 2);
}

QLabel* sumLabel(QWidget* parent, QLabel*& label, const char* name) {
    label = new QLabel(QStringLiteral("0.00"), parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(90);
    label->setStyleSheet(QStringLiteral("color: blue"));
    return label;
}

} // namespace

// Builds the select for one partner's rows of one statement; the caller binds :store_no,
// :client_id and :rec_no. orderBy goes into the text as it stands, because a column name cannot be
// bound, so it must come from the program itself, as DBGrid1TitleClick sees to with its column
// list. sele_sts and row_idx are constants here and get their values in memory after loading. The
// discount is money_s/money_m, 80/100 giving 0.8, and 1 where money_m is 0, which avoids a
// division by zero.
QString StatementListSql(const QString& orderBy) {
    return QStringLiteral(
               "select store_no,client_id,money_s,money_m,money_no,pay_id,order_date,order_no,ctype,"
               "cctype,sts_time,rec_no,resp_no,client_ono,remark,'0' as sele_sts,"
               "(select d.key_word from wq_dict d where d.name='WQ_BOOKOUT' and d.key_id=t.pay_id) "
               "as mode_dict,") +
           core::sql::Iif(QStringLiteral("t.money_m=0"), QStringLiteral("1"),
                          QStringLiteral("t.money_s/t.money_m")) +
           QStringLiteral(
               " as discount,cast(0 as integer) as row_idx from jx_paylisttemp t where t.store_no=:store_no "
               "and t.client_id=:client_id and t.rec_no=:rec_no order by ") +
           orderBy;
}

QString StatementKindName(const QString& kind) {
    const KindInfo* k = kindInfo(kind);
    return k ? QString::fromUtf8(k->name) : QString();
}

// Maps a row's kind letter to the number that Btn_DetailClick passes as itemSel. A letter not
// listed gives 0, the same number as I.
int OrderQueryKindOf(const QString& kind) {
    static const QHash<QString, int> kinds{{"I", 0}, {"B", 1}, {"P", 2},  {"C", 3},
                                           {"G", 4}, {"S", 5}, {"Q", 11}, {"H", 12}};
    return kinds.value(kind.trimmed(), 0);
}

TFM_CompAccount::TFM_CompAccount(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FM_CompAccount"));
    setWindowTitle(QStringLiteral("对帐处理"));
    BuildControls();
    FormCreate();
}

TFM_CompAccount::~TFM_CompAccount() = default;

// Creates the controls, both grids, the sum labels and the supplier panel, then connects the
// handlers. SetSide, ShowSums and OpenList write to these widgets without a null test, so this
// must run before FormCreate.
void TFM_CompAccount::BuildControls() {
    auto* g = new QGridLayout;
    auto* sideRow = new QHBoxLayout;
    auto* sides = NewSideRadios(
        this, sideRow,
        {{QStringLiteral("客户(&K)"), "RB_Client"}, {QStringLiteral("供应商(&G)"), "RB_Provider"}}, 0);
    RB_Client = static_cast<QRadioButton*>(sides->button(0));
    RB_Provider = static_cast<QRadioButton*>(sides->button(1));
    ui::NewEdit(this, CT_Client_ID, "CT_Client_ID", 30);
    ui::NewCombo(this, CT_Client_Name, "CT_Client_Name", false);
    CT_Client_Name->setMinimumContentsLength(18);
    ui::NewCheck(this, FromDateCheck, "FromDateCheck", QStringLiteral("起始日期(&F)"));
    ui::NewDateTime(this, DTP_From, "DTP_From", QStringLiteral("yyyy年MM月dd日"));
    ui::NewCheck(this, ToDateCheck, "ToDateCheck", QStringLiteral("终止日期(&O)"));
    ui::NewDateTime(this, DTP_To, "DTP_To", QStringLiteral("yyyy年MM月dd日"));
    ui::NewCheck(this, cbx_MoneyAdd, "cbx_MoneyAdd", QStringLiteral("预收预付参与合计(&Y)"));
    ui::NewCheck(this, cbx_Otherfee, "cbx_Otherfee", QStringLiteral("其它费用参与合计(&T)"));
    ui::NewCheck(this, cbx_FstOrder, "cbx_FstOrder", QStringLiteral("期初单据参与合计(&C)"));
    ui::NewCheck(this, cbx_MoneyNoNot0, "cbx_MoneyNoNot0", QStringLiteral("未结款不为0(&N)"));
    ui::NewCheck(this, cbx_CreBook, "cbx_CreBook", QStringLiteral("总发(&Z)"));
    ui::NewButton(this, Button2, "Button2", QStringLiteral("查询(&Q)"), true);
    ui::NewButton(this, Btn_SetDefault, "Btn_SetDefault", QStringLiteral("设为默认(&M)"), true);
    ui::NewButton(this, Btn_Detail, "Btn_Detail", QStringLiteral("详细信息(&I)"), true);
    ui::NewButton(this, Button1, "Button1", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, ExitBtn, "ExitBtn", QStringLiteral("退出(&B)"), true);

    g->addLayout(sideRow, 0, 0, 1, 2);
    ui::AddField(g, QStringLiteral("单位(&D)"), CT_Client_ID, 0, 2);
    g->addWidget(CT_Client_Name, 0, 4, 1, 2);
    g->addWidget(FromDateCheck, 1, 0);
    g->addWidget(DTP_From, 1, 1);
    g->addWidget(ToDateCheck, 1, 2);
    g->addWidget(DTP_To, 1, 3);
    g->addWidget(cbx_CreBook, 1, 4);
    g->addWidget(cbx_MoneyNoNot0, 1, 5);
    g->addWidget(cbx_MoneyAdd, 2, 0, 1, 2);
    g->addWidget(cbx_Otherfee, 2, 2, 1, 2);
    g->addWidget(cbx_FstOrder, 2, 4, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();

    // Ticks, filters and remarks.
    ui::NewCombo(this, cb_SetSele, "cb_SetSele", false);
    // Btn_SetSeleClick compares the current text with the first entry, and Btn_SetRemkClick does
    // the same with the mode texts further down, so new wording has to be changed in those
    // handlers too.
    cb_SetSele->addItems({QStringLiteral("全选"), QStringLiteral("全不选")});
    ui::NewButton(this, Btn_SetSele, "Btn_SetSele", QStringLiteral("设置选择(&X)"), true);
    ui::NewCheck(this, cbx_OnlyDispSele, "cbx_OnlyDispSele", QStringLiteral("仅显示选中(&V)"));
    ui::NewCheck(this, cbx_SeleRemark, "cbx_SeleRemark", QStringLiteral("备注筛选(&R)"));
    ui::NewCheck(this, cbx_NotEqual, "cbx_NotEqual", QStringLiteral("不等(&U)"));
    ui::NewCheck(this, cbx_SeleOrderType, "cbx_SeleOrderType", QStringLiteral("单据类型筛选(&L)"));
    ui::NewEdit(this, Et_OrderType, "Et_OrderType", 12);
    ui::NewEdit(this, Et_AddRemark, "Et_AddRemark", 6);
    ui::NewCombo(this, cb_SetRemkType, "cb_SetRemkType", false);
    cb_SetRemkType->addItems({QStringLiteral("单张"), QStringLiteral("全部"), QStringLiteral("选择行")});
    ui::NewButton(this, Btn_SetRemk, "Btn_SetRemk", QStringLiteral("设置备注(&E)"), true);
    ui::NewCheck(this, cbx_Desc, "cbx_Desc", QStringLiteral("降序(&J)"));
    auto* tools = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{cb_SetSele, Btn_SetSele, cbx_OnlyDispSele, cbx_SeleRemark,
                                         cbx_NotEqual, Et_AddRemark, cb_SetRemkType, Btn_SetRemk})
        tools->addWidget(w);
    tools->addStretch();
    // The type filter and the order stand with the buttons, so the window fits a 1024-pixel screen.
    for (QWidget* w : std::initializer_list<QWidget*>{cbx_SeleOrderType, Et_OrderType, cbx_Desc})
        buttons->insertWidget(buttons->count() - 1, w);
    // The loop above put each widget just before the stretch: with the stretch alone count() is 1,
    // so the first goes to index 0, the second to 1 and the third to 2. The buttons are appended
    // behind the stretch and so stand at the right edge.
    for (QPushButton* b : {Button2, Btn_SetDefault, Btn_Detail, Button1, ExitBtn})
        buttons->addWidget(b);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ui::GridColumn columns[] = {
        {"cctype", "单据类型"},    {"order_no", "单号"}, {"resp_no", "对方单号"}, {"client_ono", "单位流水"},
        {"money_m", "码洋"},       {"money_s", "实洋"},  {"money_no", "未结款"},  {"order_date", "下单日期"},
        {"mode_dict", "结款方式"}, {"remark", "备注"},   {"discount", "折扣"},    {"sele_sts", "是否选中"}};
    ui::BindRowListGrid(DBGrid1, new StatementModel(&TQ_OrderList), columns);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    auto* hint = new QLabel(QStringLiteral("注意：收付款单的[下单日期]列内容是收付款日期"), this);

    auto* sums = new QHBoxLayout;
    Lbl_DueSum = new QLabel(this);
    Lbl_PaySum = new QLabel(this);
    Lbl_OpenSum = new QLabel(this);
    sums->addWidget(new QLabel(QStringLiteral("总码洋:"), this));
    sums->addWidget(sumLabel(this, ST_MoneyM_Sum, "ST_MoneyM_Sum"));
    sums->addWidget(Lbl_DueSum);
    sums->addWidget(sumLabel(this, ST_money_s_Sum, "ST_money_s_Sum"));
    sums->addWidget(Lbl_PaySum);
    sums->addWidget(sumLabel(this, ST_money_Pay_Sum, "ST_money_Pay_Sum"));
    sums->addWidget(Lbl_OpenSum);
    sums->addWidget(sumLabel(this, ST_money_no_Sum, "ST_money_no_Sum"));
    sums->addStretch();
    // The ticked rows' sums on a line of their own: both lines fit a 1024-pixel screen.
    auto* selected = new QHBoxLayout;
    selected->addWidget(new QLabel(QStringLiteral("选中合计 码洋:"), this));
    selected->addWidget(sumLabel(this, ST_SeleMoneyM, "ST_SeleMoneyM"));
    selected->addWidget(new QLabel(QStringLiteral("实洋:"), this));
    selected->addWidget(sumLabel(this, ST_SeleMoneyS, "ST_SeleMoneyS"));
    selected->addWidget(new QLabel(QStringLiteral("未结款:"), this));
    selected->addWidget(sumLabel(this, ST_SeleMoneyNo, "ST_SeleMoneyNo"));
    selected->addStretch();

    // The linked supplier of a 总发 client.
    Pnl_Provider = new QWidget(this);
    auto* pv = new QVBoxLayout(Pnl_Provider);
    pv->setContentsMargins(0, 0, 0, 0);
    DBGrid2 = new QTableView(Pnl_Provider);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    ui::GridColumn provColumns[] = {{"cctype", "单据类型"},     {"order_no", "单号"},
                                    {"money_s", "实洋"},        {"money_no", "未付款"},
                                    {"order_date", "下单日期"}, {"mode_dict", "结款方式"}};
    ui::BindRowListGrid(DBGrid2, &TQ_ProvOrderList, provColumns);
    auto* provSums = new QGridLayout;
    provSums->addWidget(new QLabel(QStringLiteral("已收合计:"), Pnl_Provider), 0, 0);
    provSums->addWidget(sumLabel(Pnl_Provider, ST_money_PPay_Sum, "ST_money_PPay_Sum"), 0, 1);
    provSums->addWidget(new QLabel(QStringLiteral("应收合计:"), Pnl_Provider), 1, 0);
    provSums->addWidget(sumLabel(Pnl_Provider, ST_money_Ps_Sum, "ST_money_Ps_Sum"), 1, 1);
    provSums->addWidget(new QLabel(QStringLiteral("未收合计:"), Pnl_Provider), 2, 0);
    provSums->addWidget(sumLabel(Pnl_Provider, ST_money_Pno_Sum, "ST_money_Pno_Sum"), 2, 1);
    ui::NewCheck(Pnl_Provider, cbx_PrnSel, "cbx_PrnSel", QStringLiteral("选中(&S)"));
    provSums->addWidget(cbx_PrnSel, 3, 0);
    pv->addWidget(DBGrid2, 1);
    pv->addLayout(provSums);
    Pnl_Provider->setVisible(false);

    auto* lists = new QHBoxLayout;
    lists->addWidget(DBGrid1, 3);
    lists->addWidget(Pnl_Provider, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);
    layout->addLayout(tools);
    layout->addLayout(lists, 1);
    layout->addWidget(hint);
    layout->addLayout(sums);
    layout->addLayout(selected);

    // clicked, idClicked and activated answer the user; setChecked in code does not raise them. A
    // handler that unticks a box itself therefore has to call that box's click handler too when
    // the follow-up work is needed.
    ui::connectGuarded(sides, &QButtonGroup::idClicked, this,
                       [this] { guard([this] { RG_ClientTypeClick(); }); });
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this,
                       [this] { guard([this] { CT_Client_NameClick(); }); });
    ui::connectGuarded(Button2, &QPushButton::clicked, this, [this] { guard([this] { Button2Click(); }); });
    ui::connectGuarded(cbx_CreBook, &QCheckBox::clicked, this,
                       [this] { guard([this] { cbx_CreBookClick(); }); });
    ui::connectGuarded(Btn_Detail, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_DetailClick(); }); });
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { guard([this] { Button1Click(); }); });
    ui::connectGuarded(Btn_SetDefault, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetDefaultClick(); }); });
    ui::connectGuarded(Btn_SetRemk, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetRemkClick(); }); });
    ui::connectGuarded(Btn_SetSele, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetSeleClick(); }); });
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this,
                       [this] { guard([this] { DBGrid1DblClick(); }); });
    ui::connectGuarded(cbx_OnlyDispSele, &QCheckBox::clicked, this,
                       [this] { guard([this] { cbx_OnlyDispSeleClick(); }); });
    ui::connectGuarded(cbx_SeleRemark, &QCheckBox::clicked, this,
                       [this] { guard([this] { cbx_SeleRemarkClick(); }); });
    ui::connectGuarded(cbx_SeleOrderType, &QCheckBox::clicked, this,
                       [this] { guard([this] { cbx_SeleOrderTypeClick(); }); });
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this](int column) { guard([this, column] { DBGrid1TitleClick(column); }); });
    ui::connectGuarded(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({CT_Client_Name, DTP_From, DBGrid2});
    keys->onEnter(CT_Client_ID, [this] { guard([this] { CT_Client_IDEnter(); }); });
    keys->onEnter(DBGrid1, [this] { guard([this] { DBGrid1DblClick(); }); });
    keys->onEnter(DTP_To, [this] { guard([this] { Button2Click(); }); });
    keys->onEnter(Et_AddRemark, [this] { guard([this] { Btn_SetRemkClick(); }); });
    keys->onEnter(Et_OrderType, [this] {
        guard([this] {
            cbx_SeleOrderType->setChecked(true);
            cbx_SeleOrderTypeClick();
        });
    });
}

// SetSide comes before the partner list is filled because FillClientCombo is given Is_ClientType.
// The closing OpenList runs before a partner is chosen; it gives the grid its fields and sets the
// ticked sums to 0.
void TFM_CompAccount::FormCreate() {
    const core::RunState& g = core::G();
    Is_QryStoreNo = g.Gs_StoreNo;
    SetSide(QStringLiteral("C"));
    if (g.ORDERALLCLIENT == u"1")
        core::FillClientCombo(CT_Client_Name, Is_ClientType, g.Gs_StoreNo);
    const QDate today = QDate::currentDate();
    DTP_From->setDate(today.addDays(-90));
    DTP_To->setDate(today);
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    cbx_MoneyAdd->setChecked(core::GetConfigFlag(kMoneyPreKey, QStringLiteral("1")));
    cbx_Otherfee->setChecked(core::GetConfigFlag(kOtherFeeKey, QStringLiteral("0")));
    cbx_FstOrder->setChecked(core::GetConfigFlag(kFstOrderKey, QStringLiteral("0")));
    // Rows a window left behind, by the server's clock, which also stamped them.
    core::MainDb().execSql(QStringLiteral("delete from jx_paylisttemp where sts_time<:limit"),
                           {{QStringLiteral("limit"), core::GetServerDateTime().addDays(-3)}});
    OpenList();
    resize(600, 520);
}

// Sets the letter, the order table and the captions for a side. "P" means supplier, and any other
// text is treated as customer. Radio buttons and partner are not touched, so RG_ClientTypeClick
// clears the partner itself.
void TFM_CompAccount::SetSide(const QString& side) {
    Is_ClientType = side;
    Is_TableName = side == u"P" ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    const bool client = side != u"P";
    Lbl_DueSum->setText(client ? QStringLiteral("应收合计:") : QStringLiteral("应付合计:"));
    Lbl_PaySum->setText(client ? QStringLiteral("已收合计:") : QStringLiteral("已付合计:"));
    Lbl_OpenSum->setText(client ? QStringLiteral("未收合计:") : QStringLiteral("未付合计:"));
}

// Turns the date boxes into SQL text plus bound values, so a placeholder is in the text exactly
// when its value is in params; callers must take over both. The column name goes in unbound and is
// a literal in the calls here. The placeholder names are fixed, so one statement can hold one
// range. An unticked box leaves its end open.
TFM_CompAccount::Range TFM_CompAccount::RangeOn(const QString& column, bool from, bool to) const {
    Range r;
    if (from && FromDateCheck->isChecked()) {
        r.text += QStringLiteral(" and ") + column + QStringLiteral(">=:range_from");
        r.params.insert(QStringLiteral("range_from"), core::PeriodStart(DTP_From->date()));
    }
    // The end is compared with <, so PeriodEnd has to give the first moment after the chosen day
    // for the whole of that day to count.
    if (to && ToDateCheck->isChecked()) {
        r.text += QStringLiteral(" and ") + column + QStringLiteral("<:range_to");
        r.params.insert(QStringLiteral("range_to"), core::PeriodEnd(DTP_To->date()));
    }
    return r;
}

// Replaces the current statement by a new one for Ii_ClientID and shows it; the caller must have
// set the partner and the side. Deleting the old rows and collecting the new ones is one
// transaction. The totals are added up while collecting, not read back from the list. After that,
// the grids and labels are filled.
void TFM_CompAccount::BuildStatement(const QString& StoreNo) {
    Is_TableName = Is_ClientType == u"P" ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    const int previous = Ii_RecNO;
    // Numbered before the build's transaction: the counter commits on its own.
    Ii_RecNO = core::NewMaxId(QStringLiteral("ACCOUNT"));
    db::Connection& c = core::MainDb();
    double provS = 0, provNo = 0, provPay = 0;
    db::RunInRetriedTransaction(c, [&] {
        // The block may run more than once, and collecting adds to these sums, so they have to
        // start at 0 inside it. Set outside, a second run would count the amounts twice.
        If_Money_m_sum = If_money_s_sum = If_Money_no_sum = If_Money_Pay_sum = 0;
        if (previous != 0)
            c.execSql(QStringLiteral("delete from jx_paylisttemp where rec_no=:rec_no"),
                      {{QStringLiteral("rec_no"), previous}});
        // Each side has six kinds in the same order: opening orders, orders, returns, payments,
        // refunds and prepayments. The loop skips F and E unless opening balances are switched on.
        const QStringList kinds = Is_ClientType == u"P" ? QStringList{"E", "I", "B", "P", "Q", "1"}
                                                        : QStringList{"F", "S", "C", "G", "H", "2"};
        for (const QString& kind : kinds)
            if (cbx_FstOrder->isChecked() || (kind != u"F" && kind != u"E"))
                CollectStatementRows(StoreNo, kind);
        // Other fees come as one summary row. Both sums must be set before AddStatementRow, which
        // works out the amounts of kind "0" from these two members and not from the row passed in.
        if (cbx_Otherfee->isChecked()) {
            If_OtherFeePre = SumOtherFeesEntered();
            If_OtherFeePay = SumOtherFeesUsed();
            StatementRow fee;
            fee.storeNo = Is_QryStoreNo;
            fee.orderDate = core::GetServerDateTime();
            AddStatementRow(fee, QStringLiteral("0"));
        }
        // Collects the linked supplier by switching side, table and partner id for a while,
        // because CollectStatementRows reads them from the members. The client's totals are set
        // aside first, since collecting adds to the same four members. Both sets of rows share
        // Ii_RecNO and are told apart by client_id.
        if (cbx_CreBook->isChecked() && Ii_ProviderID != 0) {
            const double keep[] = {If_Money_m_sum, If_money_s_sum, If_Money_no_sum, If_Money_Pay_sum};
            const int client = Ii_ClientID;
            If_Money_m_sum = If_money_s_sum = If_Money_no_sum = If_Money_Pay_sum = 0;
            Is_ClientType = QStringLiteral("P");
            Is_TableName = QStringLiteral("wq_loading");
            Ii_ClientID = Ii_ProviderID;
            // Undoes the switch on both ways out. If an error left the supplier settings in place,
            // the next run of the block would build the supplier's statement as the client's.
            auto restore = [&] {
                Is_ClientType = QStringLiteral("C");
                Is_TableName = QStringLiteral("wq_sell");
                Ii_ClientID = client;
            };
            try {
                // Only this statement's rows of the supplier: another window's statement of a
                // client linked to the same supplier keeps its own.
                c.execSql(QStringLiteral("delete from jx_paylisttemp where store_no=:s and client_id=:c and "
                                         "rec_no=:r"),
                          {{QStringLiteral("s"), StoreNo},
                           {QStringLiteral("c"), Ii_ProviderID},
                           {QStringLiteral("r"), Ii_RecNO}});
                // The supplier panel takes orders, returns, payments and refunds; opening orders
                // and prepayments are left out whatever the switches say.
                for (const char* kind : {"I", "B", "P", "Q"})
                    CollectStatementRows(StoreNo, QLatin1String(kind));
            } catch (...) {
                restore();
                throw;
            }
            provS = If_money_s_sum;
            provNo = If_Money_no_sum;
            provPay = If_Money_Pay_sum;
            restore();
            If_Money_m_sum = keep[0];
            If_money_s_sum = keep[1];
            If_Money_no_sum = keep[2];
            If_Money_Pay_sum = keep[3];
        }
    });
    OpenList();
    ShowSums();
    if (cbx_CreBook->isChecked() && Ii_ProviderID != 0) {
        TQ_ProvOrderList.close();
        TQ_ProvOrderList.setSql(StatementListSql(QStringLiteral("order_date")));
        TQ_ProvOrderList.setParams({{QStringLiteral("store_no"), StoreNo},
                                    {QStringLiteral("client_id"), Ii_ProviderID},
                                    {QStringLiteral("rec_no"), Ii_RecNO}});
        TQ_ProvOrderList.open();
        ui::SetFloatDisplayFormat(TQ_ProvOrderList);
        ST_money_PPay_Sum->setText(grouped(provPay));
        ST_money_Ps_Sum->setText(grouped(provS));
        ST_money_Pno_Sum->setText(grouped(provNo));
        DBGrid2->resizeColumnsToContents();
    }
}

// Copies the rows of one kind into jx_paylisttemp with a single insert-select and adds their
// amounts to the totals by a second select with the same where text. The sources are the order
// table for order kinds, wq_pay for voucher kinds and jx_payother for prepayments. Kind "0" must
// not be passed, as it would end in the prepayment branch; AddStatementRow writes that row. An
// unknown kind does nothing.
void TFM_CompAccount::CollectStatementRows(const QString& StoreNo, const QString& Kind) {
    const KindInfo* info = kindInfo(Kind);
    if (!info)
        return;
    db::Connection& c = core::MainDb();
    const QString sign = info->sign < 0 ? QStringLiteral("-") : QString();
    // Kind letters and display names are the program's own; every other value is bound.
    const QString head = QStringLiteral(
        "insert into "
        "jx_paylisttemp(rec_no,store_no,client_id,order_no,resp_no,client_ono,ctype,cctype,order_date,"
        "pay_id,money_m,money_s,money_no,sts_time,remark) select cast(:rec_no as "
        "integer),store_no,client_id,");
    const QString typed = QStringLiteral("'") + Kind + QStringLiteral("','") + QString::fromUtf8(info->name) +
                          QStringLiteral("',");
    QVariantMap params{{QStringLiteral("store_no"), StoreNo},
                       {QStringLiteral("pr_id"), Ii_ClientID},
                       {QStringLiteral("kind"), Kind}};
    auto addRange = [&params](const Range& r, QString& where) {
        where += r.text;
        for (auto it = r.params.begin(); it != r.params.end(); ++it)
            params.insert(it.key(), it.value());
    };
    if (isOrderKind(Kind)) {
        QString where = QStringLiteral(" from ") + Is_TableName +
                        QStringLiteral(" where store_no=:store_no and client_id=:pr_id and ctype=:kind");
        if (cbx_MoneyNoNot0->isChecked())
            where += QStringLiteral(" and money_no<>0");
        addRange(RangeOn(QStringLiteral("order_date")), where);
        // rec_no is added to a copy, because the sum query below uses the same where text without
        // a :rec_no placeholder.
        QVariantMap insertParams = params;
        insertParams.insert(QStringLiteral("rec_no"), Ii_RecNO);
        c.execSql(
            head + QStringLiteral("order_no,coalesce(resp_no,''),coalesce(") +
                core::sql::Substr(QStringLiteral("client_ono"), QStringLiteral("1"), QStringLiteral("15")) +
                QStringLiteral(",''),") + typed + QStringLiteral("order_date,mode_id,") + sign +
                QStringLiteral("money_m,") + sign + QStringLiteral("money_s,") + sign +
                QStringLiteral("money_no,current_timestamp,remark") + where,
            insertParams);
        // The due total includes other_fee while the listed money_s does not: an order of 100 with
        // a fee of 5 is listed as 100 and adds 105. coalesce counts a missing fee as 0; without it
        // the order would drop out of the sum, since a number plus null is null.
        db::Query q = c.exec(
            QStringLiteral("select sum(money_m),sum(money_s+coalesce(other_fee,0)),sum(money_no)") + where,
            params);
        if (q.next()) {
            const double s = info->sign;
            If_Money_m_sum += s * q.value(0).toDouble();
            If_money_s_sum += s * q.value(1).toDouble();
            If_Money_no_sum += s * q.value(2).toDouble();
        }
        return;
    }
    if (isVoucherKind(Kind)) {
        QString where =
            QStringLiteral(" from wq_pay where store_no=:store_no and client_id=:pr_id and ctype=:kind");
        addRange(RangeOn(QStringLiteral("sts_time")), where);
        QVariantMap insertParams = params;
        insertParams.insert(QStringLiteral("rec_no"), Ii_RecNO);
        c.execSql(head + QStringLiteral("order_no,'','',") + typed + QStringLiteral("sts_time,pay_id,") +
                      sign + QStringLiteral("money_pay,") + sign + QStringLiteral("money_pay,") + sign +
                      QStringLiteral("money_no,current_timestamp,remark") + where,
                  insertParams);
        // Vouchers change the paid total alone, although their money_no is listed too. A refund of
        // 40 has sign -1 and lowers the paid total by 40.
        If_Money_Pay_sum +=
            info->sign * c.scalar(QStringLiteral("select sum(money_pay)") + where, params).toDouble();
        return;
    }
    // Prepayments. The deduction lines of the partner's vouchers are stored negative, so taking
    // them off the paid sum adds the prepaid money they used.
    QVariantMap deduction{
        {QStringLiteral("store_no"), StoreNo},
        {QStringLiteral("pr_id"), Ii_ClientID},
        {QStringLiteral("line"), Kind == u"2" ? QStringLiteral("预收款扣除") : QStringLiteral("预付款扣除")}};
    QString dWhere =
        QStringLiteral(" from wq_paymemo m join wq_pay p on p.store_no=m.store_no and "
                       "p.order_no=m.order_no where p.store_no=:store_no and p.client_id=:pr_id and "
                       "m.sub_order_no=:line");
    const Range dr = RangeOn(QStringLiteral("p.order_date"));
    dWhere += dr.text;
    for (auto it = dr.params.begin(); it != dr.params.end(); ++it)
        deduction.insert(it.key(), it.value());
    // A deduction of 50 comes back as -50, and subtracting it raises the paid total by 50. This
    // happens whether or not cbx_MoneyAdd is ticked.
    If_Money_Pay_sum -= c.scalar(QStringLiteral("select sum(m.money_pay)") + dWhere, deduction).toDouble();

    // The statements below have no :kind placeholder, as jx_payother is not filtered by the
    // statement's kind letter. Rows of ctype 'U' are left out because SumOtherFeesEntered counts
    // them as other fees.
    params.remove(QStringLiteral("kind"));
    QString where =
        QStringLiteral(" from jx_payother where store_no=:store_no and client_id=:pr_id and ctype<>'U'");
    addRange(RangeOn(QStringLiteral("log_time")), where);
    QVariantMap insertParams = params;
    insertParams.insert(QStringLiteral("rec_no"), Ii_RecNO);
    c.execSql(head + QStringLiteral("coalesce(") +
                  core::sql::Substr(QStringLiteral("remark"), QStringLiteral("1"), QStringLiteral("90")) +
                  QStringLiteral(",''),'','',") + typed +
                  QStringLiteral("log_time,pay_id,0,money_m,0,current_timestamp,remark") + where,
              insertParams);
    // The rows are listed either way; the switch decides whether they count. A prepayment of 200
    // then raises the paid total by 200 and lowers the open total by 200.
    if (cbx_MoneyAdd->isChecked()) {
        const double m = c.scalar(QStringLiteral("select sum(money_m)") + where, params).toDouble();
        If_Money_Pay_sum += m;
        If_Money_no_sum -= m;
    }
}

// Writes one row built by the caller, after fitting its amounts to the kind and adding them to the
// totals; BuildStatement uses it for the other-fee row. It follows the same sign rule as
// CollectStatementRows. The row is stored under Ii_ClientID and Ii_RecNO, so both must already be
// set.
void TFM_CompAccount::AddStatementRow(const StatementRow& Row, const QString& Kind) {
    const KindInfo* info = kindInfo(Kind);
    if (!info)
        return;
    double m = Row.moneyM, s = Row.moneyS, no = Row.moneyNo;
    QString remark = Row.remark, respNo = Row.respNo, clientOno = Row.clientOno;
    if (isOrderKind(Kind)) {
        const int sg = info->sign;
        m *= sg;
        s *= sg;
        no *= sg;
        If_Money_m_sum += sg * Row.moneyM;
        If_money_s_sum += sg * Row.moneyT;
        If_Money_no_sum += sg * Row.moneyNo;
    } else {
        respNo.clear();
        clientOno.clear();
        if (isVoucherKind(Kind)) {
            m *= info->sign;
            s *= info->sign;
            no *= info->sign;
            If_Money_Pay_sum += info->sign * Row.moneyS;
        } else if (Kind == u"0") {
            // The fee row shows what is not yet used: with 30 entered and 10 used, money_s is 20,
            // the due total rises by the full 30 and the open total by 20.
            m = no = 0;
            s = If_OtherFeePre - If_OtherFeePay;
            remark.clear();
            if (cbx_Otherfee->isChecked()) {
                If_money_s_sum += If_OtherFeePre;
                If_Money_no_sum += If_OtherFeePre - If_OtherFeePay;
            }
        } else { // prepayments
            s = Row.moneyM;
            m = no = 0;
            if (cbx_MoneyAdd->isChecked()) {
                If_Money_Pay_sum += Row.moneyM;
                If_Money_no_sum -= Row.moneyM;
            }
        }
    }
    core::MainDb().execSql(
        QStringLiteral(
            "insert into jx_paylisttemp(rec_no,store_no,client_id,order_no,resp_no,client_ono,ctype,"
            "cctype,order_date,pay_id,money_m,money_s,money_no,sts_time,remark) values(:rec_no,:store_no,"
            ":client_id,:order_no,:resp_no,:client_ono,:ctype,:cctype,:order_date,:pay_id,:money_m,"
            ":money_s,:money_no,current_timestamp,:remark)"),
        {{QStringLiteral("rec_no"), Ii_RecNO},
         {QStringLiteral("store_no"), Row.storeNo},
         {QStringLiteral("client_id"), Ii_ClientID},
         {QStringLiteral("order_no"), Row.orderNo},
         {QStringLiteral("resp_no"), respNo},
         {QStringLiteral("client_ono"), clientOno},
         {QStringLiteral("ctype"), Kind},
         {QStringLiteral("cctype"), QString::fromUtf8(info->name)},
         {QStringLiteral("order_date"), Row.orderDate},
         {QStringLiteral("pay_id"), Row.payId},
         {QStringLiteral("money_m"), m},
         {QStringLiteral("money_s"), s},
         {QStringLiteral("money_no"), no},
         {QStringLiteral("remark"), remark}});
}

double TFM_CompAccount::SumOtherFeesEntered() {
    QVariantMap params{{QStringLiteral("store_no"), Is_QryStoreNo},
                       {QStringLiteral("pr_id"), Ii_ClientID},
                       {QStringLiteral("pay_id"), core::G().CHARGEACCOUNTDEFID}};
    const Range r = RangeOn(QStringLiteral("log_time"));
    params.insert(r.params);
    return core::MainDb()
        .scalar(QStringLiteral(
                    "select sum(money_m) from jx_payother where store_no=:store_no and client_id=:pr_id "
                    "and ctype='U' and pay_id=:pay_id") +
                    r.text,
                params)
        .toDouble();
}

// Sums the voucher lines whose sub_order_no is the fixed text for other fees, dated by the
// voucher's order_date. This is the used part that AddStatementRow takes off the entered fees.
double TFM_CompAccount::SumOtherFeesUsed() {
    QVariantMap params{{QStringLiteral("store_no"), Is_QryStoreNo}, {QStringLiteral("pr_id"), Ii_ClientID}};
    const Range r = RangeOn(QStringLiteral("p.order_date"));
    params.insert(r.params);
    return core::MainDb()
        .scalar(
            QStringLiteral("select sum(m.money_pay) from wq_paymemo m join wq_pay p on p.store_no=m.store_no "
                           "and p.order_no=m.order_no where p.store_no=:store_no and p.client_id=:pr_id and "
                           "m.sub_order_no='其它费用'") +
                r.text,
            params)
        .toDouble();
}

// Reads the current statement from the work table as the new full list. allRows_ is the master
// copy, and TQ_OrderList ends up as its filtered view. orderBy is remembered so Btn_SetRemkClick
// can reload in the same order. Filters stay in force, because ApplyFilter runs at the end.
void TFM_CompAccount::OpenList(const QString& orderBy) {
    orderBy_ = orderBy;
    TQ_OrderList.close();
    TQ_OrderList.setSql(StatementListSql(orderBy));
    TQ_OrderList.setParams({{QStringLiteral("store_no"), Is_QryStoreNo},
                            {QStringLiteral("client_id"), Ii_ClientID},
                            {QStringLiteral("rec_no"), Ii_RecNO}});
    TQ_OrderList.open();
    columns_ = TQ_OrderList.fieldNames();
    allRows_.clear();
    const int idx = TQ_OrderList.fieldIndex(QStringLiteral("row_idx"));
    for (int r = 0; r < TQ_OrderList.recordCount(); ++r) {
        QVariantList row;
        for (int f = 0; f < columns_.size(); ++f)
            row << TQ_OrderList.valueAt(r, f);
        // Stamps the row's place in allRows_ into the row itself. Filtering shifts the visible
        // positions: with rows 0 and 1 hidden, the first visible row still says 2, and the tick
        // handlers use that to find its master copy.
        row[idx] = r;
        allRows_ << row;
    }
    ui::SetFloatDisplayFormat(TQ_OrderList);
    TQ_OrderList.setDisplayFormatter(QStringLiteral("discount"),
                                     [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); });
    // Every tick is back to 0, so are the sums of the ticked rows.
    Id_SeleM = Id_SeleS = Id_SeleNo = 0;
    ShowSelectedSums();
    ApplyFilter();
}

// Rebuilds the visible rows from allRows_, so taking a filter off brings rows back without a
// query. A row must pass each ticked filter, though the click handlers leave just one on at a
// time. The rows keep the column order of columns_, which is why field indexes of the dataset also
// fit allRows_.
void TFM_CompAccount::ApplyFilter() {
    if (!TQ_OrderList.isOpen())
        return;
    auto col = [this](const char* name) {
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int seleCol = col("sele_sts");
    const int remarkCol = col("remark");
    const int typeCol = col("cctype");
    // A value passes if it starts with the trimmed text, so "AB" finds "AB12" but not "xAB"; an
    // empty text finds empty values alone. cbx_NotEqual turns the answer round for the remark and
    // type filters, but not for the ticked-only one.
    auto prefix = [this](const QString& value, const QString& text) {
        const bool match =
            text.trimmed().isEmpty() ? value.trimmed().isEmpty() : value.startsWith(text.trimmed());
        return cbx_NotEqual->isChecked() ? !match : match;
    };
    QList<QVariantList> shown;
    for (const QVariantList& row : allRows_) {
        if (cbx_OnlyDispSele->isChecked() && row[seleCol].toString() != u"1")
            continue;
        if (cbx_SeleRemark->isChecked() && !prefix(row[remarkCol].toString(), Et_AddRemark->text()))
            continue;
        if (cbx_SeleOrderType->isChecked() && !prefix(row[typeCol].toString(), Et_OrderType->text()))
            continue;
        shown << row;
    }
    TQ_OrderList.replaceRows(columns_, shown);
    TQ_OrderList.first();
    DBGrid1->resizeColumnsToContents();
}

void TFM_CompAccount::ShowSums() {
    ST_money_Pay_Sum->setText(grouped(If_Money_Pay_sum));
    ST_MoneyM_Sum->setText(grouped(If_Money_m_sum));
    ST_money_s_Sum->setText(grouped(If_money_s_sum));
    ST_money_no_Sum->setText(grouped(If_Money_no_sum));
}

void TFM_CompAccount::ShowSelectedSums() {
    ST_SeleMoneyM->setText(money(Id_SeleM));
    ST_SeleMoneyS->setText(money(Id_SeleS));
    ST_SeleMoneyNo->setText(money(Id_SeleNo));
}

void TFM_CompAccount::ClearPartner() {
    Ii_ClientID = 0;
    CT_Client_ID->clear();
    CT_Client_Name->clear();
}

// Changes side and drops what belonged to the old one. The 总发 view is for customers, so going to
// suppliers unticks it and calls its handler by hand. The partner is cleared before OpenList, so
// the old statement's rows no longer match and leave the grid.
void TFM_CompAccount::RG_ClientTypeClick() {
    const bool client = RB_Client->isChecked();
    SetSide(client ? QStringLiteral("C") : QStringLiteral("P"));
    cbx_CreBook->setEnabled(client);
    if (!client && cbx_CreBook->isChecked()) {
        cbx_CreBook->setChecked(false);
        cbx_CreBookClick();
    }
    ClearPartner();
    OpenList();
    if (core::G().ORDERALLCLIENT == u"1")
        core::FillClientCombo(CT_Client_Name, Is_ClientType, core::G().Gs_StoreNo);
}

void TFM_CompAccount::CT_Client_IDEnter() {
    if (LookUpPartner() && Ii_ClientID != 0)
        CT_Client_Name->setFocus();
}

// Finds the partner for the typed code and builds its statement. The result is true when a partner
// was found or the field was empty, and false when the code was refused; Ii_ClientID tells the
// first two cases apart.
bool TFM_CompAccount::LookUpPartner() {
    const int id = EnterPartnerCode(CT_Client_ID, CT_Client_Name, Is_ClientType, core::G().Gs_StoreNo);
    if (id == 0) {
        // A number refused leaves no partner behind, nor the statement of the one before, whose
        // rows a remark would otherwise still write to.
        if (Ii_ClientID != 0) {
            Ii_ClientID = 0;
            OpenList();
        }
        return CT_Client_ID->text().trimmed().isEmpty();
    }
    Ii_ClientID = id;
    // The linked supplier belongs to the previous client. The box must be off before
    // BuildStatement, which would otherwise collect the old Ii_ProviderID along with the new
    // client.
    if (cbx_CreBook->isChecked()) {
        cbx_CreBook->setChecked(false);
        cbx_CreBookClick();
    }
    BuildStatement(core::G().Gs_StoreNo);
    return true;
}

void TFM_CompAccount::CT_Client_NameClick() {
    Ii_ClientID = 0;
    if (CT_Client_Name->currentText().trimmed().isEmpty())
        return;
    Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    if (cbx_CreBook->isChecked()) {
        cbx_CreBook->setChecked(false);
        cbx_CreBookClick();
    }
    BuildStatement(core::G().Gs_StoreNo);
}

// Rebuilds the statement with the present dates and switches. isModified is true after typing and
// reset by setText. If the lookup finds a partner, the statement is already built, and a refused
// code has none to build, so both return; an emptied field goes on to the message.
void TFM_CompAccount::Button2Click() {
    // A number typed over the partner found, without Enter, is looked up as Enter would (which
    // builds its statement); one refused builds none.
    if (CT_Client_ID->isModified() && (!LookUpPartner() || Ii_ClientID != 0))
        return;
    if (Ii_ClientID == 0) {
        ui::ShowMessage(QStringLiteral("请选择客户或供应商!"));
        return;
    }
    BuildStatement(core::G().Gs_StoreNo);
}

// Opens or closes the panel with the linked supplier. To open, the client must have class 总发 in
// wq_client and a whole number in member_no, which is taken as the supplier's id: "123" is
// accepted, while "A12" or an empty value is refused with a message.
void TFM_CompAccount::cbx_CreBookClick() {
    if (!cbx_CreBook->isChecked()) {
        Pnl_Provider->setVisible(false);
        // cbx_PrnSel sends details and printing to the supplier list, so it must not stay ticked
        // while that list is hidden.
        cbx_PrnSel->setChecked(false);
        resize(600, height());
        return;
    }
    auto refuse = [this](const QString& text) {
        ui::ShowMessage(text);
        cbx_CreBook->setChecked(false);
    };
    if (Ii_ClientID == 0)
        return refuse(QStringLiteral("请先选择客户"));
    db::Query q = core::MainDb().exec(
        QStringLiteral("select member_no from wq_client where store_no=:s and id=:id and cclass='总发'"),
        {{QStringLiteral("s"), core::G().Gs_StoreNo}, {QStringLiteral("id"), Ii_ClientID}});
    if (!q.next())
        return refuse(QStringLiteral("客户类别设置不对，应设为总发类型"));
    const QString memberNo = q.value(0).toString().trimmed();
    if (memberNo.isEmpty())
        return refuse(QStringLiteral("总发客户的对应供应商（会员）编号不能为空"));
    bool ok = false;
    const int provider = memberNo.toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("总发客户的对应供应商（会员）编号“%1”不是整数").arg(memberNo));
    Ii_ProviderID = provider;
    Pnl_Provider->setVisible(true);
    BuildStatement(core::G().Gs_StoreNo);
    resize(980, height());
}

void TFM_CompAccount::Btn_DetailClick() {
    if (TQ_OrderList.isEmpty())
        return;
    db::Dataset& list = cbx_PrnSel->isChecked() ? TQ_ProvOrderList : TQ_OrderList;
    if (!list.isOpen() || list.isEmpty())
        return;
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("QUERYORDER"), true))
        return;
    core::OrderQueryRequest request;
    request.itemSel = OrderQueryKindOf(list.asString(QStringLiteral("ctype")));
    request.orderNo = list.asString(QStringLiteral("order_no")).trimmed();
    request.datesUnticked = true;
    request.run = true;
    core::OpenOrderQuery(this, request);
}

// Fills a print window without running it. The title comes from a setting per side: for customers
// the key is PRN_ODRTLEPRN_ACCOUNTLISTC, with 对账单 passed as the default. cbx_PrnSel selects the
// supplier's list, and the totals line is chosen to match.
QPointer<printing::TFM_PrintOrder> TFM_CompAccount::MakePrintWindow() {
    const QString title =
        core::GetConfigValue(QStringLiteral("PRN_ODRTLE") + QStringLiteral("PRN_ACCOUNTLIST") + Is_ClientType,
                             QStringLiteral("对账单"));
    const bool supplierList = cbx_PrnSel->isChecked();
    QPointer<printing::TFM_PrintOrder> prn = NewListPrint(
        this, QStringLiteral("PRN_ACCOUNTLIST"), supplierList ? &TQ_ProvOrderList : &TQ_OrderList, title);
    prn->SetIsCtype(Is_ClientType);
    QStringList items{PrintDateLine()};
    QString range;
    if (FromDateCheck->isChecked())
        range = QStringLiteral("起始日期:") + DTP_From->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (ToDateCheck->isChecked())
        range += QStringLiteral(" 终止日期:") + DTP_To->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!range.isEmpty())
        items << range;
    items << QStringLiteral("单位名称:") + CT_Client_Name->currentText();
    // The ticked sums belong on paper only if nothing but ticked rows is listed, hence the test of
    // the filter. Amounts are taken from the labels, so the print shows the same texts as the
    // window.
    if (cbx_OnlyDispSele->isChecked() && !supplierList) {
        items << QStringLiteral("选中合计 码洋:") + ST_SeleMoneyM->text() + QStringLiteral("  实洋:") +
                     ST_SeleMoneyS->text() + QStringLiteral("  未结款:") + ST_SeleMoneyNo->text();
    } else if (supplierList) {
        // The supplier list prints its own totals.
        items << QStringLiteral("应付合计:") + ST_money_Ps_Sum->text() + QStringLiteral("  已付合计:") +
                     ST_money_PPay_Sum->text() + QStringLiteral("  未付合计:") + ST_money_Pno_Sum->text();
    } else {
        const bool client = Is_ClientType != u"P";
        items << QStringLiteral("总码洋:") + ST_MoneyM_Sum->text() +
                     (client ? QStringLiteral("  应收合计:") : QStringLiteral("  应付合计:")) +
                     ST_money_s_Sum->text() +
                     (client ? QStringLiteral("  已收合计:") : QStringLiteral("  已付合计:")) +
                     ST_money_Pay_Sum->text() +
                     (client ? QStringLiteral("  未收合计:") : QStringLiteral("  未付合计:")) +
                     ST_money_no_Sum->text();
    }
    prn->Is_Items = items;
    return prn;
}

void TFM_CompAccount::Button1Click() {
    ExecPrint(MakePrintWindow());
}

void TFM_CompAccount::Btn_SetDefaultClick() {
    core::SetConfigFlag(kMoneyPreKey, cbx_MoneyAdd->isChecked());
    core::SetConfigFlag(kOtherFeeKey, cbx_Otherfee->isChecked());
    core::SetConfigFlag(kFstOrderKey, cbx_FstOrder->isChecked());
}

// Puts the text from Et_AddRemark in front of the remark of the current row's order: "AB" and
// "late" give "AB:late", and an empty remark becomes "AB". It writes the order table and the work
// table, so it relies on the transaction opened by Btn_SetRemkClick. Rows that are not orders,
// such as payments and prepayments, are passed over.
void TFM_CompAccount::SetOrderRemark() {
    if (TQ_OrderList.isEmpty())
        return;
    const QString cctype = TQ_OrderList.asString(QStringLiteral("cctype")).trimmed();
    QString table;
    if (cctype == u"进货单" || cctype == u"进货退货单" || cctype == u"期初进货单")
        table = QStringLiteral("wq_loading");
    else if (cctype == u"批销单" || cctype == u"批销退货单" || cctype == u"期初批销单")
        table = QStringLiteral("wq_sell");
    else
        return;
    const QString text = Et_AddRemark->text().trimmed();
    const QString current = TQ_OrderList.asString(QStringLiteral("remark"));
    // A remark that already begins with the text stays as it is, so pressing the button twice does
    // not add it twice.
    if (current.startsWith(text))
        return;
    // The order header holds 90 characters.
    const QString remark = (current.trimmed().isEmpty() ? text : text + u':' + current).left(90);
    const QString orderNo = TQ_OrderList.asString(QStringLiteral("order_no")).trimmed();
    db::Connection& c = core::MainDb();
    // A header write like any other: the stamp makes an order window that holds the order refuse
    // its save instead of writing over the remark.
    c.execSql(QStringLiteral("update ") + table +
                  QStringLiteral(" set remark=:remark,sts_time=:now,last_uptname=:who where store_no=:s and "
                                 "order_no=:o and ctype=:k"),
              {{QStringLiteral("remark"), remark},
               {QStringLiteral("now"), core::GetServerDateTime()},
               {QStringLiteral("who"), core::G().Gs_Operator},
               {QStringLiteral("s"), core::G().Gs_StoreNo},
               {QStringLiteral("o"), orderNo},
               {QStringLiteral("k"), TQ_OrderList.asString(QStringLiteral("ctype")).trimmed()}});
    // OpenList reads the remark from the work table, not from the order, so without this update
    // the grid would show the old text after the reload.
    c.execSql(
        QStringLiteral("update jx_paylisttemp set remark=:remark where store_no=:s and client_id=:c and "
                       "rec_no=:r and order_no=:o"),
        {{QStringLiteral("remark"), remark},
         {QStringLiteral("s"), TQ_OrderList.asString(QStringLiteral("store_no"))},
         {QStringLiteral("c"), Ii_ClientID},
         {QStringLiteral("r"), Ii_RecNO},
         {QStringLiteral("o"), orderNo}});
}

// Remarks the current row, the ticked rows or all rows, by the mode text. The loop runs over
// TQ_OrderList, so rows hidden by a filter are not touched. A repeated run of the block computes
// the same remarks again, because the dataset keeps the old texts until OpenList reloads it.
void TFM_CompAccount::Btn_SetRemkClick() {
    if (TQ_OrderList.isEmpty())
        return;
    const QString mode = cb_SetRemkType->currentText();
    // Noted before the reload, which puts the dataset back on its first row; kind and number
    // together find the row again.
    const QString cctype = TQ_OrderList.asString(QStringLiteral("cctype"));
    const QString orderNo = TQ_OrderList.asString(QStringLiteral("order_no"));
    db::RunInRetriedTransaction(core::MainDb(), [&] {
        if (mode == u"单张") {
            SetOrderRemark();
            return;
        }
        const int sele = TQ_OrderList.fieldIndex(QStringLiteral("sele_sts"));
        for (int r = 0; r < TQ_OrderList.recordCount(); ++r) {
            if (mode == u"选择行" && TQ_OrderList.valueAt(r, sele).toString() != u"1")
                continue;
            TQ_OrderList.setCurrentRow(r);
            SetOrderRemark();
        }
    });
    OpenList(orderBy_);
    if (mode == u"单张") {
        const int t = TQ_OrderList.fieldIndex(QStringLiteral("cctype"));
        const int o = TQ_OrderList.fieldIndex(QStringLiteral("order_no"));
        for (int r = 0; r < TQ_OrderList.recordCount(); ++r)
            if (TQ_OrderList.valueAt(r, t).toString() == cctype &&
                TQ_OrderList.valueAt(r, o).toString() == orderNo) {
                TQ_OrderList.setCurrentRow(r);
                break;
            }
    }
}

// Turns the tick of the current row over and moves its amounts into or out of the ticked sums:
// ticking a row with money_s 80 adds 80, unticking takes the 80 off again. Double click and Enter
// in the grid both lead here.
void TFM_CompAccount::DBGrid1DblClick() {
    if (TQ_OrderList.isEmpty())
        return;
    const bool on = TQ_OrderList.asString(QStringLiteral("sele_sts")) != u"1";
    const QString mark = on ? QStringLiteral("1") : QStringLiteral("0");
    TQ_OrderList.setValue(QStringLiteral("sele_sts"), mark);
    TQ_OrderList.post();
    const int idx = TQ_OrderList.asInteger(QStringLiteral("row_idx"));
    const int seleCol = TQ_OrderList.fieldIndex(QStringLiteral("sele_sts"));
    // The visible rows are copies, so the tick is written to the master row too; otherwise the
    // next ApplyFilter would bring back the old state.
    if (idx >= 0 && idx < allRows_.size())
        allRows_[idx][seleCol] = mark;
    const double sg = on ? 1 : -1;
    Id_SeleM += sg * TQ_OrderList.asFloat(QStringLiteral("money_m"));
    Id_SeleS += sg * TQ_OrderList.asFloat(QStringLiteral("money_s"));
    Id_SeleNo += sg * TQ_OrderList.asFloat(QStringLiteral("money_no"));
    ShowSelectedSums();
}

// Sets the tick of the rows now shown, not of those a filter hides. The sums are built anew from 0
// instead of being adjusted, as some of these rows may have been ticked before.
void TFM_CompAccount::Btn_SetSeleClick() {
    if (!TQ_OrderList.isOpen())
        return;
    const bool all = cb_SetSele->currentText() == u"全选";
    const QString mark = all ? QStringLiteral("1") : QStringLiteral("0");
    const int seleCol = TQ_OrderList.fieldIndex(QStringLiteral("sele_sts"));
    const int idxCol = TQ_OrderList.fieldIndex(QStringLiteral("row_idx"));
    Id_SeleM = Id_SeleS = Id_SeleNo = 0;
    // The loop moves the current row because setValue writes through it, so the user's position is
    // noted here and put back at the end.
    const int pos = TQ_OrderList.currentRow();
    for (int r = 0; r < TQ_OrderList.recordCount(); ++r) {
        TQ_OrderList.setCurrentRow(r);
        TQ_OrderList.setValue(seleCol, mark);
        TQ_OrderList.post();
        const int idx = TQ_OrderList.valueAt(r, idxCol).toInt();
        if (idx >= 0 && idx < allRows_.size())
            allRows_[idx][seleCol] = mark;
        if (all) {
            Id_SeleM += TQ_OrderList.asFloat(QStringLiteral("money_m"));
            Id_SeleS += TQ_OrderList.asFloat(QStringLiteral("money_s"));
            Id_SeleNo += TQ_OrderList.asFloat(QStringLiteral("money_no"));
        }
    }
    if (pos >= 0 && pos < TQ_OrderList.recordCount())
        TQ_OrderList.setCurrentRow(pos);
    ShowSelectedSums();
}

// Each of the three filter handlers unticks the other two and then filters once. Since setChecked
// raises no clicked signal, they do not set each other off.
void TFM_CompAccount::cbx_OnlyDispSeleClick() {
    if (cbx_OnlyDispSele->isChecked()) {
        cbx_SeleRemark->setChecked(false);
        cbx_SeleOrderType->setChecked(false);
    }
    ApplyFilter();
}

// The text compared is Et_AddRemark, the same field that supplies a new remark.
void TFM_CompAccount::cbx_SeleRemarkClick() {
    if (cbx_SeleRemark->isChecked()) {
        cbx_OnlyDispSele->setChecked(false);
        cbx_SeleOrderType->setChecked(false);
    }
    ApplyFilter();
}

// Et_OrderType is compared with the caption in cctype, not with the kind letter.
void TFM_CompAccount::cbx_SeleOrderTypeClick() {
    if (cbx_SeleOrderType->isChecked()) {
        cbx_OnlyDispSele->setChecked(false);
        cbx_SeleRemark->setChecked(false);
    }
    ApplyFilter();
}

// Sorts by reloading, so ticks and their sums are cleared. The model maps the clicked column to a
// field, and a negative result ends the call. The column list also keeps the unbound order-by text
// to known names: clicking the discount column with cbx_Desc ticked gives "order_date desc".
void TFM_CompAccount::DBGrid1TitleClick(int column) {
    if (TQ_OrderList.isEmpty())
        return;
    auto* model = qobject_cast<db::DatasetModel*>(DBGrid1->model());
    const int field = model ? model->fieldOfColumn(column) : -1;
    if (field < 0)
        return;
    // Only the list's own table columns sort; the others stand in for the order date.
    QString key = TQ_OrderList.fieldNames().value(field).toLower();
    static const QStringList tableColumns{"store_no", "client_id",  "money_s",  "money_m",    "money_no",
                                          "pay_id",   "order_date", "order_no", "ctype",      "cctype",
                                          "sts_time", "rec_no",     "resp_no",  "client_ono", "remark"};
    if (!tableColumns.contains(key))
        key = QStringLiteral("order_date");
    if (cbx_Desc->isChecked())
        key += QStringLiteral(" desc");
    OpenList(key);
}

// Removes this window's rows from the work table; rec_no alone covers both the client's and the
// supplier's rows. A database error is swallowed so that the window still closes.
void TFM_CompAccount::closeEvent(QCloseEvent* event) {
    if (Ii_RecNO != 0) {
        try {
            core::MainDb().execSql(QStringLiteral("delete from jx_paylisttemp where rec_no=:r"),
                                   {{QStringLiteral("r"), Ii_RecNO}});
        } catch (const db::DbError&) {
            // Left behind, the rows go with the next window's purge.
        }
    }
    QWidget::closeEvent(event);
}

} // namespace accounts
