#pragma once

#include <QColor>
#include <QIdentityProxyModel>

#include <functional>

namespace stock {

// Shows a list with the rows a test picks drawn in red: the figure a check is about, or the
// returns among purchases.
class RedRows : public QIdentityProxyModel {
public:
    using Test = std::function<bool(const QModelIndex& index)>;
    RedRows(Test isRed, QObject* parent) : QIdentityProxyModel(parent), isRed_(std::move(isRed)) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && isRed_(mapToSource(index)))
            return QColor(Qt::red);
        return QIdentityProxyModel::data(index, role);
    }

private:
    Test isRed_;
};

} // namespace stock
