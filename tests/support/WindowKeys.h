#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace test {

// Shows the window as the active one, so that the focus can move in it.
inline void ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
}

// One key event as the platform hands it over to the window that has the keyboard: a press goes by the
// shortcuts first (ShortcutOverride), as a keyboard's does; `repeat` marks the keyboard's own repeat of
// a key held down.
inline void PlatformKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods, bool repeat = false) {
    QWindow* w = QGuiApplication::focusWindow();
    ASSERT_NE(w, nullptr) << "no window has the keyboard";
    const char ascii = QTest::keyToAscii(key);
    qt_handleKeyEvent(w, type, key, mods,
                      ascii && key != Qt::Key_Alt ? QString(QChar::fromLatin1(ascii)) : QString(), repeat);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until the window has the keyboard (the platform has made it the focus window).
inline bool HasKeyboardSoon(QWidget* window) {
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

// Text typed as the keyboard sends it, one key after the other to the window that has the focus,
// then Enter.
inline void TypeAndEnter(const char* text) {
    QWindow* w = QGuiApplication::focusWindow();
    ASSERT_NE(w, nullptr) << "no window has the keyboard";
    for (const char* c = text; *c; ++c)
        QTest::keyClick(w, *c);
    QTest::keyClick(w, Qt::Key_Return);
}

// Types into the box as the keyboard does, over what it holds (Ctrl+A, then the keys), with Enter
// when asked: a box typed over without Enter is what a save must look up itself.
inline void Retype(QWidget* box, const char* text, bool enter) {
    box->setFocus();
    QWindow* w = QGuiApplication::focusWindow();
    ASSERT_NE(w, nullptr) << "no window has the keyboard";
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    for (const char* c = text; *c; ++c)
        QTest::keyClick(w, *c);
    if (enter)
        QTest::keyClick(w, Qt::Key_Return);
}

// Enter in the named box moves the focus on and leaves the window open; Esc in the box then
// closes the window. The window is shown first.
inline void ExpectEnterMovesOnAndEscCloses(QWidget* window, const char* box) {
    ShowActive(window);
    auto* at = window->findChild<QWidget*>(QLatin1String(box));
    ASSERT_NE(at, nullptr) << box;
    at->setFocus();
    ASSERT_TRUE(at->hasFocus()) << box;
    QTest::keyClick(at, Qt::Key_Return);
    EXPECT_FALSE(at->hasFocus()) << box;
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(at, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace test
