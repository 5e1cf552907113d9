/*
 * Keeps the registry as one process-wide map that registering, replacing and looking up all go
 * through.
 */
#include "core/WindowFactory.h"

#include <QHash>

namespace core {

namespace {

// GUI thread only, like the windows the factories make.
QHash<QString, WindowFactory>& factories() {
    // Built at the first call, so it exists however early a factory is registered.
    static QHash<QString, WindowFactory> map;
    return map;
}

} // namespace

WindowFactory FindWindowFactory(const QString& windowClass) {
    return factories().value(windowClass);
}

WindowFactory SetWindowFactory(const QString& windowClass, WindowFactory factory) {
    // Taken before the map changes, so a caller can put the earlier factory back.
    WindowFactory previous = factories().value(windowClass);
    if (factory)
        factories().insert(windowClass, std::move(factory));
    else
        factories().remove(windowClass);
    return previous;
}

QStringList RegisteredWindowClasses() {
    QStringList classes = factories().keys();
    classes.sort();
    return classes;
}

} // namespace core
