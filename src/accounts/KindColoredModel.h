#pragma once

#include "db/DatasetModel.h"

namespace accounts {

// The grids of the voucher window: rows of return orders drawn in red and of opening-balance
// orders on lime, deduction and fee lines plain; only the editable field (if any) takes typing.
class KindColoredModel : public db::DatasetModel {
    Q_OBJECT
public:
    KindColoredModel(db::Dataset* dataset, QString returnKind, QString editableField,
                     QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString returnKind_;
    QString editableField_;
};

} // namespace accounts
