#pragma once

#include <QPointer>

class QWidget;

namespace orders {
struct PurchasePrintJob;
struct DistListPrintJob;
} // namespace orders
namespace printing {
class TFM_PrintOrder;
}

namespace app {

// The print window set up for a purchase-side order by the print protocol (print type, rows,
// title, header lines, order info), not yet shown. The window frees itself when it closes.
QPointer<printing::TFM_PrintOrder> PreparePurchaseOrderPrint(QWidget* owner,
                                                             const orders::PurchasePrintJob& job);

// The print window set up for the distribution window's allotted lines (PRN_BMEMODIST).
QPointer<printing::TFM_PrintOrder> PrepareDistListPrint(QWidget* owner, const orders::DistListPrintJob& job);

// Installs the printers of the purchase-side order window and of the distribution window: the
// print window, modal.
void InstallOrderPrinting();

} // namespace app
