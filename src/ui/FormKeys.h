#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <initializer_list>

class QWidget;

namespace ui {

// The keys of a query or entry window's boxes, kept in one place: Esc closes the window; Enter
// runs the action a box has for it or else moves the focus on to the next control. The window
// makes one, handing over how it moves its focus on (its own focusNextChild), and names the
// boxes it watches.
class FormKeys : public QObject {
public:
    FormKeys(QWidget* window, std::function<void()> moveOn);

    // Esc closes, Enter moves on.
    void watch(QWidget* box);
    void watch(std::initializer_list<QWidget*> boxes);
    // Esc closes, Enter runs action.
    void onEnter(QWidget* box, std::function<void()> action);
    // Esc closes; Enter is left to the box (a grid that edits or opens on Enter itself).
    void passEnter(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void()> moveOn_;
    QHash<const QObject*, std::function<void()>> actions_;
    QSet<const QObject*> passed_;
};

} // namespace ui
