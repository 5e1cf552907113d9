/*
 * Keeps the program's shower of child windows in one slot and sends windows through it, and
 * reports windows that are not available.
 */
#include "core/Openers.h"

#include "ui/Prompts.h"

#include <QWidget>
#include <utility>

namespace core {

void showWindowUnavailable(const QString& Name, const QString& Hint) {
    ui::ShowMessage(Name + QStringLiteral("窗口不可用") + Hint);
}

namespace {
// Function-local, so the slot exists at its first use, even during static initialization.
std::function<void(QWidget*)>& childWindowShower() {
    static std::function<void(QWidget*)> shower;
    return shower;
}
} // namespace

void setChildWindowShower(std::function<void(QWidget*)> Shower) {
    childWindowShower() = std::move(Shower);
}

void showChildWindow(QWidget* Window) {
    if (childWindowShower())
        childWindowShower()(Window);
    else
        Window->show();
}

} // namespace core
