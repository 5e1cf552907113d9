/*
 * Adds to the dataset grid model per-column locks, with exceptions decided by a row's value, and
 * one column shown in red. Fields are kept by upper-case name and looked up from the column at
 * each call, so the settings do not depend on column positions. data() and headerData() colour the
 * cells and flags() decides on editing; the rest goes to the base model.
 */
#include "orders/SellLinesModel.h"

#include "db/Dataset.h"
#include "db/TypedNumber.h"

#include <QBrush>
#include <QColor>

namespace orders {

SellLinesModel::SellLinesModel(db::Dataset* dataset, QObject* parent) : db::DatasetModel(dataset, parent) {
    setFieldRange(QStringLiteral("price"), {0.0, db::MoneyRange().high, false});
    // Absent fields are harmless: each kind of lines names its copies its own way.
    for (const char* copies : {"book_num", "tempnumber", "originnumber", "number_c", "order_num"})
        setFieldRange(QLatin1String(copies), db::BookCountRange());
}

void SellLinesModel::setFieldReadOnly(const QString& field, bool readOnly) {
    const QString key = field.toUpper();
    if (readOnly == readOnlyFields_.contains(key))
        return;
    if (readOnly)
        readOnlyFields_.insert(key);
    else
        readOnlyFields_.remove(key);
    // Cells already shown must be repainted for the new background; an empty grid is left out,
    // since its last row would be -1.
    const int column = columnOfField(field);
    if (column >= 0 && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// Shared by data() and headerData(), so the title and the cells of the red field agree.
bool SellLinesModel::isRed(int column) const {
    if (redField_.isEmpty() || !dataset() || !dataset()->isOpen())
        return false;
    const int field = fieldOfColumn(column);
    return field >= 0 && dataset()->fieldName(field).toUpper() == redField_;
}

QVariant SellLinesModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ForegroundRole && index.isValid() && isRed(index.column()))
        return QBrush(Qt::red);
    if (role == Qt::BackgroundRole && index.isValid() && dataset() && dataset()->isOpen()) {
        const int field = fieldOfColumn(index.column());
        if (field >= 0 && readOnlyFields_.contains(dataset()->fieldName(field).toUpper()))
            return QBrush(QColor(0xEE, 0xEE, 0xEE)); // read-only cells show grey
    }
    return db::DatasetModel::data(index, role);
}

QVariant SellLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::ForegroundRole && orientation == Qt::Horizontal && isRed(section))
        return QBrush(Qt::red);
    return db::DatasetModel::headerData(section, orientation, role);
}

void SellLinesModel::setFieldOpenOn(const QString& field, std::function<bool(const QVariant& value)> open) {
    openOn_.insert(field.toUpper(), std::move(open));
}

Qt::ItemFlags SellLinesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = db::DatasetModel::flags(index);
    if (index.isValid() && dataset() && dataset()->isOpen()) {
        const int field = fieldOfColumn(index.column());
        const QString name = field >= 0 ? dataset()->fieldName(field).toUpper() : QString();
        if (field >= 0 && readOnlyFields_.contains(name)) {
            const auto open = openOn_.constFind(name);
            // The lock holds unless a predicate is set for the field and accepts this row's value;
            // the row is checked first, so no value is read past the end. Editing is only taken
            // away here, never granted beyond the base model.
            if (open == openOn_.cend() || index.row() >= rowCount() ||
                !(*open)(dataset()->valueAt(index.row(), field)))
                f &= ~Qt::ItemIsEditable;
        }
    }
    return f;
}

} // namespace orders
