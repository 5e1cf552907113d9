#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace core {

// The window registry: window class name -> factory of a new instance (unparented; the opener
// places it). Each subsystem adds the factories of its windows from its RegisterMenuWindows;
// the program's composition root calls those once at start-up, before the menu is built. The
// main menu names its windows by class and looks them up here, so a subsystem reaches the menu
// without knowing the shell.
using WindowFactory = std::function<QWidget*()>;

// The factory of the class, or an empty one when nobody registered it.
WindowFactory FindWindowFactory(const QString& windowClass);
// Sets (or with an empty factory removes) a factory and returns the one it replaces.
WindowFactory SetWindowFactory(const QString& windowClass, WindowFactory factory);
// The classes that have a factory, sorted by name.
QStringList RegisteredWindowClasses();

} // namespace core
