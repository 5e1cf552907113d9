#include "ui/TotalsDisplay.h"

#include "ui/Prompts.h"

#include <QEvent>
#include <QObject>

namespace ui {

namespace {

// Ends the window's read under way when the window closes. A window deleted on close goes only
// when the event loop next turns, and a window kept for later stays: either way its read would
// run on past the close, and tell its failure when whatever it read (the database of a session
// closed with the window) is gone. An accepted close hides the window at once; a refused one
// hides nothing, and its read goes on.
class EndReadOnClose final : public QObject {
public:
    EndReadOnClose(db::TotalsReader& reader, QObject* window) : QObject(&reader), reader_(reader) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Close:
            closing_ = true;
            break;
        case QEvent::Hide:
            if (closing_)
                reader_.cancel();
            closing_ = false;
            break;
        case QEvent::Show:
            closing_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    db::TotalsReader& reader_;
    bool closing_ = false;
};

} // namespace

void ShowTotalsFrom(db::TotalsReader& reader, QObject* window, std::function<void(const QVariantMap&)> show) {
    QObject::connect(&reader, &db::TotalsReader::ready, window, std::move(show));
    QObject::connect(&reader, &db::TotalsReader::failed, window,
                     [](const QString& message) { ShowError(message); });
    new EndReadOnClose(reader, window);
}

} // namespace ui
