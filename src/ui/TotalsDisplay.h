#pragma once

#include "db/TotalsReader.h"

#include <QVariantMap>
#include <functional>

class QObject;

namespace ui {

// Shows the totals the reader delivers through show, and a failed read through the error box,
// for as long as the window lives; the window's close ends the read under way.
void ShowTotalsFrom(db::TotalsReader& reader, QObject* window, std::function<void(const QVariantMap&)> show);

} // namespace ui
