#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;
#include <optional>

namespace ui {

enum class Answer { Ok, Yes, No, Cancel };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };

// Every message box, question and input box of the program goes through the installed
// service: the program shows Qt dialogs, tests install a scripted one.
class PromptService {
public:
    virtual ~PromptService() = default;

    virtual Answer ask(const QString& text, const QString& caption, Buttons buttons, Icon icon) = 0;
    // A question asked while the user may be typing or scanning on: only a click or Y / N (是 / 否;
    // Y the OK of a message) answers it, never Enter or Space. What is typed while it is open is kept for
    // the line edit typingGoesTo (when given) instead of being lost: each code ended by Enter is looked up
    // there once the question, and any asked right after it, is answered (ui::LookUpWhenFree), and what
    // follows the last Enter waits in the box. A service without keys asks as ask() does.
    virtual Answer askWhileTyping(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                                  QWidget* typingGoesTo) {
        Q_UNUSED(typingGoesTo);
        return ask(text, caption, buttons, icon);
    }
    // std::nullopt when the user cancels.
    virtual std::optional<QString> input(const QString& caption, const QString& prompt,
                                         const QString& defaultValue, bool masked) = 0;
};

PromptService& prompts();
// Installs a service and returns the one it replaces (nullptr for the built-in Qt service).
std::unique_ptr<PromptService> setPromptService(std::unique_ptr<PromptService> service);

// The application's title, used as the caption of boxes that give none.
QString applicationTitle();

// A plain message box with an OK button (确定(Y)): Enter, Y or Esc closes it, as every box with one
// button; one asked while typing leaves out Enter.
void ShowMessage(const QString& text);
void MessageBox(const QString& text, const QString& caption, Icon icon = Icon::Information);
void ShowError(const QString& text);
// Yes/No question; true for Yes. In a scanner's window it is asked while typing (SetScannerBox).
// Every question first writes a figure still typed into the grid cell that has the keyboard and tells
// what a cell's commit left to be told (CommitTypingBeforeBox), so none of it lands inside the question.
bool AskYesNo(const QString& text, const QString& caption = QStringLiteral("提示"));
Answer AskYesNoCancel(const QString& text, const QString& caption = QStringLiteral("提示"));
// A message shown in the middle of scanning: only a click or Y closes it (see askWhileTyping).
void ShowMessageWhileTyping(const QString& text, QWidget* typingGoesTo = nullptr);
// The message that a work of the window is done (a save): in a scanner's window it is shown while
// typing with its box (as AskYesNo asks there), so the next code scanned neither closes it nor is lost;
// elsewhere it is a plain message.
void ShowDoneMessage(const QString& text);
// A warning or refusal about the line being entered (a quantity beyond the stock, a line that cannot
// be posted), shown as ShowDoneMessage shows its message: the clerk scans on while it is open.
void ShowLineMessage(const QString& text);
// The same questions asked while the user may be typing on (see askWhileTyping): a barcode scanned
// meanwhile neither answers them nor is lost, its characters going to typingGoesTo.
bool AskYesNoWhileTyping(const QString& text, const QString& caption, QWidget* typingGoesTo = nullptr);
Answer AskYesNoCancelWhileTyping(const QString& text, const QString& caption,
                                 QWidget* typingGoesTo = nullptr);
// A key typed in a window that takes no text, open over the box the user was typing or scanning in
// (the pick list): a printable character (no Ctrl, Alt or Meta, no
// space) goes on into that box when it is a line edit, so a code scanned meanwhile is kept for the
// next line. True when the character went there.
bool PassTypingOn(const QKeyEvent& key, QWidget* typingGoesTo);
// A window a scanner types into names the box its codes go to, once. Every question asked while the
// keyboard works for that window, or for a window it owns (its pick list), is then asked as while
// typing with that box (see askWhileTyping): a scanner's Enter never answers it, and a code scanned
// meanwhile is looked up once it is answered. AskYesNo and AskYesNoCancel decide it through
// ScannerBoxInUse. A code typed into a grid of the window is no cell's value either (WatchScannerGrids).
void SetScannerBox(QWidget* window, QLineEdit* box);
// The box of the scanner's window the keyboard works for (see SetScannerBox), or null: the window that
// has the keyboard, or while none has it (a window manager gives it back a moment after a box or the
// pick list closed), the last window that had it or was given it back, while that is still shown.
QLineEdit* ScannerBoxInUse();
// A window shown apart from the window it belongs to (a working window of the work area that another
// opened for its own work, such as the trading history of an order window) names its owner, once:
// what the keyboard does in it works for the owner, so a question its work raises there is the
// owner's, asked as while typing with the owner's scanner box (see SetScannerBox, ScannerBoxInUse).
void SetOwnerWindow(QWidget* window, QWidget* owner);
// A window that held the keyboard for its owner (a box, the pick list) gives it back when it closes:
// the owner takes the keyboard, and what runs before the window manager hands it over still works
// for the owner (see ScannerBoxInUse).
void GiveKeyboardBack(QWidget* owner);
// Every key event passes here first (ui::Application::notify): true, and the event taken, when it is
// the rest of the key a box closed on, its repeats and its release. The box closed on the key's press;
// what follows is the box's, not the window's that has the keyboard once the box is gone.
bool TakeRestOfAKeyThatClosedABox(QEvent& event);
// Whether the window is a box asked while typing, whose buttons neither Enter nor Space presses:
// the application's own Enter-presses-the-button rule must leave them alone too.
bool OnlyClickOrLetterAnswers(const QWidget* window);
// The classic input box: the typed text, or the default when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);
// Input that tells a cancel apart: false when cancelled, value unchanged.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked = false);

} // namespace ui
