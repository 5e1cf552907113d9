#pragma once

#include <QPointer>

class QWidget;

namespace orders {
struct PurchasePrintJob;
}
namespace printing {
class TFM_PrintOrder;
}

namespace app {

// The print window set up for a purchase-side order by the print protocol (print type, rows,
// title, header lines, order info), not yet shown. The window frees itself when it closes.
QPointer<printing::TFM_PrintOrder> PreparePurchaseOrderPrint(QWidget* owner,
                                                             const orders::PurchasePrintJob& job);

// Installs the printer of the purchase-side order window: the print window, modal.
void InstallOrderPrinting();

} // namespace app
