/*
 * Builds and wires the pieces that order windows have in common. Widgets are created under the
 * caller's form and handed back through reference parameters, so the window's own pointers are
 * filled. Changes of the lines dataset and moves in the grid reach the window through callbacks it
 * supplies. The filter bar keeps a condition list and a combo in step, and its check box decides
 * whether those conditions hide grid rows or narrow the book lookup. Creation comes first: the
 * bar's Build before its other methods, the totals rows before the figures put in them, and the
 * grid's model before its wiring.
 */
#include "orders/OrderFormParts.h"
#include "ui/GuardedConnect.h"

#include "core/BookLookup.h"
#include "core/RunState.h"
#include "core/StoreLibs.h"
#include "db/DbError.h"
#include "orders/SellLinesModel.h"
#include "orders/TotalsFigures.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace orders {

namespace {
// Closed or empty lines are not read, so the request keeps its default book fields. The selType of
// -1 is replaced only for a sales-side partner in OpenOrderBookHistory.
core::BookHistoryRequest historyBookOf(const db::Dataset& lines) {
    core::BookHistoryRequest r;
    r.selType = -1;
    if (lines.isOpen() && !lines.isEmpty()) {
        r.bookId = lines.asInteger(QStringLiteral("book_id"));
        r.bookName = lines.asString(QStringLiteral("book_name"));
        r.isbn = lines.asString(QStringLiteral("isbn"));
    }
    return r;
}
} // namespace

// The receiver must not be null, as its window is asked for below. A partner counts only with a
// positive id and a name that is not blank; otherwise the history opens for the book alone.
void OpenOrderBookHistory(core::IBookReceiver* receiver, QPointer<QWidget>& kept, const db::Dataset& lines,
                          int clientId, const QString& clientName, bool salesSide) {
    core::BookHistoryRequest r = historyBookOf(lines);
    r.receiver = receiver;
    if (clientId > 0 && !clientName.trimmed().isEmpty()) {
        r.clientId = clientId;
        r.clientName = clientName;
        // The sales side lists the partner's sales at once; the purchase side keeps the kind.
        if (salesSide) {
            r.selType = 3;
            r.run = true;
        }
    }
    // The window kept so far goes in and the one returned is kept. The QPointer turns null when
    // that window is destroyed, so a closed history leaves no dangling pointer.
    kept = core::OpenBookHistory(receiver->ReceiverWindow(), r, kept);
}

// Does nothing when the history is closed, the link is off or the current line has no positive
// book id, so an empty order leaves the history on its last book. The request carries no partner
// and no receiver.
void RefreshOrderBookHistory(const QPointer<QWidget>& kept, bool linked, const db::Dataset& lines) {
    if (!kept || !linked)
        return;
    core::BookHistoryRequest r = historyBookOf(lines);
    if (r.bookId <= 0)
        return;
    r.run = true;
    core::OpenBookHistory(nullptr, r, kept);
}

QPushButton* MakeOrderButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in a field
    // could then press it.
    b->setAutoDefault(false);
    // A mouse click does not move the focus here, so it does not by itself trigger the leave
    // handling of the field being edited.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// The form must not have a layout yet, because this one is installed on it. Adding the parts to it
// also makes the form their parent.
void LayOutOrderWindow(QWidget* form, QLabel*& Img_Kind, std::initializer_list<QPushButton*> toolbar,
                       QWidget* header, QWidget* lines, QWidget* totals) {
    auto* top = new QVBoxLayout(form);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(3);
    auto* bar = new QHBoxLayout;
    Img_Kind = new QLabel(form);
    Img_Kind->setObjectName(QStringLiteral("Img_Kind"));
    Img_Kind->setMaximumSize(64, 40);
    Img_Kind->setScaledContents(true);
    bar->addWidget(Img_Kind);
    for (QPushButton* b : toolbar)
        bar->addWidget(b);
    bar->addStretch();
    top->addLayout(bar);
    top->addWidget(header);
    // The stretch of 1 gives the lines all the extra height when the window grows; the other parts
    // keep their own.
    top->addWidget(lines, 1);
    top->addWidget(totals);
}

// The callback is called without a test, so it must not be empty.
OrderLinesDelegate::OrderLinesDelegate(QObject* parent, std::function<void()> enter)
    : db::DatasetDelegate(parent), enter_(std::move(enter)) {}

// Handles Return and the keypad Enter before the base delegate sees them; every other event takes
// the base path.
bool OrderLinesDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* editor = qobject_cast<QWidget*>(object);
            // The value is committed while the editor is still open, because closing it lets the
            // view dispose of it. The result decides whether to move on: a refused value closes
            // the editor but leaves the current cell where it is.
            const bool taken = commit(editor);
            // NoHint keeps the view from choosing the next cell itself; that is left to the
            // callback.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (taken)
                enter_();
            // Ending the event here keeps the base class from committing the same value again,
            // which would report a refusal twice.
            return true;
        }
    }
    return db::DatasetDelegate::eventFilter(object, event);
}

QTableView* MakeOrderLinesGrid(QWidget* form, QGroupBox*& GB_Lines, std::function<void()> enter) {
    GB_Lines = new QGroupBox(form);
    GB_Lines->setObjectName(QStringLiteral("GB_Lines"));
    auto* v = new QVBoxLayout(GB_Lines);
    v->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QTableView(GB_Lines);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    // ConnectOrderLinesGrid sets these same triggers again when whole-line selection ends, so a
    // change here must be made there too.
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
    // A view does not own its delegate, so the form is given as parent and deletes it.
    grid->setItemDelegate(new OrderLinesDelegate(form, std::move(enter)));
    v->addWidget(grid);
    return grid;
}

// The list order becomes the column order. Read-only marks are only ever set here, so a field
// marked by an earlier call stays closed even if a later call leaves it out.
void ShowOrderLineColumns(SellLinesModel* model, const QList<std::pair<QString, QString>>& columns,
                          std::initializer_list<const char*> readOnly) {
    QStringList fields;
    for (const auto& [field, title] : columns) {
        fields << field;
        model->setCaption(field, title);
    }
    model->setVisibleFields(fields);
    for (const char* f : readOnly)
        model->setFieldReadOnly(QLatin1String(f), true);
}

// The five signals are connected separately, so an action that raises two of them runs the
// callback twice. It should give the same result when repeated.
void OnOrderLinesChanged(db::Dataset& lines, QObject* context, const std::function<void()>& changed) {
    ui::connectGuarded(&lines, &db::Dataset::rowChanged, context, changed);
    ui::connectGuarded(&lines, &db::Dataset::rowsChanged, context, changed);
    ui::connectGuarded(&lines, &db::Dataset::rowInserted, context, changed);
    ui::connectGuarded(&lines, &db::Dataset::rowRemoved, context, changed);
    ui::connectGuarded(&lines, &db::Dataset::reset, context, changed);
}

// The mark is captured by reference and must live as long as the context, whose destruction ends
// the connection. Passing between Edit and Insert keeps the mark.
void ClearRefusalMarkOutOfEdit(db::Dataset& lines, QObject* context, bool& mark) {
    QObject::connect(&lines, &db::Dataset::stateChanged, context, [&mark](db::Dataset::State state) {
        if (state != db::Dataset::State::Edit && state != db::Dataset::State::Insert)
            mark = false;
    });
}

// The grid must already have its model: setting a model gives the view a new selection model, and
// this connection belongs to the one present now. The lines and lastCol are held by reference and
// must outlive the connection.
void ConnectOrderLinesGrid(QObject* context, QTableView* grid, SellLinesModel* model,
                           const db::Dataset& lines, QString& lastCol, QCheckBox* lineSele,
                           std::function<void(const QString&)> columnLeft) {
    ui::connectGuarded(grid->selectionModel(), &QItemSelectionModel::currentChanged, context,
                       [model, &lines, &lastCol, columnLeft = std::move(columnLeft)](
                           const QModelIndex& current, const QModelIndex& previous) {
                           // Going from column 3 to column 5 in row 2 reports the field of column
                           // 3. Going to row 3 reports nothing, even when the column changes too.
                           if (previous.isValid() && current.column() != previous.column() &&
                               previous.row() == current.row()) {
                               // A column without a field gives a negative index and is not
                               // reported. Names are passed in lower case, so the callback must
                               // compare with lower-case names.
                               const int field = model->fieldOfColumn(previous.column());
                               if (field >= 0)
                                   columnLeft(lines.fieldName(field).toLower());
                           }
                           // When the grid loses its current cell, as on emptying, the last title
                           // is kept.
                           if (current.isValid())
                               lastCol = model->headerData(current.column(), Qt::Horizontal).toString();
                       });
    // The grid's present mode is tested before the check box, so a double click always leads out
    // of whole-line selection, even if the box was cleared meanwhile.
    ui::connectGuarded(grid, &QTableView::doubleClicked, context, [grid, lineSele] {
        if (grid->selectionBehavior() == QAbstractItemView::SelectRows) {
            grid->setSelectionBehavior(QAbstractItemView::SelectItems);
            grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed);
        } else if (lineSele->isChecked()) {
            grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            // With whole lines selected, neither typing nor a double click may open a cell editor.
            grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
    });
}

// The returned struct holds plain pointers. The panel owns both rows through its layout, so they
// are valid only as long as the panel.
OrderTotalsRows MakeOrderTotalsRows(QWidget* form) {
    OrderTotalsRows rows;
    rows.panel = new QWidget(form);
    rows.panel->setObjectName(QStringLiteral("TotalsPanel"));
    auto* v = new QVBoxLayout(rows.panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    rows.figures = new QHBoxLayout;
    rows.figures->setSpacing(4);
    rows.payment = new QHBoxLayout;
    rows.payment->setSpacing(4);
    v->addLayout(rows.figures);
    v->addLayout(rows.payment);
    return rows;
}

// ST_LIB is a pointer to the window's pointer so that null can mean "no stock figure"; the other
// labels are always created.
void AddOrderFigures(const OrderTotalsRows& rows, QLabel*& ST_RecNum, QLabel** ST_LIB, QLabel*& ST_BookNum,
                     QLabel*& ST_MoneyM, QLabel*& ST_MoneyS, QLabel*& ST_DiscountSum,
                     QLabel*& ST_AveDiscount) {
    // Adds a caption and its figure as a pair and stores the new label in the caller's pointer.
    // The widest text is a sample of the longest value expected, not a starting value.
    auto figure = [&rows](QLabel*& l, const char* name, const QString& caption, const QString& widest) {
        rows.figures->addWidget(new QLabel(caption, rows.panel));
        l = MakeTotalsFigure(rows.panel, name, widest);
        rows.figures->addWidget(l);
        rows.figures->addSpacing(8);
    };
    const QString& money = WidestMoneyFigure();
    figure(ST_RecNum, "ST_RecNum", QStringLiteral("品种数"), QStringLiteral("99999"));
    if (ST_LIB)
        figure(*ST_LIB, "ST_LIB", QStringLiteral("库存"), QStringLiteral("999999/999999"));
    figure(ST_BookNum, "ST_BookNum", QStringLiteral("总数量"), QStringLiteral("9999999"));
    figure(ST_MoneyM, "ST_MoneyM", QStringLiteral("总码洋"), money);
    figure(ST_MoneyS, "ST_MoneyS", QStringLiteral("总实洋"), money);
    figure(ST_DiscountSum, "ST_DiscountSum", QStringLiteral("总折扣"), money);
    figure(ST_AveDiscount, "ST_AveDiscount", QStringLiteral("平均折扣"), QStringLiteral("0.000"));
    // The stretch must come last: it takes the spare width so that the figures stay together at
    // the left.
    rows.figures->addStretch();
}

// Caption and figure are hidden separately, so whoever shows the amount must show both.
void AddOrderMoneyNo(const OrderTotalsRows& rows, const QString& caption, QLabel*& Lb_MoneyNo,
                     QLabel*& ST_MoneyNo) {
    Lb_MoneyNo = new QLabel(caption, rows.panel);
    ST_MoneyNo = MakeTotalsFigure(rows.panel, "ST_MoneyNo", WidestMoneyFigure(), QStringLiteral("red"));
    ST_MoneyNo->setText(QStringLiteral("0.00"));
    rows.payment->addWidget(Lb_MoneyNo);
    rows.payment->addWidget(ST_MoneyNo);
    Lb_MoneyNo->setVisible(false);
    ST_MoneyNo->setVisible(false);
}

void AddOrderCash(const OrderTotalsRows& rows, const QString& cashCaption, QLineEdit*& Et_Cash,
                  QLineEdit*& Et_Change) {
    rows.payment->addWidget(new QLabel(cashCaption, rows.panel));
    Et_Cash = new QLineEdit(rows.panel);
    Et_Cash->setObjectName(QStringLiteral("Et_Cash"));
    Et_Cash->setMaximumWidth(100);
    // The pattern limits the characters only: no sign or letter can be typed, and an empty text is
    // accepted. The field is the validator's parent because setting a validator does not transfer
    // ownership.
    Et_Cash->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Et_Cash));
    rows.payment->addWidget(Et_Cash);
    rows.payment->addWidget(new QLabel(QStringLiteral("找赊"), rows.panel));
    Et_Change = new QLineEdit(rows.panel);
    Et_Change->setObjectName(QStringLiteral("Et_Change"));
    Et_Change->setMaximumWidth(100);
    Et_Change->setReadOnly(true);
    // Tab passes over the computed change, while a click still allows its text to be selected and
    // copied.
    Et_Change->setFocusPolicy(Qt::ClickFocus);
    rows.payment->addWidget(Et_Change);
}

QStringList OrderUptTypes() {
    return {QStringLiteral("其它信息"), QStringLiteral("备注"), QStringLiteral("购销方式"),
            QStringLiteral("货位号")};
}

QStringList OrderBookCodeKinds() {
    return {QStringLiteral("ISBN"),   QStringLiteral("名称"), QStringLiteral("名称简拼"),
            QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")};
}

// The members are references to the window's own pointers, so creating the controls here fills the
// window's fields. Qt takes the tab order from the order of creation, so controls must be created
// in the order they stand in the row.
QHBoxLayout* QryFilterBar::Build(QWidget* panel) {
    auto combo = [panel](QComboBox*& c, const char* name, int width) {
        c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(width);
    };
    combo(cb_QryItem, "cb_QryItem", 80);
    // Add passes the chosen text, not its index, to MakeQryCondition, so an entry reworded here
    // must be reworded there as well. The same holds for the signs below.
    cb_QryItem->addItems({QStringLiteral("书名"), QStringLiteral("出版社"), QStringLiteral("ISBN"),
                          QStringLiteral("自编号"), QStringLiteral("自定类别"), QStringLiteral("单价"),
                          QStringLiteral("备注"), QStringLiteral("其它信息"), QStringLiteral("购销方式"),
                          QStringLiteral("录入日期"), QStringLiteral("库存")});
    combo(cb_QrySign, "cb_QrySign", 60);
    cb_QrySign->addItems({QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="),
                          QStringLiteral("<>"), QStringLiteral("包含"), QStringLiteral("左匹配"),
                          QStringLiteral("右匹配")});
    Et_QryStr = new QLineEdit(panel);
    Et_QryStr->setObjectName(QStringLiteral("Et_QryStr"));
    Et_QryStr->setMinimumWidth(80);
    Btn_QryAdd = new QToolButton(panel);
    Btn_QryAdd->setObjectName(QStringLiteral("Btn_QryAdd"));
    Btn_QryAdd->setText(QStringLiteral("+"));
    Btn_QryDel = new QToolButton(panel);
    Btn_QryDel->setObjectName(QStringLiteral("Btn_QryDel"));
    Btn_QryDel->setText(QStringLiteral("-"));
    combo(cb_QryStr, "cb_QryStr", 160);
    cbx_IsFiltered = new QCheckBox(QStringLiteral("筛选条件"), panel);
    cbx_IsFiltered->setObjectName(QStringLiteral("cbx_IsFiltered"));
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (QWidget* w : std::initializer_list<QWidget*>{cb_QryItem, cb_QrySign, Et_QryStr, Btn_QryAdd,
                                                      Btn_QryDel, cb_QryStr, cbx_IsFiltered})
        row->addWidget(w);
    return row;
}

// A non-empty error text is the only sign of failure, and then neither the list nor the combo
// changes. The tick is passed along because the condition may be meant for the lines or for the
// lookup.
bool QryFilterBar::Add() {
    QString error;
    const QryCondition c = MakeQryCondition(cb_QryItem->currentText(), cb_QrySign->currentText(),
                                            Et_QryStr->text(), cbx_IsFiltered->isChecked(), error);
    if (!error.isEmpty()) {
        ui::ShowMessage(error);
        return false;
    }
    // List and combo grow together, so one index serves both. With two conditions present the new
    // one gets index 2 and becomes the chosen entry.
    Conditions << c;
    cb_QryStr->addItem(c.text);
    cb_QryStr->setCurrentIndex(cb_QryStr->count() - 1);
    return true;
}

// An empty combo has index -1 and is turned away. The upper bound guards the list should it be
// shorter than the combo.
bool QryFilterBar::Remove() {
    const int index = cb_QryStr->currentIndex();
    if (index < 0 || index >= Conditions.size())
        return false;
    Conditions.removeAt(index);
    cb_QryStr->removeItem(index);
    // The first remaining entry is chosen, whichever was removed; after the last one is gone the
    // index is -1.
    cb_QryStr->setCurrentIndex(cb_QryStr->count() > 0 ? 0 : -1);
    return true;
}

// The question comes only when the tick is cleared while conditions exist. Answering no keeps
// them, and from then on they narrow the book lookup instead of the lines.
void QryFilterBar::FilteredClicked(bool onlyUseOrderFilter) {
    const bool on = cbx_IsFiltered->isChecked();
    // With onlyUseOrderFilter conditions can be added only while the box is ticked; otherwise the
    // button's state is left alone.
    if (onlyUseOrderFilter)
        Btn_QryAdd->setEnabled(on);
    if (!on && !Conditions.isEmpty() && ui::AskYesNo(QStringLiteral("筛选条件同时清除吗？"))) {
        Conditions.clear();
        cb_QryStr->clear();
    }
}

// A tick without conditions does not count as filtering, so all lines stay visible.
bool QryFilterBar::IsFiltered() const {
    return cbx_IsFiltered->isChecked() && !Conditions.isEmpty();
}

// This looks at the tick alone, unlike IsFiltered, so the conditions serve either the lines or the
// lookup and never both.
core::SqlCondition QryFilterBar::LookupCondition() const {
    return cbx_IsFiltered->isChecked() ? core::SqlCondition{} : QryLookupCondition(Conditions);
}

// Each row is set to hidden or shown, so a call after filtering ends brings the hidden rows back.
// Grid row r must be dataset row r, and the call has to be repeated after the lines change.
void QryFilterBar::HideUnmatched(QTableView* grid, const db::Dataset& lines) const {
    const bool filtered = IsFiltered();
    for (int r = 0; r < lines.recordCount(); ++r)
        grid->setRowHidden(r, filtered && !LineMatches(lines, r, Conditions));
}

// The early return makes repeated calls harmless: a second one would add another cache and another
// reset connection.
void OpenGoneLibCells(SellLinesModel* model) {
    if (model->hasFieldOpenOn(QStringLiteral("lib_no")))
        return;
    // Read when a closed cell is first asked about after the lines were (re)loaded, not when the
    // window is built: a window may stand before it has a database to read.
    struct Libs {
        bool stale = true;
        std::vector<int> ids;
    };
    // Both lambdas share this cache, which lives as long as either of them does.
    auto libs = std::make_shared<Libs>();
    // A reset only marks the list as old, so each load costs at most one successful read, however
    // many cells are asked about.
    QObject::connect(model, &QAbstractItemModel::modelReset, model, [libs] { libs->stale = true; });
    model->setFieldOpenOn(QStringLiteral("lib_no"), [libs](const QVariant& value) {
        bool ok = false;
        const int no = value.toString().trimmed().toInt(&ok);
        // A blank or non-numeric value names no warehouse, so its cell is not opened.
        if (!ok)
            return false;
        if (libs->stale) {
            try {
                // If the read throws a DbError, stale stays true and the next cell asked about
                // tries again.
                libs->ids = core::StoreLibNos();
            } catch (const db::DbError&) {
                return false; // no list to tell by: the column stays as closed as it was
            }
            libs->stale = false;
        }
        // The binary search needs the ids in ascending order. With 1, 2 and 5 in the list, a line
        // naming 5 stays closed, while one naming 4 is opened.
        return !std::binary_search(libs->ids.begin(), libs->ids.end(), no);
    });
}

// The row is returned without a parent, so the caller must add it to a layout, which then owns it.
QHBoxLayout* OrderWidgetRow(std::initializer_list<QWidget*> widgets) {
    auto* h = new QHBoxLayout;
    h->setSpacing(4);
    for (QWidget* w : widgets)
        h->addWidget(w);
    return h;
}

} // namespace orders
