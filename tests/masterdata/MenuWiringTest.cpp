/*
 * Triggers entries of the main menu and checks that each opens its window with the expected
 * caption, modally, and that the window can be closed with its exit button. The window factories
 * are global, so the fixture registers the real ones for the test and puts the earlier ones back
 * afterwards.
 */
#include "masterdata/MenuWiring.h"
#include "app/MainForm.h"
#include "app/MainMenu.h"
#include "core/RunState.h"
#include "masterdata/DictForm.h"
#include "masterdata/LibInfoForm.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QToolButton>

using namespace masterdata;

namespace {

class MenuWiringTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Read before RegisterMenuWindows, which may replace these entries; TearDown restores from
        // this map.
        for (const char* cls : {"TDictForm", "TLibInfoForm"})
            saved_[cls] = core::FindWindowFactory(cls);
        masterdata::RegisterMenuWindows();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
        form_ = std::make_unique<app::TMainForm>();
    }
    void TearDown() override {
        // The main form goes first, while the registered factories and the test database still
        // exist.
        form_.reset();
        for (auto& [cls, factory] : saved_)
            core::SetWindowFactory(cls, factory);
        test::DbTest::TearDown();
    }

    std::map<QString, core::WindowFactory> saved_;
    std::unique_ptr<app::TMainForm> form_;
};

} // namespace

TEST_F(MenuWiringTest, MenuEntriesOpenTheirWindowsModally) {
    struct Case {
        const char* item;
        const char* caption;
        int rows;
    };
    const Case dictionaries[] = {{"N21", "支付方式", 5}, {"N79", "客户类别", 3}, {"N13", "经营分类", 2}};
    for (const Case& c : dictionaries) {
        QAction* entry = form_->MenuItem(c.item);
        ASSERT_TRUE(entry && entry->isEnabled()) << c.item;
        QString caption;
        // Starts at -1, so a window that never opened cannot pass for an empty list.
        int rows = -1;
        EXPECT_TRUE(test::DriveModal<TDictForm>([&] { entry->trigger(); },
                                                [&](TDictForm& w) {
                                                    // Copied out inside the callback because the checks
                                                    // run after the click on ExitBtn has closed the
                                                    // window.
                                                    caption = w.windowTitle();
                                                    rows = w.ListView1->count();
                                                    w.ExitBtn->click();
                                                }));
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(rows, c.rows);
    }

    const Case libs[] = {{"N10", "仓库管理", 1}, {"N68", "门市/分店管理", 1}};
    for (const Case& c : libs) {
        QAction* entry = form_->MenuItem(c.item);
        ASSERT_TRUE(entry && entry->isEnabled()) << c.item;
        QString caption;
        EXPECT_TRUE(test::DriveModal<TLibInfoForm>([&] { entry->trigger(); },
                                                   [&](TLibInfoForm& w) {
                                                       caption = w.windowTitle();
                                                       w.ExitBtn->click();
                                                   }));
        EXPECT_EQ(caption, c.caption);
    }
    // The global pointer must be null again, or later code would follow it to a closed window.
    EXPECT_EQ(LibInfoForm, nullptr) << "released after it closed";
}
