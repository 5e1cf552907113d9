#include "orders/SellLinesModel.h"

#include "db/Dataset.h"
#include "db/TypedNumber.h"

#include <QBrush>
#include <QColor>

namespace orders {

SellLinesModel::SellLinesModel(db::Dataset* dataset, QObject* parent) : db::DatasetModel(dataset, parent) {
    setFieldRange(QStringLiteral("price"), {0.0, db::MoneyRange().high, false});
}

void SellLinesModel::setFieldReadOnly(const QString& field, bool readOnly) {
    const QString key = field.toUpper();
    if (readOnly == readOnlyFields_.contains(key))
        return;
    if (readOnly)
        readOnlyFields_.insert(key);
    else
        readOnlyFields_.remove(key);
    const int column = columnOfField(field);
    if (column >= 0 && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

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

Qt::ItemFlags SellLinesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = db::DatasetModel::flags(index);
    if (index.isValid() && dataset() && dataset()->isOpen()) {
        const int field = fieldOfColumn(index.column());
        if (field >= 0 && readOnlyFields_.contains(dataset()->fieldName(field).toUpper()))
            f &= ~Qt::ItemIsEditable;
    }
    return f;
}

bool SellLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole && index.isValid() && dataset() && dataset()->isOpen() && !value.isNull()) {
        const int field = fieldOfColumn(index.column());
        const auto range =
            field >= 0 ? ranges_.constFind(dataset()->fieldName(field).toUpper()) : ranges_.cend();
        if (range != ranges_.cend()) {
            const QString caption = headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
            if (value.typeId() == QMetaType::QString) {
                db::ReadTypedNumber(value.toString(), caption, *range);
            } else {
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (ok)
                    db::CheckNumber(number, caption, *range);
            }
        }
    }
    return db::DatasetModel::setData(index, value, role);
}

} // namespace orders
