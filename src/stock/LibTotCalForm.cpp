/*
 * Calculates what the stock is worth in money as an opening value plus the net movement since that
 * opening was recorded. The opening is either read from stock or count records, or restored from
 * the settings. It then sits in the window's labels, and the calculation parses those label texts
 * back into a time and a number, so the labels are the working state and not just display. One
 * calculation runs with no end time and another runs up to a chosen date. Their breakdown fills
 * the left grid, while the right grid lists values recorded earlier.
 */
#include "stock/LibTotCalForm.h"
#include "ui/GuardedConnect.h"

#include "core/OpLog.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "orders/HandlerGuard.h"
#include "stock/FigureLabel.h"
#include "stock/StockValue.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace stock {

namespace {

// Sets the caller's label member through the reference and also returns it, so a figure can be
// created and placed in a layout in one expression.
QLabel* valueLabel(QWidget* parent, QLabel*& label, const char* name) {
    return NewFigureLabel(parent, label, name, QStringLiteral("0.00"), 140);
}

// Column layout of the in-memory breakdown list. Opening the list with this shape and no rows also
// empties it, which is how each calculation starts afresh.
QSqlRecord resultShape() {
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("TYPENAME"), QMetaType(QMetaType::QString)));
    shape.append(QSqlField(QStringLiteral("MONEY_S"), QMetaType(QMetaType::Double)));
    return shape;
}

// The field names must match those in resultShape, since the grid finds its values by name.
constexpr ui::GridColumn kResultColumns[] = {{"TYPENAME", "类别"}, {"MONEY_S", "合计"}};
// The recorded amount is shown from the log's ORDER_NO field. Its caption here is just the
// starting one; cb_SelTypeChange replaces it when another kind of record is chosen.
constexpr ui::GridColumn kLogColumns[] = {
    {"OP_DATE", "操作时间"}, {"ORDER_NO", "库存实洋"}, {"OP_NAME", "操作员"}};

} // namespace

TFM_LibTotCal::TFM_LibTotCal(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_LibTotCal"));
    setWindowTitle(QStringLiteral("库存实洋计算"));
    // Closing destroys the window, and figures that were calculated but not recorded go with it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* opening = new QGroupBox(QStringLiteral("期初库存"), this);
    auto* og = new QGridLayout(opening);
    rb_InDisc = new QRadioButton(QStringLiteral("按书目进货折扣计算期初库存实洋"), opening);
    rb_InDisc->setObjectName(QStringLiteral("rb_InDisc"));
    rb_AvgDisc = new QRadioButton(QStringLiteral("统一折扣计算期初库存实洋"), opening);
    rb_AvgDisc->setObjectName(QStringLiteral("rb_AvgDisc"));
    og->addWidget(rb_InDisc, 0, 0, 1, 2);
    og->addWidget(valueLabel(opening, ST_LibMS_InDisc, "ST_LibMS_InDisc"), 0, 2);
    og->addWidget(rb_AvgDisc, 1, 0);
    og->addWidget(ui::NewEdit(opening, Et_AvgDisc, "Et_AvgDisc", 10), 1, 1);
    Et_AvgDisc->setText(QStringLiteral("1.0"));
    Et_AvgDisc->setMaximumWidth(80);
    og->addWidget(valueLabel(opening, ST_LibMS_AvgDisc, "ST_LibMS_AvgDisc"), 1, 2);
    og->addWidget(ui::NewCombo(opening, cb_CalType, "cb_CalType", false), 2, 0);
    // The order matters: Btn_CalLibMMClick takes index 0 as current stock and any other index as
    // the count records.
    cb_CalType->addItems({QStringLiteral("当前库存"), QStringLiteral("当前盘点记录")});
    og->addWidget(
        ui::NewButton(opening, Btn_CalLibMM, "Btn_CalLibMM", QStringLiteral("&L读取期初库存实洋"), true), 2,
        1, 1, 2);
    ui::AddField(og, QStringLiteral("期初库存总码洋"), valueLabel(opening, ST_FstLibMM, "ST_FstLibMM"), 3, 0);
    ui::AddField(og, QStringLiteral("期初库存总实洋"), valueLabel(opening, ST_FstLibMS, "ST_FstLibMS"), 4, 0);
    og->addWidget(ui::NewButton(opening, Btn_Rec, "Btn_Rec", QStringLiteral("&R记录期初"), true), 4, 2);
    LbL_LastRecTime = new QLabel(opening);
    LbL_LastRecTime->setObjectName(QStringLiteral("LbL_LastRecTime"));
    ui::AddField(og, QStringLiteral("上次记录期初时间"), LbL_LastRecTime, 5, 0);

    auto* calc = new QGroupBox(QStringLiteral("库存实洋"), this);
    auto* cg = new QGridLayout(calc);
    cg->addWidget(new QLabel(QStringLiteral("进出实洋=进货实洋-进退实洋-销售成本+销退成本"), calc), 0, 0, 1,
                  3);
    ui::AddField(cg, QStringLiteral("进出实洋"), valueLabel(calc, ST_OrderMS, "ST_OrderMS"), 1, 0);
    ui::AddField(cg, QStringLiteral("库存实洋"), valueLabel(calc, ST_LibMS, "ST_LibMS"), 2, 0);
    cg->addWidget(ui::NewButton(calc, Btn_CalMoney, "Btn_CalMoney", QStringLiteral("&C计算库存实洋"), true),
                  2, 2);
    cg->addWidget(ui::NewButton(calc, Btn_RecMs, "Btn_RecMs", QStringLiteral("记录库存实洋"), true), 2, 3);
    cg->addWidget(ui::NewDate(calc, CT_To_Date, "CT_To_Date", QStringLiteral("yyyy年MM月dd日")), 3, 0);
    cg->addWidget(
        ui::NewButton(calc, Btn_CalTimeMs, "Btn_CalTimeMs", QStringLiteral("计算某时间库存实洋"), true), 3,
        1);
    ui::AddField(cg, QStringLiteral("某时库存实洋"), valueLabel(calc, ST_TimeLibMs, "ST_TimeLibMs"), 4, 0);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Opened empty before the grid is bound, so the columns exist before the first calculation.
    TQ_DateCheck.openRows(resultShape(), {});
    // Grouping is applied for display; the rows keep the plain number.
    TQ_DateCheck.setDisplayFormatter(QStringLiteral("MONEY_S"),
                                     [](const QVariant& v) { return GroupedMoneyText(v.toDouble()); });
    ui::BindRowListGrid(DBGrid1, &TQ_DateCheck, kResultColumns);

    auto* log = new QGroupBox(QStringLiteral("记录"), this);
    auto* lg = new QVBoxLayout(log);
    auto* lbar = new QHBoxLayout;
    lbar->addWidget(ui::NewCombo(log, cb_SelType, "cb_SelType", false));
    // Both order and wording matter. Btn_RecMsClick tests for index 0, and Btn_QueryClick puts 记录
    // before the text to form the record type, so choosing 期初实洋 looks up 记录期初实洋.
    cb_SelType->addItems({QStringLiteral("库存实洋"), QStringLiteral("期初实洋")});
    lbar->addWidget(ui::NewButton(log, Btn_Query, "Btn_Query", QStringLiteral("查询记录"), true));
    lbar->addStretch();
    lg->addLayout(lbar);
    DBGrid2 = new QTableView(log);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    TQ_Log.setDisplayFormatter(QStringLiteral("OP_DATE"), [](const QVariant& v) {
        return v.toDateTime().toString(QStringLiteral("yyyy年MM月dd日 hh:mm:ss"));
    });
    logModel_ = ui::BindRowListGrid(DBGrid2, &TQ_Log, kLogColumns);
    lg->addWidget(DBGrid2, 1);
    // Widths from the typical text of each column (the application's column fitting), not from
    // the rows: measuring every row of a long log would slow each opening.
    for (QTableView* grid : {DBGrid1, DBGrid2})
        grid->horizontalHeader()->setStretchLastSection(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ui::NewCheck(this, cbx_CalMoneyPfUseFstTime, "cbx_CalMoneyPfUseFstTime",
                                   QStringLiteral("计算毛利成本仅搜索期初时间以后的进货史")));
    bottom->addWidget(ui::NewButton(this, Btn_SetConf, "Btn_SetConf", QStringLiteral("设置"), true));
    bottom->addStretch();
    bottom->addWidget(ui::NewButton(this, Btn_Quit, "Btn_Quit", QStringLiteral("&O退出"), true));

    auto* left = new QVBoxLayout;
    left->addWidget(opening);
    left->addWidget(calc);
    left->addWidget(DBGrid1, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addWidget(log, 2);
    auto* root = new QVBoxLayout(this);
    root->addLayout(columns, 1);
    root->addLayout(bottom);

    // Connects a button to a member handler and runs it inside orders::guard, so the handlers need
    // no wrapping of their own.
    auto on = [this](QPushButton* b, void (TFM_LibTotCal::*handler)()) {
        ui::connectGuarded(b, &QPushButton::clicked, this,
                           [this, handler] { orders::guard([&] { (this->*handler)(); }); });
    };
    on(Btn_CalLibMM, &TFM_LibTotCal::Btn_CalLibMMClick);
    on(Btn_Rec, &TFM_LibTotCal::Btn_RecClick);
    on(Btn_CalMoney, &TFM_LibTotCal::Btn_CalMoneyClick);
    on(Btn_CalTimeMs, &TFM_LibTotCal::Btn_CalTimeMsClick);
    on(Btn_RecMs, &TFM_LibTotCal::Btn_RecMsClick);
    on(Btn_Query, &TFM_LibTotCal::Btn_QueryClick);
    on(Btn_SetConf, &TFM_LibTotCal::Btn_SetConfClick);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    // Connected after the combo is filled and logModel_ is set: adding the first items moves the
    // index from -1 to 0, and the handler would then use the model before it exists.
    ui::connectGuarded(cb_SelType, &QComboBox::currentIndexChanged, this, &TFM_LibTotCal::cb_SelTypeChange);
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({Et_AvgDisc, this});
    // Enter in the date field runs the dated calculation, the same as its button.
    keys->onEnter(CT_To_Date, [this] { orders::guard([this] { Btn_CalTimeMsClick(); }); });

    // Comes last because it fills controls and opens the log list, all of which must exist by now.
    orders::guard([this] { formCreate(); });
}

TFM_LibTotCal::~TFM_LibTotCal() = default;

// Restores the last recorded opening from the settings, so a calculation can run without reading
// the opening again.
void TFM_LibTotCal::formCreate() {
    Ii_CalTimeMs = 0;
    CT_To_Date->setDate(QDate::currentDate());
    cbx_CalMoneyPfUseFstTime->setChecked(
        core::GetConfigFlag(StockValueKeys::CostingAfterOpening, QStringLiteral("0")));
    // With no opening recorded yet, the period starts in 2000. The text has to stay readable by
    // RecordedTime, because calculate parses it from this label.
    LbL_LastRecTime->setText(
        core::GetConfigValue(StockValueKeys::OpeningTime, QStringLiteral("2000/01/01 00:00:00")));
    ST_FstLibMM->setText(core::GetConfigValue(StockValueKeys::OpeningListValue, QStringLiteral("0.00")));
    ST_FstLibMS->setText(core::GetConfigValue(StockValueKeys::OpeningRealValue, QStringLiteral("0.00")));
    // Uniform discount is chosen just for a stored 0. A missing setting defaults to 1 and, like
    // any other value, selects the purchase discount.
    const bool uniform =
        core::GetConfigValue(StockValueKeys::OpeningByPurchaseDiscount, QStringLiteral("1")).trimmed() ==
        u"0";
    (uniform ? rb_AvgDisc : rb_InDisc)->setChecked(true);
    // Matches the record kind selected at first in cb_SelType, index 0.
    OpenValueRecords(TQ_Log, core::OpLogType::RecordStockValue);
}

// Reads the opening under both discount methods and shows the two results side by side; the
// selected radio button decides which becomes the opening total used by calculate. Nothing is
// stored until Btn_RecClick.
void TFM_LibTotCal::Btn_CalLibMMClick() {
    bool ok = false;
    const double discount = Et_AvgDisc->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(discount)) {
        ui::ShowMessage(QStringLiteral("统一折扣必须是数字"));
        Et_AvgDisc->setFocus();
        return;
    }
    const OpeningSource source =
        cb_CalType->currentIndex() == 0 ? OpeningSource::Stock : OpeningSource::OpenCounts;
    const StockOpening o = ReadOpening(source, core::G().Gs_StoreNo, discount);
    ST_FstLibMM->setText(MoneyText(o.listValue));
    ST_LibMS_InDisc->setText(MoneyText(o.byPurchaseDiscount));
    ST_LibMS_AvgDisc->setText(MoneyText(o.byUniformDiscount));
    ST_FstLibMS->setText(rb_InDisc->isChecked() ? ST_LibMS_InDisc->text() : ST_LibMS_AvgDisc->text());
}

void TFM_LibTotCal::Btn_RecClick() {
    if (!ui::AskYesNo(QStringLiteral("确认记录期初吗？最好在全部盘点后马上记录!")))
        return;
    // The period of this window's next calculation starts at the opening just recorded: the
    // movements before it are already in the new opening.
    LbL_LastRecTime->setText(RecordOpening(ST_FstLibMM->text(), ST_FstLibMS->text(), rb_InDisc->isChecked()));
}

// Fills the breakdown grid and returns the net movement and the resulting stock value. An invalid
// until means no end time was given. On false the caller must not use the outputs: net may already
// be set while value is not.
bool TFM_LibTotCal::calculate(const QDateTime& until, double& net, double& value) {
    // Cleared before the checks, so an unreadable opening time leaves an empty grid and not the
    // previous breakdown.
    TQ_DateCheck.openRows(resultShape(), {});
    const QDateTime after = RecordedTime(LbL_LastRecTime->text());
    if (!after.isValid()) {
        ui::ShowMessage(QStringLiteral("上次记录期初时间不是有效的时间：%1").arg(LbL_LastRecTime->text()));
        return false;
    }
    const QList<ValueRow> rows = StockMovements(core::G().Gs_StoreNo, after, until);
    for (const ValueRow& r : rows) {
        TQ_DateCheck.append();
        TQ_DateCheck.setValue(QStringLiteral("TYPENAME"), r.typeName);
        TQ_DateCheck.setValue(QStringLiteral("MONEY_S"), r.amount);
        TQ_DateCheck.post();
    }
    TQ_DateCheck.first();
    net = NetMovement(rows);
    bool ok = false;
    const double opening = ST_FstLibMS->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(opening)) {
        ui::ShowMessage(QStringLiteral("期初库存总实洋必须是数字"));
        return false;
    }
    // For example, an opening of 1000.00 and a net movement of -150.00 give 850.00.
    value = net + opening;
    return true;
}

void TFM_LibTotCal::Btn_CalMoneyClick() {
    double net = 0, value = 0;
    if (!calculate({}, net, value))
        return;
    ST_OrderMS->setText(MoneyText(net));
    ST_LibMS->setText(MoneyText(value));
}

void TFM_LibTotCal::Btn_CalTimeMsClick() {
    Ii_CalTimeMs = 1;
    double net = 0, value = 0;
    // The chosen date is turned into a period end by PeriodEnd before it limits the movements.
    const bool ok = calculate(core::PeriodEnd(CT_To_Date->date()), net, value);
    Ii_CalTimeMs = 0;
    if (!ok)
        return;
    // The net movement label is shared with Btn_CalMoneyClick and shows whichever ran last. The
    // dated value has its own label, so ST_LibMS, which Btn_RecMsClick records, is left unchanged.
    ST_OrderMS->setText(MoneyText(net));
    ST_TimeLibMs->setText(MoneyText(value));
}

void TFM_LibTotCal::Btn_RecMsClick() {
    RecordStockValue(ST_LibMS->text());
    // The list is reloaded to show the new record when stock values are selected; opening records
    // are not affected by it.
    if (cb_SelType->currentIndex() == 0)
        Btn_QueryClick();
}

void TFM_LibTotCal::Btn_QueryClick() {
    OpenValueRecords(TQ_Log, QStringLiteral("记录") + cb_SelType->currentText());
}

void TFM_LibTotCal::cb_SelTypeChange() {
    logModel_->setCaption(QStringLiteral("ORDER_NO"), cb_SelType->currentText());
}

// Ticking the box changes nothing by itself; the choice is stored here, after confirmation, and
// formCreate reads it back when the window is next opened.
void TFM_LibTotCal::Btn_SetConfClick() {
    if (!ui::AskYesNo(QStringLiteral("确认设置吗?")))
        return;
    core::SetConfigFlag(StockValueKeys::CostingAfterOpening, cbx_CalMoneyPfUseFstTime->isChecked());
}

} // namespace stock
