#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace core {

// The short date format, "yyyy" + separator + "MM" + separator + "dd"; start-up takes the
// separator from the locale. Every date shown as text goes through this.
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);
// The locale's date separator ("/" when the locale's short format has none).
QChar LocaleDateSeparator();

// A date and time typed or stored as text ("2024/03/05 08:30:00", "2024-3-5", ISO 8601, with or
// without the time); an invalid QDateTime when the text is none of these.
QDateTime ParseDateTimeText(const QString& text);

} // namespace core
