#include "ui/Application.h"

#include "db/DbError.h"
#include "support/ScriptedPrompts.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

// The test program runs on the program's own application object, so an exception that leaves an
// event handler takes the same way as in the program: the error box, and the program goes on.
TEST(ApplicationTest, AHandlerThatThrowsShowsTheErrorBoxAndTheProgramGoesOn) {
    ASSERT_NE(dynamic_cast<ui::Application*>(QCoreApplication::instance()), nullptr);
    test::ScriptedPromptsGuard prompts;
    struct Case {
        std::function<void()> fail;
        QString shown;
    };
    const Case cases[] = {
        {[] { throw db::DbError(QStringLiteral("违反唯一约束"), QStringLiteral("insert into t")); },
         "违反唯一约束"},
        {[] { throw std::runtime_error("磁盘已满"); }, "磁盘已满"},
        {[] { throw db::Abort(); }, QString()}, // a cancelled action has said why already
    };
    for (const Case& c : cases) {
        prompts->clear();
        QPushButton button(QStringLiteral("保存"));
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            c.fail();
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(prompts->texts().isEmpty());
        } else {
            ASSERT_EQ(prompts->shown().size(), 1u);
            EXPECT_TRUE(prompts->shown()[0].text.contains(c.shown)) << prompts->shown()[0].text.toStdString();
            EXPECT_EQ(prompts->shown()[0].buttons, ui::Buttons::Ok);
        }
        // The next click is handled as usual.
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, 2);
    }
}
