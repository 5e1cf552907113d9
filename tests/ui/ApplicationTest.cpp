#include "ui/Application.h"

#include "db/DbError.h"
#include "support/ScriptedPrompts.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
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

// The session may run under C.UTF-8: the calendar of a date box still names its months and
// weekdays in Chinese, and numbers are written without thousands separators as before.
TEST(ApplicationTest, DatesAreChineseWhateverTheSessionLocale) {
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::Chinese);
    EXPECT_EQ(calendar.locale().standaloneMonthName(2), QStringLiteral("二月"));
    EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QDateEdit edit;
    EXPECT_EQ(edit.locale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().toString(1234567.5, 'f', 2), QStringLiteral("1234567.50"));
    QDoubleSpinBox spin;
    spin.setRange(0, 1e7);
    spin.setValue(12345.5);
    EXPECT_EQ(spin.text(), QStringLiteral("12345.50"));
}

// Enter and Space press a focused button, also in a window that moves the focus on with Enter
// in its fields (its key filter sees the buttons' keys too).
TEST(ApplicationTest, EnterAndSpacePressTheFocusedButton) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("保存"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    struct EnterMovesOn : QObject {
        QWidget* next = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) {
                next->setFocus();
                return true;
            }
            return false;
        }
    } filter;
    filter.next = button;
    edit->installEventFilter(&filter);
    button->installEventFilter(&filter);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(button->hasFocus()) << "Enter in a field moves on";
    EXPECT_EQ(clicks, 0);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 3);
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 3);
}
