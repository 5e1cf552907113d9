// The bounds of periods chosen in windows.
#include "core/Period.h"

#include <gtest/gtest.h>

namespace {

// The times built here fall on 28 February 2024, the day before a leap day, so the end of that day
// has to be 29 February rather than 1 March.
QDateTime at(int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(2024, 2, 28), QTime(h, m, s, ms));
}

TEST(PeriodTest, APeriodEndsAtTheFirstInstantAfterWhatThePickerShows) {
    const QDateTime nextMidnight(QDate(2024, 2, 29), QTime(0, 0));
    EXPECT_EQ(core::PeriodStart(QDate(2024, 2, 28)), at(0, 0, 0));
    EXPECT_EQ(core::PeriodEnd(QDate(2024, 2, 28)), nextMidnight);
    EXPECT_EQ(core::PeriodEnd(QDate(2024, 12, 31)), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    struct Case {
        const char* what;
        QDateTime last;
        core::PeriodUnit unit;
        QDateTime end;
    } const cases[] = {
        {"a day shown to the second", at(23, 59, 59), core::PeriodUnit::Second, nextMidnight},
        {"a day shown to the minute", at(23, 59, 59), core::PeriodUnit::Minute, nextMidnight},
        {"a day shown as a date", at(9, 30, 0), core::PeriodUnit::Day, nextMidnight},
        {"the whole shown minute", at(18, 0, 0), core::PeriodUnit::Minute, at(18, 1, 0)},
        {"seconds hidden by a minute picker", at(18, 0, 42, 300), core::PeriodUnit::Minute, at(18, 1, 0)},
        {"the whole shown second", at(12, 30, 15, 999), core::PeriodUnit::Second, at(12, 30, 16)},
    };
    // The end is exclusive: what lies below the unit is dropped and one whole unit is added. With
    // Minute, 18:00:42.300 becomes 18:00 and then 18:01:00; with Day, 9:30 gives the next
    // midnight.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(core::PeriodEnd(c.last, c.unit), c.end);
    }
}

} // namespace
