/*
 * Follows a menu entry to the window it opens: the entry's slot value goes into the global
 * Gs_Ctype, the registered factory builds the window, and the window's kind and caption show
 * whether the value arrived. The entries share one window class, so a wrong slot value would open
 * the right class with the wrong kind.
 */
#include "app/MainMenu.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "orders/BookInForm.h"
#include "orders/MenuWiring.h"
#include "support/DbFixture.h"

#include <memory>

class PurchaseMenuWiringTest : public test::DbTest {};

// 进货, 进货退货, 报订 and 转仓 open the purchase-side window of their kind.
TEST_F(PurchaseMenuWiringTest, PurchaseEntriesOpenTheOrderWindowOfTheirKind) {
    // Kept to be put back at the end, since registering changes what is looked up under this name.
    const core::WindowFactory saved = core::FindWindowFactory("TBookInForm");
    orders::RegisterMenuWindows();
    const core::WindowFactory factory = core::FindWindowFactory("TBookInForm");
    ASSERT_TRUE(factory);
    struct Case {
        const char* item;
        const char* kind;
        const char* caption;
    } cases[] = {{"N_LoadIn", "I", "进货单 (按保存生成单号)"},
                 {"N_LoadBack", "B", "进货退货单 (按保存生成单号)"},
                 {"N_LoadDing", "X", "报订单 (按保存生成单号)"},
                 {"N83", "L", "转仓单 (按保存生成单号)"}};
    for (const Case& c : cases) {
        const auto& entries = app::MenuEntries();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const app::MenuEntry& e) {
            return e.item == QLatin1String(c.item);
        });
        ASSERT_NE(entry, entries.end()) << c.item;
        EXPECT_EQ(entry->window, "TBookInForm");
        ASSERT_EQ(entry->slot, app::Slot::Ctype);
        // Must be set before the factory is called, as the factory takes no argument that could
        // carry the kind.
        core::G().Gs_Ctype = entry->slotValue;
        std::unique_ptr<QWidget> window(factory());
        auto* form = dynamic_cast<orders::TBookInForm*>(window.get());
        ASSERT_TRUE(form) << c.item;
        EXPECT_EQ(form->ReadCtype(), QLatin1String(c.kind));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    }
    core::SetWindowFactory("TBookInForm", saved);
}
