#include "app/OrderPrinting.h"

#include "core/RunState.h"
#include "orders/BookInForm.h"
#include "printing/FM_PrintOrder.h"

#include <QLineEdit>

namespace app {

QPointer<printing::TFM_PrintOrder> PreparePurchaseOrderPrint(QWidget* owner,
                                                             const orders::PurchasePrintJob& job) {
    core::G().Gs_FormOption = job.formOption;
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(owner);
    if (job.lines)
        prn->TQ_Print = job.lines;
    prn->edtHeaderFont->setText(job.title);
    prn->Is_Items = job.items;
    prn->SetOrderInfo(QStringLiteral("wq_loading"), job.storeNo, job.orderNo, job.kind, job.queryB,
                      job.operatorName, QString(), QString());
    return prn;
}

void InstallOrderPrinting() {
    orders::SetPurchaseOrderPrinter([](QWidget* owner, const orders::PurchasePrintJob& job) {
        QPointer<printing::TFM_PrintOrder> prn = PreparePurchaseOrderPrint(owner, job);
        prn->exec();
    });
}

} // namespace app
