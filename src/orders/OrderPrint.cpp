/*
 * Passes a saved order to the print window and either prints at once or opens the window modally.
 */
#include "orders/OrderPrint.h"

#include "core/RunState.h"
#include "printing/FM_PrintOrder.h"

#include <QLineEdit>
#include <QPointer>

namespace orders {

bool PrintTypePrintsOrders() {
    const int type = core::G().PRN_ORDERTYPE;
    return type == 1 || type == 2;
}

void PrintSavedOrder(QWidget* owner, const OrderPrintJob& job) {
    // QPointer turns null when the window is deleted. Printing at once may free it inside
    // Btn_NewPrintClick, so the pointer is tested again before Btn_quitClick; a raw pointer would
    // dangle there.
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(job.formOption, owner);
    if (job.lines)
        prn->TQ_Print = job.lines;
    prn->SetOrderInfo(job.tableName, job.storeNo, job.orderNo, job.kind,
                      job.lines ? QStringLiteral("0") : QStringLiteral("1"), job.operatorName,
                      job.clientClass, job.salesman);
    prn->SetSaleMemberNo(job.memberNo);
    prn->edtHeaderFont->setText(job.title);
    prn->Is_Items = job.items;
    if (job.printAtOnce) {
        prn->Btn_NewPrintClick(); // closes (and frees) the window when done
        if (prn)
            prn->Btn_quitClick();
    } else {
        prn->exec();
    }
}

} // namespace orders
