/*
 * Gathers recorded figures, a period and a scope from the window's boxes, hands them to
 * RunStockCheck and shows the returned rows in the upper grid. The constructor builds and connects
 * the widgets, then runs formCreate to fill them with stored or starting values. A calculation
 * reads the boxes afresh through readRecorded and readScope, and false from either ends the click
 * before anything is computed. The store is the exception: it is held in Is_QryStoreNO, which
 * cbx_storeClick keeps in step with the store boxes. The anomaly query shares the period with the
 * check but not its scope.
 */
#include "stock/TotCheckForm.h"
#include "ui/GuardedConnect.h"

#include "core/Lookups.h"
#include "core/Period.h"
#include "core/PosDeviceSettings.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "orders/HandlerGuard.h"
#include "stock/RedRows.h"
#include "stock/StockCheck.h"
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
#include <QRegularExpressionValidator>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace stock {

namespace {

// TYPENAME comes first here and in checkShape; the red-row test in the constructor reads column 0
// to recognise a row.
constexpr ui::GridColumn kCheckColumns[] = {
    {"TYPENAME", "类别"}, {"BOOK_NUM", "总数量"}, {"MONEY_M", "总码洋"}};

// Both the empty grid of the constructor and the result in BitBtn1Click are opened with this
// shape, so a row's values must come in this order: name, quantity, list value.
QSqlRecord checkShape() {
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("TYPENAME"), QMetaType(QMetaType::QString)));
    shape.append(QSqlField(QStringLiteral("BOOK_NUM"), QMetaType(QMetaType::Double)));
    shape.append(QSqlField(QStringLiteral("MONEY_M"), QMetaType(QMetaType::Double)));
    return shape;
}

// A recorded figure as typed; nullopt when the text is no number.
std::optional<double> numberOf(const QLineEdit* edit) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

} // namespace

TFM_TotCheck::TFM_TotCheck(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_TotCheck"));
    setWindowTitle(QStringLiteral("库存码洋校验"));
    // Closing the window deletes the object, so it has to be created on the heap and a pointer
    // kept to it is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* last = new QGroupBox(QStringLiteral("上次记录"), this);
    auto* lg = new QGridLayout(last);
    // NewEdit fills the member pointer passed to it; the validators and handlers below rely on
    // that. The other ui::New helpers are used the same way.
    ui::AddField(lg, QStringLiteral("上次库存数量"), ui::NewEdit(last, Et_LastLibNum, "Et_LastLibNum", 20), 0,
                 0);
    ui::AddField(lg, QStringLiteral("上次库存码洋"),
                 ui::NewEdit(last, Et_LastLibMoney, "Et_LastLibMoney", 20), 0, 2);
    ui::AddField(lg, QStringLiteral("上次分发未转数量"),
                 ui::NewEdit(last, Et_LastDistNum, "Et_LastDistNum", 20), 1, 0);
    ui::AddField(lg, QStringLiteral("上次分发未转码洋"),
                 ui::NewEdit(last, Et_LastDistMoney, "Et_LastDistMoney", 20), 1, 2);
    LbL_LastRecTime = new QLabel(last);
    LbL_LastRecTime->setObjectName(QStringLiteral("LbL_LastRecTime"));
    ui::AddField(lg, QStringLiteral("上次记录时间"), LbL_LastRecTime, 2, 0);
    LbL_LastLibTime = new QLabel(last);
    LbL_LastLibTime->setObjectName(QStringLiteral("LbL_LastLibTime"));
    ui::AddField(lg, QStringLiteral("上次记录库存时间"), LbL_LastLibTime, 2, 2);

    auto* period = new QGroupBox(QStringLiteral("校验范围"), this);
    auto* pg = new QGridLayout(period);
    const QString dateFormat = QStringLiteral("yyyy年MM月dd日");
    auto* from = new QHBoxLayout;
    from->addWidget(ui::NewDate(period, DTP_DBeg, "DTP_DBeg", dateFormat));
    DTP_TBeg = new QTimeEdit(period);
    DTP_TBeg->setObjectName(QStringLiteral("DTP_TBeg"));
    DTP_TBeg->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    from->addWidget(DTP_TBeg);
    // The date and time boxes share one field of the grid, so their row layout is wrapped in a
    // plain widget that can be added as a single field.
    auto* fromBox = new QWidget(period);
    from->setContentsMargins(0, 0, 0, 0);
    fromBox->setLayout(from);
    ui::AddField(pg, QStringLiteral("开始时间"), fromBox, 0, 0);
    auto* to = new QHBoxLayout;
    to->addWidget(ui::NewDate(period, DTP_DEnd, "DTP_DEnd", dateFormat));
    DTP_TEnd = new QTimeEdit(period);
    DTP_TEnd->setObjectName(QStringLiteral("DTP_TEnd"));
    DTP_TEnd->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    to->addWidget(DTP_TEnd);
    auto* toBox = new QWidget(period);
    to->setContentsMargins(0, 0, 0, 0);
    toBox->setLayout(to);
    ui::AddField(pg, QStringLiteral("结束时间"), toBox, 0, 2);
    ui::AddField(pg, QStringLiteral("书目编号"), ui::NewEdit(period, Et_BookId, "Et_BookId", 10), 1, 0);
    ui::AddField(pg, QStringLiteral("仓号"), ui::NewEdit(period, Et_LibNo, "Et_LibNo", 10), 1, 2);
    pg->addWidget(ui::NewCheck(period, cbx_store, "cbx_store", QStringLiteral("门市/分店")), 2, 0);
    pg->addWidget(ui::NewCombo(period, cb_storeList, "cb_storeList", false), 2, 1, 1, 3);

    // The patterns limit which characters can be typed, not their order: "1-2" passes the first
    // and "1.2.3" the second. Text placed with setText is not checked by them at all. That is why
    // readRecorded and readScope parse the boxes again.
    auto* quantities = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), this);
    auto* values = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+.-]*")), this);
    Et_LastLibNum->setValidator(quantities);
    Et_LastDistNum->setValidator(quantities);
    for (QLineEdit* e : {Et_LastLibMoney, Et_LastDistMoney, Et_BookId, Et_LibNo})
        e->setValidator(values);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Opened without rows so that the columns are defined before the grid is bound and before the
    // first calculation.
    TQ_DateCheck.openRows(checkShape(), {});
    // Fixed notation without decimals keeps large totals readable: the default number format would
    // turn 1234567 into 1.23457e+06.
    TQ_DateCheck.setDisplayFormatter(QStringLiteral("BOOK_NUM"),
                                     [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 0); });
    TQ_DateCheck.setDisplayFormatter(QStringLiteral("MONEY_M"),
                                     [](const QVariant& v) { return GroupedMoneyText(v.toDouble()); });
    db::DatasetModel* checkModel = ui::BindRowListGrid(DBGrid1, &TQ_DateCheck, kCheckColumns);
    // The difference row stands out in red: it is what the check is for.
    auto* red = new RedRows(
        [](const QModelIndex& i) { return i.sibling(i.row(), 0).data().toString() == u"差额"; }, DBGrid1);
    // The grid has to be given the proxy in place of the model it wraps, otherwise the red marking
    // would not show.
    red->setSourceModel(checkModel);
    DBGrid1->setModel(red);

    auto* anomalies = new QHBoxLayout;
    anomalies->addWidget(ui::NewCombo(this, cb_QryType, "cb_QryType", false));
    // Btn_QueryClick casts the position in this list to Anomaly, so the names must stay in the
    // order of that enum.
    cb_QryType->addItems(AnomalyNames());
    cb_QryType->setMinimumContentsLength(12);
    anomalies->addWidget(ui::NewButton(this, Btn_Query, "Btn_Query", QStringLiteral("&Q查询"), true));
    anomalies->addStretch();
    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setModel(&TQ_Anomaly);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QList<QPair<QString, QString>> captions{{"ORDER_NO", "单号"},     {"BOOK_ID", "书目编号"},
                                                  {"CTYPE", "单据类型"},    {"SELL_ORDER_NO", "销售单号"},
                                                  {"IN_PRICE", "进货单价"}, {"SELL_PRICE", "销售单价"}};
    // Captions go by field name and are set once here; Btn_QueryClick opens a new result each time
    // without setting them again.
    for (const auto& [field, caption] : captions)
        TQ_Anomaly.setCaption(field, caption);
    for (QTableView* grid : {DBGrid1, DBGrid2}) {
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        grid->horizontalHeader()->setStretchLastSection(true);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&S开始计算"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("&D记录本次值"), true));
    buttons->addWidget(ui::NewButton(this, Btn_RecLib, "Btn_RecLib", QStringLiteral("&R记录库存"), true));
    buttons->addStretch();
    buttons->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&O退出"), true));

    auto* top = new QHBoxLayout;
    top->addWidget(last);
    top->addWidget(period);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(DBGrid1, 3);
    root->addLayout(anomalies);
    root->addWidget(DBGrid2, 2);
    root->addLayout(buttons);

    // Connects a button to a member function run inside orders::guard. The slot copies the handler
    // pointer, because the parameter is gone by the time a click arrives.
    auto on = [this](QPushButton* b, void (TFM_TotCheck::*handler)()) {
        ui::connectGuarded(b, &QPushButton::clicked, this,
                           [this, handler] { orders::guard([&] { (this->*handler)(); }); });
    };
    on(BitBtn1, &TFM_TotCheck::BitBtn1Click);
    on(BitBtn3, &TFM_TotCheck::BitBtn3Click);
    on(Btn_RecLib, &TFM_TotCheck::Btn_RecLibClick);
    on(Btn_Query, &TFM_TotCheck::Btn_QueryClick);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // Ticking the box and choosing a store run the same handler, which reads both controls. The
    // two signals fire on user action, not when formCreate sets the controls from code.
    ui::connectGuarded(cbx_store, &QCheckBox::clicked, this, &TFM_TotCheck::cbx_storeClick);
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, &TFM_TotCheck::cbx_storeClick);
    ui::connectGuarded(&TQ_Anomaly, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    // Must run after the fields are created, since findChildren sees just the widgets that exist
    // by now: a field added further down would not be watched. The search goes into the group
    // boxes too, and QDateTimeEdit covers both the date and the time boxes.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QDateTimeEdit*>(w) || qobject_cast<QComboBox*>(w))
            keys->watch(w);
    keys->watch(this);
    keys->onEnter(cb_QryType, [this] { orders::guard([this] { Btn_QueryClick(); }); });

    // Comes last because formCreate writes into the widgets built above.
    orders::guard([this] { formCreate(); });
}

TFM_TotCheck::~TFM_TotCheck() = default;

void TFM_TotCheck::formCreate() {
    const core::RunState& g = core::G();
    // Set directly, because setChecked below does not emit clicked and so does not run
    // cbx_storeClick.
    Is_QryStoreNO = g.Gs_StoreNo;
    const bool stores = g.Gi_StoreCnt > 1;
    // The hidden state is more than looks: readScope takes a hidden cbx_store to mean a single
    // store.
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    if (stores) {
        core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);
        cbx_store->setChecked(true);
    }
    // The fallback texts parse as zero, so a first calculation with nothing recorded yet passes
    // readRecorded and works from 0.
    Et_LastLibNum->setText(core::GetConfigValue(StockCheckKeys::LastLibNum, QStringLiteral("0")));
    Et_LastLibMoney->setText(core::GetConfigValue(StockCheckKeys::LastLibMoney, QStringLiteral("0.00")));
    Et_LastDistNum->setText(core::GetConfigValue(StockCheckKeys::LastDistNum, QStringLiteral("0")));
    Et_LastDistMoney->setText(core::GetConfigValue(StockCheckKeys::LastDistMoney, QStringLiteral("0.00")));
    LbL_LastRecTime->setText(
        core::GetConfigValue(StockCheckKeys::LastRecordTime, QStringLiteral("00:00:00")));
    LbL_LastLibTime->setText(
        core::GetConfigValue(StockCheckKeys::LastSnapshotTime, QStringLiteral("00:00:00")));
    const QDate today = QDate::currentDate();
    DTP_DBeg->setDate(today);
    DTP_DEnd->setDate(today);
    // Together with today's date in both date boxes this spans the current day, from 00:00:00 to
    // 23:59:59.
    DTP_TBeg->setTime(QTime(0, 0, 0));
    DTP_TEnd->setTime(QTime(23, 59, 59));

    // Stations with a customer display show the check as a grey window of its own at the top left.
    if (core::PosDeviceSettings::Read().PosDisplay == u"1") {
        // A widget placed inside another does not paint its own background by default, so the
        // palette colour needs this to be visible there.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(p);
        setProperty("ownWindow", true);
        move(20, 0);
    }
}

void TFM_TotCheck::cbx_storeClick() {
    // The store number is the part of the entry before the first dash: "003-East" gives "003", and
    // an entry without a dash is taken whole. With the box unticked the station's own store
    // applies again.
    Is_QryStoreNO = cbx_store->isChecked() ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                           : core::G().Gs_StoreNo;
}

QDateTime TFM_TotCheck::periodStart() const {
    return QDateTime(DTP_DBeg->date(), DTP_TBeg->time());
}

QDateTime TFM_TotCheck::periodEnd() const {
    // The end goes through core::PeriodEnd in units of a second, the finest step the time box
    // shows; the start is used as entered.
    return core::PeriodEnd(QDateTime(DTP_DEnd->date(), DTP_TEnd->time()), core::PeriodUnit::Second);
}

bool TFM_TotCheck::readScope(CheckScope& scope) {
    // isHidden tells whether the box itself was hidden by formCreate. isVisible would also be
    // false while the whole window is not on screen.
    const bool storeBox = !cbx_store->isHidden();
    scope.storeNo = Is_QryStoreNO;
    // Three cases result. Without the store box, movementsOfStore is true and stockOfStore false;
    // with it ticked both are true; with it unticked both are false.
    scope.movementsOfStore = !storeBox || cbx_store->isChecked();
    scope.stockOfStore = storeBox && cbx_store->isChecked();
    for (auto [edit, target, name] :
         {std::tuple{Et_BookId, &scope.bookId, "书目编号"}, std::tuple{Et_LibNo, &scope.libNo, "仓号"}}) {
        // An empty box gives 0, the same as a typed 0, and "12" gives 12. Text like "1.5", or a
        // number too large for an int, is refused with a message. The scope may be partly filled
        // by then, so the caller must drop it when false comes back.
        const QString text = edit->text().trimmed();
        bool ok = true;
        *target = text.isEmpty() ? 0 : text.toInt(&ok);
        if (!ok) {
            ui::ShowMessage(QStringLiteral("%1必须是整数").arg(QString::fromUtf8(name)));
            edit->setFocus();
            return false;
        }
    }
    // The warehouse has been parsed by this point, so a malformed one is refused even without a
    // book. With no book and warehouse 3, libNo ends up 0.
    if (scope.bookId == 0)
        scope.libNo = 0; // a warehouse narrows a book's movements only
    return true;
}

bool TFM_TotCheck::readRecorded(double (&figures)[4]) {
    // The order fixes the indexes of figures: stock quantity, stock value, undistributed quantity,
    // undistributed value. BitBtn1Click passes them on in that order.
    const std::pair<QLineEdit*, const char*> recorded[] = {{Et_LastLibNum, "上次库存数量"},
                                                           {Et_LastLibMoney, "上次库存码洋"},
                                                           {Et_LastDistNum, "上次分发未转数量"},
                                                           {Et_LastDistMoney, "上次分发未转码洋"}};
    // Empty boxes are looked for in a pass of their own, so an empty last box is reported before a
    // malformed first one.
    for (const auto& [edit, name] : recorded) {
        if (edit->text().trimmed().isEmpty()) {
            ui::ShowMessage(QStringLiteral("上次数值不能为空"));
            edit->setFocus();
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> v = numberOf(recorded[i].first);
        if (!v) {
            ui::ShowMessage(QStringLiteral("%1必须是数字").arg(QString::fromUtf8(recorded[i].second)));
            recorded[i].first->setFocus();
            return false;
        }
        // When a later box fails, earlier entries are already written; the array counts only if
        // the method returns true.
        figures[i] = *v;
    }
    return true;
}

void TFM_TotCheck::BitBtn1Click() {
    double figures[4];
    if (!readRecorded(figures))
        return;
    CheckScope scope;
    if (!readScope(scope))
        return;
    const QList<CheckRow> rows =
        RunStockCheck({figures[0], figures[1], figures[2], figures[3]}, scope, periodStart(), periodEnd());
    QList<QVariantList> values;
    for (const CheckRow& r : rows)
        values.append({r.typeName, r.quantity, r.value});
    // Replaces the earlier rows. Refused input returns before this point, so the previous result
    // then stays on screen.
    TQ_DateCheck.openRows(checkShape(), values);
    TQ_DateCheck.first();
}

void TFM_TotCheck::BitBtn3Click() {
    // The next check reads these figures back as numbers: nothing else is recorded.
    double figures[4];
    // The parsed figures serve purely as a test here and are not used afterwards.
    if (!readRecorded(figures))
        return;
    // The texts go on as typed, so "0.00" is not shortened to "0". They come from the four boxes,
    // not from the rows of the last calculation.
    RecordCheckValues(Et_LastLibNum->text(), Et_LastLibMoney->text(), Et_LastDistNum->text(),
                      Et_LastDistMoney->text());
}

void TFM_TotCheck::Btn_RecLibClick() {
    // Takes nothing from the window: the store, period, book and warehouse boxes have no effect on
    // the snapshot.
    SnapshotStock();
}

void TFM_TotCheck::Btn_QueryClick() {
    // currentIndex is -1 when nothing is selected; max turns that into 0, the first anomaly kind.
    // Store, book and warehouse are not passed, so they do not narrow the list.
    const core::SqlCondition s =
        AnomalySql(static_cast<Anomaly>(std::max(0, cb_QryType->currentIndex())), periodStart(), periodEnd());
    TQ_Anomaly.open(core::MainDb(), s.text, s.params);
}

} // namespace stock
