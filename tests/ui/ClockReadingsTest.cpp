// The store-isolation sweep compares what an action read in two runs: the clock's readings in it
// (support/StoreMirror.h) are marked alike whichever minute or day each run fell in, and nothing
// else is.
#include "core/RunState.h"
#include "support/DbFixture.h"
#include "support/StoreMirror.h"

#include <functional>
#include <gtest/gtest.h>

TEST(ClockReadingsTest, OnlyReadingsWhoseSpanMeetsTheRunAreMarked) {
    // A run from 18:52:40 to 18:53:05.
    const QDateTime from(QDate(2026, 12, 16), QTime(18, 52, 40));
    const QDateTime to(QDate(2026, 12, 16), QTime(18, 53, 5));
    struct Case {
        const char* text;
        const char* marked;
    } cases[] = {
        // The minute the run began in, and the next: both stand for the run.
        {"=丙单位|2026-12-16 18:52|D2", "=丙单位|<now>|D2"},
        {"=丙单位|2026-12-16 18:53|D2", "=丙单位|<now>|D2"},
        {"2026/12/16 18:52:59 and 2026-12-16T18:53:01.250", "<now> and <now>"},
        {"qt_spinbox_lineedit=2026-12-16", "qt_spinbox_lineedit=<now>"},
        {"进货日期：2026/12/16", "进货日期：<now>"},
        // Before or after the run, to the reading's own precision: the data's times.
        {"2026-12-16 18:51", "2026-12-16 18:51"},
        {"2026-12-16 18:52:39", "2026-12-16 18:52:39"},
        {"2026-12-16 18:54", "2026-12-16 18:54"},
        {"2026/01/05 09:00:00", "2026/01/05 09:00:00"},
        {"2026-12-15", "2026-12-15"},
        {"2099-01-01", "2099-01-01"},
        // Not a date: an order number and mixed separators.
        {"202612160001", "202612160001"},
        {"2026-12/16", "2026-12/16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::ClockReadingsMarked({QString::fromUtf8(c.text)}, from, to).join(u'\n').toStdString(),
                  c.marked);
    }
}

// A run that began within a second of the template's making: a reading is the run's by what the
// run wrote and the data's by what the template holds, whatever second or minute both fell in.
TEST(ClockReadingsTest, TheRunsStampsAndTheTemplatesAreToldApartWithoutAMargin) {
    const QDate day(2026, 12, 16);
    const QDateTime from(day, QTime(18, 52, 39, 950));
    const QDateTime to(day, QTime(18, 52, 41, 200));
    const QSet<QDateTime> kept{QDateTime(day, QTime(18, 52, 39, 900))};
    const QSet<QDateTime> written{QDateTime(day, QTime(18, 52, 40, 700))};
    struct Case {
        const char* text;
        const char* marked;
    } cases[] = {
        // The template's stamp, to the millisecond and to its second: the data's.
        {"sts_time=2026-12-16 18:52:39.900", "sts_time=2026-12-16 18:52:39.900"},
        {"2026-12-16 18:52:39", "2026-12-16 18:52:39"},
        // A stamp the run wrote, and a minute or a day that holds one: the run's, though the
        // template's stamp falls in them too.
        {"2026-12-16 18:52:40.700", "<now>"},
        {"2026-12-16 18:52", "<now>"},
        {"2026-12-16", "<now>"},
        // A reading the run took and did not store (a time printed), and one before the run began.
        {"2026-12-16 18:52:41.100", "<now>"},
        {"2026-12-16 18:52:39.5", "2026-12-16 18:52:39.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::ClockReadingsMarked({QString::fromUtf8(c.text)}, from, to, written, kept)
                      .join(u'\n')
                      .toStdString(),
                  c.marked);
    }
}

namespace {

class StoreRowsStampsTest : public test::DbTest {};

// A case may begin within a second of the template's making (right after make_template_db): the
// rows the template was made with keep their stamps in the dump however shortly before the case's
// start they were written, as in any later run; a stamp the case wrote reads "<now>".
TEST_F(StoreRowsStampsTest, TheTemplatesStampsReadAsTheyAreHoweverLateTheCaseBegins) {
    db::Connection& c = WQdb();
    const QString store = core::G().Gs_StoreNo;
    const QDateTime made =
        c.scalar("select sts_time from wq_operator where store_no=:s and id='01'", {{"s", store}})
            .toDateTime();
    ASSERT_TRUE(made.isValid());
    c.execSql(
        "insert into wq_libup (store_no,book_id,lib_no,lib,sts_time) values (:s,1,1,3,current_timestamp)",
        {{"s", store}});
    const QString stamp = made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    const QStringList rows = test::StoreRows(c, store, false, made.addSecs(-1));
    EXPECT_EQ(rows.filter(QStringLiteral("WQ_OPERATOR|"))
                  .filter(QStringLiteral("|id=01|"))
                  .filter(QStringLiteral("sts_time=") + stamp)
                  .size(),
              1)
        << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("WQ_LIBUP|")).filter(QStringLiteral("sts_time=<now>")).size(), 1)
        << rows.join(u'\n').toStdString();
    // What the case wrote is told from the template by the stamps themselves.
    const QSet<QDateTime> written = test::StampsWrittenSince(c, made);
    EXPECT_EQ(written.size(), 1);
    EXPECT_FALSE(written.contains(made));
}

} // namespace

// A date the run wrote on a day of its own (a due date sixty days on) is no reading of the clock:
// two runs that set it to two days read apart. One the run stamped with its clock moved by whole
// days reads as that move, whatever second each run fell in.
TEST(ClockReadingsTest, ADateTheRunWroteOnAnotherDayReadsAsItIs) {
    const QDate day(2026, 12, 16);
    const QDateTime from(day, QTime(18, 52, 40));
    const QDateTime to(day, QTime(18, 52, 41));
    const QDateTime stamped(day, QTime(18, 52, 40, 300));
    const auto marked = [&](const char* text, const QSet<QDateTime>& written) {
        return test::ClockReadingsMarked({QString::fromUtf8(text)}, from, to, written)
            .join(u'\n')
            .toStdString();
    };
    const QSet<QDateTime> due60{stamped, QDateTime(day.addDays(60), QTime(0, 0))};
    const QSet<QDateTime> due61{stamped, QDateTime(day.addDays(61), QTime(0, 0))};
    EXPECT_EQ(marked("到期日 2027-02-14", due60), "到期日 2027-02-14");
    EXPECT_EQ(marked("到期日 2027-02-15", due61), "到期日 2027-02-15");
    EXPECT_EQ(marked("到期日 2027-02-14 00:00:00", due60), "到期日 2027-02-14 00:00:00");
    EXPECT_EQ(marked("sts_time=2026-12-16 18:52:40.300", due60), "sts_time=<now>");
    // Twenty days on from the clock, to the second and to the millisecond.
    const QSet<QDateTime> moved{stamped, stamped.addDays(20)};
    EXPECT_EQ(marked("to_date=2027-01-05 18:52:40", moved), "to_date=<now+20d>");
    EXPECT_EQ(marked("to_date=2027-01-05 18:52:40.300", moved), "to_date=<now+20d>");
    EXPECT_EQ(marked("to_date=2027-01-06 18:52:40", moved), "to_date=2027-01-06 18:52:40");
}

namespace {

class StoreRowsDueDatesTest : public test::DbTest {};

// Two passes of one piece of work, each dumped with the clock read before it: a due date that
// differs by a day between them differs in the dumps; one set from the clock moved alike does not,
// whatever millisecond each pass ran in.
TEST_F(StoreRowsDueDatesTest, TwoPassesThatSetADueDateToTwoDaysDiffer) {
    db::Connection& c = WQdb();
    const QString store = core::G().Gs_StoreNo;
    const QDate today = QDate::currentDate();
    using Due = std::function<QDateTime()>;
    const Due day60 = [&] { return QDateTime(today.addDays(60), QTime(0, 0)); };
    const Due day61 = [&] { return QDateTime(today.addDays(61), QTime(0, 0)); };
    const Due clock20 = [] { return QDateTime::currentDateTime().addDays(20); };
    const Due clock21 = [] { return QDateTime::currentDateTime().addDays(21); };
    const struct {
        const char* name;
        Due first, second;
        bool alike;
    } cases[] = {
        {"the same day", day60, day60, true},
        {"a day later", day60, day61, false},
        {"the clock twenty days on, twice", clock20, clock20, true},
        {"the clock twenty days on, then twenty-one", clock20, clock21, false},
    };
    const auto pass = [&](const Due& due) {
        const QDateTime from = QDateTime::currentDateTime();
        c.execSql("delete from wq_sell where store_no=:s and order_no='D1'", {{"s", store}});
        c.execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sts,order_date,sts_time,to_date) "
                  "values(:s,'D1',1,'D','0',current_timestamp,current_timestamp,:due)",
                  {{"s", store}, {"due", due()}});
        return test::StoreRows(c, store, false, from);
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QStringList first = pass(k.first);
        const QStringList second = pass(k.second);
        EXPECT_EQ(first == second, k.alike) << test::RowsDiff(first, second).toStdString();
        EXPECT_EQ(first.filter(QStringLiteral("WQ_SELL|")).filter(QStringLiteral("sts_time=<now>")).size(), 1)
            << first.join(u'\n').toStdString();
    }
}

} // namespace
