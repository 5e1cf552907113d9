#include "ui/Prompts.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// The program's own prompt service for one test (the test main leaves the built-in one in place,
// the database fixtures install a scripted one).
class PromptsTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = ui::setPromptService(nullptr); }
    void TearDown() override { ui::setPromptService(std::move(previous_)); }

    // Runs ask, which shows a message box, and reads its buttons; presses the one labelled press.
    static std::map<QMessageBox::StandardButton, QString> buttonsOf(const std::function<void()>& ask,
                                                                    QMessageBox::StandardButton press) {
        std::map<QMessageBox::StandardButton, QString> labels;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                labels[box->standardButton(b)] = b->text();
            box->button(press)->click();
        });
        ask();
        return labels;
    }

    std::unique_ptr<ui::PromptService> previous_;
};

} // namespace

// Every box shows its buttons in Chinese; a question that names Yes, No and Cancel in its text
// gets buttons carrying both words.
TEST_F(PromptsTest, ButtonsSpeakChinese) {
    using B = QMessageBox;
    EXPECT_EQ(buttonsOf([] { ui::ShowMessage("已保存"); }, B::Ok),
              (std::map<B::StandardButton, QString>{{B::Ok, "确定"}}));
    bool yes = false;
    EXPECT_EQ(buttonsOf([&] { yes = ui::AskYesNo("确认删除吗？"); }, B::Yes),
              (std::map<B::StandardButton, QString>{{B::Yes, "是"}, {B::No, "否"}}));
    EXPECT_TRUE(yes);
    ui::Answer answer = ui::Answer::Ok;
    EXPECT_EQ(buttonsOf([&] { answer = ui::AskYesNoCancel("是不是保存对记录的更改"); }, B::Cancel),
              (std::map<B::StandardButton, QString>{{B::Yes, "是"}, {B::No, "否"}, {B::Cancel, "取消"}}));
    EXPECT_EQ(answer, ui::Answer::Cancel);
    EXPECT_EQ(
        buttonsOf([&] { answer = ui::AskYesNoCancel("新增复制此条记录吗?[Yes:新增|No:修改|Cancel:取消]"); },
                  B::No),
        (std::map<B::StandardButton, QString>{
            {B::Yes, "是(Yes)"}, {B::No, "否(No)"}, {B::Cancel, "取消(Cancel)"}}));
    EXPECT_EQ(answer, ui::Answer::No);
}

TEST_F(PromptsTest, InputBoxButtonsAndMaskedInput) {
    QStringList labels;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            labels << b->text();
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->setText("abc");
        shown = edit->displayText();
        dialog->accept();
    });
    QString value;
    EXPECT_TRUE(ui::InputQuery("密码校验", "密码:", value, true));
    EXPECT_EQ(value, "abc");
    labels.sort();
    EXPECT_EQ(labels, QStringList({"取消", "确定"}));
    EXPECT_EQ(shown, "***") << "password boxes mask with *";
}

// Qt's own dialogs (standard buttons, file and print dialogs) read Chinese too.
TEST(QtTexts, StandardButtonsAreChinese) {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text().remove('&'), "确定");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), "取消");
}

// Once a box is gone the window it came from has the keyboard again, with the focus where it was,
// so the clerk's next key lands there.
TEST_F(PromptsTest, TheKeyboardReturnsToTheWindowAfterABox) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_TRUE(window.isActiveWindow());
    buttonsOf([] { ui::ShowMessage("注意!此书库存不够"); }, QMessageBox::Ok);
    QCoreApplication::processEvents(); // the next key comes through the event loop
    EXPECT_TRUE(window.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// A short text under the long application title: the box is wide enough for the whole title
// beside the frame's icon and buttons, so the window manager does not cut it.
TEST_F(PromptsTest, TheBoxIsWideEnoughForItsTitle) {
    for (const QString& caption : {ui::applicationTitle(), QStringLiteral("提示")}) {
        int width = 0;
        int titleWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            box->button(QMessageBox::Ok)->click();
        });
        ui::MessageBox(QStringLiteral("好"), caption);
        EXPECT_GE(width, titleWidth + 120) << caption.toStdString();
    }
}

// A question asked while the user types on: Enter and Space leave it open, N answers 否, and the
// characters typed meanwhile reach the box named (or nowhere, when none is named).
TEST_F(PromptsTest, AQuestionAskedWhileTypingTakesOnlyAClickOrYN) {
    for (const bool withBox : {true, false}) {
        SCOPED_TRACE(withBox);
        QLineEdit box;
        bool openAfterEnter = false;
        QTimer::singleShot(0, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question)
                return;
            QTest::keyClicks(question, "9787");
            QTest::keyClick(question, Qt::Key_Return);
            QTest::keyClick(question, Qt::Key_Space);
            openAfterEnter = question->isVisible();
            QTest::keyClick(question, Qt::Key_N);
            if (question->isVisible())
                question->reject();
        });
        const ui::Answer answer = ui::AskYesNoCancelWhileTyping("实收比应收少 5.50 元，确认保存吗？", "提示",
                                                                withBox ? &box : nullptr);
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(answer, ui::Answer::No);
        EXPECT_EQ(box.text(), withBox ? "9787" : "");
    }
}

// Whose question it is: the window whose work asks it. It is asked as while typing (a scan's Enter
// leaves it open, its digits go to the code box) when that window names a scanner box: the window
// with the keyboard, its pick list, or, in the moment no window has the keyboard (a window manager
// gives it back a moment after a box or the pick list closed), the window it was given back to or
// last had it, while that window is shown. Elsewhere it is plain, and Enter answers it.
TEST_F(PromptsTest, AQuestionIsGuardedWhenTheWindowWhoseWorkAsksItNamesAScannerBox) {
    struct Windows {
        QWidget scanner;
        QLineEdit* codeBox = new QLineEdit(&scanner);
        QLineEdit* quantity = new QLineEdit(&scanner);
        QDialog pickList{&scanner};
        QWidget plain;
        QLineEdit* plainBox = new QLineEdit(&plain);
        Windows() {
            ui::SetScannerBox(&scanner, codeBox);
            new QLineEdit(&pickList);
        }
        // The scanner's window with the keyboard in its quantity box.
        void scannerHasKeyboard() {
            test::ShowActive(&scanner);
            ASSERT_TRUE(test::HasKeyboardSoon(&scanner));
            quantity->setFocus();
        }
        // A box of the scanner's window clicked away.
        void boxClosed() {
            test::ModalBoxes ok({[](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }});
            ui::ShowMessage(QStringLiteral("注意!此书库存不够"));
        }
        // The moment no window has the keyboard.
        static void noKeyboard() {
            QApplication::setActiveWindow(nullptr);
            ASSERT_EQ(QApplication::focusWidget(), nullptr);
        }
    };
    const struct {
        const char* where;
        std::function<void(Windows&)> arrange;
        bool guarded;
    } cases[] = {
        {"the scanner's window has the keyboard", [](Windows& w) { w.scannerHasKeyboard(); }, true},
        {"its pick list has the keyboard",
         [](Windows& w) {
             w.scannerHasKeyboard();
             test::ShowActive(&w.pickList);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.pickList));
         },
         true},
        {"none has it after a box of the scanner's window",
         [](Windows& w) {
             w.scannerHasKeyboard();
             w.boxClosed();
             Windows::noKeyboard();
         },
         true},
        {"none has it after the pick list gave it back",
         [](Windows& w) {
             w.scannerHasKeyboard();
             test::ShowActive(&w.pickList);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.pickList));
             w.pickList.hide();
             ui::GiveKeyboardBack(&w.scanner);
             Windows::noKeyboard();
         },
         true},
        {"none has it after a dialog of the scanner's window closed and went",
         [](Windows& w) {
             w.scannerHasKeyboard();
             auto* card = new QDialog(&w.scanner);
             new QLineEdit(card);
             test::ShowActive(card);
             ASSERT_TRUE(test::HasKeyboardSoon(card));
             delete card;
             Windows::noKeyboard();
         },
         true},
        {"a plain window has the keyboard",
         [](Windows& w) {
             test::ShowActive(&w.plain);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.plain));
             w.plainBox->setFocus();
         },
         false},
        {"none has it after the keyboard went from the scanner's window to a plain one",
         [](Windows& w) {
             w.scannerHasKeyboard();
             w.boxClosed();
             test::ShowActive(&w.plain);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.plain));
             Windows::noKeyboard();
         },
         false},
        {"none has it after the scanner's window was closed",
         [](Windows& w) {
             w.scannerHasKeyboard();
             w.boxClosed();
             w.scanner.hide();
             Windows::noKeyboard();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Windows w;
        c.arrange(w);
        if (HasFatalFailure())
            return;
        bool openAfterEnter = false;
        bool yes = true;
        {
            test::ModalBoxes answer({[&](QMessageBox& box) {
                test::PressKeys("12");
                test::PressKey(Qt::Key_Return);
                openAfterEnter = box.isVisible();
                test::PressKey(Qt::Key_N);
            }});
            yes = ui::AskYesNo(QStringLiteral("确认保存吗？"));
            EXPECT_EQ(answer.texts(), QStringList{QStringLiteral("确认保存吗？")});
        }
        EXPECT_EQ(openAfterEnter, c.guarded);
        EXPECT_EQ(yes, !c.guarded) << "Enter answers a plain question with its default 是";
        EXPECT_EQ(w.codeBox->text(), c.guarded ? QStringLiteral("12") : QString());
    }
}
