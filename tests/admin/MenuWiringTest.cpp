/*
 * Triggers entries of the main window's menu and counts which child windows appear in its MDI
 * area, telling them apart by casting each subwindow's widget. The menu windows are registered
 * before the form is built, and operator 01 is logged in by then. The factories belong to the
 * process rather than the form, so each test saves them first and puts them back after destroying
 * the form.
 */
#include "admin/MenuWiring.h"
#include "admin/FM_OpLog.h"
#include "admin/Fm_JxInetHelp.h"
#include "admin/OperatorForm.h"
#include "app/MainForm.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "support/DbFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class MenuWiringTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Taken before registration replaces them; TearDown hands these same values back.
        for (const char* cls : {"TOperatorForm", "TFM_OpLog", "TFm_JxInetHelp"})
            saved_[cls] = core::FindWindowFactory(cls);
        admin::RegisterMenuWindows();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
        form_ = std::make_unique<app::TMainForm>();
    }
    void TearDown() override {
        form_.reset();
        for (auto& [cls, factory] : saved_)
            core::SetWindowFactory(cls, factory);
        test::DbTest::TearDown();
    }
    template <class W> int open() {
        int n = 0;
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            n += qobject_cast<W*>(sub->widget()) != nullptr;
        return n;
    }

    std::map<QString, core::WindowFactory> saved_;
    std::unique_ptr<app::TMainForm> form_;
};

} // namespace

TEST_F(MenuWiringTest, TheAdministrationEntriesOpenTheirWindows) {
    for (const char* item : {"N41", "M_Log", "N38"}) {
        QAction* entry = form_->MenuItem(item);
        ASSERT_TRUE(entry && entry->isEnabled()) << item;
        entry->trigger();
        // The second trigger separates the two behaviours: one window reused, or another opened.
        entry->trigger();
    }
    EXPECT_EQ(open<admin::TOperatorForm>(), 1) << "one operators window at a time";
    EXPECT_EQ(open<admin::TFM_OpLog>(), 2);
    EXPECT_EQ(open<admin::TFm_JxInetHelp>(), 2);
    EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();
}

TEST_F(MenuWiringTest, TheLogNeedsItsRight) {
    // The form was built under 01, so the refusal must come from a check made on triggering.
    core::G().Gs_OperatorId = "02";
    form_->MenuItem("M_Log")->trigger();
    EXPECT_EQ(open<admin::TFM_OpLog>(), 0);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，你没有[日志查询]这个权限！"));
}
