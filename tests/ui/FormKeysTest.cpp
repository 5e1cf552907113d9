// The shared keys of the query and entry windows' boxes: Esc closes, Enter runs a box's action or
// moves on, and a box that keeps Enter for itself gets it.
#include "ui/FormKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window as the query windows build theirs: it moves its focus on with its own focusNextChild.
class Window : public QWidget {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        for (QLineEdit** e : {&first, &withAction, &keepsEnter, &last}) {
            *e = new QLineEdit(this);
            layout->addWidget(*e);
        }
        keys = new ui::FormKeys(this, [this] { focusNextChild(); });
        keys->watch({first, last});
        keys->onEnter(withAction, [this] { ++actions; });
        keys->passEnter(keepsEnter);
        connect(keepsEnter, &QLineEdit::returnPressed, this, [this] { ++returns; });
    }
    QLineEdit *first = nullptr, *withAction = nullptr, *keepsEnter = nullptr, *last = nullptr;
    ui::FormKeys* keys = nullptr;
    int actions = 0, returns = 0;
};

TEST(FormKeys, EnterMovesOnRunsTheBoxsActionOrIsLeftToTheBox) {
    Window w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.first->setFocus();
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        w.first->setFocus();
        QTest::keyClick(w.first, key);
        EXPECT_TRUE(w.withAction->hasFocus()) << "a plain box moves on";
    }

    QTest::keyClick(w.withAction, Qt::Key_Return);
    EXPECT_EQ(w.actions, 1);
    EXPECT_TRUE(w.withAction->hasFocus()) << "the action decides where the focus goes";

    w.keepsEnter->setFocus();
    QTest::keyClick(w.keepsEnter, Qt::Key_Return);
    EXPECT_EQ(w.returns, 1);
    EXPECT_TRUE(w.keepsEnter->hasFocus());

    // Other keys reach the box.
    QTest::keyClicks(w.first, QStringLiteral("ab"));
    EXPECT_EQ(w.first->text(), QStringLiteral("ab"));
}

TEST(FormKeys, EscClosesTheWindowFromAnyWatchedBox) {
    for (int box = 0; box < 3; ++box) {
        SCOPED_TRACE(box);
        Window w;
        w.show();
        QLineEdit* at = box == 0 ? w.first : box == 1 ? w.withAction : w.keepsEnter;
        QTest::keyClick(at, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.actions, 0);
    }
}

} // namespace
