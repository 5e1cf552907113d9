#pragma once

#include "db/DatasetModel.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

namespace orders {

// The lines grid of an order window: the dataset model with columns that the operator may not
// type into, and one column that can be shown in red (the quantity of a sales return).
class SellLinesModel : public db::DatasetModel {
    Q_OBJECT
public:
    // The price of every order line is money, never negative, and every number of copies (数量,
    // 实到数量, 订数, 差错数 …) a count of books: a code scanned into such a cell, or "-5" into
    // 单价, is refused as in a money box, naming the column.
    explicit SellLinesModel(db::Dataset* dataset, QObject* parent = nullptr);

    void setFieldReadOnly(const QString& field, bool readOnly);
    bool isFieldReadOnly(const QString& field) const { return readOnlyFields_.contains(field.toUpper()); }
    // A read-only field stays open on the rows whose value the predicate picks out.
    void setFieldOpenOn(const QString& field, std::function<bool(const QVariant& value)> open);
    bool hasFieldOpenOn(const QString& field) const { return openOn_.contains(field.toUpper()); }
    void setRedField(const QString& field) { redField_ = field.toUpper(); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isRed(int column) const;

    QSet<QString> readOnlyFields_;                                // upper case
    QHash<QString, std::function<bool(const QVariant&)>> openOn_; // upper case
    QString redField_;                                            // upper case
};

} // namespace orders
