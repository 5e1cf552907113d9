#pragma once

#include <QChar>
#include <QString>

namespace core {

// The short date format, "yyyy" + separator + "MM" + separator + "dd"; start-up takes the
// separator from the locale. Every date shown as text goes through this.
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);
// The locale's date separator ("/" when the locale's short format has none).
QChar LocaleDateSeparator();

} // namespace core
