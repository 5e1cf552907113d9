#include "ui/FormKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

FormKeys::FormKeys(QWidget* window, std::function<void()> moveOn)
    : QObject(window), window_(window), moveOn_(std::move(moveOn)) {
    // An Esc that no control used (a button, a choice, a date box has the focus) reaches the
    // window itself and closes it too.
    window->installEventFilter(this);
}

void FormKeys::watch(QWidget* box) {
    box->installEventFilter(this);
}

void FormKeys::watch(std::initializer_list<QWidget*> boxes) {
    for (QWidget* box : boxes)
        watch(box);
}

void FormKeys::onEnter(QWidget* box, std::function<void()> action) {
    actions_.insert(box, std::move(action));
    watch(box);
}

void FormKeys::passEnter(QWidget* box) {
    passed_.insert(box);
    watch(box);
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    if (watched == window_) {
        if (key != Qt::Key_Escape || press->modifiers() != Qt::NoModifier)
            return false;
        window_->close();
        return true;
    }
    if (key == Qt::Key_Escape) {
        window_->close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (passed_.contains(watched))
        return false;
    // The action is copied first: it may close the window and with it this filter.
    const std::function<void()> action = actions_.value(watched);
    if (action)
        action();
    else
        moveOn_();
    return true;
}

} // namespace ui
