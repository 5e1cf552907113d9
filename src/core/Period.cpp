/*
 * Turns chosen dates and picker moments into exclusive upper bounds by cutting to the unit shown
 * and stepping one unit on.
 */
#include "core/Period.h"

namespace core {

QDateTime PeriodStart(const QDate& firstDay) {
    return QDateTime(firstDay, QTime(0, 0));
}

QDateTime PeriodEnd(const QDate& lastDay) {
    return QDateTime(lastDay.addDays(1), QTime(0, 0));
}

QDateTime PeriodEnd(const QDateTime& last, PeriodUnit shown) {
    const QTime t = last.time();
    switch (shown) {
    case PeriodUnit::Day:
        return PeriodEnd(last.date());
    case PeriodUnit::Minute:
        // Seconds are dropped first, so 10:15:42 gives 10:16:00 and 23:59 rolls into the next day.
        return QDateTime(last.date(), QTime(t.hour(), t.minute())).addSecs(60);
    case PeriodUnit::Second:
        break;
    }
    return QDateTime(last.date(), QTime(t.hour(), t.minute(), t.second())).addSecs(1);
}

} // namespace core
