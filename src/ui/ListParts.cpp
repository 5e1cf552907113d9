/*
 * Builds the pieces the small list windows and entry dialogs share: a list that can be seen as
 * report or icons, a tool bar and two helpers for edits. The list keeps its rows in one item model
 * which both stacked views show, with a common selection model, so adding, changing or choosing a
 * row acts on both at once. Columns have to be set before rows are added, since a new row gets its
 * cells by the model's column count. The helpers work through objects owned by the edit, an event
 * filter and a validator.
 */
#include "ui/ListParts.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace ui {

ReportListView::ReportListView(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("ListView1"));
    model_ = new QStandardItemModel(this);

    report_ = new QTableView(this);
    report_->setObjectName(QStringLiteral("ListView1Report"));
    report_->setModel(model_);
    report_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report_->setSelectionBehavior(QAbstractItemView::SelectRows);
    report_->setSelectionMode(QAbstractItemView::SingleSelection);
    report_->verticalHeader()->hide();
    report_->horizontalHeader()->setStretchLastSection(true);
    report_->setShowGrid(false);

    icons_ = new QListView(this);
    icons_->setObjectName(QStringLiteral("ListView1Icons"));
    icons_->setModel(model_);
    // Has to follow both setModel calls, because setModel gives a view a fresh selection model and
    // would undo the sharing.
    icons_->setSelectionModel(report_->selectionModel());
    icons_->setViewMode(QListView::IconMode);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setSelectionBehavior(QAbstractItemView::SelectRows);
    icons_->setSelectionMode(QAbstractItemView::SingleSelection);
    icons_->setIconSize(QSize(32, 32));
    icons_->setGridSize(QSize(110, 64));
    icons_->setWordWrap(true);

    addWidget(report_);
    addWidget(icons_);
    setCurrentWidget(report_);
}

void ReportListView::setColumns(const QList<QPair<QString, int>>& columns) {
    // The count comes first: the model refuses header data for a column it doesn't have.
    model_->setColumnCount(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        model_->setHeaderData(c, Qt::Horizontal, columns[c].first);
        if (columns[c].second > 0)
            report_->setColumnWidth(c, columns[c].second);
    }
}

int ReportListView::count() const {
    return model_->rowCount();
}

// Texts are fitted to the columns: with three columns and two texts the third cell is empty, and a
// fourth text would be ignored.
int ReportListView::addItem(const QStringList& texts, const QVariant& data) {
    QList<QStandardItem*> items;
    for (int c = 0; c < model_->columnCount(); ++c)
        items << new QStandardItem(c < texts.size() ? texts[c] : QString());
    if (!items.isEmpty()) {
        items.front()->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
        // Kept on the first cell only, which is where data() looks for it.
        items.front()->setData(data, Qt::UserRole);
    }
    model_->appendRow(items);
    return model_->rowCount() - 1;
}

// Only the texts change, so the row's icon and data stay, as do cells beyond the given texts. The
// row must exist.
void ReportListView::setItem(int row, const QStringList& texts) {
    for (int c = 0; c < model_->columnCount() && c < texts.size(); ++c)
        model_->item(row, c)->setText(texts[c]);
}

// A row or column out of range, such as the -1 of selectedRow(), gives an empty string.
QString ReportListView::text(int row, int column) const {
    const QStandardItem* item = model_->item(row, column);
    return item ? item->text() : QString();
}

QVariant ReportListView::data(int row) const {
    const QStandardItem* item = model_->item(row, 0);
    return item ? item->data(Qt::UserRole) : QVariant();
}

void ReportListView::removeItem(int row) {
    // The rows below move up by one, so indexes addItem returned for them no longer fit.
    model_->removeRow(row);
}

void ReportListView::clear() {
    // Removes rows only; the model's own clear() would take the columns and captions too.
    model_->removeRows(0, model_->rowCount());
}

int ReportListView::selectedRow() const {
    // A chosen row yields one index per column, all with the same row number, so the first is
    // enough.
    const QModelIndexList chosen = report_->selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? -1 : chosen.front().row();
}

void ReportListView::selectRow(int row) {
    report_->selectRow(row);
}

void ReportListView::setViewStyle(ViewStyle style) {
    setCurrentWidget(style == ViewStyle::Report ? static_cast<QWidget*>(report_) : icons_);
}

ReportListView::ViewStyle ReportListView::viewStyle() const {
    return currentWidget() == report_ ? ViewStyle::Report : ViewStyle::Icon;
}

QToolBar* MakeListToolBar(QWidget* parent, ListToolButtons& buttons) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString& text, const char* name) {
        auto* button = new QToolButton(bar);
        button->setText(text);
        button->setObjectName(QLatin1String(name));
        bar->addWidget(button);
        return button;
    };
    // The letter after & becomes the button's shortcut, here Alt+A.
    buttons.AddBtn = add(QStringLiteral("&A增加"), "AddBtn");
    buttons.ModifyBtn = add(QStringLiteral("&U修改"), "ModifyBtn");
    buttons.DeleteBtn = add(QStringLiteral("&D删除"), "DeleteBtn");
    bar->addSeparator();
    buttons.BIconBtn = add(QStringLiteral("&I图标"), "BIconBtn");
    buttons.ListBtn = add(QStringLiteral("&L列表"), "ListBtn");
    bar->addSeparator();
    buttons.ExitBtn = add(QStringLiteral("&X退出"), "ExitBtn");
    return bar;
}

namespace {

class EnterMovesFocusFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The focus moves as a Tab would move it, along the dialog's tab order.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                // The Tab passes through this filter too and falls out at the bottom, so the edit
                // handles it normally.
                QCoreApplication::sendEvent(watched, &tab);
                return true;
            }
        }
        return false;
    }
};

} // namespace

void EnterMovesFocus(QLineEdit* edit) {
    // The edit owns the filter, which goes when the edit does.
    edit->installEventFilter(new EnterMovesFocusFilter(edit));
}

void AcceptDigitsOnly(QLineEdit* edit, int maxDigits) {
    edit->setMaxLength(maxDigits);
    // With maxDigits 4 the pattern is [0-9]{0,4}; the lower bound 0 lets the edit be emptied.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit));
}

} // namespace ui
