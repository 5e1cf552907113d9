#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace core {

// What a window hands the package-label window for the lines of one saved order: the partner's
// name, its side ("供应商" or "客户"), its class (the label's own-name setting), the order
// number, and the statement of the lines to label with its bound values.
struct PackLabelRequest {
    QString clientName;
    QString orderType;
    QString selfName;
    QString orderNo;
    QString sql;
    QVariantMap params;
};

// The label window lives in the printing subsystem, which installs its opener; the opener shows
// the window for Owner, filled from the request, and returns it.
using PackLabelOpener = std::function<QWidget*(QWidget* Owner, const PackLabelRequest& Request)>;
void SetPackLabelOpener(PackLabelOpener Opener);

// The label window for the request; without an opener it says the window is not available and
// gives null.
QWidget* OpenPackLabel(QWidget* Owner, const PackLabelRequest& Request);

} // namespace core
