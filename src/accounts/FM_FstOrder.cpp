/*
 * One widget runs an entry page and a query page over a shared list, with Is_Ctype deciding which
 * kind of order and partner they work on. A query fills TQ_OrderList and the sum from one set of
 * criteria. A double-click copies a row into the entry page and sets Is_ChangingNo; the next save
 * passes that number on and then returns to new-entry mode. Ii_ClientId is the partner that
 * counts, not the text in the boxes, so a save, and a query for one partner, call PartnerAsShown
 * before reading it. The database work sits in helper functions that take plain structs filled
 * here.
 */
#include "accounts/FM_FstOrder.h"
#include "ui/GuardedConnect.h"

#include "accounts/OpeningOrders.h"
#include "accounts/WindowParts.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace accounts {

using orders::guard;

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy年MM月dd日 HH:mm:ss");

// Creates the edit through the reference, so the member passed in is set on return. The validator
// only limits which characters can be typed: "1-2.." gets through it, and ParseTypedAmount in
// Btn_SaveClick has the last word.
QLineEdit* amountEdit(QWidget* parent, QLineEdit*& edit, const char* name) {
    ui::NewEdit(parent, edit, name, 16);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), edit));
    return edit;
}

QString money(double v) {
    return ui::FloatDisplayText(v);
}

} // namespace

// The window deletes itself on close, so it must be created with new and not kept by a plain
// pointer. BuildControls comes first because FormCreate fills the widgets it makes.
TFM_FstOrder::TFM_FstOrder(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TFM_FstOrder"));
    setWindowTitle(QStringLiteral("期初建帐"));
    BuildControls();
    FormCreate();
}

TFM_FstOrder::~TFM_FstOrder() = default;

void TFM_FstOrder::BuildControls() {
    auto* top = new QHBoxLayout;
    ui::NewCombo(this, CB_PayType, "CB_PayType", false);
    // The ctype travels as item data. SetKind finds the entry by it and the activated handler
    // reads it back, so the visible name can change freely.
    for (const OpeningKind& k : OpeningKinds())
        CB_PayType->addItem(k.name, k.ctype);
    auto* kindCaption = new QLabel(QStringLiteral("单据类型(&K)"), this);
    kindCaption->setBuddy(CB_PayType);
    top->addWidget(kindCaption);
    top->addWidget(CB_PayType);
    top->addStretch();

    PageControl1 = new QTabWidget(this);
    auto* entry = new QWidget(this);
    auto* eg = new QGridLayout(entry);
    Lbl_Kind = new QLabel(entry);
    Lbl_Kind->setStyleSheet(QStringLiteral("font-weight: bold"));
    ui::NewEdit(entry, CT_Client_ID, "CT_Client_ID", 30);
    ui::NewCombo(entry, CT_Client_Name, "CT_Client_Name", false);
    CT_Client_Name->setMinimumContentsLength(18);
    ui::NewDateTime(entry, CT_OrderDate, "CT_OrderDate", kDateTimeFormat);
    ui::NewCombo(entry, CT_PayMode, "CT_PayMode", false);
    amountEdit(entry, Et_MoneyS, "Et_MoneyS");
    amountEdit(entry, Et_MoneyM, "Et_MoneyM");
    amountEdit(entry, Et_MoneyNo, "Et_MoneyNo");
    ui::NewEdit(entry, CT_Remark, "CT_Remark", 80);
    Lbl_Changing = new QLabel(QStringLiteral("正在修改"), entry);
    Lbl_Changing->setStyleSheet(QStringLiteral("color: red"));
    Lbl_Changing->setVisible(false);
    ui::NewButton(entry, Btn_Save, "Btn_Save", QStringLiteral("保存(&S)"), true);
    eg->addWidget(Lbl_Kind, 0, 0, 1, 2);
    ui::AddField(eg, QStringLiteral("单位(&D)"), CT_Client_ID, 1, 0);
    eg->addWidget(CT_Client_Name, 1, 2, 1, 2);
    ui::AddField(eg, QStringLiteral("日期(&T)"), CT_OrderDate, 2, 0);
    ui::AddField(eg, QStringLiteral("支付方式(&Z)"), CT_PayMode, 2, 2);
    ui::AddField(eg, QStringLiteral("实洋(&Y)"), Et_MoneyS, 3, 0);
    ui::AddField(eg, QStringLiteral("码洋(&M)"), Et_MoneyM, 3, 2);
    ui::AddField(eg, QStringLiteral("未结款(&N)"), Et_MoneyNo, 4, 0);
    ui::AddField(eg, QStringLiteral("备注(&R)"), CT_Remark, 4, 2);
    auto* entryButtons = new QHBoxLayout;
    entryButtons->addWidget(Lbl_Changing);
    entryButtons->addStretch();
    entryButtons->addWidget(Btn_Save);
    eg->addLayout(entryButtons, 5, 0, 1, 4);
    eg->setRowStretch(6, 1);
    PageControl1->addTab(entry, QStringLiteral("录入"));

    auto* query = new QWidget(this);
    auto* qg = new QGridLayout(query);
    ui::NewCheck(query, cbx_AllClient, "cbx_AllClient", QStringLiteral("全部单位(&A)"));
    ui::NewCheck(query, cbx_From, "cbx_From", QStringLiteral("起始日期(&F)"));
    ui::NewDateTime(query, DTP_From, "DTP_From", kDateTimeFormat);
    ui::NewCheck(query, cbx_To, "cbx_To", QStringLiteral("终止日期(&O)"));
    ui::NewDateTime(query, DTP_To, "DTP_To", kDateTimeFormat);
    ui::NewCombo(query, cb_QMode, "cb_QMode", false);
    ui::NewButton(query, Btn_Query, "Btn_Query", QStringLiteral("检索(&Q)"), true);
    qg->addWidget(cbx_AllClient, 0, 0);
    qg->addWidget(cbx_From, 1, 0);
    qg->addWidget(DTP_From, 1, 1);
    qg->addWidget(cbx_To, 1, 2);
    qg->addWidget(DTP_To, 1, 3);
    ui::AddField(qg, QStringLiteral("支付方式(&W)"), cb_QMode, 2, 0);
    qg->addWidget(Btn_Query, 2, 3);
    qg->setRowStretch(3, 1);
    PageControl1->addTab(query, QStringLiteral("查询"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Lbl_Sum = new QLabel(QStringLiteral("实洋合计：0.00"), this);
    Lbl_Sum->setObjectName(QStringLiteral("Lbl_Sum"));
    auto* actions = new QHBoxLayout;
    ui::NewButton(this, Button2, "Button2", QStringLiteral("删除(&E)"), true);
    ui::NewCheck(this, cbx_DelAll, "cbx_DelAll", QStringLiteral("全部删除(&L)"));
    ui::NewButton(this, Btn_Print, "Btn_Print", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, Button1, "Button1", QStringLiteral("退出(&X)"), true);
    actions->addWidget(Lbl_Sum);
    actions->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{Button2, cbx_DelAll, Btn_Print, Button1})
        actions->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(actions);

    // These are only the columns shown. The handlers also read client_id, sts_time and ctype from
    // the same rows, so the list statement has to return those as well.
    ui::GridColumn columns[] = {{"name", "单位名称"}, {"order_date", "下单日期"}, {"order_no", "单号"},
                                {"money_s", "实洋"},  {"money_no", "未结款"},     {"mode_name", "支付方式"},
                                {"money_m", "码洋"},  {"remark", "备注"}};
    ui::BindRowListGrid(DBGrid1, &TQ_OrderList, columns);

    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. That lets
    // SetKind put the index back without calling itself again.
    ui::connectGuarded(CB_PayType, &QComboBox::activated, this,
                       [this] { guard([this] { SetKind(CB_PayType->currentData().toString()); }); });
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this, [this] {
        guard([this] { Ii_ClientId = core::GetComboItemId(CT_Client_Name, CT_Client_ID); });
    });
    ui::connectGuarded(Btn_Save, &QPushButton::clicked, this, [this] { guard([this] { Btn_SaveClick(); }); });
    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_QueryClick(); }); });
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this,
                       [this] { guard([this] { DBGrid1DblClick(); }); });
    ui::connectGuarded(Button2, &QPushButton::clicked, this, [this] { guard([this] { Button2Click(); }); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_PrintClick(); }); });
    ui::connectGuarded(Button1, &QPushButton::clicked, this, &QWidget::close);
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({CB_PayType, CT_Client_Name, CT_OrderDate, CT_PayMode, Et_MoneyM, Et_MoneyNo, DTP_From});
    keys->onEnter(CT_Client_ID, [this] { guard([this] { CT_Client_IDEnter(); }); });
    keys->onEnter(Et_MoneyS, [this] { guard([this] { Et_MoneySEnter(); }); });
    // Enter in the last entry field saves, so an order can be typed and stored without the mouse;
    // Btn_SaveClick still asks for confirmation.
    keys->onEnter(CT_Remark, [this] { guard([this] { Btn_SaveClick(); }); });
    keys->onEnter(DBGrid1, [this] { guard([this] { DBGrid1DblClick(); }); });
    keys->onEnter(cb_QMode, [this] { guard([this] { Btn_QueryClick(); }); });
    keys->onEnter(DTP_To, [this] { guard([this] { Btn_QueryClick(); }); });
}

void TFM_FstOrder::FormCreate() {
    core::LoadDictToCombo(CT_PayMode, QStringLiteral("WQ_BOOKOUT"), 0);
    core::LoadDictToCombo(cb_QMode, QStringLiteral("WQ_BOOKOUT"), -1);
    const QDate today = QDate::currentDate();
    // The dates are only starting values. Both period ticks begin off, so DTP_From and DTP_To have
    // no effect on a query until the user ticks them.
    CT_OrderDate->setDateTime(QDateTime(today.addDays(-180), QTime(0, 0)));
    DTP_From->setDateTime(QDateTime(today.addDays(-30), QTime(0, 0)));
    DTP_To->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    cbx_From->setChecked(false);
    cbx_To->setChecked(false);
    cbx_AllClient->setChecked(true);
    // Comes after the widgets are ready, since SetKind fills the partner combo and sets the bold
    // caption. Is_ChangingNo is still empty here, so the switch cannot be refused.
    SetKind(QStringLiteral("F"));
}

// Makes ctype the current kind for entry, query and printing. During a change only a different
// kind is refused; choosing the same one again passes and empties the partner.
void TFM_FstOrder::SetKind(const QString& ctype) {
    if (!Is_ChangingNo.isEmpty() && ctype != Is_Ctype) {
        // The opened order belongs to the other table: switching would save onto an order of the
        // same number there, so the kind stays until the change is saved.
        CB_PayType->setCurrentIndex(CB_PayType->findData(Is_Ctype));
        ui::ShowMessage(QStringLiteral("正在修改单据 %1，保存后才能切换单据类型").arg(Is_ChangingNo));
        return;
    }
    const OpeningKind& kind = OpeningKindOf(ctype);
    Is_Ctype = kind.ctype;
    CB_PayType->setCurrentIndex(CB_PayType->findData(kind.ctype));
    Lbl_Kind->setText(kind.name);
    // The partner list depends on the kind, so an id chosen under the former kind must not
    // survive. Zero makes Btn_SaveClick refuse until a partner is chosen again.
    core::FillClientCombo(CT_Client_Name, kind.partnerKind, core::G().Gs_StoreNo);
    Ii_ClientId = 0;
    CT_Client_ID->clear();
}

// A blank box counts as a successful lookup with id 0, hence the second test: the focus moves on
// only when a partner was really found.
void TFM_FstOrder::CT_Client_IDEnter() {
    if (LookUpPartner() && Ii_ClientId != 0)
        focusNextChild();
}

// Three outcomes: a code that is found sets the id and gives true, a blank box sets 0 and gives
// true, and a code without a partner sets 0 and gives false. Callers that need a partner must test
// Ii_ClientId too.
bool TFM_FstOrder::LookUpPartner() {
    Ii_ClientId = EnterPartnerCode(CT_Client_ID, CT_Client_Name, OpeningKindOf(Is_Ctype).partnerKind,
                                   core::G().Gs_StoreNo);
    return Ii_ClientId != 0 || CT_Client_ID->text().trimmed().isEmpty();
}

bool TFM_FstOrder::PartnerAsShown() {
    // A number typed over the partner found, without Enter, is looked up as Enter would: neither
    // the save nor the query takes the partner the box no longer names.
    if (!CT_Client_ID->isModified() || LookUpPartner())
        return true;
    // The query button can bring the user here from the other page, and the box must be on the
    // visible page to take the focus.
    PageControl1->setCurrentIndex(0);
    CT_Client_ID->setFocus();
    return false;
}

// Typing 500 in Et_MoneyS and pressing Enter puts 500 into the other two amounts if they are
// blank; amounts already there stay. Btn_SaveClick does the same for users who leave the field
// another way.
void TFM_FstOrder::Et_MoneySEnter() {
    if (Et_MoneyM->text().trimmed().isEmpty())
        Et_MoneyM->setText(Et_MoneyS->text());
    if (Et_MoneyNo->text().trimmed().isEmpty())
        Et_MoneyNo->setText(Et_MoneyS->text());
    focusNextChild();
}

// An empty number means new-entry mode and hides the red label. The loaded values are not touched
// here; DBGrid1DblClick sets them itself after this call.
void TFM_FstOrder::SetChangeMode(const QString& orderNo) {
    Is_ChangingNo = orderNo;
    Lbl_Changing->setText(QStringLiteral("正在修改 %1").arg(orderNo));
    Lbl_Changing->setVisible(!orderNo.isEmpty());
}

// Checks the partner, then the amounts, then asks, and only then stores. Each refusal returns
// before anything is written and leaves the entries as typed.
void TFM_FstOrder::Btn_SaveClick() {
    // Has to come before the next test, because the lookup may replace Ii_ClientId.
    if (!PartnerAsShown())
        return;
    if (CT_Client_Name->currentText().trimmed().isEmpty() || Ii_ClientId == 0) {
        ui::ShowMessage(QStringLiteral("单位不能为空"));
        PageControl1->setCurrentIndex(0);
        CT_Client_ID->setFocus();
        return;
    }
    if (Et_MoneyS->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("实洋不能为空"));
        Et_MoneyS->setFocus();
        return;
    }
    if (Et_MoneyM->text().trimmed().isEmpty())
        Et_MoneyM->setText(Et_MoneyS->text());
    if (Et_MoneyNo->text().trimmed().isEmpty())
        Et_MoneyNo->setText(Et_MoneyS->text());
    // The order of this table is fixed: the values are read back below as amounts[0], [1] and [2]
    // for moneyS, moneyM and moneyNo.
    struct Amount {
        QLineEdit* edit;
        const char* caption;
        double value = 0;
    } amounts[] = {{Et_MoneyS, "实洋"}, {Et_MoneyM, "码洋"}, {Et_MoneyNo, "未结款"}};
    for (Amount& a : amounts) {
        // The optional tells "not a number" apart from a value of zero, so a typed 0 is accepted.
        const std::optional<double> v = ParseTypedAmount(a.edit->text());
        if (!v) {
            ui::ShowMessage(
                QStringLiteral("%1“%2”不是有效的数字").arg(QString::fromUtf8(a.caption), a.edit->text()));
            a.edit->setFocus();
            return;
        }
        a.value = *v;
    }
    if (!ui::AskYesNo(QStringLiteral("确认保存吗？")))
        return;
    OpeningEntry e;
    e.ctype = Is_Ctype;
    e.storeNo = core::G().Gs_StoreNo;
    e.clientId = Ii_ClientId;
    e.orderDate = CT_OrderDate->dateTime();
    e.modeId = core::GetComboDictKeyId(CT_PayMode, QStringLiteral("WQ_BOOKOUT"));
    e.moneyS = amounts[0].value;
    e.moneyM = amounts[1].value;
    e.moneyNo = amounts[2].value;
    e.remark = CT_Remark->text();
    e.operatorName = core::G().Gs_Operator;
    // Empty for a new order. For a change, the two loaded values below go along with the number:
    // they are what the row held when it was opened, not what the boxes show now.
    e.changingOrderNo = Is_ChangingNo;
    e.loadedStsTime = Iv_LoadedStsTime;
    e.loadedMoneyNo = Iv_LoadedMoneyNo;
    // If this throws, the lines below are not reached: the entries and the change mode stay, and
    // the user can try again.
    SaveOpeningOrder(e);
    ui::ShowMessage(QStringLiteral("保存完毕！"));
    // Partner, date and pay mode are kept for the next order, so a run of orders for one partner
    // needs only new amounts.
    for (QLineEdit* edit : {Et_MoneyS, Et_MoneyM, Et_MoneyNo, CT_Remark})
        edit->clear();
    SetChangeMode({});
    CT_OrderDate->setFocus();
}

// Lists the orders of the current kind and their sum. The right for this kind is checked first,
// then the partner, which matters only when cbx_AllClient is off.
void TFM_FstOrder::Btn_QueryClick() {
    const OpeningKind& kind = OpeningKindOf(Is_Ctype);
    const QString store = core::G().Gs_StoreNo;
    if (!core::HasRight(store, kind.queryRight, true))
        return;
    if (!cbx_AllClient->isChecked() && !PartnerAsShown())
        return;
    // An id of 0 would go into the criteria as "all partners", so a query for one partner must
    // stop here when none is chosen.
    if (!cbx_AllClient->isChecked() && Ii_ClientId == 0) {
        ui::ShowMessage(QStringLiteral("单位不能为空"));
        PageControl1->setCurrentIndex(0);
        CT_Client_ID->setFocus();
        return;
    }
    OpeningListCriteria c;
    c.ctype = kind.ctype;
    c.storeNo = store;
    c.clientId = cbx_AllClient->isChecked() ? 0 : Ii_ClientId;
    // An unticked bound is left as the struct sets it up, whatever date its editor shows.
    if (cbx_From->isChecked())
        c.from = DTP_From->dateTime();
    if (cbx_To->isChecked())
        c.to = core::PeriodEnd(DTP_To->dateTime(), core::PeriodUnit::Second);
    // With no pay mode selected the index is -1, and -1 is passed on in place of a dictionary key.
    c.modeId =
        cb_QMode->currentIndex() < 0 ? -1 : core::GetComboDictKeyId(cb_QMode, QStringLiteral("WQ_BOOKOUT"));
    const core::SqlCondition list = OpeningOrderListSql(c);
    TQ_OrderList.close();
    TQ_OrderList.setSql(list.text);
    TQ_OrderList.setParams(list.params);
    TQ_OrderList.open();
    ui::SetFloatDisplayFormat(TQ_OrderList);
    const core::SqlCondition sum = OpeningOrderSumSql(c);
    Id_SumMoneyS = core::MainDb().scalar(sum.text, sum.params).toDouble();
    Lbl_Sum->setText(QStringLiteral("实洋合计：") + money(Id_SumMoneyS));
}

// Copies the current row into the entry page and turns the next save into a change of that order.
// An empty list does nothing.
void TFM_FstOrder::DBGrid1DblClick() {
    if (TQ_OrderList.isEmpty())
        return;
    const db::Dataset& q = TQ_OrderList;
    SetChangeMode(q.asString(QStringLiteral("order_no")).trimmed());
    Iv_LoadedStsTime = q.value(QStringLiteral("sts_time"));
    Iv_LoadedMoneyNo = q.value(QStringLiteral("money_no"));
    // The id comes straight from the row without a lookup. setText also resets the edit's modified
    // flag, so PartnerAsShown accepts this partner until the user types over it.
    Ii_ClientId = q.asInteger(QStringLiteral("client_id"));
    CT_Client_ID->setText(QString::number(Ii_ClientId));
    // Builds an entry such as "12-Name". A partner missing from the combo is added, because the
    // save refuses a blank partner name.
    const QString item = QString::number(Ii_ClientId) + u'-' + q.asString(QStringLiteral("name")).trimmed();
    if (CT_Client_Name->findText(item) < 0)
        CT_Client_Name->addItem(item);
    CT_Client_Name->setCurrentIndex(CT_Client_Name->findText(item));
    CT_OrderDate->setDateTime(q.asDateTime(QStringLiteral("order_date")));
    // A mode name that is not in the combo gives -1, which leaves no pay mode selected.
    CT_PayMode->setCurrentIndex(CT_PayMode->findText(q.asString(QStringLiteral("mode_name")).trimmed()));
    // Plain digits with two decimals, 1234.5 becoming "1234.50": no grouping signs or exponent, so
    // the text fits the amount validator.
    auto number = [&q](const char* field) {
        return QString::number(q.asFloat(QLatin1String(field)), 'f', 2);
    };
    Et_MoneyS->setText(number("money_s"));
    Et_MoneyM->setText(number("money_m"));
    Et_MoneyNo->setText(number("money_no"));
    CT_Remark->setText(q.asString(QStringLiteral("remark")).trimmed());
    PageControl1->setCurrentIndex(0);
    Et_MoneyS->setFocus();
}

void TFM_FstOrder::Button2Click() {
    if (TQ_OrderList.isEmpty())
        return;
    // The kind comes from the row, not from Is_Ctype: CB_PayType may have been switched since the
    // list was queried, and right and deletion must match the listed orders.
    const OpeningKind& kind = OpeningKindOf(TQ_OrderList.asString(QStringLiteral("ctype")).trimmed());
    if (!core::HasRight(core::G().Gs_StoreNo, kind.deleteRight, true))
        return;
    const bool all = cbx_DelAll->isChecked();
    if (!ui::AskYesNo(all ? QStringLiteral("注意!将删除全部列表记录!继续吗?")
                          : QStringLiteral("确认删除此条记录吗?")))
        return;
    // The numbers are gathered before anything is deleted. valueAt reads by row index, so the loop
    // does not depend on the current row.
    QStringList numbers;
    if (all) {
        const int field = TQ_OrderList.fieldIndex(QStringLiteral("order_no"));
        for (int r = 0; r < TQ_OrderList.recordCount(); ++r)
            numbers << TQ_OrderList.valueAt(r, field).toString().trimmed();
    } else {
        numbers << TQ_OrderList.asString(QStringLiteral("order_no")).trimmed();
    }
    DeleteOpeningOrders(kind.ctype, core::G().Gs_StoreNo, numbers);
    // An order just deleted can no longer be changed. The entries stay in the boxes, but the next
    // save treats them as a new order.
    if (numbers.contains(Is_ChangingNo))
        SetChangeMode({});
    // Queries again by the criteria as they stand now, which refreshes both list and sum.
    Btn_QueryClick();
}

// Prepares the print window without running it; Btn_PrintClick does that. The total printed is
// that of the last query.
QPointer<printing::TFM_PrintOrder> TFM_FstOrder::MakePrintWindow() {
    QPointer<printing::TFM_PrintOrder> prn =
        NewListPrint(this, QStringLiteral("PRN_FSTORDER"), &TQ_OrderList,
                     OpeningKindOf(Is_Ctype).name + QStringLiteral("列表"));
    prn->Is_Items = {PrintDateLine(), QStringLiteral("合计：") + money(Id_SumMoneyS)};
    return prn;
}

void TFM_FstOrder::Btn_PrintClick() {
    ExecPrint(MakePrintWindow());
}

} // namespace accounts
