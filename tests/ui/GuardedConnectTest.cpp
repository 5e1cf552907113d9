#include "ui/GuardedConnect.h"

#include "db/DbError.h"
#include "support/ScriptedPrompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// A window's handler: a member function that takes the signal's argument and may fail.
class Handler : public QObject {
public:
    QStringList seen;
    std::function<void()> fail;
    void textChanged(const QString& text) {
        seen << text;
        if (fail)
            fail();
    }
    void clickedWithoutArgument() {
        seen << QStringLiteral("clicked");
        if (fail)
            fail();
    }
};

} // namespace

// A signal emitted by the program itself (a text set, a row chosen) does not pass the
// application's event handler: without the guard the exception would leave the slot into Qt and
// the code that emitted the signal. With it, the error box tells the user, the emitting call
// returns, and the slots connected after the failing one still run.
TEST(GuardedConnectTest, AFailingSlotIsReportedAndTheEmitterGoesOn) {
    test::ScriptedPromptsGuard prompts;
    struct Case {
        const char* what;
        std::function<void()> fail;
        QString shown; // empty: no message
    };
    const Case cases[] = {
        {"database error",
         [] { throw db::DbError(QStringLiteral("违反唯一约束"), QStringLiteral("insert")); },
         QStringLiteral("违反唯一约束")},
        {"other error", [] { throw std::runtime_error("磁盘已满"); }, QStringLiteral("磁盘已满")},
        {"cancelled", [] { throw db::Abort(); }, QString()},
        {"no error", {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->clear();
        QLineEdit edit;
        Handler handler;
        handler.fail = c.fail;
        ui::connectGuarded(&edit, &QLineEdit::textChanged, &handler, &Handler::textChanged);
        int later = 0;
        QObject::connect(&edit, &QLineEdit::textChanged, [&later] { ++later; });

        EXPECT_NO_THROW(edit.setText(QStringLiteral("红楼梦")));
        EXPECT_EQ(handler.seen, QStringList{QStringLiteral("红楼梦")})
            << "the slot gets the signal's argument";
        EXPECT_EQ(later, 1) << "the slots after the failing one still run";
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
        } else {
            ASSERT_EQ(prompts->texts().size(), 1);
            EXPECT_TRUE(prompts->lastText().contains(c.shown)) << prompts->lastText().toStdString();
        }
    }
}

// Slots that take none of the signal's arguments, as member functions or callables; the
// connection lives as long as the receiver does.
TEST(GuardedConnectTest, SlotsWithoutArgumentsAndTheReceiversLifetime) {
    test::ScriptedPromptsGuard prompts;
    QPushButton button;
    auto handler = std::make_unique<Handler>();
    ui::connectGuarded(&button, &QPushButton::clicked, handler.get(), &Handler::clickedWithoutArgument);
    int calls = 0;
    ui::connectGuarded(&button, &QPushButton::clicked, handler.get(), [&calls] {
        ++calls;
        throw std::runtime_error("打印机未就绪");
    });
    button.click();
    EXPECT_EQ(handler->seen, QStringList{QStringLiteral("clicked")});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("打印机未就绪"));

    handler.reset();
    EXPECT_NO_THROW(button.click());
    EXPECT_EQ(calls, 1) << "a receiver that is gone takes its connections with it";
}
