/*
 * Turns print jobs from the order windows into print windows. Each prepare function sets the
 * global form option, creates the window and copies the job into it; the installed callbacks then
 * run that window modally, so the order code needs no knowledge of the window class.
 */
#include "app/OrderPrinting.h"

#include "core/RunState.h"
#include "orders/BookInForm.h"
#include "orders/FM_DisbtBook.h"
#include "printing/FM_PrintOrder.h"

#include <QLineEdit>

namespace app {

QPointer<printing::TFM_PrintOrder> PreparePurchaseOrderPrint(QWidget* owner,
                                                             const orders::PurchasePrintJob& job) {
    // Set before the window is created, so its constructor already sees this print type. The value
    // stays in the global state after the window closes.
    core::G().Gs_FormOption = job.formOption;
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(owner);
    // A job without lines leaves TQ_Print as the constructor set it.
    if (job.lines)
        prn->TQ_Print = job.lines;
    prn->edtHeaderFont->setText(job.title);
    prn->Is_Items = job.items;
    prn->SetOrderInfo(QStringLiteral("wq_loading"), job.storeNo, job.orderNo, job.kind, job.queryB,
                      job.operatorName, QString(), QString());
    return prn;
}

QPointer<printing::TFM_PrintOrder> PrepareDistListPrint(QWidget* owner, const orders::DistListPrintJob& job) {
    core::G().Gs_FormOption = QStringLiteral("PRN_BMEMODIST");
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(owner);
    prn->TQ_Print = job.lines;
    prn->edtHeaderFont->setText(job.title);
    prn->Is_Items = job.items;
    return prn;
}

void InstallOrderPrinting() {
    orders::SetDistListPrinter([](QWidget* owner, const orders::DistListPrintJob& job) {
        QPointer<printing::TFM_PrintOrder> prn = PrepareDistListPrint(owner, job);
        // Blocks until the window closes, so job stays valid meanwhile; prn may be null
        // afterwards.
        prn->exec();
    });
    orders::SetPurchaseOrderPrinter([](QWidget* owner, const orders::PurchasePrintJob& job) {
        QPointer<printing::TFM_PrintOrder> prn = PreparePurchaseOrderPrint(owner, job);
        prn->exec();
    });
}

} // namespace app
