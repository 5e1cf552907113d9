#include "ui/TotalsDisplay.h"

#include "ui/Prompts.h"

#include <QObject>

namespace ui {

void ShowTotalsFrom(db::TotalsReader& reader, QObject* window, std::function<void(const QVariantMap&)> show) {
    QObject::connect(&reader, &db::TotalsReader::ready, window, std::move(show));
    QObject::connect(&reader, &db::TotalsReader::failed, window,
                     [](const QString& message) { ShowError(message); });
}

} // namespace ui
