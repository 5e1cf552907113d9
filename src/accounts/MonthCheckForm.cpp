/*
 * Runs the settlement for a period, operator, store and mode, shows the rows in a grid and prints
 * them as a receipt or through a print window. The controls are built first, then filled and set
 * from the rights, configuration and till settings. A run turns the controls into criteria, puts
 * the rows into TQ_DateCheck and notes its mode in lastMode_; printing reads both, so they must
 * change together. Is_QryStoreNO holds the store in question and onlySale_ ties the form to the
 * logged-in cashier. With a cash drawer in use, the form also keeps the float and a count of
 * drawer openings.
 */
#include "accounts/MonthCheckForm.h"
#include "ui/GuardedConnect.h"

#include "accounts/Costing.h"
#include "accounts/WindowParts.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/PosDeviceSettings.h"
#include "core/ReceiptOutput.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace accounts {

using orders::guard;

namespace {

// The order matches the captions array in FormCreate, which pairs names and captions by index.
const char* const kFields[] = {"CLASSNAME", "TYPENAME", "BOOK_NUM", "MONEY_M",
                               "MONEY_S",   "DISCOUNT", "MONEY_NO"};

// The balances and the gross profit stand out in red.
class DateCheckModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    // Only the text colour of the MONEY_S column is decided here, by the row's TYPENAME. Other
    // roles and columns, and rows with other names, fall through to the base model.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && index.column() == columnOfField(QStringLiteral("MONEY_S"))) {
            static const QStringList red{QStringLiteral("现金余额"), QStringLiteral("支票余额"),
                                         QStringLiteral("毛利")};
            const int type = dataset()->fieldIndex(QStringLiteral("TYPENAME"));
            if (red.contains(dataset()->valueAt(index.row(), type).toString()))
                return QBrush(Qt::red);
        }
        return db::DatasetModel::data(index, role);
    }
};

// Store items start with the store number, followed by a dash: "02-X" gives "02". A text without a
// dash comes back whole, and an empty one stays empty, which callers must handle.
QString StoreOfItem(const QString& item) {
    return item.section(u'-', 0, 0).trimmed();
}

} // namespace

// The window deletes itself on closing, so it has to be created with new. FormCreate works on the
// widgets and must come after BuildControls.
TMonthCheckForm::TMonthCheckForm(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MonthCheckForm"));
    setWindowTitle(QStringLiteral("结算单"));
    BuildControls();
    FormCreate();
}

TMonthCheckForm::~TMonthCheckForm() = default;

void TMonthCheckForm::BuildControls() {
    auto* g = new QGridLayout;
    DTP_DBeg = new QDateEdit(this);
    DTP_DEnd = new QDateEdit(this);
    DTP_TBeg = new QTimeEdit(this);
    DTP_TEnd = new QTimeEdit(this);
    for (QDateEdit* d : {DTP_DBeg, DTP_DEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    }
    for (QTimeEdit* t : {DTP_TBeg, DTP_TEnd})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DTP_DBeg->setObjectName(QStringLiteral("DTP_DBeg"));
    DTP_DEnd->setObjectName(QStringLiteral("DTP_DEnd"));
    DTP_TBeg->setObjectName(QStringLiteral("DTP_TBeg"));
    DTP_TEnd->setObjectName(QStringLiteral("DTP_TEnd"));
    ui::NewCheck(this, OperatorCheck, "OperatorCheck", QStringLiteral("业务员(&Y)"));
    ui::NewCombo(this, cb_Operator, "cb_Operator", false);
    cb_Operator->setMinimumContentsLength(8);
    ui::NewCheck(this, cbx_store, "cbx_store", QStringLiteral("门市/分店(&M)"));
    ui::NewCombo(this, cb_storeList, "cb_storeList", false);
    ui::NewCombo(this, cb_CalType, "cb_CalType", false); // not editable: only the listed modes
    ui::NewCheck(this, cbx_class, "cbx_class", QStringLiteral("分类(&F)"));
    ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("开始结算(&S)"), true);
    ui::NewButton(this, BtnPrint, "BtnPrint", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("退出(&O)"), true);
    ui::NewButton(this, Btn_CalMoneyPf, "Btn_CalMoneyPf", QStringLiteral("计算毛利(&J)"), true);
    ui::NewButton(this, Btn_NoCalRec, "Btn_NoCalRec", QStringLiteral("未算(&W)"), true);
    Lbl_NoCalRec = new QLabel(this);
    Lbl_NoCalRec->setObjectName(QStringLiteral("Lbl_NoCalRec"));
    Lbl_LastTime = new QLabel(this);
    Lbl_LastTime->setObjectName(QStringLiteral("Lbl_LastTime"));
    lbl_ALoneInSign = new QLabel(this);
    lbl_ALoneInSign->setObjectName(QStringLiteral("lbl_ALoneInSign"));
    Lbl_PreMoney = new QLabel(QStringLiteral("备用金(&R)"), this);
    Lbl_PreMoney->setObjectName(QStringLiteral("Lbl_PreMoney"));
    ui::NewEdit(this, Et_PreMoney, "Et_PreMoney", 14);
    Lbl_PreMoney->setBuddy(Et_PreMoney);
    // Only digits, the sign and the point reach the float.
    Et_PreMoney->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), Et_PreMoney));
    ui::NewButton(this, Btn_OpenBox, "Btn_OpenBox", QStringLiteral("开箱(&K)"), true);
    ST_OpenBoxNum = new QLabel(this);
    ST_OpenBoxNum->setObjectName(QStringLiteral("ST_OpenBoxNum"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar is visible only during a run; BitBtn1Click shows and hides it.
    ProgressBar1->setVisible(false);

    ui::AddField(g, QStringLiteral("起始日期(&B)"), DTP_DBeg, 0, 0);
    g->addWidget(DTP_TBeg, 0, 2);
    ui::AddField(g, QStringLiteral("终止日期(&E)"), DTP_DEnd, 0, 3);
    g->addWidget(DTP_TEnd, 0, 5);
    g->addWidget(OperatorCheck, 1, 0);
    g->addWidget(cb_Operator, 1, 1);
    g->addWidget(cbx_store, 1, 2);
    g->addWidget(cb_storeList, 1, 3);
    ui::AddField(g, QStringLiteral("结算方式(&T)"), cb_CalType, 1, 4);
    g->addWidget(cbx_class, 1, 6);
    auto* costing = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Btn_CalMoneyPf, Btn_NoCalRec, Lbl_NoCalRec,
                                                      Lbl_LastTime, lbl_ALoneInSign})
        costing->addWidget(w);
    costing->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_PreMoney, Et_PreMoney, Btn_OpenBox, ST_OpenBoxNum})
        costing->addWidget(w);
    for (QPushButton* b : {BitBtn1, BtnPrint, BitBtn2})
        costing->addWidget(b);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(costing);
    layout->addWidget(ProgressBar1);
    layout->addWidget(DBGrid1, 1);

    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    ui::connectGuarded(BtnPrint, &QPushButton::clicked, this, [this] { guard([this] { BtnPrintClick(); }); });
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(Btn_CalMoneyPf, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_CalMoneyPfClick(); }); });
    ui::connectGuarded(Btn_OpenBox, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_OpenBoxClick(); }); });
    ui::connectGuarded(Btn_NoCalRec, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_NoCalRecClick(); }); });
    // activated fires on the user's choice only, not on setCurrentIndex. Code that changes the
    // mode itself must call cb_CalTypeClick afterwards to bring the columns into line.
    ui::connectGuarded(cb_CalType, &QComboBox::activated, this, [this] { cb_CalTypeClick(); });
    ui::connectGuarded(cbx_store, &QCheckBox::clicked, this, [this] { cbx_storeClick(); });
    // The store number is refreshed first, then the costing label. cbx_storeClick also looks at
    // the tick, so choosing a store while the tick is off leaves the own store in force.
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, [this] {
        cbx_storeClick();
        guard([this] { cb_storeListChange(); });
    });
    // A retail-only cashier's combo stays on the cashier whatever the tick does.
    ui::connectGuarded(OperatorCheck, &QCheckBox::toggled, this,
                       [this](bool on) { cb_Operator->setEnabled(on && !onlySale_); });
    // Enter on the settlement mode starts the run, and Enter in the float field checks and saves
    // the amount.
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({DTP_DBeg, DTP_TBeg, DTP_DEnd, DTP_TEnd, cb_Operator, cb_storeList});
    keys->onEnter(cb_CalType, [this] { guard([this] { BitBtn1Click(); }); });
    keys->onEnter(Et_PreMoney, [this] { guard([this] { Et_PreMoneyEnter(); }); });
    keys->passEnter(DBGrid1);
}

// The order matters: the operator list is filled before decideOperator selects in it, the grid
// gets its model before cb_CalTypeClick looks up columns, and the till settings are read before
// anything that depends on a drawer.
void TMonthCheckForm::FormCreate() {
    const core::RunState& g = core::G();
    Is_QryStoreNO = g.Gs_StoreNo;
    useTPSystem_ = core::GetConfigValue(QStringLiteral("USETPSYSTEM"), QStringLiteral("0")).trimmed() == u"1";
    rentMoneyCal_ =
        core::GetConfigValue(QStringLiteral("RENTMONEYCAL"), QStringLiteral("0")).trimmed() == u"1";
    const QDate today = QDate::currentDate();
    DTP_DBeg->setDate(today);
    DTP_DEnd->setDate(today);
    DTP_TBeg->setTime(QTime(0, 0, 1));
    DTP_TEnd->setTime(QTime(23, 59, 59));
    core::FillComboFromSql(
        cb_Operator, QStringLiteral("select name from wq_operator where store_no=:store_no order by name"),
        QStringLiteral("name"), -1, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    // A name missing from the list gives index -1, which leaves the combo without a selection
    // until selectOwnOperator adds it.
    cb_Operator->setCurrentIndex(cb_Operator->findText(g.Gs_Operator));
    cb_Operator->setEnabled(false);
    // With a single store the controls are hidden, but the tick is still set. Criteria tests the
    // store count as well, so it does not depend on a control nobody can see.
    const bool stores = g.Gi_StoreCnt > 1;
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    cbx_store->setChecked(true);
    core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);

    // This also fills the mode combo, so it must precede the search for kModeRetail further down.
    decideOperator();

    // With PROFIT_CAL at "0" the costing controls disappear together, and cb_storeListChange
    // returns early for the same reason.
    const bool costing = g.PROFIT_CAL.trimmed() != u"0";
    for (QWidget* w : std::initializer_list<QWidget*>{Btn_CalMoneyPf, Btn_NoCalRec, Lbl_NoCalRec,
                                                      Lbl_LastTime, lbl_ALoneInSign})
        w->setVisible(costing);
    if (costing) {
        Lbl_LastTime->setText(
            QStringLiteral("最近计算:") +
            core::GetConfigValue(QStringLiteral("CAL_MONEYPFLASTTIME"), QStringLiteral("2000/1/1 00:00:01")));
        // The costing reads these per call; reading them here writes their defaults once.
        core::GetConfigValue(QStringLiteral("CAL_MONEYPFUSEFSTTIME"), QStringLiteral("0"));
        core::GetConfigValue(QStringLiteral("CAL_LIBMONEYLASTTIME"), QStringLiteral("2000/01/01 00:00:00"));
        if (stores)
            cb_storeListChange();
    }

    // An empty result is loaded before the model is built, so that the grid has its columns before
    // the first run.
    SettlementToDataset({}, TQ_DateCheck);
    auto* model = new DateCheckModel(&TQ_DateCheck, DBGrid1);
    const char* captions[] = {"类别", "类别", "总数量", "总码洋", "总实洋", "折扣金额", "未收款额"};
    for (int i = 0; i < 7; ++i)
        model->setCaption(QLatin1String(kFields[i]), QString::fromUtf8(captions[i]));
    model->setReadOnly(true);
    model->bindView(DBGrid1);
    // Setting the mode in decideOperator did not trigger the handler, so the columns for the
    // initial mode are arranged here.
    cb_CalTypeClick();

    // Both ports are derived from pos_, so they must be worked out again if the settings are ever
    // reread.
    pos_ = core::PosDeviceSettings::Read();
    prnPort_ = SettlementPrinterPort(pos_);
    boxPort_ = SettlementDrawerPort(pos_);
    // The till's workstation may run the settlement as a window of its own.
    if (pos_.PosDisplay == u"1") {
        setProperty("ownWindow", true);
        setStyleSheet(QStringLiteral("TMonthCheckForm { background: silver; }"));
        move(20, 0);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_PreMoney, Et_PreMoney, Btn_OpenBox, ST_OpenBoxNum})
        w->setVisible(pos_.Ib_UseMoneyBox);
    if (pos_.Ib_UseMoneyBox) {
        Et_PreMoney->setText(core::GetConfigValue(QStringLiteral("PREMONEY") + g.Gs_OperatorId + g.MACHINE_NO,
                                                  QStringLiteral("0.00")));
        // A stored value that is not a number becomes 0. Going through SetOpenBoxNum brings the
        // member and the label to the stored count in one step.
        SetOpenBoxNum(
            core::RegValue(QStringLiteral("POS_OPENBOXNUM"), QStringLiteral("0"), QStringLiteral("0"))
                .toInt());
        // The cashier's own retail takings, at once.
        cb_CalType->setCurrentIndex(cb_CalType->findText(kModeRetail));
        cb_CalTypeClick();
        // Ticking by code still fires toggled, which enables the operator combo unless the cashier
        // is limited to own sales.
        OperatorCheck->setChecked(true);
        selectOwnOperator();
        // This run takes place while the window is still being constructed, so everything Criteria
        // reads must have been set above.
        BitBtn1Click();
    }
}

// The right is read afresh on each call, because the logged-in operator can change while the form
// is open. The list of modes is rebuilt to match it.
void TMonthCheckForm::decideOperator() {
    onlySale_ = core::HasRight(core::G().Gs_StoreNo, QStringLiteral("ONLYSALE_INPUT"), false);
    const QString mode = cb_CalType->currentText();
    cb_CalType->clear();
    if (onlySale_)
        cb_CalType->addItems({kModeRetailClass, kModeRetail});
    else
        cb_CalType->addItems({kModeAll, kModeRetailClass, kModeRetail, kModeTax});
    // The earlier mode is kept if the new list still has it. kModeRetail survives a change to a
    // retail-only cashier; kModeAll is not found and gives way to the first entry,
    // kModeRetailClass. On the first call the combo is empty, so the first entry is taken as well.
    const int kept = cb_CalType->findText(mode);
    cb_CalType->setCurrentIndex(kept < 0 ? 0 : kept);
    if (onlySale_) {
        // Only the cashier's own takings: the operator condition is always on, on the cashier.
        selectOwnOperator();
        OperatorCheck->setChecked(true);
    }
    OperatorCheck->setEnabled(!onlySale_);
    // The combo is set directly because setChecked emits nothing when the box already has that
    // state, and then the toggled handler would not run.
    cb_Operator->setEnabled(OperatorCheck->isChecked() && !onlySale_);
}

// For an operator without the retail-only limit, the rows on show stay and can still be printed.
// With the limit they are cleared, and the empty lastMode_ makes printing ask for a new run.
void TMonthCheckForm::OperatorChanged() {
    decideOperator();
    if (onlySale_) {
        // The takings on show may be another operator's: they neither stay nor print under his name.
        FillResult({});
        lastMode_.clear();
    }
    // The mode may have changed when the list was rebuilt, so the columns are arranged again.
    cb_CalTypeClick();
    if (pos_.Ib_UseMoneyBox) // the float is kept per operator and machine
        Et_PreMoney->setText(
            core::GetConfigValue(QStringLiteral("PREMONEY") + core::G().Gs_OperatorId + core::G().MACHINE_NO,
                                 QStringLiteral("0.00")));
}

// The run takes the operator from the combo's text, so the own name must be there. If it is not in
// the list, it is added at the end and selected.
void TMonthCheckForm::selectOwnOperator() {
    const QString& own = core::G().Gs_Operator;
    cb_Operator->setCurrentIndex(cb_Operator->findText(own));
    if (cb_Operator->currentIndex() < 0) {
        cb_Operator->addItem(own);
        cb_Operator->setCurrentIndex(cb_Operator->count() - 1);
    }
}

SettlementCriteria TMonthCheckForm::Criteria() const {
    const core::RunState& g = core::G();
    SettlementCriteria c;
    c.from = QDateTime(DTP_DBeg->date(), DTP_TBeg->time());
    // The end typed to the second goes through PeriodEnd before it is used as a limit. Head takes
    // the typed end directly, so the printout shows what the clerk entered.
    c.to = core::PeriodEnd(QDateTime(DTP_DEnd->date(), DTP_TEnd->time()), core::PeriodUnit::Second);
    // For a retail-only cashier the name comes from the run state and not from the combo, so the
    // limit holds whatever the controls show. Otherwise, without the tick, the operator name stays
    // at its default.
    if (onlySale_)
        c.operatorName = g.Gs_Operator;
    else if (OperatorCheck->isChecked())
        c.operatorName = cb_Operator->currentText();
    if (core::G().Gi_StoreCnt <= 1 || cbx_store->isChecked()) // the tick hidden or on
        c.storeNo = Is_QryStoreNO;
    // This store is set even when storeNo is left at its default because several stores exist and
    // the tick is off.
    c.rentStoreNo = Is_QryStoreNO;
    c.mode = cb_CalType->currentText();
    c.byClass = cbx_class->isChecked();
    c.rentMoneyCal = rentMoneyCal_;
    c.useTPSystem = useTPSystem_;
    c.profitCal = g.PROFIT_CAL.trimmed() != u"0";
    return c;
}

// With the tick on, the store comes from the list; with it off, it is the own store. If the list
// gives no number the own store is used too, so Is_QryStoreNO is not left empty by a list without
// a selection.
void TMonthCheckForm::cbx_storeClick() {
    Is_QryStoreNO = cbx_store->isChecked() ? StoreOfItem(cb_storeList->currentText()) : core::G().Gs_StoreNo;
    if (Is_QryStoreNO.isEmpty())
        Is_QryStoreNO = core::G().Gs_StoreNo;
}

// The label marks a store whose costing store differs from the own one. It follows the list itself
// and not Is_QryStoreNO, so it describes the selected entry even with the tick off.
void TMonthCheckForm::cb_storeListChange() {
    if (core::G().PROFIT_CAL.trimmed() == u"0")
        return;
    const QString store = StoreOfItem(cb_storeList->currentText());
    if (store.isEmpty())
        return;
    lbl_ALoneInSign->setText(CostingStoreOf(store) != core::G().Gs_StoreNo ? QStringLiteral("独立进货")
                                                                           : QString());
}

// The tax mode reuses two columns: MONEY_M then carries the rate and DISCOUNT the tax amount, so
// only their captions change. Columns are found by field name, which keeps this independent of
// their order. The model must already be bound to the grid.
void TMonthCheckForm::cb_CalTypeClick() {
    auto* model = qobject_cast<db::DatasetModel*>(DBGrid1->model());
    const QString mode = cb_CalType->currentText();
    const bool all = mode == kModeAll, tax = mode == kModeTax;
    auto column = [&](const char* f) { return model->columnOfField(QLatin1String(f)); };
    DBGrid1->setColumnHidden(column("TYPENAME"), !all);
    DBGrid1->setColumnHidden(column("MONEY_NO"), !all);
    DBGrid1->setColumnHidden(column("BOOK_NUM"), tax);
    model->setCaption(QStringLiteral("MONEY_M"), tax ? QStringLiteral("税率") : QStringLiteral("总码洋"));
    model->setCaption(QStringLiteral("DISCOUNT"), tax ? QStringLiteral("税额") : QStringLiteral("折扣金额"));
    // Disabling the box does not clear its tick, and Criteria passes the tick on in the other
    // modes too.
    cbx_class->setEnabled(all);
}

// Serves both a finished run and the clearing of the grid with an empty list. The number format is
// applied again after each load, and the dataset is then placed on its first row.
void TMonthCheckForm::FillResult(const std::vector<SettlementRow>& rows) {
    SettlementToDataset(rows, TQ_DateCheck);
    ui::SetFloatDisplayFormat(TQ_DateCheck);
    TQ_DateCheck.first();
}

// A combo without a valid selection ends here with a message, before the progress bar appears.
void TMonthCheckForm::BitBtn1Click() {
    const QString mode = cb_CalType->currentText();
    if (cb_CalType->findText(mode) < 0) {
        ui::ShowMessage(QStringLiteral("请选择结算方式"));
        return;
    }
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // The destructor hides the bar on every way out, including an exception thrown by the run.
    struct Hide {
        QProgressBar* bar;
        ~Hide() { bar->setVisible(false); }
    } hide{ProgressBar1};
    Settlement s(Criteria());
    const std::vector<SettlementRow> rows = s.Run([this](int p) { ProgressBar1->setValue(p); });
    // The other fee is taken over only in the mode kModeRetailClass; after a run in another mode
    // the member keeps its earlier value.
    if (mode == kModeRetailClass)
        If_OtherFee = s.OtherFee();
    // Rows and mode are replaced only after the run has succeeded. If it throws, the earlier rows
    // and their mode both remain and still belong together for printing.
    FillResult(rows);
    lastMode_ = mode;
    DBGrid1->resizeColumnsToContents();
}

// Returns null, after a message, when there is no result to print. Otherwise the window gets the
// dataset on show and three header lines with the period, the print time, and the store, cashier
// and machine.
QPointer<printing::TFM_PrintOrder> TMonthCheckForm::MakePrintWindow() {
    if (lastMode_.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请先结算，再打印"));
        return nullptr;
    }
    const ReceiptHead h = Head();
    QPointer<printing::TFM_PrintOrder> prn =
        NewListPrint(this, QStringLiteral("PRN_TOTCLASSSALE"), &TQ_DateCheck, h.title);
    const QString day = QStringLiteral("yyyy-MM-dd"), time = QStringLiteral("hh:mm:ss");
    prn->Is_Items = {QStringLiteral("起始日期：") + h.from.toString(day) + u' ' + h.from.toString(time) +
                         QStringLiteral("  结束日期：") + h.to.toString(day) + u' ' + h.to.toString(time),
                     QStringLiteral("打印日期：") + h.printed.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                     QStringLiteral("店号：") + h.storeNo + QStringLiteral("　收银员：") + h.operatorId +
                         QStringLiteral("　机号：") + h.machineNo};
    return prn;
}

ReceiptHead TMonthCheckForm::Head() const {
    const core::RunState& g = core::G();
    ReceiptHead h;
    // The company record may not be loaded, or may be open without a row; the name then stays
    // empty instead of being read from nothing.
    if (core::WQdata && core::WQdata->TQ_Corp.isOpen() && !core::WQdata->TQ_Corp.isEmpty())
        h.company = core::WQdata->TQ_Corp.asString(QStringLiteral("name")).trimmed();
    h.title =
        core::GetConfigValue(QStringLiteral("PRN_ODRTLEPRN_TOTCLASSSALE"), QStringLiteral("收款员日报表"));
    h.storeNo = Is_QryStoreNO;
    h.operatorId = g.Gs_OperatorId;
    h.machineNo = g.MACHINE_NO;
    h.from = QDateTime(DTP_DBeg->date(), DTP_TBeg->time());
    h.to = QDateTime(DTP_DEnd->date(), DTP_TEnd->time());
    h.printed = QDateTime::currentDateTime();
    // The operator's name is given only when the run can be limited by the tick, whereas
    // operatorId is the logged-in operator in either case.
    if (OperatorCheck->isChecked())
        h.operatorName = cb_Operator->currentText();
    h.floatText = Et_PreMoney->text();
    h.drawerCount = openBoxNum_;
    return h;
}

// Turns the dataset back into rows for the receipts, in dataset order. The values are listed in
// the order of SettlementRow's members, so a change there must be repeated here. DISCOUNT and
// MONEY_NO are passed on unconverted, because a conversion to a number would turn an empty value
// into 0.
std::vector<SettlementRow> TMonthCheckForm::Rows() const {
    std::vector<SettlementRow> rows;
    auto field = [this](const char* f) { return TQ_DateCheck.fieldIndex(QLatin1String(f)); };
    const int cls = field("CLASSNAME"), type = field("TYPENAME"), num = field("BOOK_NUM"),
              m = field("MONEY_M"), s = field("MONEY_S"), d = field("DISCOUNT"), no = field("MONEY_NO");
    for (int r = 0; r < TQ_DateCheck.recordCount(); ++r)
        rows.push_back({TQ_DateCheck.valueAt(r, cls).toString(), TQ_DateCheck.valueAt(r, type).toString(),
                        TQ_DateCheck.valueAt(r, num).toInt(), TQ_DateCheck.valueAt(r, m).toDouble(),
                        TQ_DateCheck.valueAt(r, s).toDouble(), TQ_DateCheck.valueAt(r, d),
                        TQ_DateCheck.valueAt(r, no)});
    return rows;
}

// The member, the label and the stored value are changed together here. Other code should go
// through this method, or the count on screen and the one found at the next start would differ.
void TMonthCheckForm::SetOpenBoxNum(int n) {
    openBoxNum_ = n;
    ST_OpenBoxNum->setText(QStringLiteral("无交易开箱：%1").arg(n));
    core::RegValue(QStringLiteral("POS_OPENBOXNUM"), QString::number(n), QStringLiteral("1"));
}

void TMonthCheckForm::Btn_OpenBoxClick() {
    if (!pos_.Ib_UseMoneyBox)
        return;
    // A device port gets "开箱"; the printer's job ports ("USB", "USB1") a job of their own pulse.
    core::ReceiptOutput(prnPort_).OpenDrawer(boxPort_);
    // The count goes up by one after the drawer command, so an exception thrown there leaves it as
    // it was.
    SetOpenBoxNum(openBoxNum_ + 1);
}

// A blank field counts as 0.00 and is shown that way before the question is asked.
void TMonthCheckForm::Et_PreMoneyEnter() {
    if (Et_PreMoney->text().trimmed().isEmpty())
        Et_PreMoney->setText(QStringLiteral("0.00"));
    const QString text = Et_PreMoney->text().trimmed();
    bool number = false;
    // The validator limits the characters, not their arrangement: "1-2" or "." can be typed, so
    // the text still has to be converted to find out whether it is a number.
    text.toDouble(&number);
    if (!number) {
        ui::ShowMessage(QStringLiteral("备用金“%1”不是有效的数字").arg(text));
        return;
    }
    // Only a yes saves the amount. It is stored as typed under the operator and machine, so "100"
    // is not turned into "100.00".
    if (ui::AskYesNo(QStringLiteral("备用金：") + text + QStringLiteral("   确认此数目吗？")))
        core::SetConfigValue(QStringLiteral("PREMONEY") + core::G().Gs_OperatorId + core::G().MACHINE_NO,
                             text);
}

// Receipt A through the port: the drawer count starts again only when every part reached it.
void TMonthCheckForm::PrintReceiptA() {
    const core::ReceiptOutput out(prnPort_);
    const QStringList calls = ReceiptA(Rows(), Head(), pos_.PaperWidth(), prnPort_);
    bool sent = true;
    // With drawer type "0" the pulse goes to the printer port ahead of the text. If it fails, no
    // part is printed.
    if (pos_.Ib_UseMoneyBox && pos_.Is_BoxDrvType == u"0")
        sent = out.Pulse(prnPort_);
    // The pause comes before the second and each later part, so a receipt of three parts asks
    // twice. The first part that fails ends the loop.
    for (int i = 0; i < calls.size() && sent; ++i) {
        if (i > 0)
            ui::ShowMessage(QStringLiteral("按键继续打印..."));
        sent = out.Print(calls[i]);
    }
    if (sent && pos_.Ib_UseMoneyBox)
        SetOpenBoxNum(0);
}

// The drawer pulse travels in the same job as the text; it is empty when no drawer is in use or
// its type is not "0". join only puts line ends between lines, so the last one is added
// separately. The drawer count starts again only after a successful print.
void TMonthCheckForm::PrintReceiptB() {
    const QByteArray pulse =
        pos_.Ib_UseMoneyBox && pos_.Is_BoxDrvType == u"0" ? core::DrawerPulse() + "\r\n" : QByteArray();
    const QString text = ReceiptB(Rows(), Head()).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (core::ReceiptOutput(QStringLiteral("USB")).Print(text, pulse) && pos_.Ib_UseMoneyBox)
        SetOpenBoxNum(0);
}

void TMonthCheckForm::PrintReceiptC() {
    const QString port = prnPort_;
    const core::ReceiptOutput out(port);
    const bool pulse = pos_.Ib_UseMoneyBox && pos_.Is_BoxDrvType == u"0";
    // The kind of port decides how the drawer pulse is sent: a parallel port gets it before the
    // text on the drawer port, a text job carries it with the text, and any other port gets it
    // only after a successful print. Unlike the other two receipts, this one does not change the
    // drawer count.
    switch (out.port()) {
    case core::ReceiptPort::Parallel:
        if (pulse)
            out.Pulse(boxPort_);
        out.Print(ReceiptC(Rows(), Head(), pos_.PaperWidth(), false));
        break;
    case core::ReceiptPort::TextJob:
        out.Print(ReceiptC(Rows(), Head(), pos_.PaperWidth(), false),
                  pulse ? core::DrawerPulse() + "\r\n" : QByteArray());
        break;
    default:
        if (out.Print(ReceiptC(Rows(), Head(), pos_.PaperWidth(), true)) && pulse)
            out.Pulse(port);
    }
}

void TMonthCheckForm::BtnPrintClick() {
    // What prints is the last run's result, in that run's mode.
    const QString& mode = lastMode_;
    const QString port = prnPort_;
    // A settlement by retail class prints as receipt A or B when a receipt printer is in use.
    // Plain retail takes receipt C unless the port starts with "COM".
    if (!mode.isEmpty() && mode == kModeRetailClass) {
        // Drawer type "1" is opened here through the drawer port. Type "0" is left to the receipt
        // methods, so the two tests must stay exclusive or the drawer would be pulsed twice.
        if (pos_.Ib_UseMoneyBox && pos_.Is_BoxDrvType == u"1")
            core::ReceiptOutput(port).Pulse(boxPort_);
        // Only the exact port "USB" leads to receipt B; "USB1" counts as another port and takes
        // receipt A.
        if (pos_.IB_UseComPrinter && port != u"USB")
            return PrintReceiptA();
        if (pos_.IB_UseComPrinter)
            return PrintReceiptB();
    } else if (mode == kModeRetail && pos_.IB_UseComPrinter && !port.startsWith(QStringLiteral("COM"))) {
        return PrintReceiptC();
    }
    // Other modes, and printing without a receipt printer, end up here. So does an empty mode, for
    // which MakePrintWindow asks the clerk to run the settlement first.
    ExecPrint(MakePrintWindow());
}

// Costing takes only an end from the form: the start date plays no part. With several stores and
// the tick off, no store is given and the criteria keep their default.
void TMonthCheckForm::Btn_CalMoneyPfClick() {
    CostingCriteria c;
    c.end = core::PeriodEnd(QDateTime(DTP_DEnd->date(), DTP_TEnd->time()), core::PeriodUnit::Second);
    if (core::G().Gi_StoreCnt <= 1 || cbx_store->isChecked()) // the tick hidden or on
        c.storeNo = Is_QryStoreNO;
    const CostingResult r = RunCosting(c);
    ui::ShowMessage(
        QStringLiteral("毛利计算完毕：销售/销退单 %1 张，进货退货单 %2 张").arg(r.sales).arg(r.returns));
}

// Counted on request only. The form's period and store are not passed, so the number does not
// depend on what is selected.
void TMonthCheckForm::Btn_NoCalRecClick() {
    Lbl_NoCalRec->setText(QString::number(CountUncosted()));
}

} // namespace accounts
