#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace db {
class Dataset;
}

namespace orders {

// A saved order handed to the print window: what both order windows tell it.
struct OrderPrintJob {
    QString formOption; // the print type: "SELL", "IN", "CHGLIB"
    QString tableName;  // the order's header table: "wq_sell", "wq_loading"
    QString storeNo, orderNo, kind;
    QString operatorName, clientClass, salesman, memberNo;
    // The rows to print as the window shows them (自定义单); null lets the print window read the
    // order's lines itself, ordered by class (分类打印).
    db::Dataset* lines = nullptr;
    QString title;            // the page title
    QStringList items;        // the header lines of the page
    bool printAtOnce = false; // straight to the printer; otherwise the print window shows modally
};

// Whether the print type in force prints an order from its window: 自定义单 (1) or 分类打印 (2).
// With the standard 标准单 (0) the windows print nothing, so after a save nobody is asked to.
bool PrintTypePrintsOrders();

// Builds the print window for a saved order and shows it modally or prints at once. Runs only
// after the order's commit: whatever the printing does, the order stays saved.
void PrintSavedOrder(QWidget* owner, const OrderPrintJob& job);

} // namespace orders
