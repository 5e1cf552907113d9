#include "ui/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

namespace ui {

namespace {

class QtPromptService final : public PromptService {
public:
    Answer ask(const QString& text, const QString& caption, Buttons buttons, Icon icon) override {
        QMessageBox box(toQtIcon(icon), caption.isEmpty() ? applicationTitle() : caption, text,
                        QMessageBox::NoButton, QApplication::activeWindow());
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
        const int result = box.exec();
        giveBackKeyboard(box.parentWidget());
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

    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultValue,
                                 bool masked) override {
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setTextValue(defaultValue);
        dialog.setOkButtonText(QStringLiteral("确定"));
        dialog.setCancelButtonText(QStringLiteral("取消"));
        const int result = dialog.exec();
        giveBackKeyboard(dialog.parentWidget());
        if (result != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

private:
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

    // The window the box came from takes the keyboard back, so the next key lands where it did
    // before the box. Without this, a desktop without a window manager leaves the keyboard with
    // no window once the box is gone, and the clerk's next Enter does nothing.
    static void giveBackKeyboard(QWidget* owner) {
        if (owner && owner->isVisible() && !owner->isActiveWindow())
            owner->activateWindow();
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

} // namespace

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
    prompts().ask(text, applicationTitle(), Buttons::Ok, Icon::None);
}

void MessageBox(const QString& text, const QString& caption, Icon icon) {
    prompts().ask(text, caption, Buttons::Ok, icon);
}

void ShowError(const QString& text) {
    prompts().ask(text, applicationTitle(), Buttons::Ok, Icon::Error);
}

bool AskYesNo(const QString& text, const QString& caption) {
    return prompts().ask(text, caption, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

Answer AskYesNoCancel(const QString& text, const QString& caption) {
    return prompts().ask(text, caption, Buttons::YesNoCancel, Icon::Question);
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
