#include "stock/MenuWiring.h"

#include "core/BookLookup.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "stock/CheckForm.h"
#include "stock/LibAlertForm.h"
#include "stock/LibQueryForm.h"
#include "stock/StockFixture.h"

#include <QApplication>
#include <memory>

namespace {

class StockMenuWiringTest : public test::StockTest {};

// The menu's stock entries open their windows (库存查询 with "0", 盘盈亏历史查询 with "-1" handed
// over), and the other subsystems' 选书 buttons reach the stock query through the opener.
TEST_F(StockMenuWiringTest, MenuEntriesAndThePickerOpenTheStockWindows) {
    stock::RegisterMenuWindows();
    for (const char* kind : {"0", "-1"}) {
        core::G().Gs_Ctype = QLatin1String(kind);
        std::unique_ptr<QWidget> w(core::FindWindowFactory("TLibQueryForm")());
        auto* f = dynamic_cast<stock::TLibQueryForm*>(w.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->objectName(), "LibQueryForm");
        EXPECT_EQ(f->Tag(), QLatin1String(kind) == u"-1" ? -1 : 0);
    }
    std::unique_ptr<QWidget> check(core::FindWindowFactory("TCheckForm")());
    EXPECT_EQ(check->objectName(), "CheckForm");
    std::unique_ptr<QWidget> alert(core::FindWindowFactory("TLibAlertForm")());
    EXPECT_EQ(alert->objectName(), "LibAlertForm");

    ASSERT_TRUE(core::hasOpener<core::StockQueryRequest>());
    auto* receiver = dynamic_cast<stock::TCheckForm*>(check.get());
    core::openWindow(check.get(), core::StockQueryRequest{.receiver = receiver});
    stock::TLibQueryForm* picker = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<stock::TLibQueryForm*>(w); f && f->ParentReceiver() == receiver)
            picker = f;
    ASSERT_TRUE(picker);
    // The picker goes with the window it picks for.
    QPointer<stock::TLibQueryForm> guard(picker);
    check.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

} // namespace
