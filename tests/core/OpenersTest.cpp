/*
 * Installs and removes window openers and a child window shower, then checks who receives each
 * call. Openers are kept per request type and the shower once for the whole process, so the
 * fixture empties them after each test. With nothing installed, openWindow returns null and leaves
 * a message, while showChildWindow shows the widget itself.
 */
#include "core/Openers.h"

#include "support/ScriptedPrompts.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Has no unavailableHint, so its message ends after the window name and 窗口不可用.
struct PlainRequest {
    static QString windowName() { return QStringLiteral("单据查询"); }
    int itemSel = 0;
    QString orderNo;
};

struct HintedRequest {
    static QString windowName() { return QStringLiteral("库存查询"); }
    static QString unavailableHint() { return QStringLiteral("，请用书号查找书目"); }
};

class OpenersTest : public ::testing::Test {
protected:
    // The lambdas installed below capture locals by reference; one left behind would be called in
    // a later test after those locals are gone.
    void TearDown() override {
        core::setOpener<PlainRequest>({});
        core::setOpener<HintedRequest>({});
        core::setChildWindowShower({});
    }
    test::ScriptedPromptsGuard prompts;
};

TEST_F(OpenersTest, WithoutAnOpenerTheWindowIsNotAvailable) {
    QWidget owner;
    EXPECT_FALSE(core::hasOpener<PlainRequest>());
    EXPECT_EQ(core::openWindow(&owner, PlainRequest{}), nullptr);
    EXPECT_EQ(core::openWindow(&owner, HintedRequest{}), nullptr);
    EXPECT_EQ(prompts->texts(), (QStringList{"单据查询窗口不可用", "库存查询窗口不可用，请用书号查找书目"}));
}

TEST_F(OpenersTest, TheInstalledOpenerGetsOwnerAndRequestOfItsTypeOnly) {
    QWidget owner;
    QWidget opened;
    // Keeps a copy of each request, because the one passed to openWindow is a temporary.
    std::vector<std::pair<QWidget*, PlainRequest>> seen;
    core::setOpener<PlainRequest>([&](QWidget* o, const PlainRequest& r) -> QWidget* {
        seen.emplace_back(o, r);
        return &opened;
    });
    EXPECT_TRUE(core::hasOpener<PlainRequest>());
    EXPECT_EQ(core::openWindow(&owner, PlainRequest{4, "A0001"}), &opened);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, &owner);
    EXPECT_EQ(seen[0].second.itemSel, 4);
    EXPECT_EQ(seen[0].second.orderNo, "A0001");
    EXPECT_TRUE(prompts->texts().isEmpty());

    // Each request type has a slot of its own.
    EXPECT_FALSE(core::hasOpener<HintedRequest>());
    EXPECT_EQ(core::openWindow(&owner, HintedRequest{}), nullptr);
    EXPECT_EQ(seen.size(), 1u);

    // An empty opener takes the installed one away again.
    core::setOpener<PlainRequest>({});
    EXPECT_EQ(core::openWindow(&owner, PlainRequest{}), nullptr);
    EXPECT_EQ(prompts->lastText(), "单据查询窗口不可用");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(OpenersTest, ChildWindowsGoToTheInstalledShowerElseShowOnTheirOwn) {
    auto loose = std::make_unique<QWidget>();
    core::showChildWindow(loose.get());
    EXPECT_TRUE(loose->isVisible());

    std::vector<QWidget*> shown;
    core::setChildWindowShower([&](QWidget* w) { shown.push_back(w); });
    auto placed = std::make_unique<QWidget>();
    core::showChildWindow(placed.get());
    EXPECT_EQ(shown, std::vector<QWidget*>{placed.get()});
    // The shower here only records the pointer, so a visible widget would mean that
    // showChildWindow had shown it as well.
    EXPECT_FALSE(placed->isVisible());
}

} // namespace
