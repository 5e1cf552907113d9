#include "db/DatasetModel.h"

#include "db/DbError.h"
#include "db/TypedNumber.h"

#include <QCoreApplication>
#include <QItemEditorFactory>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTableView>
#include <algorithm>
#include <typeinfo>
#include <utility>

namespace db {

namespace {

// Counts a commit in progress for as long as it lives, whatever ends it.
struct Depth {
    explicit Depth(int& counter) : counter_(counter) { ++counter_; }
    ~Depth() { --counter_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    int& counter_;
};

} // namespace

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
    rebuildColumns();
    connect(dataset, &Dataset::aboutToReset, this, [this] {
        datasetChanging_ = true;
        beginResetModel();
    });
    connect(dataset, &Dataset::reset, this, [this] {
        rebuildColumns(true);
        endResetModel();
        datasetChanging_ = false;
    });
    connect(dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) {
        datasetChanging_ = true;
        beginInsertRows({}, row, row);
    });
    connect(dataset, &Dataset::rowInserted, this, [this] {
        endInsertRows();
        datasetChanging_ = false;
    });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
        datasetChanging_ = true;
        beginRemoveRows({}, row, row);
    });
    connect(dataset, &Dataset::rowRemoved, this, [this] {
        endRemoveRows();
        datasetChanging_ = false;
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (!columns_.empty())
            emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
    });
    connect(dataset, &Dataset::rowsChanged, this, [this](int first, int last) {
        if (!columns_.empty() && first <= last)
            emit dataChanged(index(first, 0), index(last, int(columns_.size()) - 1));
    });
    connect(dataset, &Dataset::currentChanged, this, [this] { showCurrentInView(); });
    connect(dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        columns_.clear();
        columnNames_.clear();
        endResetModel();
    });
}

void DatasetModel::rebuildColumns(bool keepWhileClosed) {
    if (!dataset_ || !dataset_->isOpen()) {
        if (!keepWhileClosed) {
            columns_.clear();
            columnNames_.clear();
        }
        return;
    }
    columns_.clear();
    columnNames_.clear();
    if (visibleFields_.isEmpty()) {
        for (int f = 0; f < dataset_->fieldCount(); ++f)
            columns_.push_back(f);
    } else {
        for (const QString& name : visibleFields_) {
            const int f = dataset_->fieldIndex(name);
            if (f >= 0)
                columns_.push_back(f);
        }
    }
    for (const int f : columns_)
        columnNames_ << dataset_->fieldName(f);
}

void DatasetModel::setVisibleFields(const QStringList& fields) {
    beginResetModel();
    visibleFields_ = fields;
    rebuildColumns();
    endResetModel();
    showCurrentInView();
}

void DatasetModel::setCaption(const QString& field, const QString& caption) {
    captions_.insert(field.toUpper(), caption);
    const int column = columnOfField(field);
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setAlignment(const QString& field, Qt::Alignment alignment) {
    alignments_.insert(field.toUpper(), alignment & Qt::AlignHorizontal_Mask);
    const int column = columnOfField(field);
    if (column >= 0 && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment DatasetModel::alignment(int column) const {
    const int field = fieldOfColumn(column);
    if (field < 0)
        return Qt::AlignLeft;
    const auto it = alignments_.constFind(dataset_->fieldName(field).toUpper());
    if (it != alignments_.constEnd())
        return *it;
    const int type = dataset_->fieldType(field).id();
    const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double ||
                        type == QMetaType::Short || type == QMetaType::Float;
    return number ? Qt::AlignRight : Qt::AlignLeft;
}

void DatasetModel::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

int DatasetModel::fieldOfColumn(int column) const {
    if (!dataset_ || !dataset_->isOpen())
        return -1;
    return column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)] : -1;
}

int DatasetModel::columnOfField(const QString& field) const {
    if (!dataset_)
        return -1;
    const int f = dataset_->fieldIndex(field);
    for (size_t c = 0; f >= 0 && c < columns_.size(); ++c)
        if (columns_[c] == f)
            return int(c);
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataset_ || !dataset_->isOpen())
        return 0;
    return dataset_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return dataset_->displayText(index.row(), field);
    case Qt::EditRole:
        return dataset_->valueAt(index.row(), field);
    case Qt::TextAlignmentRole:
        return QVariant(alignment(index.column()) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnNames_.size())
        return {};
    const QString& name = columnNames_[section];
    return captions_.value(name.toUpper(), name);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !readOnly_)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || readOnly_ || !index.isValid() || index.row() >= rowCount())
        return false;
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return false;
    const auto range = ranges_.constFind(dataset_->fieldName(field).toUpper());
    if (range != ranges_.cend() && !value.isNull()) {
        const QString caption = headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        if (value.typeId() == QMetaType::QString) {
            ReadTypedNumber(value.toString(), caption, *range);
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok)
                CheckNumber(number, caption, *range);
        }
    }
    try {
        dataset_->setCurrentRow(index.row());
        dataset_->setValue(field, value);
        dataset_->post();
    } catch (const Abort&) {
        return false; // the event that refused has told the user why
    } catch (const TypedNumberError& e) {
        // Said with the column's caption, the name the clerk sees above the cell.
        const QString caption = captions_.value(dataset_->fieldName(field).toUpper());
        if (caption.isEmpty() || e.field() == caption)
            throw;
        QString text = e.text();
        text.replace(QStringLiteral("“%1”").arg(e.field()), QStringLiteral("“%1”").arg(caption));
        throw TypedNumberError(caption, e.typed(), text);
    }
    return true;
}

std::optional<NumberRange> DatasetModel::columnRange(int column) const {
    const int field = fieldOfColumn(column);
    if (field < 0 || !dataset_)
        return std::nullopt;
    const auto range = ranges_.constFind(dataset_->fieldName(field).toUpper());
    return range == ranges_.cend() ? std::nullopt : std::optional<NumberRange>(*range);
}

namespace {
// Marks the text editor of a whole-number field with a range.
constexpr char kWholeText[] = "wholeText";
} // namespace

QWidget* DatasetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    const std::optional<NumberRange> range = model ? model->columnRange(index.column()) : std::nullopt;
    if (!range || !range->integer)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(model->alignment(index.column()) | Qt::AlignVCenter);
    edit->setProperty(kWholeText, true);
    return edit;
}

namespace {
int commitDepth = 0; // commits of typed values in progress, in every grid
DatasetDelegate::RefusalTeller& refusalTeller() {
    static DatasetDelegate::RefusalTeller teller;
    return teller;
}

// What waits for the commit that raised it to be over, and whether a typed value was refused since
// the last telling. One list for every grid, so that a window tells it all at once before it asks.
std::vector<std::function<void()>>& pendingTellings() {
    static std::vector<std::function<void()>> tellings;
    return tellings;
}
bool refusedSinceTold = false;
bool tellingScheduled = false;

void scheduleTelling() {
    if (tellingScheduled)
        return;
    tellingScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            tellingScheduled = false;
            DatasetDelegate::tellPendingNow();
        },
        Qt::QueuedConnection);
}
} // namespace

void DatasetDelegate::setRefusalTeller(RefusalTeller teller) {
    refusalTeller() = std::move(teller);
}

bool DatasetDelegate::committing() {
    return commitDepth > 0;
}

void DatasetDelegate::tellAfterCommit(std::function<void()> tell) {
    pendingTellings().push_back(std::move(tell));
    scheduleTelling();
}

bool DatasetDelegate::tellPendingNow() {
    if (committing())
        return false;
    const bool refused = std::exchange(refusedSinceTold, false);
    // One at a time: a telling's box runs the event loop, and what is raised meanwhile comes after.
    while (!pendingTellings().empty()) {
        const std::function<void()> tell = std::move(pendingTellings().front());
        pendingTellings().erase(pendingTellings().begin());
        try {
            tell();
        } catch (...) {
            if (!pendingTellings().empty())
                scheduleTelling(); // the rest once the error has been shown
            throw;
        }
    }
    return refused;
}

bool DatasetDelegate::commitOpenEditor(QAbstractItemView* view) {
    if (!view)
        return true;
    const QModelIndex index = view->currentIndex();
    QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
    if (!editor)
        return true; // no cell being typed into
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
    auto* ours = dynamic_cast<DatasetDelegate*>(delegate);
    bool taken = true;
    if (ours)
        taken = ours->commit(editor);
    else if (delegate)
        emit delegate->commitData(editor);
    if (delegate)
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return taken;
}

void DatasetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    refused_ = false;
    // However the value is refused below, the refusal is marked for the next telling, which comes
    // even when it has nothing to say.
    const auto markRefusal = qScopeGuard([this] {
        if (refused_) {
            refusedSinceTold = true;
            scheduleTelling();
        }
    });
    // An emptied count keeps what the line holds, as the spin box it stands for did.
    if (auto* edit = qobject_cast<QLineEdit*>(editor);
        edit && edit->property(kWholeText).toBool() && edit->text().trimmed().isEmpty())
        return;
    const Depth depth(commitDepth);
    auto* datasetModel = qobject_cast<DatasetModel*>(model);
    QPointer<Dataset> lines = datasetModel ? datasetModel->dataset() : nullptr;
    const bool browsing = lines && lines->state() == Dataset::State::Browse;
    const int field = datasetModel ? datasetModel->fieldOfColumn(index.column()) : -1;
    const bool sameRow = lines && lines->currentRow() == index.row();
    const QVariant before = sameRow && field >= 0 ? lines->value(field) : QVariant();
    std::exception_ptr refusal;
    bool taken = false;
    try {
        taken = writeModelData(editor, model, index);
    } catch (...) {
        refusal = std::current_exception();
    }
    // A post refused quietly (its event told why, or tells it once this commit is over) refuses the
    // value as well, as does a model that answers false.
    const bool editLeft = lines && lines->state() != Dataset::State::Browse;
    if (!refusal && taken && !(browsing && editLeft))
        return;
    refused_ = true;
    if (editLeft && (browsing || (sameRow && field >= 0))) {
        try {
            if (browsing)
                lines->cancel(); // the line as it was before the value was typed
            else
                lines->setValue(field, before); // an edit begun elsewhere keeps all but the refused figure
        } catch (...) {
            // Putting a field back raised its own refusal: the line stays in edit for the clerk.
        }
    }
    if (refusal)
        tellLater(refusal);
}

void DatasetDelegate::tellLater(std::exception_ptr refusal) const {
    // Once the view has closed the editor and the key that committed it has been handled, or before
    // the window asks or closes; not at all once the grid is gone.
    tellAfterCommit([refusal, grid = QPointer<DatasetDelegate>(const_cast<DatasetDelegate*>(this))] {
        if (!grid)
            return;
        if (const RefusalTeller& tell = refusalTeller())
            tell(refusal);
        else
            std::rethrow_exception(refusal);
    });
}

bool DatasetDelegate::writeModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    // As Qt's own delegate writes, keeping the model's answer that Qt's drops.
    QByteArray property = editor->metaObject()->userProperty().name();
    if (property.isEmpty()) {
        const QItemEditorFactory* factory =
            itemEditorFactory() ? itemEditorFactory() : QItemEditorFactory::defaultFactory();
        property = factory->valuePropertyName(model->data(index, Qt::EditRole).userType());
    }
    return property.isEmpty() || model->setData(index, editor->property(property.constData()), Qt::EditRole);
}

bool DatasetDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // The clerk's undo: the figure typed is dropped and the cell shows what the line holds. The
            // key stays here, never reaching the grid or the window, whose Esc closes (and asks); that
            // Esc is the one pressed with no editor open.
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Committed now, not from the event loop as Qt does: a window that moves the keyboard on
            // with the same Enter would close the editor first, and the late commit would find none.
            const bool taken = commit(editor);
            if (!taken) {
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
            // A taken value's Enter goes on as with Qt's own delegate: to the grid while its editor is
            // still open (the grid keeps it, the windows watching the grid see it), never past it to
            // the window's default button. The editor closes after, unless that Enter closed it.
            entered_ = editor;
            QMetaObject::invokeMethod(
                this,
                [this, open = QPointer<QWidget>(editor)] {
                    if (open && !open->isHidden())
                        emit closeEditor(open, QAbstractItemDelegate::SubmitModelCache);
                },
                Qt::QueuedConnection);
            return false;
        }
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const bool taken = commit(editor);
            emit closeEditor(editor, !taken               ? QAbstractItemDelegate::NoHint
                                     : key == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                                          : QAbstractItemDelegate::EditPreviousItem);
            return true;
        }
    }
    if (editor && editor == entered_ && event->type() == QEvent::FocusOut) {
        entered_ = nullptr;
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool DatasetDelegate::commit(QWidget* editor) {
    refused_ = false;
    emit commitData(editor);
    return !refused_;
}

void DatasetModel::bindView(QTableView* view) {
    // Decided by the delegate's type: a subclass without a meta-object of its own (a grid's own
    // DatasetDelegate with its keys, a painting delegate) reports Qt's, and must stay.
    if (QAbstractItemDelegate* delegate = view->itemDelegate();
        delegate && typeid(*delegate) == typeid(QStyledItemDelegate))
        view->setItemDelegate(new DatasetDelegate(view));
    view->setModel(this);
    view_ = view;
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { viewCurrentRowChanged(current); });
    showCurrentInView();
}

void DatasetModel::viewCurrentRowChanged(const QModelIndex& current) {
    if (datasetChanging_ || !current.isValid() || !dataset_ || !dataset_->isOpen() ||
        current.row() == dataset_->currentRow())
        return;
    try {
        dataset_->setCurrentRow(current.row());
    } catch (const Abort&) {
        moveViewToCurrent(); // the pending edit could not be posted: stay on its row
    } catch (...) {
        moveViewToCurrent();
        throw;
    }
}

void DatasetModel::showCurrentInView() {
    // A shown view lays itself out afresh to select and scroll to a new current row; code that
    // adds or walks many rows would pay that per row. It follows once, when the event loop runs.
    if (view_ && view_->isVisible()) {
        if (!movePending_) {
            movePending_ = true;
            QMetaObject::invokeMethod(this, &DatasetModel::moveViewToCurrent, Qt::QueuedConnection);
        }
        return;
    }
    moveViewToCurrent();
}

void DatasetModel::moveViewToCurrent() {
    movePending_ = false;
    if (!view_ || !view_->selectionModel() || view_->model() != this || !dataset_ || columns_.empty())
        return;
    const int row = dataset_->currentRow();
    QItemSelectionModel* selection = view_->selectionModel();
    if (row < 0 || row >= rowCount() || selection->currentIndex().row() == row)
        return;
    const QScopedValueRollback guard(datasetChanging_, true);
    const int column = std::max(selection->currentIndex().column(), 0);
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (view_->selectionBehavior() == QAbstractItemView::SelectRows)
        how |= QItemSelectionModel::Rows;
    selection->setCurrentIndex(index(row, column), how);
}

} // namespace db
