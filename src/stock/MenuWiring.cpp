/*
 * Hooks the stock windows into the core layer, which can then open them by name or through its
 * opener functions without including their headers. Registration builds no window: each factory
 * creates one when it runs. RegisterMenuWindows must therefore run before the first such request,
 * and a factory that reads run state, such as Gs_Ctype, sees the value at opening time.
 */
#include "stock/MenuWiring.h"

#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "stock/BookInFindForm.h"
#include "stock/CheckForm.h"
#include "stock/ClassToTForm.h"
#include "stock/FM_BookHistory.h"
#include "stock/LibAlertForm.h"
#include "stock/LibQueryForm.h"
#include "stock/LibTotCalForm.h"
#include "stock/SaleAnalyzingForm.h"
#include "stock/TotCheckForm.h"

namespace stock {

void RegisterMenuWindows() {
    // 库存查询 hands over "0", 盘盈亏历史查询 "-1" (the stock-taking records).
    core::SetWindowFactory(QStringLiteral("TLibQueryForm"),
                           [] { return new TLibQueryForm(core::G().Gs_Ctype == u"-1"); });
    core::SetWindowFactory(QStringLiteral("TCheckForm"), [] { return new TCheckForm; });
    core::SetWindowFactory(QStringLiteral("TLibAlertForm"), [] { return new TLibAlertForm; });
    core::setOpener<core::StockQueryRequest>(&OpenStockPicker);
    core::SetWindowFactory(QStringLiteral("TFM_BookHistory"), []() -> QWidget* {
        auto* w = new TFM_BookHistory;
        // Allowed() is a member, so the window must exist before it can refuse. A refused one is
        // destroyed later by the event loop, and the null pointer tells the caller that nothing
        // opens.
        if (w->Allowed())
            return w;
        w->deleteLater();
        return nullptr;
    });
    core::SetBookHistoryOpener(&OpenBookHistoryWindow);
    core::SetWindowFactory(QStringLiteral("TBookInFindForm"), [] { return new TBookInFindForm; });
    core::SetOrderQueryOpener(&OpenOrderQueryFor);
    core::SetWindowFactory(QStringLiteral("TFM_LibTotCal"), [] { return new TFM_LibTotCal; });
    core::SetWindowFactory(QStringLiteral("TFM_TotCheck"), [] { return new TFM_TotCheck; });
    core::SetWindowFactory(QStringLiteral("TFM_ClassToT"), [] { return new TFM_ClassToT; });
    core::SetWindowFactory(QStringLiteral("TSaleAnalyzingForm"), [] { return new TSaleAnalyzingForm; });
}

} // namespace stock
