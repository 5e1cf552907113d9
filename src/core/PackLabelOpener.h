#pragma once

#include "core/Openers.h"

#include <QString>
#include <QVariantMap>

namespace core {

// What a window hands the package-label window when it opens it for an order's lines.
struct PackLabelRequest {
    static QString windowName() { return QStringLiteral("打印标签"); }
    QString clientName;    // the partner's name
    bool salesSide = true; // "客户" for sales-side lines, "供应商" for purchase-side lines
    QString clientClass;   // the partner's class
    QString orderNo;       // shown in the order-number box (may be empty)
    // The lines: either the caller's own statement with its bound values, returning the columns
    // name, store_no, order_no, client_id, book_id, seq_no, isbn, book_name, book_num, pack_num,
    // price, publish, remark, add_mesg, in_mode, lib_position, author, pub_time; or, when sql is
    // empty, the lines of order orderNo of kind orderKind in store storeNo (the current store
    // when empty), read by the label window itself.
    QString sql;
    QVariantMap params;
    QString storeNo;
    QString orderKind;
};

// The label window lives in printing, which installs its opener; the opener shows the window for
// Owner, set to the request, and returns it.
using PackLabelOpener = Opener<PackLabelRequest>;
inline void SetPackLabelOpener(PackLabelOpener Open) {
    setOpener<PackLabelRequest>(std::move(Open));
}

// The label window set to the request; without an opener it says the window is not available
// and gives null.
inline QWidget* OpenPackLabels(QWidget* Owner, const PackLabelRequest& Request) {
    return openWindow(Owner, Request);
}

} // namespace core
