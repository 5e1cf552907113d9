#pragma once

#include "db/DatasetModel.h"

#include <QStringList>

namespace stock {

// A grid over an in-memory list in which only some fields are typed into.
class FieldEditModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    void setEditableFields(const QStringList& fields) { editable_ = fields; }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const Qt::ItemFlags f = db::DatasetModel::flags(index);
        const int field = fieldOfColumn(index.column());
        const bool editable =
            field >= 0 && editable_.contains(dataset()->fieldName(field), Qt::CaseInsensitive);
        return editable ? f : f & ~Qt::ItemIsEditable;
    }

private:
    QStringList editable_;
};

} // namespace stock
