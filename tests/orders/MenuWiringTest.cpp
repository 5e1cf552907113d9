#include "orders/MenuWiring.h"
#include "app/MainMenu.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "orders/BookInForm.h"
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

// A window made in code (a conversion, the order query) takes the kind it is given, whatever
// the menu last handed over: the two differ whenever another window was opened in between.
TEST_F(OrdersMenuWiringTest, AWindowMadeInCodeKeepsTheKindItIsGiven) {
    struct Case {
        const char* slot;
        const char* kind;
        const char* caption;
        bool purchase;
    } cases[] = {{"I", "X", "报订单", true},
                 {"S", "L", "转仓单", true},
                 {"S", "C", "销售退货单", false},
                 {"I", "K", "分发退货单", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        core::G().Gs_Ctype = QLatin1String(c.slot);
        std::unique_ptr<QWidget> window;
        QString kind;
        if (c.purchase) {
            auto* in = new orders::TBookInForm(QLatin1String(c.kind));
            window.reset(in);
            kind = in->ReadCtype();
        } else {
            auto* sell = new orders::TBookSellForm(QLatin1String(c.kind));
            window.reset(sell);
            kind = sell->ReadCtype();
        }
        EXPECT_EQ(kind, QLatin1String(c.kind));
        EXPECT_TRUE(window->windowTitle().startsWith(QString::fromUtf8(c.caption)))
            << window->windowTitle().toStdString();
        EXPECT_EQ(core::G().Gs_Ctype, QLatin1String(c.slot)) << "making a window hands nothing back";
    }
}
