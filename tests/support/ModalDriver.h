#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

namespace test {

// Types the text into the widget one key at a time, any script (the test library's own key
// clicks take ASCII only). Whatever the widget drops, such as letters in a digits-only box, is
// dropped here too.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Runs `open`, which shows a modal dialog of type Dialog, and drives that dialog with `drive`
// once it is up, as a user would: type, press its buttons. A dialog still open after `drive`
// is cancelled (rejected) so the test never blocks. Returns whether such a dialog came up.
template <class Dialog>
bool DriveModal(const std::function<void()>& open, const std::function<void(Dialog&)>& drive) {
    bool shown = false;
    QTimer timer; // a local timer: when no dialog comes up, its shot dies with it
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        drive(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start(0);
    open();
    return shown;
}

// The one live window of type Window, as a window opened without an owner is found: null when
// there is none, and null too when there are several (the test cannot tell which it meant).
template <class Window> Window* TheOpenWindow() {
    Window* found = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* match = qobject_cast<Window*>(w)) {
            if (found)
                return nullptr;
            found = match;
        }
    }
    return found;
}

} // namespace test
