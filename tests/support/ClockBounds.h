// A reading of the clock taken while some work ran lies between a reading taken right before the
// work and one taken right after it: the two readings around the work decide, never a margin of
// time. A reading written to the second (a time shown or printed) was taken in the second `before`
// fell in, or later.
#pragma once

#include <QDateTime>

namespace test {

enum class ClockPrecision { Millisecond, Second };

inline bool TakenBetween(const QDateTime& reading, const QDateTime& before, const QDateTime& after,
                         ClockPrecision precision = ClockPrecision::Millisecond) {
    const QDateTime from =
        precision == ClockPrecision::Second ? before.addMSecs(-before.time().msec()) : before;
    return reading.isValid() && reading >= from && reading <= after;
}

} // namespace test
