#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace test {

// One key as the keyboard sends it: to the window that has the focus, through the platform's input
// path (none while no window has the keyboard).
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key, modifiers);
}

// A key held down and let go later, in three steps as the keyboard sends them to the window that has
// the focus at each step (none while no window has it): its press, the repeats the keyboard sends
// while it stays down, its release.
inline void PressKeyDown(Qt::Key key) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyPress(w, key);
}
inline void RepeatKey(Qt::Key key, int times = 2) {
    const char ascii = QTest::keyToAscii(key);
    for (int i = 0; i < times; ++i)
        if (QWindow* w = QGuiApplication::focusWindow()) {
            qt_handleKeyEvent(w, QEvent::KeyPress, key, Qt::NoModifier,
                              ascii ? QString(QChar::fromLatin1(ascii)) : QString(), true);
            QCoreApplication::processEvents();
        }
}
inline void ReleaseKey(Qt::Key key) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyRelease(w, key);
}

// Characters as a keyboard or a scanner sends them, one key after the other, without Enter.
inline void PressKeys(const char* text) {
    for (const char* c = text; *c; ++c)
        if (QWindow* w = QGuiApplication::focusWindow())
            QTest::keyClick(w, *c);
}

// The program's own message boxes answered as they open, one act per box in the order given, from
// inside the box's event loop once the box has the keyboard; each box's text is kept. A box no act
// is left for, or one its act leaves open, is closed with Esc (as a No), so a test never blocks.
class ModalBoxes {
public:
    using Act = std::function<void(QMessageBox&)>;
    explicit ModalBoxes(std::deque<Act> acts) : acts_(std::move(acts)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    const QStringList& texts() const { return texts_; }
    size_t actsLeft() const { return acts_.size(); }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == current_)
            return;
        current_ = box;
        texts_ << box->text();
        EXPECT_TRUE(QTest::qWaitFor([box] { return QGuiApplication::focusWindow() == box->windowHandle(); }))
            << "the box never had the keyboard: " << box->text().toStdString();
        if (!acts_.empty()) {
            Act act = std::move(acts_.front());
            acts_.pop_front();
            act(*box);
        }
        if (box->isVisible())
            box->reject();
    }

    std::deque<Act> acts_;
    QStringList texts_;
    QPointer<QMessageBox> current_;
    QTimer timer_;
};

} // namespace test
