#include "orders/MenuWiring.h"
#include "app/MainMenu.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "orders/BookSellForm.h"
#include "support/DbFixture.h"

#include <memory>

class OrdersMenuWiringTest : public test::DbTest {};

// Each sales-side entry of the menu opens the order window of its kind, the kind handed over in
// Gs_Ctype just before the window is made, as the menu does.
TEST_F(OrdersMenuWiringTest, SalesEntriesOpenTheOrderWindowOfTheirKind) {
    const core::WindowFactory saved = core::FindWindowFactory("TBookSellForm");
    orders::RegisterMenuWindows();
    const core::WindowFactory factory = core::FindWindowFactory("TBookSellForm");
    ASSERT_TRUE(factory);
    struct Case {
        const char* item;
        const char* kind;
        const char* caption;
    } cases[] = {{"N_Sell", "S", "批销单"},
                 {"N_SellBack", "C", "销售退货单"},
                 {"N_SellDing", "Y", "收订单"},
                 {"N_Dist", "D", "分发单"},
                 {"N_DistBack", "K", "分发退货单"}};
    for (const Case& c : cases) {
        const auto& entries = app::MenuEntries();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const app::MenuEntry& e) {
            return e.item == QLatin1String(c.item);
        });
        ASSERT_NE(entry, entries.end()) << c.item;
        EXPECT_EQ(entry->window, "TBookSellForm");
        ASSERT_EQ(entry->slot, app::Slot::Ctype);
        core::G().Gs_Ctype = entry->slotValue;
        std::unique_ptr<QWidget> window(factory());
        auto* form = dynamic_cast<orders::TBookSellForm*>(window.get());
        ASSERT_TRUE(form) << c.item;
        EXPECT_EQ(form->ReadCtype(), QLatin1String(c.kind));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->objectName(), "BookSellForm");
    }
    core::SetWindowFactory("TBookSellForm", saved);
}
