#include "ui/Application.h"

#include "db/DbError.h"
#include "ui/Prompts.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

void ShowCurrentException() {
    try {
        throw;
    } catch (const db::Abort&) {
        // A cancelled operation has already told the user why.
    } catch (const db::DbError& e) {
        ShowError(e.text());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
    }
}

} // namespace ui
