/*
 * Shows a grid of partners with their totals for one kind of document, chosen in a list beside the
 * filter fields. Choosing a kind or a tick box changes which columns show and what they are
 * called; the rows change when the query button gathers the filters into criteria, has a statement
 * built from them, loads the one dataset behind the grid and sorts it in memory. Footer, printout
 * and trading history all read that same dataset, so they follow the last query. The controls and
 * the grid model have to exist before the start values are set, and the dataset has to be opened
 * once, without rows, before columns can be hidden or retitled.
 */
#include "masterdata/Client_AForm.h"

#include "core/BookLookup.h"

#include "core/Lookups.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "masterdata/ClientAnalysis.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Grid position: field, title.
const ui::GridColumn kColumns[] = {
    {"ID", "编号"},
    {"NAME", "名称"},
    {"TMONEY_M", "码洋"},
    {"TBACKMONEY_M", "退货码洋"},
    {"TSUBMONEY_M", "实发码洋"},
    {"TMONEY_S", "实洋"},
    {"TBACKMONEY_S", "退货实洋"},
    {"TSUBMONEY_S", "实发实洋"},
    {"TMONEY_NO", "未结款"},
    {"TBACKMONEY_NO", "退货未结款"},
    {"TSUBMONEY_NO", "未结款合计"},
    {"TSUBMONEYPAY", "已结款"},
    {"TMONEY_COST", "销售成本"},
    {"TMONEY_PF", "销售毛利"},
    {"TBACKMONEY_COST", "退货成本"},
    {"TBACKMONEY_PF", "退货毛利"},
    {"TSUBMONEY_COST", "成本合计"},
    {"TSUBMONEY_PF", "毛利合计"},
    {"TBOOK_NUM", "数量"},
    {"TBACKBOOK_NUM", "退货数量"},
    {"TSUBBOOK_NUM", "实发数量"},
    {"MEMBER_NO", "会员编号"},
    {"PHONE", "电话"},
    {"PROVINCE", "地区"},
    {"DEPARTMENT", "事业部"},
    {"MEMBER_CLASS", "业务部"},
    {"FF_MAN", "客服"},
    {"BUSIMAN", "业务经理"},
    {"DG_NO", "客户编号"},
};

// Costing counts as on for every value except exactly "0", so an empty setting also turns it on.
// The setting is read at each call, so the column choice and the next query follow its current
// value.
bool profitCal() {
    return core::G().PROFIT_CAL != u"0";
}

} // namespace

// The order matters: buildControls creates the widgets and model_, and FormCreate fills those
// widgets and ends by selecting a kind, whose handler uses nearly all of them.
TClient_AForm::TClient_AForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Client_AForm"));
    setWindowTitle(QStringLiteral("客户分析"));
    TQ_Client.setObjectName(QStringLiteral("TQ_Client"));
    buildControls();
    FormCreate();
}

TClient_AForm::~TClient_AForm() = default;

void TClient_AForm::buildControls() {
    LB_ItemSel = new QListWidget(this);
    LB_ItemSel->setObjectName(QStringLiteral("LB_ItemSel"));
    // The row number is used directly as the AnalysisEntry value, so the order of these texts has
    // to match that enum: row 1 is Wholesale, row 5 is Retail. Btn_HistoryClick indexes its own
    // table by the same row.
    LB_ItemSel->addItems({QStringLiteral("进货/进货退货单"), QStringLiteral("批销/批销退货单"),
                          QStringLiteral("报订单"), QStringLiteral("收订单"), QStringLiteral("分发单"),
                          QStringLiteral("零售单")});
    LB_ItemSel->setMaximumWidth(LB_ItemSel->sizeHintForColumn(0) + 30);
    // Room for six rows plus a small margin, so a seventh kind would need a larger factor here to
    // show without scrolling.
    LB_ItemSel->setMaximumHeight(LB_ItemSel->sizeHintForRow(0) * 6 + 8);
    // The handler touches tick boxes and model_ that are created further down, so no row may be
    // selected until this method has finished. FormCreate makes the first selection.
    ui::connectGuarded(LB_ItemSel, &QListWidget::currentRowChanged, this, [this] { LB_ItemSelClick(); });

    auto* g = new QGridLayout;
    int r = 0;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    g->addWidget(ui::NewCheck(this, FromDateCheck, "FromDateCheck", QStringLiteral("起始日期")), r, 0);
    g->addWidget(ui::NewDate(this, FromDate, "FromDate", QStringLiteral("yyyy-MM-dd")), r, 1);
    g->addWidget(ui::NewCheck(this, ToDateCheck, "ToDateCheck", QStringLiteral("终止日期")), r, 2);
    g->addWidget(ui::NewDate(this, ToDate, "ToDate", QStringLiteral("yyyy-MM-dd")), r, 3);
    g->addWidget(label(QStringLiteral("地区")), r, 4);
    g->addWidget(ui::NewCombo(this, CB_Province, "CB_Province", true), r, 5);
    ++r;
    g->addWidget(label(QStringLiteral("单位名称模糊查询")), r, 0);
    g->addWidget(ui::NewEdit(this, Et_CName_Simi, "Et_CName_Simi"), r, 1);
    g->addWidget(label(QStringLiteral("单据状态")), r, 2);
    g->addWidget(ui::NewCombo(this, cb_OrderSts, "cb_OrderSts", true), r, 3);
    g->addWidget(label(QStringLiteral("发货方式")), r, 4);
    g->addWidget(ui::NewCombo(this, cb_SendList, "cb_SendList", true), r, 5);
    ++r;
    g->addWidget(label(QStringLiteral("业务部")), r, 0);
    g->addWidget(ui::NewCombo(this, cb_MemberClass, "cb_MemberClass", true), r, 1);
    g->addWidget(label(QStringLiteral("事业部")), r, 2);
    g->addWidget(ui::NewCombo(this, cb_Department, "cb_Department", true), r, 3);
    g->addWidget(label(QStringLiteral("客服")), r, 4);
    g->addWidget(ui::NewEdit(this, Et_FFMan, "Et_FFMan"), r, 5);
    ++r;
    g->addWidget(label(QStringLiteral("业务经理")), r, 0);
    g->addWidget(ui::NewEdit(this, Et_BusiMan, "Et_BusiMan"), r, 1);
    g->addWidget(ui::NewCheck(this, cbx_store, "cbx_store", QStringLiteral("分店")), r, 2);
    g->addWidget(ui::NewCombo(this, cb_storeList, "cb_storeList", false), r, 3);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(ui::NewCheck(this, cbx_NoComeList, "cbx_NoComeList", QStringLiteral("未到书")));
    ticks->addWidget(ui::NewCheck(this, cbx_DistBack, "cbx_DistBack", QStringLiteral("使用分发退货单")));
    ticks->addStretch();
    g->addLayout(ticks, r, 4, 1, 2);
    ++r;
    g->addWidget(label(QStringLiteral("排序")), r, 0);
    g->addWidget(ui::NewCombo(this, cb_Order, "cb_Order", false), r, 1);
    g->addWidget(ui::NewCheck(this, cbx_OrderSel, "cbx_OrderSel", QStringLiteral("升序")), r, 2);
    // The odd grid columns hold the input fields and take the spare width; the labels and tick
    // boxes in the even columns keep their natural size.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    // The chosen text itself, not its position, goes to AnalysisSortField, so a text changed here
    // has to be changed there too. The box has no handler here: a new sort order takes effect with
    // the next query.
    cb_Order->addItems({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("会员编号"),
                        QStringLiteral("电话"), QStringLiteral("地区"), QStringLiteral("码洋"),
                        QStringLiteral("退货码洋"), QStringLiteral("实洋"), QStringLiteral("退货实洋"),
                        QStringLiteral("未结款"), QStringLiteral("退货未结款"), QStringLiteral("业务经理"),
                        QStringLiteral("客服"), QStringLiteral("业务部"), QStringLiteral("事业部")});
    // The signal activated comes from a choice by the user and not from setting the index in code,
    // so FormCreate has to set Is_QryStoreNo itself.
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, [this] { cb_storeListClick(); });
    // The signal clicked is not sent by setChecked. The two boxes can therefore clear each other
    // in their handlers without calling each other in a loop, but a handler that clears the other
    // box must itself run whatever should follow from that.
    ui::connectGuarded(cbx_NoComeList, &QCheckBox::clicked, this, [this] { cbx_NoComeListClick(); });
    ui::connectGuarded(cbx_DistBack, &QCheckBox::clicked, this, [this] { cbx_DistBackClick(); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ui::NewButton(this, BitBtn5, "BitBtn5", QStringLiteral("&Q查询"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("&P打印"), true));
    buttons->addWidget(ui::NewButton(this, Btn_History, "Btn_History", QStringLiteral("&H进销史"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn4, "BitBtn4", QStringLiteral("&O退出"), true));
    buttons->addStretch();
    ui::connectGuarded(BitBtn5, &QPushButton::clicked, this, &TClient_AForm::BitBtn5Click);
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, &TClient_AForm::BitBtn3Click);
    ui::connectGuarded(Btn_History, &QPushButton::clicked, this, &TClient_AForm::Btn_HistoryClick);
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &TClient_AForm::BitBtn4Click);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model ties the grid to TQ_Client for the life of the window; later queries reopen the
    // same dataset instead of binding a new one.
    model_ = ui::BindRowListGrid(DBGrid1, &TQ_Client, kColumns);
    LbL_Footer = new QLabel(this);
    LbL_Footer->setObjectName(QStringLiteral("LbL_Footer"));

    auto* top = new QHBoxLayout;
    top->addWidget(LB_ItemSel);
    top->addLayout(g, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(LbL_Footer);
}

// Sets the start values. The period runs from 30 days back up to today with both limits ticked:
// opened on 31 March, it starts on 1 March.
void TClient_AForm::FormCreate() {
    const QDate today = QDate::currentDate();
    FromDate->setDate(today.addDays(-30));
    ToDate->setDate(today);
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    core::LoadDictToCombo(CB_Province, QStringLiteral("WQ_AREA"), -1);
    core::LoadDictToCombo(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"), -1);
    core::LoadDictToCombo(cb_SendList, QStringLiteral("WQ_SENTMODE"), -1);
    cb_MemberClass->addItems({QStringLiteral("内部"), QStringLiteral("外部")});
    core::LoadDictToCombo(cb_MemberClass, QStringLiteral("WQ_USERGRADE"), -1);
    core::LoadDictToCombo(cb_Department, QStringLiteral("JX_DEPARTMENT"), -1);
    // Nothing is preselected in the filter boxes, so the first query is not narrowed by whichever
    // entry happens to be first in a list.
    for (QComboBox* c : {CB_Province, cb_OrderSts, cb_SendList, cb_MemberClass, cb_Department})
        c->setCurrentIndex(-1);
    Is_QryStoreNo = core::G().Gs_StoreNo;
    // With a single store the store list is neither filled nor shown, and Is_QryStoreNo stays the
    // current store. With several, the list is visible for every document kind, unlike the
    // cbx_store tick box, which LB_ItemSelClick shows for retail alone.
    const bool stores = core::G().Gi_StoreCnt > 1;
    if (stores)
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            core::G().Gs_StoreNo);
    cb_storeList->setVisible(stores);
    // Position 5 is 码洋, the list value, counted from 0 in the texts added by buildControls.
    cb_Order->setCurrentIndex(5);
    // Index of MEMBER_NO in kColumns, counted from 0. Inserting a column before it shifts this
    // number, as well as the literal positions used in LB_ItemSelClick and cbx_NoComeListClick.
    Ii_MemberNoColPos = 21;

    // The grid learns its columns from a query without rows.
    AnalysisCriteria c;
    c.storeNo = Is_QryStoreNo;
    // The comparison is with exactly this spelling; any other database type text makes the flag
    // false. BitBtn5Click uses the same test, so both have to change together.
    c.firebird = core::G().Gs_DbType == u"Intrbase";
    c.emptyResult = true;
    const core::SqlCondition sql = BuildAnalysisSql(c);
    TQ_Client.setSql(sql.text);
    TQ_Client.setParams(sql.params);
    TQ_Client.open();
    // Comes after the open because the handler looks columns up by field name, and a field that
    // the model does not have yet would be skipped by setColumnVisible. The list has no current
    // row before this, so the change to row 1 does send the signal.
    LB_ItemSel->setCurrentRow(1); // runs the kind choice
}

// The position is an index into kColumns, translated through the field name into the model's
// column, so callers do not depend on the column order of the dataset. A field the model does not
// know is ignored.
void TClient_AForm::setColumnVisible(int position, bool visible) {
    const int column = model_->columnOfField(QLatin1String(kColumns[position].field));
    if (column >= 0)
        DBGrid1->setColumnHidden(column, !visible);
}

void TClient_AForm::setColumnTitle(int position, const QString& title) {
    model_->setCaption(QLatin1String(kColumns[position].field), title);
}

// Takes the text before the first dash as the store number: "02-North" gives "02", and a text
// without a dash is taken whole. A store name may itself contain dashes, since just the first part
// is used.
void TClient_AForm::cb_storeListClick() {
    Is_QryStoreNo = core::G().Gi_StoreCnt > 1 ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                              : core::G().Gs_StoreNo;
}

// Adapts tick boxes and columns to the chosen kind without running a query; the rows stay those of
// the last query until BitBtn5Click loads new ones.
void TClient_AForm::LB_ItemSelClick() {
    // currentRow is -1 when nothing is selected; that is treated as row 0, purchases. The other
    // handlers that need the kind do the same.
    const int entry = std::max(0, LB_ItemSel->currentRow());
    Is_SelOrderType = AnalysisOrderType(entry);
    // One tick box serves several meanings: 未到书 for entries 2 and 3, 未转 for entry 4, and supplier
    // stock for purchases when costing is on. A tick survives a change between kinds that offer
    // the box, while the kinds without it also clear the tick.
    if (entry >= OrderOut && entry <= Distribution) {
        cbx_NoComeList->setText(entry == Distribution ? QStringLiteral("未转") : QStringLiteral("未到书"));
        cbx_NoComeList->show();
    } else if (profitCal() && entry == Purchase) {
        cbx_NoComeList->setText(QStringLiteral("供应商库存"));
        cbx_NoComeList->show();
    } else {
        cbx_NoComeList->setChecked(false);
        cbx_NoComeList->hide();
    }
    // Hiding the box leaves its tick in place, so it is still set when the user comes back to
    // distribution. That is why BitBtn5Click also asks whether the box is hidden.
    cbx_DistBack->setVisible(entry == Distribution);
    const bool costs = profitCal() && (entry == Wholesale || entry == Retail);
    for (int p = 12; p <= 17; ++p)
        setColumnVisible(p, costs);
    const bool retail = entry == Retail;
    // The return, net and open-amount columns at these positions are hidden for retail, and the
    // member number takes a place in the grid instead. The name column is narrowed below to make
    // room for it.
    for (int p : {3, 4, 6, 7, 8, 9, 10})
        setColumnVisible(p, !retail);
    setColumnVisible(Ii_MemberNoColPos, retail);
    const int memberCol = model_->columnOfField(QStringLiteral("MEMBER_NO"));
    const int nameCol = model_->columnOfField(QStringLiteral("NAME"));
    if (retail && memberCol >= 0)
        DBGrid1->setColumnWidth(memberCol, 120);
    if (nameCol >= 0)
        DBGrid1->setColumnWidth(nameCol, retail ? 200 : 350);
    const bool storeBox = retail && core::G().Gi_StoreCnt > 1;
    cbx_store->setVisible(storeBox);
    cbx_store->setEnabled(storeBox);
    // Has to run last: it settles titles and the visibility of positions 10 to 17 for the new kind
    // together with the tick, overriding what was set above. For retail it changes titles but no
    // visibility.
    cbx_NoComeListClick();
}

// Runs after a click on the box, and also from LB_ItemSelClick and cbx_DistBackClick, so it works
// out everything from the current state and may be called repeatedly with the same result.
void TClient_AForm::cbx_NoComeListClick() {
    // isHidden tells whether the box itself was hidden, even while the window is not on screen
    // yet. isVisible would be false during FormCreate, whatever the kind.
    const bool ticked = cbx_NoComeList->isChecked() && !cbx_NoComeList->isHidden();
    if (ticked)
        cbx_DistBack->setChecked(false);
    const int entry = std::max(0, LB_ItemSel->currentRow());
    const bool stock = ticked && entry == Purchase;
    // Both titles are set in either case, so leaving the supplier stock view restores the normal
    // ones.
    setColumnTitle(8, stock ? QStringLiteral("供应商库存码洋") : QStringLiteral("未结款"));
    setColumnTitle(9, stock ? QStringLiteral("供应商库存实洋") : QStringLiteral("退货未结款"));
    // In the stock view, positions 10 to 17 (open total, paid, costs and margins) are hidden. The
    // branch below brings them back when the tick goes, with 12 to 17 shown just for wholesale
    // with costing.
    if (stock) {
        for (int p = 10; p <= 17; ++p)
            setColumnVisible(p, false);
    } else if (entry != Retail) {
        setColumnVisible(10, true);
        setColumnVisible(11, true);
        const bool costs = profitCal() && entry == Wholesale;
        for (int p = 12; p <= 17; ++p)
            setColumnVisible(p, costs);
    }
}

void TClient_AForm::cbx_DistBackClick() {
    if (cbx_DistBack->isChecked()) {
        // This box and cbx_NoComeList exclude each other. Clearing the other one in code sends no
        // clicked signal, so its handler is called by hand to reset titles and columns; as that
        // box is now unticked, the call does not clear this one in turn.
        cbx_NoComeList->setChecked(false);
        cbx_NoComeListClick();
    }
}

// Builds fresh criteria from the controls, so nothing carries over from the previous query.
// Unticked dates stay without a value, which leaves that end of the period open.
void TClient_AForm::BitBtn5Click() {
    AnalysisCriteria c;
    c.entry = std::max(0, LB_ItemSel->currentRow());
    c.profitCal = profitCal();
    // This tick and the two others below count just while their box is offered for the chosen
    // kind; a tick left on a hidden box must not alter the statement.
    c.specialView = cbx_NoComeList->isChecked() && !cbx_NoComeList->isHidden();
    c.distBack = cbx_DistBack->isChecked() && !cbx_DistBack->isHidden();
    c.firebird = core::G().Gs_DbType == u"Intrbase";
    c.storeCount = core::G().Gi_StoreCnt;
    c.storeTicked = cbx_store->isChecked() && !cbx_store->isHidden();
    c.storeNo = Is_QryStoreNo;
    if (FromDateCheck->isChecked())
        c.from = core::PeriodStart(FromDate->date());
    // The limit is the start of the day after the chosen one: for 31 May it is 1 June at 00:00, so
    // documents from late on 31 May are still inside the period.
    if (ToDateCheck->isChecked())
        c.to = core::PeriodEnd(ToDate->date());
    c.province = CB_Province->currentText().trimmed();
    c.name = Et_CName_Simi->text().trimmed();
    c.department = cb_Department->currentText().trimmed();
    c.memberClass = cb_MemberClass->currentText().trimmed();
    c.ffMan = Et_FFMan->text().trimmed();
    c.busiMan = Et_BusiMan->text().trimmed();
    if (!cb_OrderSts->currentText().trimmed().isEmpty()) {
        // Ii_StsID keeps the last key looked up, even when the status box is empty later. The
        // criteria take it inside this branch, so an old key does not filter a query without a
        // status.
        Ii_StsID = QString::number(core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS")));
        c.stsId = Ii_StsID;
    }
    c.sentMode = cb_SendList->currentText().trimmed();
    const core::SqlCondition sql = BuildAnalysisSql(c);
    {
        // The block ends the life of the wait cursor object once loading and sorting are done,
        // before the footer is written and the focus moves.
        ui::WaitCursor wait;
        TQ_Client.close();
        TQ_Client.setSql(sql.text);
        TQ_Client.setParams(sql.params);
        TQ_Client.open();
        // Sorting works on the rows in memory and so has to follow the open. An unticked
        // cbx_OrderSel passes false, which means descending: with the preset sort field the
        // largest list values come first.
        SortDatasetRows(TQ_Client, AnalysisSortField(cb_Order->currentText()), cbx_OrderSel->isChecked());
        ui::SetFloatDisplayFormat(TQ_Client);
    }
    showFooter();
    if (!TQ_Client.isEmpty())
        DBGrid1->setFocus();
}

// This and the three sums below add up a field over the loaded rows on each call. Footer and
// printout both use them, so their totals agree for the same rows.
double TClient_AForm::Money_M_Sum() const {
    return TQ_Client.sum(QStringLiteral("tsubmoney_m")).toDouble();
}
double TClient_AForm::Money_S_Sum() const {
    return TQ_Client.sum(QStringLiteral("tsubmoney_s")).toDouble();
}
double TClient_AForm::Money_NO_Sum() const {
    return TQ_Client.sum(QStringLiteral("tsubmoney_no")).toDouble();
}
double TClient_AForm::Money_Pay_Sum() const {
    return TQ_Client.sum(QStringLiteral("tsubmoneypay")).toDouble();
}

// The record count fills %1 first; the four sums are then put into %2 to %5 by a single arg call,
// so a text inserted for one sum is not searched for markers of another.
void TClient_AForm::showFooter() {
    LbL_Footer->setText(
        QStringLiteral("共 %1 个单位    实发码洋: %2    实发实洋: %3    总未结款: %4    总已结款: %5")
            .arg(TQ_Client.recordCount())
            .arg(ui::FloatDisplayText(Money_M_Sum()), ui::FloatDisplayText(Money_S_Sum()),
                 ui::FloatDisplayText(Money_NO_Sum()), ui::FloatDisplayText(Money_Pay_Sum())));
}

// Prepares the print window without showing it; BitBtn3Click does that. The window is a child of
// this one, and the QPointer turns null if it is destroyed elsewhere.
QPointer<printing::TFM_PrintOrder> TClient_AForm::MakeListPrint() {
    QPointer<printing::TFM_PrintOrder> prn =
        new printing::TFM_PrintOrder(QStringLiteral("ORDERCLIENTLIST"), this);
    // The print window receives a pointer to the live dataset, not a copy, so it works on the
    // loaded rows in their current order. The dataset has to stay open while printing.
    prn->TQ_Print = &TQ_Client;
    prn->edtHeaderFont->setText(QStringLiteral("往来单位名称列表"));
    QStringList items;
    if (cbx_NoComeList->isChecked() && !cbx_NoComeList->isHidden())
        items << QStringLiteral("注:收订未到书");
    items << QStringLiteral("打印日期:") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString period;
    if (FromDateCheck->isChecked())
        period = QStringLiteral("起始日期：") + FromDate->date().toString(QStringLiteral("yyyy-MM-dd")) +
                 QStringLiteral("  ");
    if (ToDateCheck->isChecked())
        period += QStringLiteral("终止日期：") + ToDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    // Added even when neither date is ticked, as an empty text, so the totals stay in the line
    // after the period.
    items << period;
    items << QStringLiteral("总实发码洋:") + ui::FloatDisplayText(Money_M_Sum()) +
                 QStringLiteral(" 总实发实洋:") + ui::FloatDisplayText(Money_S_Sum()) +
                 QStringLiteral(" 总未结款:") + ui::FloatDisplayText(Money_NO_Sum()) +
                 QStringLiteral(" 总已结款:") + ui::FloatDisplayText(Money_Pay_Sum());
    prn->Is_Items = items;
    return prn;
}

void TClient_AForm::BitBtn3Click() {
    if (QPointer<printing::TFM_PrintOrder> prn = MakeListPrint())
        prn->exec();
}

// Opens the trading history for the document kind selected now and the partner in the dataset's
// current row. Without rows the request carries no partner and keeps its default client fields.
void TClient_AForm::Btn_HistoryClick() {
    // The analysis' six kinds are these kinds of the trading history.
    static const int kHistoryKind[] = {0, 3, 4, 5, 7, 8};
    const int item = LB_ItemSel->currentRow();
    core::BookHistoryRequest r;
    // Wholesale, row 1, becomes history kind 3, and retail, row 5, becomes kind 8. The range check
    // also covers -1, no selection, which falls back to kind 0.
    r.selType = item >= 0 && item < 6 ? kHistoryKind[item] : 0;
    if (TQ_Client.isOpen() && !TQ_Client.isEmpty()) {
        r.clientId = TQ_Client.asInteger(QStringLiteral("id"));
        r.clientName =
            QString::number(r.clientId) + QLatin1Char('-') + TQ_Client.asString(QStringLiteral("name"));
    }
    core::OpenBookHistory(this, r);
}

// Receives keys that the focused control did not use itself. Escape closes the window, and Enter
// moves on to the next field like Tab; in the grid Enter is consumed without moving, so the focus
// stays on the rows.
void TClient_AForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!DBGrid1->hasFocus())
            focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace masterdata
