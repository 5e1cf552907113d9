#pragma once

#include <QApplication>

class QKeyEvent;

namespace ui {

// The application object: an exception that escapes an event handler (a failed save, a lost
// connection) ends up in the default error box instead of ending the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    static bool pressFocusedButton(QObject* receiver, const QKeyEvent* key);
};

// Shows the text of the exception in flight in the default error box; call from a catch block.
void ShowCurrentException();

} // namespace ui
