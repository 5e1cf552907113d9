#include "ui/Prompts.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"
#include "ui/FormKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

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
              (std::map<B::StandardButton, QString>{{B::Ok, "确定(&Y)"}}));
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

// A box whose Enter looks its text up and empties it, as a window's code box does; the codes it
// looked up, in order.
struct CodeBox {
    QLineEdit edit;
    QStringList lookedUp;
    explicit CodeBox(QWidget* parent = nullptr) : edit(parent) {
        QObject::connect(&edit, &QLineEdit::returnPressed, [this] {
            lookedUp << edit.text();
            edit.clear();
        });
    }
};

// A question asked while the user types on: Enter and Space leave it open, N answers 否. A code typed
// meanwhile is looked up in the box named once the question is answered, as typed there with its
// Enter; what follows the last Enter waits in the box. With no box named the keys go nowhere.
TEST_F(PromptsTest, AQuestionAskedWhileTypingTakesOnlyAClickOrYN) {
    for (const bool withBox : {true, false}) {
        SCOPED_TRACE(withBox);
        CodeBox box;
        box.edit.show(); // a box no longer shown takes no code
        bool openAfterEnter = false;
        QStringList lookedUpWhileOpen;
        QTimer::singleShot(0, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question)
                return;
            QTest::keyClicks(question, "9787");
            QTest::keyClick(question, Qt::Key_Return);
            QTest::keyClick(question, Qt::Key_Space);
            QTest::keyClicks(question, "12");
            openAfterEnter = question->isVisible();
            lookedUpWhileOpen = box.lookedUp;
            QTest::keyClick(question, Qt::Key_N);
            if (question->isVisible())
                question->reject();
        });
        const ui::Answer answer = ui::AskYesNoCancelWhileTyping("实收比应收少 5.50 元，确认保存吗？", "提示",
                                                                withBox ? &box.edit : nullptr);
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(answer, ui::Answer::No);
        EXPECT_EQ(lookedUpWhileOpen, QStringList());
        if (withBox) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !box.lookedUp.isEmpty(); })) << "the code was lost";
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(box.lookedUp, withBox ? QStringList{"9787"} : QStringList());
        EXPECT_EQ(box.edit.text(), withBox ? "12" : "");
    }
}

// Codes scanned into questions asked one after the other (the second asked the moment the first is
// answered, as a save asks its next question) and into the message after them stay apart: none is
// looked up while the chain runs, and each is looked up once it is over, in the order scanned.
TEST_F(PromptsTest, CodesScannedIntoAChainOfQuestionsAreLookedUpApartInTheirOrder) {
    QWidget window;
    CodeBox code(&window);
    CodeBox* box = &code;
    ui::SetScannerBox(&window, &box->edit);
    test::ShowActive(&window);
    ASSERT_TRUE(test::HasKeyboardSoon(&window));
    box->edit.setFocus();
    QStringList lookedUpDuringChain;
    const auto scanThen = [&](const char* code, Qt::Key answer) {
        return [&, code, answer](QMessageBox&) {
            test::PressKeys(code);
            test::PressKey(Qt::Key_Return);
            lookedUpDuringChain << box->lookedUp;
            test::PressKey(answer);
        };
    };
    {
        test::ModalBoxes answers({scanThen("9787000000001", Qt::Key_Y), scanThen("9787000000002", Qt::Key_N),
                                  scanThen("9787000000003", Qt::Key_Y)});
        if (ui::AskYesNo(QStringLiteral("确认修改收报订/生成分发单据吗？")))
            ui::AskYesNo(QStringLiteral("打印分发列表吗？"));
        lookedUpDuringChain << box->lookedUp;
        ui::ShowDoneMessage(QStringLiteral("成功保存记录"));
        lookedUpDuringChain << box->lookedUp;
        EXPECT_EQ(answers.texts(),
                  (QStringList{"确认修改收报订/生成分发单据吗？", "打印分发列表吗？", "成功保存记录"}));
    }
    EXPECT_EQ(lookedUpDuringChain, QStringList());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->lookedUp.size() == 3; }));
    EXPECT_EQ(box->lookedUp, (QStringList{"9787000000001", "9787000000002", "9787000000003"}));
    EXPECT_EQ(box->edit.text(), QString());
}

// Whose question it is: the window whose work asks it, which also owns its box. It is asked as while
// typing (a scan's Enter leaves it open, the code is looked up in the code box once it is answered)
// when that window names a scanner box: the window with the keyboard, its pick list, or, in the moment
// no window has the keyboard (a window manager gives it back a moment after a box or the pick list
// closed), the window it was given back to or last had it, while that window is shown; in the program
// that window is a sub-window of the main window's work area. Elsewhere it is plain, and Enter answers
// it.
TEST_F(PromptsTest, AQuestionIsGuardedWhenTheWindowWhoseWorkAsksItNamesAScannerBox) {
    struct Windows {
        QWidget scanner;
        CodeBox code{&scanner};
        QLineEdit* quantity = new QLineEdit(&scanner);
        QDialog pickList{&scanner};
        QWidget plain;
        QLineEdit* plainBox = new QLineEdit(&plain);
        // The program's set-up: the scanner's window in the main window's work area.
        QMainWindow main;
        QWidget* form = new QWidget;
        CodeBox formCode{form};
        QLineEdit* formQuantity = new QLineEdit(form);
        Windows() {
            ui::SetScannerBox(&scanner, &code.edit);
            new QLineEdit(&pickList);
            ui::SetScannerBox(form, &formCode.edit);
            auto* area = new QMdiArea(&main);
            main.setCentralWidget(area);
            area->addSubWindow(form);
        }
        // The scanner's window with the keyboard in its quantity box.
        void scannerHasKeyboard() {
            test::ShowActive(&scanner);
            ASSERT_TRUE(test::HasKeyboardSoon(&scanner));
            quantity->setFocus();
        }
        // A box of the window with the keyboard clicked away.
        static void boxClosed() {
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
        std::function<CodeBox*(Windows&)> guardedBy; // null: a plain question
        std::function<QWidget*(Windows&)> owner;     // the box's parent
    } cases[] = {
        {"the scanner's window has the keyboard", [](Windows& w) { w.scannerHasKeyboard(); },
         [](Windows& w) { return &w.code; }, [](Windows& w) { return &w.scanner; }},
        {"its pick list has the keyboard",
         [](Windows& w) {
             w.scannerHasKeyboard();
             test::ShowActive(&w.pickList);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.pickList));
         },
         [](Windows& w) { return &w.code; }, [](Windows& w) { return &w.pickList; }},
        {"none has it after a box of the scanner's window",
         [](Windows& w) {
             w.scannerHasKeyboard();
             Windows::boxClosed();
             Windows::noKeyboard();
         },
         [](Windows& w) { return &w.code; }, [](Windows& w) { return &w.scanner; }},
        {"none has it after the pick list gave it back",
         [](Windows& w) {
             w.scannerHasKeyboard();
             test::ShowActive(&w.pickList);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.pickList));
             w.pickList.hide();
             ui::GiveKeyboardBack(&w.scanner);
             Windows::noKeyboard();
         },
         [](Windows& w) { return &w.code; }, [](Windows& w) { return &w.scanner; }},
        {"none has it after another window gave it back to the scanner's window",
         [](Windows& w) {
             w.scannerHasKeyboard();
             test::ShowActive(&w.plain);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.plain));
             ui::GiveKeyboardBack(&w.scanner);
             Windows::noKeyboard();
         },
         [](Windows& w) { return &w.code; }, [](Windows& w) { return &w.scanner; }},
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
         [](Windows& w) { return &w.code; }, [](Windows& w) { return &w.scanner; }},
        {"none has it after a box of the scanner's window in the main window's work area",
         [](Windows& w) {
             test::ShowActive(&w.main);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.main));
             w.formQuantity->setFocus();
             ASSERT_TRUE(w.formQuantity->hasFocus());
             Windows::boxClosed();
             Windows::noKeyboard();
         },
         [](Windows& w) { return &w.formCode; }, [](Windows& w) { return &w.main; }},
        {"a plain window has the keyboard",
         [](Windows& w) {
             test::ShowActive(&w.plain);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.plain));
             w.plainBox->setFocus();
         },
         [](Windows&) { return nullptr; }, [](Windows& w) { return &w.plain; }},
        {"none has it after the keyboard went from the scanner's window to a plain one",
         [](Windows& w) {
             w.scannerHasKeyboard();
             Windows::boxClosed();
             test::ShowActive(&w.plain);
             ASSERT_TRUE(test::HasKeyboardSoon(&w.plain));
             Windows::noKeyboard();
         },
         [](Windows&) { return nullptr; }, [](Windows& w) { return &w.plain; }},
        {"none has it after the scanner's window was closed",
         [](Windows& w) {
             w.scannerHasKeyboard();
             Windows::boxClosed();
             w.scanner.hide();
             Windows::noKeyboard();
         },
         [](Windows&) { return nullptr; }, [](Windows&) { return nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Windows w;
        c.arrange(w);
        if (HasFatalFailure())
            return;
        CodeBox* guardedBy = c.guardedBy(w);
        bool openAfterEnter = false;
        bool yes = true;
        QWidget* owner = nullptr;
        {
            test::ModalBoxes answer({[&](QMessageBox& box) {
                owner = box.parentWidget();
                test::PressKeys("12");
                test::PressKey(Qt::Key_Return);
                openAfterEnter = box.isVisible();
                test::PressKey(Qt::Key_N);
            }});
            yes = ui::AskYesNo(QStringLiteral("确认保存吗？"));
            EXPECT_EQ(answer.texts(), QStringList{QStringLiteral("确认保存吗？")});
        }
        EXPECT_EQ(owner, c.owner(w));
        EXPECT_EQ(openAfterEnter, guardedBy != nullptr);
        EXPECT_EQ(yes, guardedBy == nullptr) << "Enter answers a plain question with its default 是";
        if (guardedBy) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !guardedBy->lookedUp.isEmpty(); }))
                << "the code was lost";
        } else {
            QCoreApplication::processEvents();
        }
        for (CodeBox* box : {&w.code, &w.formCode})
            EXPECT_EQ(box->lookedUp, box == guardedBy ? QStringList{"12"} : QStringList());
    }
}

// Every kind of box with one button closes on Y and on Esc, and on Enter unless it is asked while
// typing (a scanner's Enter must leave it open). The key it closed on is the box's to the end: held a
// moment (its repeats) and let go once the window behind has the keyboard again, no event of it
// reaches that window: neither the field behind (a "y", an Enter with nothing typed) nor the window
// (an Esc closing it), nor its release; and the figure typed next is taken there.
TEST_F(PromptsTest, EveryOneButtonBoxClosesOnYAndEscAndItsKeyStaysWithIt) {
    struct Window {
        QWidget window;
        CodeBox code{&window};
        QLineEdit* entry = new QLineEdit(&window);
        QStringList entered; // each figure the entry's Enter took
        // The key events of one key that reach a widget of the window, presses and releases.
        struct KeySpy : QObject {
            QWidget* window = nullptr;
            int key = 0;
            int seen = 0;
            bool eventFilter(QObject* watched, QEvent* event) override {
                auto* w = qobject_cast<QWidget*>(watched);
                if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && w &&
                    w->window() == window && static_cast<QKeyEvent*>(event)->key() == key)
                    ++seen;
                return false;
            }
        } spy;
        explicit Window(bool scanner) {
            spy.window = &window;
            if (scanner)
                ui::SetScannerBox(&window, &code.edit);
            auto* keys = new ui::FormKeys(&window, [] {}); // Esc closes the window
            keys->onEnter(entry, [this] {
                entered << entry->text();
                entry->clear();
            });
        }
    };
    using Boxes = const test::ModalBoxes&;
    const struct {
        const char* kind;
        bool scannerWindow;
        bool whileTyping; // Enter leaves it open
        std::function<void(Window&, Boxes)> show;
    } kinds[] = {
        {"message", false, false, [](Window&, Boxes) { ui::ShowMessage(QStringLiteral("仓号不存在：9")); }},
        {"message in a scanner's window", true, false,
         [](Window&, Boxes) { ui::ShowMessage(QStringLiteral("仓号不存在：9")); }},
        {"warning", false, false,
         [](Window&, Boxes) {
             ui::MessageBox(QStringLiteral("注意!"), QStringLiteral("提示"), ui::Icon::Warning);
         }},
        {"error", false, false, [](Window&, Boxes) { ui::ShowError(QStringLiteral("磁盘已满")); }},
        {"the error box of a handler that threw", false, false,
         [](Window& w, Boxes boxes) {
             QMetaObject::invokeMethod(
                 &w.window, [] { throw std::runtime_error("磁盘已满"); }, Qt::QueuedConnection);
             EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }));
         }},
        {"line message", false, false,
         [](Window&, Boxes) { ui::ShowLineMessage(QStringLiteral("折扣不能大于1")); }},
        {"line message in a scanner's window", true, true,
         [](Window&, Boxes) { ui::ShowLineMessage(QStringLiteral("折扣不能大于1")); }},
        {"done message in a scanner's window", true, true,
         [](Window&, Boxes) { ui::ShowDoneMessage(QStringLiteral("成功保存记录")); }},
        {"message while typing", false, true,
         [](Window& w, Boxes) { ui::ShowMessageWhileTyping(QStringLiteral("此书库存不够"), &w.code.edit); }},
    };
    for (const auto& k : kinds) {
        for (const Qt::Key key : {Qt::Key_Y, Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(std::string(k.kind) + " key " + QKeySequence(key).toString().toStdString());
            Window w(k.scannerWindow);
            test::ShowActive(&w.window);
            ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
            w.entry->setFocus();
            bool closed = false;
            QStringList shown;
            {
                test::ModalBoxes boxes({[&](QMessageBox& box) {
                    test::PressKeyDown(key);
                    closed = !box.isVisible();
                    if (!closed)
                        test::ReleaseKey(key);
                }});
                k.show(w, boxes);
                shown = boxes.texts();
            }
            ASSERT_EQ(shown.size(), 1);
            const bool closes = key != Qt::Key_Return || !k.whileTyping;
            EXPECT_EQ(closed, closes);
            if (!closed)
                continue;
            // Let go once the window has the keyboard again, after its repeats.
            ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
            w.spy.key = key;
            qApp->installEventFilter(&w.spy);
            test::RepeatKey(key);
            test::ReleaseKey(key);
            qApp->removeEventFilter(&w.spy);
            EXPECT_EQ(w.spy.seen, 0) << "the key reached the window";
            test::PressKeys("7");
            test::PressKey(Qt::Key_Return);
            EXPECT_TRUE(w.window.isVisible()) << "the key closed the window";
            EXPECT_EQ(w.entered, QStringList{"7"});
            EXPECT_EQ(w.code.lookedUp, QStringList());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}
