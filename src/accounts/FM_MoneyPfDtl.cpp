/*
 * Queries profit and cost records in four views: single records, totals by customer, by supplier
 * and by title. Criteria collects the controls into one struct, BitBtn2Click has it checked, turns
 * it into SQL for the view chosen in cb_SeleType and fills that view's own list. Eight labels
 * under the grids follow boundView_: the detail view takes its figures from Totals, which may
 * arrive after the rows, while the others add up their loaded rows. Printing reuses those labels
 * and the lists. View numbers run from 1 to 4, one above the combo and tab index.
 */
#include "accounts/FM_MoneyPfDtl.h"
#include "ui/GuardedConnect.h"

#include "accounts/WindowParts.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"
#include "ui/TotalsDisplay.h"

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
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace accounts {

using orders::guard;

namespace {

// The eight sums under the grids: caption and field.
const std::pair<const char*, const char*> kSums[8] = {
    {"销售码洋", "out_money_m"},  {"销售实洋", "out_money_s"}, {"销售成本", "out_money_cost"},
    {"销售毛利", "out_money_pf"}, {"进货数量", "in_book_num"}, {"销售数量", "out_book_num"},
    {"进货码洋", "in_money_m"},   {"进货实洋", "in_money_s"}};

// The detail grid's columns in the order shown.
const std::pair<const char*, const char*> kDetailColumns[] = {
    {"book_id", "书目编号"},       {"book_name", "书名"},          {"publish", "出版社"},
    {"out_store_no", "销售店号"},  {"out_order_date", "销售日期"}, {"out_order_no", "销售/销退/进退单号"},
    {"out_seq_no", "销售单序号"},  {"out_book_num", "销售数量"},   {"out_price", "销售单价"},
    {"out_discount", "销售折扣"},  {"in_discount", "进货折扣"},    {"out_money_m", "销售码洋"},
    {"out_money_s", "销售实洋"},   {"out_money_cost", "成本"},     {"out_money_pf", "毛利"},
    {"in_order_no", "进货单号"},   {"in_seq_no", "进货单序号"},    {"in_order_date", "进货日期"},
    {"in_price", "进货单价"},      {"in_client_id", "供应商编号"}, {"out_ctype", "销售单类型"},
    {"out_client_id", "客户编号"}, {"cal_time", "计算日期"},       {"upt_date", "修改日期"},
    {"seq_no", "记录号"},          {"in_book_num", "进货数量"},    {"isbn", "ISBN"},
    {"client_name", "客户名称"}};

// The position in this table matters: a click on a header of DBGrid2 sends column + 1 as the sort
// position, so id is 1 and out_money_m is 3. It has no purchase fields, which is why ShowSums
// blanks three labels for this view.
const ui::GridColumn kClientColumns[] = {{"id", "编号"},
                                         {"name", "名称"},
                                         {"out_money_m", "销售码洋"},
                                         {"out_money_s", "销售实洋"},
                                         {"out_money_cost", "成本"},
                                         {"out_money_pf", "毛利"},
                                         {"out_book_num", "数量"}};
// Holds all eight fields of kSums, so each label can be filled from this view's rows; the same is
// true of kTitleColumns.
const ui::GridColumn kProviderColumns[] = {{"name", "名称"},
                                           {"in_book_num", "进货数"},
                                           {"out_book_num", "销售数"},
                                           {"sub_book_num", "剩余数"},
                                           {"in_money_m", "进货码洋"},
                                           {"in_money_s", "进货实洋"},
                                           {"out_money_m", "销售码洋"},
                                           {"out_money_s", "销售实洋"},
                                           {"out_money_cost", "销售成本"},
                                           {"out_money_pf", "销售毛利"},
                                           {"id", "单位编号"}};
const ui::GridColumn kTitleColumns[] = {{"book_name", "书名"},        {"isbn", "ISBN"},
                                        {"publish", "出版社"},        {"price", "单价"},
                                        {"in_book_num", "进货数"},    {"out_book_num", "销售数"},
                                        {"sub_book_num", "剩余数"},   {"in_money_m", "进货码洋"},
                                        {"in_money_s", "进货实洋"},   {"out_money_m", "销售码洋"},
                                        {"out_money_s", "销售实洋"},  {"out_money_cost", "销售成本"},
                                        {"out_money_pf", "销售毛利"}, {"book_id", "书目编号"}};

// One list names both the entries of cb_SeleType and the tabs. The switch in BitBtn2Click and the
// tests in MakePrintWindow and ShowSums rely on this order.
const QStringList kViews{QStringLiteral("详细记录列表"), QStringLiteral("全部客户统计"),
                         QStringLiteral("全部供应商统计"), QStringLiteral("关联详细查询")};

QTableView* NewGrid(QWidget* parent, const char* name) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// The statement runs twice: once into a scratch dataset as a trial, then into the list the grid is
// bound to. If the trial throws, list has not been touched.
void RunInto(db::Dataset& list, const core::SqlCondition& sql) {
    db::Dataset fresh;
    fresh.setSql(sql.text);
    fresh.setParams(sql.params);
    fresh.open(); // a refused statement leaves the view as it was
    list.close();
    list.setSql(sql.text);
    list.setParams(sql.params);
    list.open();
    ui::SetFloatDisplayFormat(list);
}

} // namespace

TFM_MoneyPfDtl::TFM_MoneyPfDtl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FM_MoneyPfDtl"));
    setWindowTitle(QStringLiteral("毛利成本详细记录查询"));
    BuildControls();
    FormCreate();
    // Connected after BuildControls because ShowSums writes to the labels made there. Totals may
    // come in while another view is shown: they are stored anyway, and ShowSums picks its source
    // by boundView_.
    ui::ShowTotalsFrom(Totals, this, [this](const QVariantMap& totals) {
        detailSums_ = totals;
        ShowSums();
    });
}

TFM_MoneyPfDtl::~TFM_MoneyPfDtl() = default;

void TFM_MoneyPfDtl::BuildControls() {
    auto* criteria = new QTabWidget(this);
    // Made without a parent; addTab below hands both pages to the tab widget, which then owns
    // them.
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    criteria->addTab(page1, QStringLiteral("1"));
    criteria->addTab(page2, QStringLiteral("2"));
    auto* g = new QGridLayout(page1);
    ui::NewCheck(page1, cbx_BegOut, "cbx_BegOut", QStringLiteral("销售起始(&A)"));
    ui::NewDateTime(page1, DTP_BegOut, "DTP_BegOut", QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
    ui::NewCheck(page1, cbx_EndOut, "cbx_EndOut", QStringLiteral("销售终止(&B)"));
    ui::NewDateTime(page1, DTP_EndOut, "DTP_EndOut", QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
    ui::NewCheck(page1, cbx_BegIn, "cbx_BegIn", QStringLiteral("进货起始(&D)"));
    ui::NewDateTime(page1, DTP_BegIn, "DTP_BegIn", QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
    ui::NewCheck(page1, cbx_EndIn, "cbx_EndIn", QStringLiteral("进货终止(&E)"));
    ui::NewDateTime(page1, DTP_EndIn, "DTP_EndIn", QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
    ui::NewEdit(page1, Et_OrderNoOut, "Et_OrderNoOut", 20);
    ui::NewEdit(page1, Et_OrderNOIn, "Et_OrderNOIn", 20);
    ui::NewEdit(page1, Et_BookID, "Et_BookID", 10);
    ui::NewCheck(page1, cbx_ClientOut, "cbx_ClientOut", QStringLiteral("客户(&K)"));
    ui::NewEdit(page1, Et_ClientIdOut, "Et_ClientIdOut", 30);
    ui::NewCombo(page1, CB_ClientOut, "CB_ClientOut", false);
    CB_ClientOut->setMinimumContentsLength(16);
    ui::NewCheck(page1, cbx_ClientIn, "cbx_ClientIn", QStringLiteral("供应商(&G)"));
    ui::NewEdit(page1, Et_ClientIdIn, "Et_ClientIdIn", 30);
    ui::NewCombo(page1, cb_ClientIn, "cb_ClientIn", false);
    cb_ClientIn->setMinimumContentsLength(16);
    ui::NewCheck(page1, cbx_store, "cbx_store", QStringLiteral("分店(&F)"));
    ui::NewCombo(page1, cb_storeList, "cb_storeList", false);
    ui::NewCheck(page1, cbx_OnlyTot, "cbx_OnlyTot", QStringLiteral("仅查合计(&H)"));
    ui::NewCheck(page1, cbx_OrderBy, "cbx_OrderBy", QStringLiteral("降序(&J)"));
    ui::NewCombo(page1, cb_SeleType, "cb_SeleType", false);
    cb_SeleType->addItems(kViews);
    g->addWidget(cbx_BegOut, 0, 0);
    g->addWidget(DTP_BegOut, 0, 1);
    g->addWidget(cbx_EndOut, 0, 2);
    g->addWidget(DTP_EndOut, 0, 3);
    ui::AddField(g, QStringLiteral("销售单号(&N)"), Et_OrderNoOut, 0, 4);
    g->addWidget(cbx_BegIn, 1, 0);
    g->addWidget(DTP_BegIn, 1, 1);
    g->addWidget(cbx_EndIn, 1, 2);
    g->addWidget(DTP_EndIn, 1, 3);
    ui::AddField(g, QStringLiteral("进货单号(&I)"), Et_OrderNOIn, 1, 4);
    g->addWidget(cbx_ClientOut, 2, 0);
    g->addWidget(Et_ClientIdOut, 2, 1);
    g->addWidget(CB_ClientOut, 2, 2, 1, 2);
    ui::AddField(g, QStringLiteral("书目编号(&M)"), Et_BookID, 2, 4);
    g->addWidget(cbx_ClientIn, 3, 0);
    g->addWidget(Et_ClientIdIn, 3, 1);
    g->addWidget(cb_ClientIn, 3, 2, 1, 2);
    g->addWidget(cbx_store, 3, 4);
    g->addWidget(cb_storeList, 3, 5);
    ui::AddField(g, QStringLiteral("查询方式(&T)"), cb_SeleType, 4, 0);
    g->addWidget(cbx_OnlyTot, 4, 2);
    g->addWidget(cbx_OrderBy, 4, 3);

    auto* g2 = new QGridLayout(page2);
    ui::NewCombo(page2, cb_ProviderClass, "cb_ProviderClass", false);
    ui::NewCombo(page2, cb_ClientClass, "cb_ClientClass", false);
    ui::NewEdit(page2, Et_OutBookNum, "Et_OutBookNum", 10);
    ui::NewEdit(page2, Et_CName_Simi, "Et_CName_Simi", 60);
    ui::NewCombo(page2, cb_QueryType, "cb_QueryType", false);
    // Criteria passes the chosen text, not its index, so these words are also values that the code
    // building the SQL receives. Rewording one here alone changes what is passed.
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含")});
    ui::NewCheck(page2, cbx_LinkBookinfo, "cbx_LinkBookinfo",
                 QStringLiteral("关联书目库，显示ISBN和出版社(&L)"));
    ui::NewCheck(page2, cbx_DispClientName, "cbx_DispClientName", QStringLiteral("显示客户名称(&U)"));
    ui::AddField(g2, QStringLiteral("供应商类别(&V)"), cb_ProviderClass, 0, 0);
    ui::AddField(g2, QStringLiteral("客户类别(&W)"), cb_ClientClass, 0, 2);
    ui::AddField(g2, QStringLiteral("销售数 >(&Y)"), Et_OutBookNum, 1, 0);
    ui::AddField(g2, QStringLiteral("名称(&Z)"), Et_CName_Simi, 1, 2);
    g2->addWidget(cb_QueryType, 1, 4);
    g2->addWidget(cbx_LinkBookinfo, 2, 0, 1, 2);
    g2->addWidget(cbx_DispClientName, 2, 2, 1, 2);

    ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("查询(&Q)"), true);
    ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("清除(&C)"), true);
    ui::NewButton(this, BitBtn4, "BitBtn4", QStringLiteral("退出(&X)"), true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn1, BitBtn4})
        buttons->addWidget(b);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBGrid1 = NewGrid(this, "DBGrid1");
    DBGrid2 = NewGrid(this, "DBGrid2");
    DBGrid3 = NewGrid(this, "DBGrid3");
    DBGrid4 = NewGrid(this, "DBGrid4");
    // The same order as kViews, so that tab, combo entry and grid agree. BitBtn2Click keeps an
    // identical array.
    QTableView* grids[] = {DBGrid1, DBGrid2, DBGrid3, DBGrid4};
    for (int i = 0; i < 4; ++i)
        PageControl1->addTab(grids[i], kViews[i]);
    // The detail list is itself the model, and its columns are arranged after each query, when its
    // fields are known. The other three grids get their columns here once.
    DBGrid1->setModel(&TQ_ListMemo);
    ui::BindRowListGrid(DBGrid2, &TQ_ClientList, kClientColumns);
    ui::BindRowListGrid(DBGrid3, &TQ_ProviderList, kProviderColumns);
    ui::BindRowListGrid(DBGrid4, &FD_LinkList, kTitleColumns);
    for (const auto& [field, caption] : kDetailColumns)
        TQ_ListMemo.setCaption(QLatin1String(field), QString::fromUtf8(caption));

    auto* sums = new QHBoxLayout;
    // The labels are indexed from 0 but named from 1: Lbl_Sums[0] is "Lbl_Sum1". ShowSums writes
    // their text, so they start blank.
    for (int i = 0; i < 8; ++i) {
        Lbl_Sums[i] = new QLabel(this);
        Lbl_Sums[i]->setObjectName(QStringLiteral("Lbl_Sum%1").arg(i + 1));
        sums->addWidget(Lbl_Sums[i]);
    }
    sums->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criteria);
    layout->addLayout(buttons);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(sums);

    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { guard([this] { BitBtn3Click(); }); });
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &QWidget::close);
    // clicked is emitted for a user's click and not for setChecked. FormCreate, StoreChanged and
    // PartnerEnter can therefore set ticks without starting these handlers, and must do any
    // follow-up work themselves.
    ui::connectGuarded(cbx_store, &QCheckBox::clicked, this, [this] { guard([this] { StoreChanged(); }); });
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this,
                       [this] { guard([this] { StoreChanged(); }); });
    ui::connectGuarded(cbx_ClientOut, &QCheckBox::clicked, this,
                       [this] { guard([this] { PartnerTick(true); }); });
    ui::connectGuarded(cbx_ClientIn, &QCheckBox::clicked, this,
                       [this] { guard([this] { PartnerTick(false); }); });
    ui::connectGuarded(CB_ClientOut, &QComboBox::activated, this,
                       [this] { Ii_ClientID_Out = core::GetComboItemId(CB_ClientOut, Et_ClientIdOut); });
    ui::connectGuarded(cb_ClientIn, &QComboBox::activated, this,
                       [this] { Ii_ClientID_In = core::GetComboItemId(cb_ClientIn, Et_ClientIdIn); });
    // Rows can still be loaded after the query has returned, so a failure then comes as a signal
    // and is shown from here.
    ui::connectGuarded(&TQ_ListMemo, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
    // A title click sorts by that column's own field and queries again.
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Before the first query there are no fields to sort by. The column given is the logical
        // index, which stays the same when a section is moved, so it still points to the right
        // entry of fieldNames although the grid shows another order.
        if (!TQ_ListMemo.isOpen())
            return;
        Is_OrderFName = TQ_ListMemo.fieldNames().value(column).toLower();
        guard([this] { BitBtn2Click(); });
    });
    // Counts from 1: a click on the third column sends 3. The value is kept and goes into every
    // later query until another header is clicked.
    ui::connectGuarded(DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        Is_ClientFName = column + 1;
        guard([this] { BitBtn2Click(); });
    });
    // These two grids keep no sort column; a click just runs the query again with the current
    // criteria.
    for (QTableView* grid : {DBGrid3, DBGrid4})
        ui::connectGuarded(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                           [this] { guard([this] { BitBtn2Click(); }); });
    // Most fields only pass the focus on. The partner codes are looked up on Enter, and
    // cb_SeleType and Et_CName_Simi start the query.
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({Et_OrderNoOut, Et_OrderNOIn, Et_BookID, Et_OutBookNum, DTP_BegOut, DTP_EndOut, DTP_BegIn,
                 DTP_EndIn});
    keys->onEnter(Et_ClientIdOut, [this] { guard([this] { PartnerEnter(true); }); });
    keys->onEnter(Et_ClientIdIn, [this] { guard([this] { PartnerEnter(false); }); });
    keys->onEnter(cb_SeleType, [this] { guard([this] { BitBtn2Click(); }); });
    keys->onEnter(Et_CName_Simi, [this] { guard([this] { BitBtn2Click(); }); });
}

// Sets the opening state: sales of the last 30 days against purchases of the last 180, with all
// four bounds ticked, so that a first query is limited in time.
void TFM_MoneyPfDtl::FormCreate() {
    const core::RunState& g = core::G();
    Is_QryStoreNO = g.Gs_StoreNo;
    const QDate today = QDate::currentDate();
    DTP_BegOut->setDateTime(QDateTime(today.addDays(-30), QTime(0, 0)));
    DTP_EndOut->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    DTP_BegIn->setDateTime(QDateTime(today.addDays(-180), QTime(0, 0)));
    DTP_EndIn->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    for (QCheckBox* b : {cbx_BegOut, cbx_EndOut, cbx_BegIn, cbx_EndIn, cbx_LinkBookinfo})
        b->setChecked(true);
    // With a single store the choice is hidden and unticked. Criteria tests the same count, so a
    // hidden tick never takes part.
    const bool stores = g.Gi_StoreCnt > 1;
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    cbx_store->setChecked(stores);
    core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);
    core::LoadDictToCombo(cb_ProviderClass, QStringLiteral("WQ_UserMode"), -1);
    core::LoadDictToCombo(cb_ClientClass, QStringLiteral("WQ_UserMode"), -1);
    // The partner combos stay disabled until their tick is set; PartnerTick fills them at that
    // moment.
    CB_ClientOut->setEnabled(false);
    cb_ClientIn->setEnabled(false);
    // Starts on the detail view, which reads detailSums_ and needs no open list.
    BindSumLabels(QStringLiteral("1"));
}

// Takes a snapshot of the controls and changes nothing. Typed text goes in as it stands;
// BitBtn2Click has the result checked before using it.
MoneyPfCriteria TFM_MoneyPfDtl::Criteria() const {
    MoneyPfCriteria c;
    if (cbx_BegOut->isChecked())
        c.outFrom = DTP_BegOut->dateTime();
    // PeriodEnd works in seconds here, the smallest unit the date editors show.
    if (cbx_EndOut->isChecked())
        c.outTo = core::PeriodEnd(DTP_EndOut->dateTime(), core::PeriodUnit::Second);
    if (cbx_BegIn->isChecked())
        c.inFrom = DTP_BegIn->dateTime();
    if (cbx_EndIn->isChecked())
        c.inTo = core::PeriodEnd(DTP_EndIn->dateTime(), core::PeriodUnit::Second);
    c.outOrderNo = Et_OrderNoOut->text();
    c.inOrderNo = Et_OrderNOIn->text();
    c.bookId = Et_BookID->text();
    // The id counts only while its tick is set. Unticking leaves the member as it was, and this
    // test keeps it out of the query.
    if (cbx_ClientOut->isChecked())
        c.clientOut = Ii_ClientID_Out;
    if (cbx_ClientIn->isChecked())
        c.supplier = Ii_ClientID_In;
    c.queryStore = Is_QryStoreNO;
    c.storeTickShown = core::G().Gi_StoreCnt > 1;
    c.storeTick = c.storeTickShown && cbx_store->isChecked();
    c.onlyTotals = cbx_OnlyTot->isChecked();
    c.descending = cbx_OrderBy->isChecked();
    // The classes go in as text, so a combo without a selection gives an empty string.
    // BitBtn1Click relies on that to drop them.
    c.providerClass = cb_ProviderClass->currentText();
    c.clientClass = cb_ClientClass->currentText();
    c.outBookNum = Et_OutBookNum->text();
    c.nameMatch = Et_CName_Simi->text();
    c.matchMode = cb_QueryType->currentText();
    c.linkBookInfo = cbx_LinkBookinfo->isChecked();
    c.clientName = cbx_DispClientName->isChecked();
    // Both sort settings come from header clicks and outlast the query. The client position is
    // filled in for every view, whether or not that view uses it.
    c.orderField = Is_OrderFName;
    c.clientSortPos = Is_ClientFName;
    return c;
}

// Sets the store that the query and the partner lists use. "003-Main" in the combo gives "003"; an
// unticked box or an empty combo falls back to the store the program runs for.
void TFM_MoneyPfDtl::StoreChanged() {
    Is_QryStoreNO = cbx_store->isChecked() ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                           : core::G().Gs_StoreNo;
    if (Is_QryStoreNO.isEmpty())
        Is_QryStoreNO = core::G().Gs_StoreNo;
    // Clients are per store: the chosen one no longer applies.
    cbx_ClientOut->setChecked(false);
    // setCurrentIndex does not emit activated, so the handler that would set the id does not run;
    // the id is therefore reset by hand below. The chosen supplier is kept.
    CB_ClientOut->setCurrentIndex(-1);
    CB_ClientOut->setEnabled(false);
    Ii_ClientID_Out = 0;
}

// Serves both sides: true is the customer, false the supplier. The list is filled again at each
// tick so that it follows the store chosen at that time.
void TFM_MoneyPfDtl::PartnerTick(bool client) {
    QCheckBox* tick = client ? cbx_ClientOut : cbx_ClientIn;
    QComboBox* combo = client ? CB_ClientOut : cb_ClientIn;
    combo->setEnabled(tick->isChecked());
    if (tick->isChecked())
        core::FillClientCombo(combo, client ? QStringLiteral("C") : QStringLiteral("P"), Is_QryStoreNO);
}

// Entering a code implies the filter, so the tick is set for the user. setChecked does not trigger
// PartnerTick, which is why the combo is enabled here too.
void TFM_MoneyPfDtl::PartnerEnter(bool client) {
    QCheckBox* tick = client ? cbx_ClientOut : cbx_ClientIn;
    QComboBox* combo = client ? CB_ClientOut : cb_ClientIn;
    QLineEdit* edit = client ? Et_ClientIdOut : Et_ClientIdIn;
    tick->setChecked(true);
    combo->setEnabled(true);
    (client ? Ii_ClientID_Out : Ii_ClientID_In) =
        EnterPartnerCode(edit, combo, client ? QStringLiteral("C") : QStringLiteral("P"), Is_QryStoreNO);
}

// The view is a number in text form, and only "1" to "4" are valid: ShowSums turns it into a
// number and uses the dataset of that view.
void TFM_MoneyPfDtl::BindSumLabels(const QString& view) {
    boundView_ = view;
    ShowSums();
}

// Runs after each query and again when the totals of the detail view arrive. It only reads stored
// totals or loaded rows, so repeating it does no harm.
void TFM_MoneyPfDtl::ShowSums() {
    const int view = boundView_.toInt();
    // Null belongs to view 1 alone, which never uses the pointer below. Any other number without a
    // dataset would be dereferenced as null.
    db::Dataset* list = view == 2   ? &TQ_ClientList
                        : view == 3 ? &TQ_ProviderList
                        : view == 4 ? &FD_LinkList
                                    : nullptr;
    for (int i = 0; i < 8; ++i) {
        const QString field = QLatin1String(kSums[i].second);
        QVariant value;
        // The totals are looked up under upper-case names, while kSums holds lower-case ones. In
        // the other views a closed list or a missing field leaves the value null, which shows as
        // zero.
        if (view == 1)
            value = detailSums_.value(field.toUpper());
        else if (list->isOpen() && list->hasField(field))
            value = list->sum(field);
        // The client totals have no purchase side.
        const bool unbound = view == 2 && (i == 4 || i >= 6);
        // Entries 4 and 5 of kSums are numbers of books and show without decimals; the rest are
        // money. In view 2 entries 4, 6 and 7 are blank while 5 still shows. In view 1 all eight
        // are blank until the totals are in.
        const bool count = i == 4 || i == 5;
        const QString text = unbound || (view == 1 && Totals.pending()) ? QString()
                             : count                                    ? QString::number(value.toLongLong())
                                     : ui::FloatDisplayText(value.isNull() ? QVariant(0.0) : value);
        // SumTexts cuts the text at this ASCII colon, so the separator must be the same in both
        // places and no caption may contain one.
        Lbl_Sums[i]->setText(QString::fromUtf8(kSums[i].first) + u':' + text);
    }
}

// Gives the figures as the labels show them: "销售码洋:12.50" becomes "12.50". The order is that of
// kSums, and a blank label gives an empty string.
QStringList TFM_MoneyPfDtl::SumTexts() const {
    QStringList texts;
    for (QLabel* l : Lbl_Sums)
        texts << l->text().section(u':', 1);
    return texts;
}

// Runs the query for the view chosen in cb_SeleType. The criteria are checked before tab, lists or
// labels change, so a refusal leaves the window as it was.
void TFM_MoneyPfDtl::BitBtn2Click() {
    const MoneyPfCriteria c = Criteria();
    const QString refused = CheckMoneyPfCriteria(c);
    if (!refused.isEmpty()) {
        ui::ShowMessage(refused);
        return;
    }
    const int view = cb_SeleType->currentIndex() + 1;
    PageControl1->setCurrentIndex(view - 1);
    const db::Connection& conn = core::MainDb();
    switch (view) {
    case 1: {
        // List and sums are built from the same criteria, so the totals cover the rows listed even
        // though they are computed by a separate statement.
        const core::SqlCondition list = MoneyPfDetailSql(c);
        const core::SqlCondition sums = MoneyPfDetailSumSql(c);
        TQ_ListMemo.open(conn, list.text, list.params);
        // A long list is summed beside the window; its figures stay blank meanwhile.
        detailSums_.clear();
        // Clearing comes before the start so that figures of the last query cannot appear beside
        // the new rows. The callback set in the constructor fills detailSums_ again.
        Totals.start(conn, sums.text, sums.params);
        for (const char* f : {"out_money_m", "out_money_s", "out_money_cost", "out_money_pf", "in_money_m",
                              "in_money_s", "in_price", "out_price"})
            TQ_ListMemo.setDisplayFormatter(QLatin1String(f), ui::FloatDisplayText);
        // The grid shows the columns in the clerk's order; the rest stay hidden.
        QHeaderView* header = DBGrid1->horizontalHeader();
        // Everything is hidden first, so a field that is returned but not named in kDetailColumns
        // stays out of sight.
        const QStringList fields = TQ_ListMemo.fieldNames();
        for (int i = 0; i < fields.size(); ++i)
            DBGrid1->setColumnHidden(i, true);
        // The next free place from the left. It advances only for fields that are present, so a
        // missing one leaves no gap.
        int visual = 0;
        for (const auto& [field, caption] : kDetailColumns) {
            // This is the logical index, whereas moveSection wants the current visual place. If
            // book_name is field 4 and stands at place 4, it moves to place 1, and the columns
            // between shift right. Columns already placed lie to the left and do not move.
            const int at = TQ_ListMemo.fieldIndex(QLatin1String(field));
            if (at < 0)
                continue;
            header->moveSection(header->visualIndex(at), visual++);
            // Shows the column again, except out_store_no, which takes its place in the order but
            // remains hidden.
            DBGrid1->setColumnHidden(at, QLatin1String(field) == u"out_store_no");
        }
        break;
    }
    case 2:
        RunInto(TQ_ClientList, MoneyPfClientSql(c));
        break;
    case 3:
        // The flag is the only difference between the two purchase views: false gives rows by
        // supplier, true rows by title.
        RunInto(TQ_ProviderList, MoneyPfPurchaseSql(c, false));
        break;
    default:
        RunInto(FD_LinkList, MoneyPfPurchaseSql(c, true));
        break;
    }
    // Comes after the query because the labels add up the rows just loaded. For the detail view
    // Totals has been started by now, so the labels are blank while it is pending.
    BindSumLabels(QString::number(view));
    QTableView* grids[] = {DBGrid1, DBGrid2, DBGrid3, DBGrid4};
    grids[view - 1]->resizeColumnsToContents();
}

// Clears the order numbers, the book number and the two classes. Dates, partners, store, name text
// and sorting keep their settings, and no query is run.
void TFM_MoneyPfDtl::BitBtn1Click() {
    Et_OrderNoOut->clear();
    Et_OrderNOIn->clear();
    Et_BookID->clear();
    cb_ProviderClass->setCurrentIndex(-1);
    cb_ClientClass->setCurrentIndex(-1);
}

// Prepares the print window from the lists as they are, without a new query. The view comes from
// cb_SeleType as it stands now; views 1 and 4 both take the detail rows.
QPointer<printing::TFM_PrintOrder> TFM_MoneyPfDtl::MakePrintWindow() {
    const int view = cb_SeleType->currentIndex() + 1;
    db::Dataset* rows = nullptr;
    QString type, title;
    if (view == 3) {
        type = QStringLiteral("PRN_MONEYPFALLPROVIDER");
        title = QStringLiteral("毛利成本全部供应商统计");
        rows = &TQ_ProviderList;
    } else if (view == 2) {
        type = QStringLiteral("PRN_MONEYPFALLCLIENT");
        title = QStringLiteral("毛利成本全部客户统计");
        rows = &TQ_ClientList;
    } else {
        type = QStringLiteral("PRN_MONEYPFDTL");
        title = QStringLiteral("毛利成本详细记录");
        // The detail list as it last stood, every row of it.
        printRows_.close();
        // printRows_ has just been closed, so without an open detail list no rows of an earlier
        // printout are carried over.
        if (TQ_ListMemo.isOpen()) {
            // The grid may have loaded only part of the list so far. The count is read after this
            // call, so that it covers every row.
            TQ_ListMemo.loadAll();
            // Holds the row indexes to copy, here all of them in order: three rows give 0, 1, 2.
            std::vector<int> all(size_t(TQ_ListMemo.loadedCount()));
            for (int i = 0; i < int(all.size()); ++i)
                all[size_t(i)] = i;
            TQ_ListMemo.copyRows(printRows_, all);
        }
        // A member and not a local, because the print window gets a pointer to these rows and is
        // used after this method has returned.
        rows = &printRows_;
    }
    QPointer<printing::TFM_PrintOrder> prn = NewListPrint(this, type, rows, title);
    const QString day = QStringLiteral("yyyy-MM-dd");
    QStringList items;
    QString line;
    // Each period makes one line. With only the end ticked, trimmed removes the two leading spaces
    // that separate it from a start date; with neither ticked the line is empty.
    if (cbx_BegOut->isChecked())
        line = QStringLiteral("销售起始日期:") + DTP_BegOut->date().toString(day);
    if (cbx_EndOut->isChecked())
        line += QStringLiteral("  销售终止日期:") + DTP_EndOut->date().toString(day);
    items << line.trimmed();
    line.clear();
    if (cbx_BegIn->isChecked())
        line = QStringLiteral("进货起始日期:") + DTP_BegIn->date().toString(day);
    if (cbx_EndIn->isChecked())
        line += QStringLiteral("  进货终止日期:") + DTP_EndIn->date().toString(day);
    items << line.trimmed();
    // The book and partner filters are named only on the detail printout.
    if (view == 1) {
        if (!Et_BookID->text().trimmed().isEmpty())
            items << QStringLiteral("书目编号:") + Et_BookID->text().trimmed();
        if (cbx_ClientIn->isChecked())
            items << QStringLiteral("供应商:") + cb_ClientIn->currentText();
        if (cbx_ClientOut->isChecked())
            items << QStringLiteral("客户:") + CB_ClientOut->currentText();
    }
    items << PrintDateLine();
    if (view == 1)
        Totals.waitForTotals(); // the printout carries them
    // Must follow the wait: the texts come from the labels, which are blank while the totals are
    // pending.
    const QStringList s = SumTexts();
    const QString sales = QStringLiteral("销售码洋:") + s[0] + QStringLiteral("  销售实洋:") + s[1];
    // The indexes are those of kSums: 0 and 1 for sales, 2 cost, 3 profit, 6 and 7 for purchases.
    // The customer view leaves out the purchase figures because their labels are blank there.
    items << (view == 2 ? sales
                        : QStringLiteral("进货码洋:") + s[6] + QStringLiteral("  进货实洋:") + s[7] +
                              QStringLiteral("  ") + sales);
    items << QStringLiteral("成本:") + s[2] + QStringLiteral("   毛利:") + s[3];
    // Drops the lines of periods without any ticked bound. A null QString equals an empty one, so
    // this removes both.
    items.removeAll(QString());
    prn->Is_Items = items;
    return prn;
}

void TFM_MoneyPfDtl::BitBtn3Click() {
    ExecPrint(MakePrintWindow());
}

} // namespace accounts
