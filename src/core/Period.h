#pragma once

#include <QDate>
#include <QDateTime>

namespace core {

// Periods chosen in windows. Rows are stamped by the server clock with fractions of a second, so
// a period's last day counts whole only when the period ends before the next day's midnight: its
// end is the first instant after it, compared with "<" (never "<=" against 23:59:59). Every window
// that builds a date range takes its bounds from here.

// The first instant of the period's first day.
QDateTime PeriodStart(const QDate& firstDay);

// The first instant after the period's last day: that day's next midnight.
QDateTime PeriodEnd(const QDate& lastDay);

// What a picker shows of the period's last moment. The whole of what it shows counts: the last
// minute of a picker showing hours and minutes, the last second of one showing seconds.
enum class PeriodUnit { Day, Minute, Second };

// The first instant after the period whose last moment a picker shows as last, to the unit it
// shows: 23:59:59 of a day shown to the minute or second ends at the next day's midnight.
QDateTime PeriodEnd(const QDateTime& last, PeriodUnit shown);

} // namespace core
