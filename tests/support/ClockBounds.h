// A reading of the clock taken while some work ran lies between a reading taken right before the
// work and one taken right after it: the two readings around the work decide, never a margin of
// time. A reading written to the second (a time shown or printed) was taken in the second `before`
// fell in, or later.
#pragma once

#include <QDateTime>
#include <gtest/gtest.h>

#include <string>

namespace test {

enum class ClockPrecision { Millisecond, Second };

inline bool TakenBetween(const QDateTime& reading, const QDateTime& before, const QDateTime& after,
                         ClockPrecision precision = ClockPrecision::Millisecond) {
    const QDateTime from =
        precision == ClockPrecision::Second ? before.addMSecs(-before.time().msec()) : before;
    return reading.isValid() && reading >= from && reading <= after;
}

// The same for a day: a day the program took from the clock while some work ran, moved by `shift`
// days (a default "sixty days on", "a week back"), is the day of the reading right before the work
// or of the one right after it, moved alike. Across midnight the two readings name two days and
// either is right; any other day is not.
inline ::testing::AssertionResult DayTakenBetween(const QDate& day, const QDate& before, const QDate& after,
                                                  qint64 shift = 0) {
    const QDate from = before.addDays(shift);
    const QDate to = after.addDays(shift);
    if (day.isValid() && from.isValid() && day >= from && day <= to)
        return ::testing::AssertionSuccess();
    const auto text = [](const QDate& d) {
        return d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("no day");
    };
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << text(day) << " is not ";
    if (from == to)
        failure << text(from);
    else
        failure << "a day from " << text(from) << " to " << text(to);
    failure << ", the day of the clock read around the work";
    if (shift != 0)
        failure << " moved by " << shift << (shift == 1 || shift == -1 ? " day" : " days");
    return failure;
}

// Runs `work` until the day read right before it and the day read right after it are one, and gives
// that day. For work whose outcome hangs on the one day it runs on, read by the program itself where
// no day can be handed to it (rows of "today" it tells from yesterday's by its own clock, a serial
// that starts again with a new date): a run midnight passed through is done again, whole, on the new
// day. `work` is given the day and starts from the same state each time; the caller checks what the
// last run gave once this returns.
template <typename ReadDay, typename Work> QDate OnOneDay(ReadDay readDay, Work work) {
    for (;;) {
        const QDate day = readDay();
        work(day);
        if (readDay() == day)
            return day;
    }
}

} // namespace test
