#pragma once

#include "db/DatasetModel.h"
#include "db/NumberRange.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace orders {

// The lines grid of an order window: the dataset model with columns that the operator may not
// type into, and one column that can be shown in red (the quantity of a sales return).
class SellLinesModel : public db::DatasetModel {
    Q_OBJECT
public:
    // The price of every order line is money, never negative: a code scanned into its cell or
    // "-5" is refused as in a money box, naming the column.
    explicit SellLinesModel(db::Dataset* dataset, QObject* parent = nullptr);

    void setFieldReadOnly(const QString& field, bool readOnly);
    bool isFieldReadOnly(const QString& field) const { return readOnlyFields_.contains(field.toUpper()); }
    void setRedField(const QString& field) { redField_ = field.toUpper(); }
    // What the clerk may type into the field's cells, beyond what its column holds; a value outside
    // it is refused with the one typed-number message naming the column's caption.
    void setFieldRange(const QString& field, const db::NumberRange& range) {
        ranges_[field.toUpper()] = range;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isRed(int column) const;

    QSet<QString> readOnlyFields_;           // upper case
    QString redField_;                       // upper case
    QHash<QString, db::NumberRange> ranges_; // by upper-case field name
};

} // namespace orders
