/*
 * Searches what partners still owe or are still owed, and shows the rows in a grid with a line of
 * totals below. The controls are built first and then given their start state; after that,
 * everything runs from clicks and Enter keys. A query packs the control values into one criteria
 * object, runs it into TQ_Pay and then refreshes column visibility and totals from that dataset.
 * The checked side drives the captions, the partner list and the criteria. Ii_ClientId carries the
 * partner found by code or by name until the next query reads it.
 */
#include "accounts/FM_Account.h"
#include "ui/GuardedConnect.h"

#include "accounts/WindowParts.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"

#include <QButtonGroup>
#include <QCheckBox>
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

// The MNOACCOUNT_ prefix keeps these defaults apart from the ACCOUNT_ keys of the statement
// window, so saving the switches in one window leaves the other's alone.
const QString kPreKey = QStringLiteral("MNOACCOUNT_MONEYPRECAL");
const QString kFeeKey = QStringLiteral("MNOACCOUNT_OTHERFEECAL");
const QString kFstKey = QStringLiteral("MNOACCOUNT_FSTORDER");
const QString kDateTimeFormat = QStringLiteral("yyyy年MM月dd日 HH:mm");

db::DatasetModel* modelOf(QTableView* grid) {
    return qobject_cast<db::DatasetModel*>(grid->model());
}

} // namespace

// BuildControls has to run before FormCreate: the widget pointers are null until it fills them,
// and FormCreate uses them at once.
TFM_Account::TFM_Account(QWidget* parent) : QWidget(parent) {
    // Closing the window also deletes it, so it must be created with new and not be used through a
    // plain pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TFM_Account"));
    setWindowTitle(QStringLiteral("应收应付款查询"));
    BuildControls();
    FormCreate();
}

TFM_Account::~TFM_Account() = default;

void TFM_Account::BuildControls() {
    auto* g = new QGridLayout;
    auto* sideRow = new QHBoxLayout;
    auto* sides =
        NewSideRadios(this, sideRow,
                      {{QStringLiteral("客户(&C)"), "RB_Sell"}, {QStringLiteral("供应商(&G)"), "RB_Buy"}}, 0);
    RB_Sell = static_cast<QRadioButton*>(sides->button(0));
    RB_Buy = static_cast<QRadioButton*>(sides->button(1));
    ui::NewEdit(this, CT_Client_ID, "CT_Client_ID", 30);
    ui::NewCheck(this, ClientNameCheck, "ClientNameCheck", QStringLiteral("单位名称(&D)"));
    ui::NewCombo(this, ClientNameFind, "ClientNameFind", false);
    ClientNameFind->setMinimumContentsLength(10);
    ui::NewCombo(this, cb_storeList, "cb_storeList", false);
    ui::NewCheck(this, cbx_From, "cbx_From", QStringLiteral("起始日期(&F)"));
    ui::NewDateTime(this, DTP_From, "DTP_From", kDateTimeFormat);
    ui::NewCheck(this, cbx_To, "cbx_To", QStringLiteral("终止日期(&O)"));
    ui::NewDateTime(this, DTP_To, "DTP_To", kDateTimeFormat);
    ui::NewEdit(this, Et_NameMatch, "Et_NameMatch", 60);
    ui::NewCombo(this, cb_QueryType, "cb_QueryType", false);
    // These texts are more than captions: Criteria passes the current text on as matchMode, and
    // likewise the sort text as sortBy, so a reworded entry reaches RunReceivables as a different
    // value.
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配")});
    ui::NewCombo(this, cb_Department, "cb_Department", false);
    ui::NewCombo(this, cb_MemberClass, "cb_MemberClass", false);
    ui::NewEdit(this, Et_FFMan, "Et_FFMan", 30);
    ui::NewEdit(this, Et_Busiman, "Et_Busiman", 30);
    ui::NewCombo(this, cb_Sort, "cb_Sort", false);
    cb_Sort->addItems({QStringLiteral("未结款"), QStringLiteral("编号"), QStringLiteral("名称"),
                       QStringLiteral("退货未结款")});
    ui::NewCheck(this, cbx_Asc, "cbx_Asc", QStringLiteral("升序列表(&A)"));
    ui::NewCheck(this, cbx_MoneyPre, "cbx_MoneyPre", QStringLiteral("预收预付参与合计(&Y)"));
    ui::NewCheck(this, cbx_OtherFee, "cbx_OtherFee", QStringLiteral("其它费用参与合计(&T)"));
    ui::NewCheck(this, cbx_FstOrder, "cbx_FstOrder", QStringLiteral("期初单据参与合计(&K)"));
    ui::NewButton(this, Btn_Query, "Btn_Query", QStringLiteral("检索(&Q)"), true);
    ui::NewButton(this, Btn_SetDefault, "Btn_SetDefault", QStringLiteral("设为默认(&M)"), true);
    ui::NewButton(this, Btn_Print, "Btn_Print", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, Btn_Quit, "Btn_Quit", QStringLiteral("退出(&X)"), true);

    g->addLayout(sideRow, 0, 0, 1, 2);
    ui::AddField(g, QStringLiteral("单位编号(&B)"), CT_Client_ID, 0, 2);
    g->addWidget(ClientNameCheck, 0, 4);
    g->addWidget(ClientNameFind, 0, 5);
    Lbl_Store = ui::AddBuddyLabel(g, QStringLiteral("门店(&S)"), cb_storeList, 0, 6);
    g->addWidget(cb_storeList, 0, 7);
    g->addWidget(cbx_From, 1, 0);
    g->addWidget(DTP_From, 1, 1);
    g->addWidget(cbx_To, 1, 2);
    g->addWidget(DTP_To, 1, 3);
    ui::AddField(g, QStringLiteral("名称模糊查询(&N)"), Et_NameMatch, 1, 4);
    g->addWidget(cb_QueryType, 1, 6);
    ui::AddField(g, QStringLiteral("事业部(&E)"), cb_Department, 2, 0);
    ui::AddField(g, QStringLiteral("业务部(&U)"), cb_MemberClass, 2, 2);
    ui::AddField(g, QStringLiteral("客服(&W)"), Et_FFMan, 2, 4);
    ui::AddField(g, QStringLiteral("业务经理(&J)"), Et_Busiman, 2, 6);
    ui::AddField(g, QStringLiteral("排序(&R)"), cb_Sort, 3, 0);
    // The switches share one line, so their captions do not widen the columns above.
    auto* switches = new QHBoxLayout;
    for (QCheckBox* b : {cbx_Asc, cbx_MoneyPre, cbx_OtherFee, cbx_FstOrder})
        switches->addWidget(b);
    switches->addStretch();
    g->addLayout(switches, 3, 2, 1, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {Btn_Query, Btn_SetDefault, Btn_Print, Btn_Quit})
        buttons->addWidget(b);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    Lbl_Sums = new QLabel(this);
    Lbl_Sums->setObjectName(QStringLiteral("Lbl_Sums"));
    Lbl_Sums->setWordWrap(true); // a long line of sums wraps instead of widening the window

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Lbl_Sums);

    // The first string is the field name in TQ_Pay, the second the caption. SideChanged,
    // ShowColumns and ShowSums find their columns by these field names, so a renamed field has to
    // be changed there too.
    ui::GridColumn columns[] = {{"id", "编号"},
                                {"name", "名称"},
                                {"tmoney_no", "未结款"},
                                {"tbackmoney_no", "退货未结款"},
                                {"pre_money", "预收"},
                                {"other_fee", "其它费用"},
                                {"fst_moneyno", "期初未结"},
                                {"tsubmoney_no", "未结款合计"},
                                {"member_class", "业务部"},
                                {"department", "事业部"},
                                {"ff_man", "客服"},
                                {"busiman", "业务经理"},
                                {"dg_no", "客户编号"}};
    ui::BindRowListGrid(DBGrid1, &TQ_Pay, columns);

    ui::connectGuarded(sides, &QButtonGroup::idClicked, this, [this] { guard([this] { SideChanged(); }); });
    ui::connectGuarded(ClientNameCheck, &QCheckBox::clicked, this,
                       [this] { guard([this] { ClientNameCheckClick(); }); });
    ui::connectGuarded(ClientNameFind, &QComboBox::activated, this, [this] {
        guard([this] { Ii_ClientId = core::GetComboItemId(ClientNameFind, CT_Client_ID); });
    });
    // Partner lists and codes are looked up per store, so a partner picked under the old store is
    // dropped: the id goes to 0, and the code and the name list are emptied.
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, [this] {
        Ii_ClientId = 0;
        CT_Client_ID->clear();
        ClientNameFind->clear();
    });
    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_QueryClick(); }); });
    ui::connectGuarded(Btn_SetDefault, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetDefaultClick(); }); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_PrintClick(); }); });
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({ClientNameFind, Et_NameMatch, Et_FFMan, DTP_From, DTP_To, cb_Department, cb_MemberClass,
                 cb_QueryType});
    keys->onEnter(CT_Client_ID, [this] { guard([this] { CT_Client_IDEnter(); }); });
    keys->onEnter(Et_Busiman, [this] { guard([this] { Btn_QueryClick(); }); });
    keys->onEnter(cb_Sort, [this] { guard([this] { Btn_QueryClick(); }); });
    keys->passEnter(DBGrid1);
}

// Sets the start state from dictionaries, stores, dates and saved switches. SideChanged comes last
// because it reads the side and store controls and writes the first totals line.
void TFM_Account::FormCreate() {
    const core::RunState& g = core::G();
    core::LoadDictToCombo(cb_Department, QStringLiteral("JX_DEPARTMENT"), -1);
    core::LoadDictToCombo(cb_MemberClass, QStringLiteral("WQ_USERGRADE"), -1);
    const bool stores = g.Gi_StoreCnt > 1;
    Lbl_Store->setVisible(stores);
    cb_storeList->setVisible(stores);
    core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);
    const QDate today = QDate::currentDate();
    // The range runs from midnight sixty days ago to the last second of today; opened on 1 March
    // of a common year, it starts on 31 December.
    DTP_From->setDateTime(QDateTime(today.addDays(-60), QTime(0, 0)));
    DTP_To->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    cbx_From->setChecked(true);
    cbx_To->setChecked(true);
    cbx_MoneyPre->setChecked(core::GetConfigFlag(kPreKey, QStringLiteral("0")));
    cbx_OtherFee->setChecked(core::GetConfigFlag(kFeeKey, QStringLiteral("0")));
    cbx_FstOrder->setChecked(core::GetConfigFlag(kFstKey, QStringLiteral("0")));
    ClientNameFind->setEnabled(false);
    SideChanged();
}

// Gives the side as the letter that the partner lookup and the criteria take; "C" is also the
// answer if neither button is checked.
QString TFM_Account::Side() const {
    return RB_Buy->isChecked() ? QStringLiteral("P") : QStringLiteral("C");
}

// Takes the part before the first hyphen as the store number: "02-North" gives "02", and a text
// without a hyphen is taken whole. An empty combo falls back to Gs_StoreNo.
QString TFM_Account::StoreNo() const {
    const QString item = cb_storeList->currentText();
    const QString no = item.section(u'-', 0, 0).trimmed();
    return no.isEmpty() ? core::G().Gs_StoreNo : no;
}

// Fits the captions and the partner choice to the side now checked. It runs no query, so the rows
// stay those of the last search until Btn_QueryClick runs again.
void TFM_Account::SideChanged() {
    if (auto* m = modelOf(DBGrid1))
        m->setCaption(QStringLiteral("pre_money"),
                      Side() == u"P" ? QStringLiteral("预付") : QStringLiteral("预收"));
    // A partner id belongs to one side, so under this setting the old one is dropped. The name
    // list is refilled only while its box is ticked; otherwise ClientNameCheckClick fills it
    // later.
    if (core::G().ORDERALLCLIENT == u"1") {
        Ii_ClientId = 0;
        CT_Client_ID->clear();
        if (ClientNameCheck->isChecked())
            core::FillClientCombo(ClientNameFind, Side(), StoreNo());
        else
            ClientNameFind->clear();
    }
    ShowSums();
}

// Looks up the typed partner code. The name box is ticked first because Criteria passes
// Ii_ClientId on only while it is ticked. setChecked raises no clicked signal, so
// ClientNameCheckClick does not run and the combo has to be enabled here.
void TFM_Account::CT_Client_IDEnter() {
    ClientNameCheck->setChecked(true);
    ClientNameFind->setEnabled(true);
    Ii_ClientId = EnterPartnerCode(CT_Client_ID, ClientNameFind, Side(), StoreNo());
}

// Ticking refills the list for the current side and store and sets the id to 0, so no partner
// counts until one is chosen. Unticking keeps the id, which Criteria then replaces by 0.
void TFM_Account::ClientNameCheckClick() {
    ClientNameFind->setEnabled(ClientNameCheck->isChecked());
    if (ClientNameCheck->isChecked()) {
        core::FillClientCombo(ClientNameFind, Side(), StoreNo());
        Ii_ClientId = 0;
    }
}

// Reads the controls without changing the window or the database. An unticked date box leaves its
// bound at the default of ReceivablesCriteria.
ReceivablesCriteria TFM_Account::Criteria() const {
    ReceivablesCriteria c;
    c.side = Side();
    c.storeNo = StoreNo();
    c.clientId = ClientNameCheck->isChecked() ? Ii_ClientId : 0;
    if (cbx_From->isChecked())
        c.from = DTP_From->dateTime();
    if (cbx_To->isChecked())
        c.to = core::PeriodEnd(DTP_To->dateTime(), core::PeriodUnit::Minute);
    c.nameMatch = Et_NameMatch->text();
    c.matchMode = cb_QueryType->currentText();
    c.department = cb_Department->currentText();
    c.memberClass = cb_MemberClass->currentText();
    c.ffMan = Et_FFMan->text();
    c.busiman = Et_Busiman->text();
    c.preMoney = cbx_MoneyPre->isChecked();
    c.otherFee = cbx_OtherFee->isChecked();
    c.fstOrder = cbx_FstOrder->isChecked();
    c.sortBy = cb_Sort->currentText();
    c.ascending = cbx_Asc->isChecked();
    return c;
}

void TFM_Account::ShowColumns() {
    db::DatasetModel* m = modelOf(DBGrid1);
    if (!m)
        return;
    // Found by field name: the user may have moved the columns.
    const std::pair<const char*, QCheckBox*> switched[] = {
        {"pre_money", cbx_MoneyPre}, {"other_fee", cbx_OtherFee}, {"fst_moneyno", cbx_FstOrder}};
    for (const auto& [field, box] : switched) {
        const int column = m->columnOfField(QLatin1String(field));
        if (column >= 0)
            DBGrid1->setColumnHidden(column, !box->isChecked());
    }
}

// The order matters: the query fills TQ_Pay first, then formats, hidden columns and totals follow
// from it. Widths come last, so they are measured on the formatted texts.
void TFM_Account::Btn_QueryClick() {
    RunReceivables(Criteria(), TQ_Pay);
    ui::SetFloatDisplayFormat(TQ_Pay);
    ShowColumns();
    ShowSums();
    DBGrid1->resizeColumnsToContents();
}

// Adds up the rows in TQ_Pay. While the dataset is closed each sum counts as 0.0, which lets
// SideChanged call this before the first query.
void TFM_Account::ShowSums() {
    const bool buy = Side() == u"P";
    auto sum = [this](const char* field) {
        return TQ_Pay.isOpen() ? TQ_Pay.sum(QLatin1String(field)).toDouble() : 0.0;
    };
    const double t = sum("tmoney_no"), b = sum("tbackmoney_no"), p = sum("pre_money"), o = sum("other_fee"),
                 f = sum("fst_moneyno");
    auto text = ui::FloatDisplayText;
    // The total due is open orders less open returns and prepaid money, plus opening balances and
    // other fees: 1000 - 100 - 200 + 50 + 30 = 780. The switches are not read here; the fetched
    // columns alone count.
    Lbl_Sums->setText((buy ? QStringLiteral("进货未结款:") : QStringLiteral("批销未结款:")) + text(t) +
                      (buy ? QStringLiteral("  进退未结款:") : QStringLiteral("  批退未结款:")) + text(b) +
                      QStringLiteral("  应结款合计:") + text(t - b - p + f + o) +
                      QStringLiteral("  其它费用:") + text(o) +
                      (buy ? QStringLiteral("  预付款:") : QStringLiteral("  预收款:")) + text(p) +
                      QStringLiteral("  期初未结款:") + text(f));
}

// Stores the three switches for FormCreate to read when the window is next opened. Dates, side and
// the other filters are not kept.
void TFM_Account::Btn_SetDefaultClick() {
    core::SetConfigFlag(kPreKey, cbx_MoneyPre->isChecked());
    core::SetConfigFlag(kFeeKey, cbx_OtherFee->isChecked());
    core::SetConfigFlag(kFstKey, cbx_FstOrder->isChecked());
}

QPointer<printing::TFM_PrintOrder> TFM_Account::MakePrintWindow() {
    QPointer<printing::TFM_PrintOrder> prn = NewListPrint(
        this, QStringLiteral("PRN_CLIENTFUND"), &TQ_Pay,
        Side() == u"P" ? QStringLiteral("供应商应收应付款列表") : QStringLiteral("客户应收应付款列表"));
    // With only the end date ticked the text starts with the separator's two spaces; with neither
    // it stays empty and is still passed on as the second item.
    QString range;
    if (cbx_From->isChecked())
        range = QStringLiteral("起始日期：") + DTP_From->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (cbx_To->isChecked())
        range += QStringLiteral("  终止日期：") + DTP_To->date().toString(QStringLiteral("yyyy-MM-dd"));
    prn->Is_Items = {PrintDateLine(), range};
    return prn;
}

void TFM_Account::Btn_PrintClick() {
    ExecPrint(MakePrintWindow());
}

} // namespace accounts
