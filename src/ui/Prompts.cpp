#include "ui/Prompts.h"

#include "db/DatasetModel.h"
#include "ui/CellEdits.h"
#include "ui/ScannerKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <functional>

namespace ui {

namespace {

// The window whose work the keyboard serves while no window has it. A box or the pick list hands the
// keyboard back to its owner when it closes, but under a window manager activateWindow() is only a
// request: for a moment no window has the keyboard, and a question asked then (the second of a chain,
// one asked by the lookup after the pick list) still belongs to the owner. So the last real window
// that had the keyboard, or the one it was last given back to, is kept with the windows that own it:
// once it is hidden or gone (any dialog closed, not only a box), the nearest owner still shown holds.
class KeyboardHolder {
public:
    static KeyboardHolder& instance() {
        static KeyboardHolder holder;
        return holder;
    }
    void set(QWidget* window) {
        chain_.clear();
        for (QWidget* at = window; at; at = at->parentWidget() ? at->parentWidget()->window() : nullptr)
            chain_.append(at);
    }
    QWidget* shownWindow() const {
        for (const QPointer<QWidget>& at : chain_)
            if (at && at->isVisible())
                return at.data();
        return nullptr;
    }

private:
    KeyboardHolder() {
        // Every window that takes the keyboard is its holder from then on (one without a focusable
        // widget is the active window with no focus). A moment with neither leaves the holder as it is.
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget*, QWidget* now) {
            if (QWidget* at = now ? now->window() : QApplication::activeWindow())
                set(at);
        });
    }
    QList<QPointer<QWidget>> chain_;
};

// The widget the keyboard works for: the focus of the instant or its active window, or, in the moment
// no window has the keyboard, the holder's focus widget (where its keys will land again).
QWidget* keyboardsWork() {
    if (QWidget* at = QApplication::focusWidget())
        return at;
    if (QWidget* at = QApplication::activeWindow())
        return at;
    QWidget* held = KeyboardHolder::instance().shownWindow();
    if (held && held->focusWidget())
        return held->focusWidget();
    return held;
}

// Marks a box whose buttons only a click or their letter presses (see OnlyClickOrLetterAnswers).
const char* const kOnlyClickOrLetter = "ui_onlyClickOrLetter";
// Names, on a window shown apart from the window it belongs to, that owner (see SetOwnerWindow).
const char* const kOwnerWindow = "ui_ownerWindow";

// The next widget up in whose work the keyboard is: the owner a window names while it is there, else
// the parent.
QWidget* workedFor(const QWidget* at) {
    if (const auto owner = at->property(kOwnerWindow).value<QPointer<QWidget>>())
        return owner.data();
    return at->parentWidget();
}

// While a question asked during typing is open: Y and N press 是 and 否 (Y the OK of a message),
// Enter and Space press nothing, and any other character is kept for the box the user was typing in.
// A code ended by Enter is looked up there once the question is answered (and any question after it);
// what was typed after the last Enter waits in the box.
class TypingKeys final : public QObject {
public:
    TypingKeys(QMessageBox& box, QWidget* typingGoesTo) : box_(box), target_(typingGoesTo) {
        box_.setProperty(kOnlyClickOrLetter, true);
        qApp->installEventFilter(this);
    }
    ~TypingKeys() override {
        qApp->removeEventFilter(this);
        box_.setProperty(kOnlyClickOrLetter, QVariant());
    }
    // Called once the box has closed, from the work that asked it.
    void handOverTyping() {
        auto* edit = qobject_cast<QLineEdit*>(target_.data());
        if (!edit)
            return;
        for (const QString& code : std::as_const(codes_))
            LookUpWhenFree(edit, code);
        edit->insert(typed_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (w != &box_ && !box_.isAncestorOf(w)))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (key->key() == Qt::Key_Escape)
            return false;
        const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                           key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        if (moves)
            return false; // moving between the buttons stays possible; only a click or Y/N answers
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the key comes here as a key press, no shortcut takes it
            return true;
        }
        if (key->key() == Qt::Key_Y || key->key() == Qt::Key_N) {
            QAbstractButton* b = box_.button(key->key() == Qt::Key_Y ? QMessageBox::Yes : QMessageBox::No);
            if (!b && key->key() == Qt::Key_Y)
                b = box_.button(QMessageBox::Ok);
            if (b)
                b->click();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!typed_.isEmpty())
                codes_.append(std::exchange(typed_, QString()));
            return true;
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace())
            typed_ += text;
        return true;
    }

private:
    QMessageBox& box_;
    QPointer<QWidget> target_;
    QStringList codes_; // ended by Enter, in the order typed
    QString typed_;     // since the last Enter
};

// A box closes on the press of its key, while the key is still down: its release, and the repeats of a
// key held a moment too long, would go to the window below, which has the keyboard again (under a
// window manager a moment later): a repeated Enter moved the grid's cursor off the cell to be
// corrected, a repeated Y started an edit with a "y", a repeated Esc asked to close the window. The
// rest of that key belongs to the box: it is dropped until the key comes up (TakeRestOfAKeyThatClosedABox).
class KeyTrail {
public:
    static KeyTrail& instance() {
        static KeyTrail trail;
        return trail;
    }
    // The key last pressed and not yet released, if a box has just closed on it, is the box's.
    void boxClosed() { held_ = down_; }
    bool dropped(const QEvent& event) {
        const QEvent::Type type = event.type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) ||
            !event.spontaneous())
            return false;
        const auto& key = static_cast<const QKeyEvent&>(event);
        const int k = key.key();
        if (k == 0 || k == Qt::Key_unknown || isModifier(k))
            return false;
        if (held_ == k) {
            if (key.isAutoRepeat())
                return true;
            if (type == QEvent::KeyRelease) {
                held_ = down_ = 0;
                return true;
            }
            if (type == QEvent::KeyPress)
                held_ = 0; // a new press: the release was lost (the keyboard went to another program)
        }
        if (type == QEvent::KeyPress && !key.isAutoRepeat())
            down_ = k;
        else if (type == QEvent::KeyRelease && !key.isAutoRepeat() && down_ == k)
            down_ = 0;
        return false;
    }

private:
    static bool isModifier(int k) {
        return k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta ||
               k == Qt::Key_AltGr || k == Qt::Key_CapsLock || k == Qt::Key_NumLock;
    }
    int down_ = 0; // the key last pressed and not released
    int held_ = 0; // the key a box closed on, while it is down
};

// The dialog, once it has closed, hands the key it closed on to the trail (before its release can come).
void dropRestOfClosingKey(QDialog& dialog) {
    QObject::connect(&dialog, &QDialog::finished, &dialog, [] { KeyTrail::instance().boxClosed(); });
}

// A box with one button (a message, a refusal) that takes Enter closes on Y as well, as the same box
// asked while typing does; Esc closes it as Qt's box does for its only button.
class YClosesTheBox final : public QObject {
public:
    explicit YClosesTheBox(QMessageBox& box) : box_(box) { qApp->installEventFilter(this); }
    ~YClosesTheBox() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!w || (w != &box_ && !box_.isAncestorOf(w)) || key->key() != Qt::Key_Y ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // comes as a key press, no shortcut takes it
            return true;
        }
        box_.button(QMessageBox::Ok)->click();
        return true;
    }

private:
    QMessageBox& box_;
};

class QtPromptService final : public PromptService {
public:
    Answer ask(const QString& text, const QString& caption, Buttons buttons, Icon icon) override {
        return show(text, caption, buttons, icon, false, nullptr);
    }

    Answer askWhileTyping(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                          QWidget* typingGoesTo) override {
        return show(text, caption, buttons, icon, true, typingGoesTo);
    }

    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultValue,
                                 bool masked) override {
        QInputDialog dialog(workWindow());
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setTextValue(defaultValue);
        dialog.setOkButtonText(QStringLiteral("确定"));
        dialog.setCancelButtonText(QStringLiteral("取消"));
        dropRestOfClosingKey(dialog);
        const int result = dialog.exec();
        GiveKeyboardBack(dialog.parentWidget());
        if (result != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

private:
    Answer show(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool whileTyping,
                QWidget* typingGoesTo) {
        QMessageBox box(toQtIcon(icon), caption.isEmpty() ? applicationTitle() : caption, text,
                        QMessageBox::NoButton, workWindow());
        switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // A question that tells the user what Yes, No and Cancel do names them in its text; the
        // buttons carry both words so the text still fits them.
        const bool namesButtons = text.contains(QLatin1String("Yes"));
        const std::pair<QMessageBox::StandardButton, QString> labels[] = {
            {QMessageBox::Ok, QStringLiteral("确定")},
            {QMessageBox::Yes, namesButtons ? QStringLiteral("是(Yes)") : QStringLiteral("是")},
            {QMessageBox::No, namesButtons ? QStringLiteral("否(No)") : QStringLiteral("否")},
            {QMessageBox::Cancel, namesButtons ? QStringLiteral("取消(Cancel)") : QStringLiteral("取消")}};
        for (const auto& [which, label] : labels)
            if (QAbstractButton* button = box.button(which))
                button->setText(label);
        fitTitle(box);
        std::unique_ptr<TypingKeys> keys;
        std::unique_ptr<YClosesTheBox> y;
        if (QAbstractButton* ok = box.button(QMessageBox::Ok); ok && (whileTyping || buttons == Buttons::Ok))
            ok->setText(ok->text() + QStringLiteral("(&Y)"));
        if (whileTyping) {
            if (QAbstractButton* yes = box.button(QMessageBox::Yes))
                yes->setText(yes->text() + QStringLiteral("(&Y)"));
            if (QAbstractButton* no = box.button(QMessageBox::No))
                no->setText(no->text() + QStringLiteral("(&N)"));
            keys = std::make_unique<TypingKeys>(box, typingGoesTo);
        } else if (buttons == Buttons::Ok) {
            y = std::make_unique<YClosesTheBox>(box);
        }
        dropRestOfClosingKey(box);
        const int result = box.exec();
        GiveKeyboardBack(box.parentWidget());
        if (keys)
            keys->handOverTyping();
        keys.reset();
        y.reset();
        switch (result) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
        }
    }

    // A box is as wide as its text and buttons; a short text under the long title made the
    // window manager cut the title ("Cor… 系统"). The box is kept at least as wide as its title
    // plus the frame's icon and buttons.
    static void fitTitle(QMessageBox& box) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid)
            return;
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleFrame;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    // The room a window manager's title bar takes beside the title: icon and three buttons.
    static constexpr int kTitleFrame = 160;

    // A box belongs to the window whose work asks it, also in the moment no window has the keyboard.
    static QWidget* workWindow() {
        QWidget* at = keyboardsWork();
        return at ? at->window() : nullptr;
    }

    static QMessageBox::Icon toQtIcon(Icon icon) {
        switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
        }
        return QMessageBox::NoIcon;
    }
};

std::unique_ptr<PromptService>& current() {
    static std::unique_ptr<PromptService> service;
    return service;
}

// The one place that decides whether a scanner may answer a question: never in its own window.
Answer askQuestion(const QString& text, const QString& caption, Buttons buttons) {
    CommitTypingBeforeBox();
    if (QLineEdit* box = ScannerBoxInUse())
        return prompts().askWhileTyping(text, caption, buttons, Icon::Question, box);
    return prompts().ask(text, caption, buttons, Icon::Question);
}

// A plain message, but in a scanner's window one that takes no scanner's Enter and keeps its code.
void showWhileScanning(const QString& text) {
    if (QLineEdit* box = ScannerBoxInUse())
        prompts().askWhileTyping(text, applicationTitle(), Buttons::Ok, Icon::None, box);
    else
        ShowMessage(text);
}

// A message raised while a grid's cell commits its value (an event of the line warns or refuses) is
// told once the editor has closed: a box opened in the middle of the commit takes the focus from the
// editor, which would commit again and close under the view (see db::DatasetDelegate).
bool tellAfterCommit(std::function<void()> show) {
    if (!db::DatasetDelegate::committing())
        return false;
    db::DatasetDelegate::tellAfterCommit(std::move(show));
    return true;
}

} // namespace

bool PassTypingOn(const QKeyEvent& key, QWidget* typingGoesTo) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    auto* edit = qobject_cast<QLineEdit*>(typingGoesTo);
    const QString typed = key.text();
    if (!edit || typed.isEmpty() || !typed.at(0).isPrint() || typed.at(0).isSpace())
        return false;
    edit->insert(typed);
    return true;
}

void SetScannerBox(QWidget* window, QLineEdit* box) {
    NameScannerBox(window, box);
    KeyboardHolder::instance(); // from now on the keyboard's holder is followed
    WatchScannerGrids();
}

void SetOwnerWindow(QWidget* window, QWidget* owner) {
    window->setProperty(kOwnerWindow, QVariant::fromValue(QPointer<QWidget>(owner)));
}

void GiveKeyboardBack(QWidget* owner) {
    if (!owner)
        return;
    KeyboardHolder::instance().set(owner->window());
    // Without this, a desktop without a window manager leaves the keyboard with no window once the box
    // is gone, and the clerk's next Enter does nothing.
    if (owner->isVisible() && !owner->isActiveWindow())
        owner->activateWindow();
}

QLineEdit* ScannerBoxInUse() {
    // Up through the owners too: a question asked over the pick list belongs to the window below it,
    // one asked in the trading history to the window that opened it.
    for (QWidget* at = keyboardsWork(); at; at = workedFor(at))
        if (QLineEdit* box = ScannerBoxNamedBy(at))
            return box;
    return nullptr;
}

bool TakeRestOfAKeyThatClosedABox(QEvent& event) {
    if (!KeyTrail::instance().dropped(event))
        return false;
    event.accept(); // a repeat's shortcut override too: no shortcut takes it, and its press is dropped
    return true;
}

bool OnlyClickOrLetterAnswers(const QWidget* window) {
    return window && window->property(kOnlyClickOrLetter).toBool();
}

PromptService& prompts() {
    if (!current())
        current() = std::make_unique<QtPromptService>();
    return *current();
}

std::unique_ptr<PromptService> setPromptService(std::unique_ptr<PromptService> service) {
    std::unique_ptr<PromptService> previous = std::move(current());
    current() = std::move(service);
    return previous;
}

QString applicationTitle() {
    // Not the application's display name: the platform would append that to every window title.
    return QStringLiteral("Corvex书业管理系统");
}

void ShowMessage(const QString& text) {
    if (tellAfterCommit([text] { ShowMessage(text); }))
        return;
    prompts().ask(text, applicationTitle(), Buttons::Ok, Icon::None);
}

void MessageBox(const QString& text, const QString& caption, Icon icon) {
    if (tellAfterCommit([=] { MessageBox(text, caption, icon); }))
        return;
    prompts().ask(text, caption, Buttons::Ok, icon);
}

void ShowError(const QString& text) {
    if (tellAfterCommit([text] { ShowError(text); }))
        return;
    prompts().ask(text, applicationTitle(), Buttons::Ok, Icon::Error);
}

bool AskYesNo(const QString& text, const QString& caption) {
    return askQuestion(text, caption, Buttons::YesNo) == Answer::Yes;
}

Answer AskYesNoCancel(const QString& text, const QString& caption) {
    return askQuestion(text, caption, Buttons::YesNoCancel);
}

void ShowDoneMessage(const QString& text) {
    if (tellAfterCommit([text] { ShowDoneMessage(text); }))
        return;
    showWhileScanning(text);
}

void ShowLineMessage(const QString& text) {
    if (tellAfterCommit([text] { ShowLineMessage(text); }))
        return;
    showWhileScanning(text);
}

void ShowMessageWhileTyping(const QString& text, QWidget* typingGoesTo) {
    if (tellAfterCommit([text, box = QPointer<QWidget>(typingGoesTo)] { ShowMessageWhileTyping(text, box); }))
        return;
    prompts().askWhileTyping(text, applicationTitle(), Buttons::Ok, Icon::None, typingGoesTo);
}

bool AskYesNoWhileTyping(const QString& text, const QString& caption, QWidget* typingGoesTo) {
    CommitTypingBeforeBox();
    return prompts().askWhileTyping(text, caption, Buttons::YesNo, Icon::Question, typingGoesTo) ==
           Answer::Yes;
}

Answer AskYesNoCancelWhileTyping(const QString& text, const QString& caption, QWidget* typingGoesTo) {
    CommitTypingBeforeBox();
    return prompts().askWhileTyping(text, caption, Buttons::YesNoCancel, Icon::Question, typingGoesTo);
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    return prompts().input(caption, prompt, defaultValue, false).value_or(defaultValue);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) {
    const auto answer = prompts().input(caption, prompt, value, masked);
    if (!answer)
        return false;
    value = *answer;
    return true;
}

} // namespace ui
