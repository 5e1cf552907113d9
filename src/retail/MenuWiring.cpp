#include "retail/MenuWiring.h"

#include "core/BookLookup.h"
#include "core/Openers.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "retail/BookRentForm.h"
#include "retail/BookSaleForm.h"
#include "retail/FM_DataLoadIn.h"

namespace retail {

void RegisterMenuWindows() {
    // 零售: the menu sets Gs_Ctype "S" and opens one till or a new one per click (JXRUNONLYSALE).
    core::SetWindowFactory(QStringLiteral("TBookSaleForm"),
                           [] { return new TBookSaleForm(core::G().Gs_Ctype); });
    // The order query reopens a saved retail sale in a till of its own.
    core::SetTillOpener([](QWidget* Owner, const core::TillRequest& Request) -> QWidget* {
        (void)Owner;
        auto* till = new TBookSaleForm(QStringLiteral("S"));
        till->OpenSavedSale(Request.storeNo, Request.orderNo, Request.opType);
        core::showChildWindow(till);
        return till;
    });
    core::SetWindowFactory(QStringLiteral("TFM_DataLoadIn"), [] { return new TFM_DataLoadIn; });
    // 租借/还书: the menu sets Gs_Ctype "R"; every click opens a further counter.
    core::SetWindowFactory(QStringLiteral("TBookRentForm"), [] { return new TBookRentForm; });
}

} // namespace retail
