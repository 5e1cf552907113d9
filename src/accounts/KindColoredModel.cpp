/*
 * Colours grid cells by the order kind in their row's ctype and limits typing to one named field.
 * data() decides the two colour roles and passes other roles to db::DatasetModel, which also
 * answers whenever no colour rule applies. flags() starts from the base flags and can only take
 * editability away.
 */
#include "accounts/KindColoredModel.h"

#include "accounts/VoucherKinds.h"

#include <QBrush>
#include <QColor>
#include <utility>

namespace accounts {

KindColoredModel::KindColoredModel(db::Dataset* dataset, QString returnKind, QString editableField,
                                   QObject* parent)
    : db::DatasetModel(dataset, parent), returnKind_(std::move(returnKind)),
      editableField_(std::move(editableField)) {}

QVariant KindColoredModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::ForegroundRole && role != Qt::BackgroundRole) || !dataset() || !index.isValid())
        return db::DatasetModel::data(index, role);
    const db::Dataset& ds = *dataset();
    const int kindField = ds.fieldIndex(QStringLiteral("ctype"));
    if (kindField < 0 || index.row() >= ds.recordCount())
        return db::DatasetModel::data(index, role);
    // Deduction and fee lines carry a partner side or "U" in ctype, not an order kind.
    const int sub = ds.fieldIndex(QStringLiteral("sub_order_no"));
    if (sub >= 0) {
        const QString s = ds.valueAt(index.row(), sub).toString().trimmed();
        // These rows leave before ctype is compared, so a partner side that happens to equal
        // returnKind_ is not drawn red.
        if (s == OtherFeeLine() || s.endsWith(QStringLiteral("款扣除")))
            return db::DatasetModel::data(index, role);
    }
    const QString kind = ds.valueAt(index.row(), kindField).toString().trimmed();
    // Text and background are asked for in separate calls, so one row can get both colours.
    if (role == Qt::ForegroundRole && kind == returnKind_)
        return QBrush(Qt::red);
    if (role == Qt::BackgroundRole && VoucherKind::isOpening(kind))
        return QBrush(QColor(0, 255, 0));
    return db::DatasetModel::data(index, role);
}

Qt::ItemFlags KindColoredModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = db::DatasetModel::flags(index);
    const int field = fieldOfColumn(index.column());
    // With an empty editableField_ the whole grid is read-only; otherwise the field name matches
    // regardless of case.
    if (editableField_.isEmpty() || !dataset() || field < 0 ||
        dataset()->fieldName(field).compare(editableField_, Qt::CaseInsensitive) != 0)
        f &= ~Qt::ItemIsEditable;
    return f;
}

} // namespace accounts
