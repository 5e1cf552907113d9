#include "db/TotalsReader.h"

#include "db/ResultList.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"
#include "support/TotalsWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>

namespace {

// A count that takes the engine minutes: only a cancel ends it in time.
constexpr const char* kEndless =
    "select count(*) as cnt from rdb$types a, rdb$types b, rdb$types c, rdb$types d";
// Far below the count's minutes, far above what giving it up takes on the busiest machine.
constexpr qint64 kNoLoadReachesMs = 30000;

class TotalsReaderTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        WQdb().exec("create table t_qty (id integer not null primary key, qty integer)");
        WQdb().execSql("insert into t_qty select rdb$type, rdb$type * 2 from rdb$types "
                       "where rdb$field_name = 'RDB$OBJECT_TYPE'");
    }

    // Attachments to the test database other than the test's own connection.
    int otherAttachments() {
        // The monitoring tables hold still for a transaction: a fresh one sees them as they are.
        db::Transaction t(WQdb());
        return WQdb()
            .scalar("select count(*) from mon$attachments where mon$attachment_id <> current_connection "
                    "and mon$remote_protocol is null and mon$system_flag = 0")
            .toInt();
    }

    // Waits until the endless count runs on an attachment of its own; false only for one that
    // never starts (the bound ends that wait).
    bool endlessCountRuns() {
        return QTest::qWaitFor(
            [this] {
                db::Transaction t(WQdb());
                return WQdb()
                           .scalar("select count(*) from mon$statements where mon$state = 1 and "
                                   "mon$attachment_id <> current_connection and "
                                   "mon$sql_text containing 'rdb$types d'")
                           .toInt() > 0;
            },
            60000);
    }

    static bool totalsConnectionLeft() {
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith(QLatin1String("corvex-totals")))
                return true;
        return false;
    }
};

// The count runs on a thread of its own while the window's event loop keeps turning; the figure
// is the one the same statement gives on the window's own connection, and it sees what another
// workstation committed.
TEST_F(TotalsReaderTest, DeliversWhileTheEventLoopRuns) {
    auto other = secondConnection("other");
    other->execSql("insert into t_qty values (1000, 7)");
    const QString sql = "select count(*) as cnt, sum(a.qty) as qty from t_qty a, rdb$types b, rdb$types c "
                        "where a.qty >= :least";
    const QVariantMap expected = db::ReadTotals(WQdb(), sql, {{"least", 2}});
    ASSERT_GT(expected.value("CNT").toLongLong(), 100000);

    db::TotalsReader reader;
    QSignalSpy ready(&reader, &db::TotalsReader::ready);
    QSignalSpy failed(&reader, &db::TotalsReader::failed);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    reader.start(WQdb(), sql, {{"least", 2}});
    EXPECT_TRUE(reader.pending());
    EXPECT_EQ(ready.count(), 0) << "nothing is delivered from within start";
    ASSERT_TRUE(test::WaitForTotals(reader));
    EXPECT_GT(ticks, 2) << "the event loop ran while the count did";
    ASSERT_EQ(ready.count(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(ready.at(0).at(0).toMap(), expected);
    EXPECT_EQ(reader.totals(), expected);
    EXPECT_FALSE(reader.pending());
    EXPECT_EQ(db::TotalsReader::liveThreads(), 0);
    EXPECT_FALSE(totalsConnectionLeft());
    EXPECT_EQ(otherAttachments(), 1) << "only the second workstation's attachment stays";
}

// A newer read drops the older one: only its figure arrives, and the older statement is stopped
// rather than left running for minutes.
TEST_F(TotalsReaderTest, ANewerReadDropsTheOlderOne) {
    db::TotalsReader reader;
    QSignalSpy ready(&reader, &db::TotalsReader::ready);
    QSignalSpy failed(&reader, &db::TotalsReader::failed);
    reader.start(WQdb(), kEndless);
    ASSERT_TRUE(endlessCountRuns()) << "set-up: the older count never started";
    reader.start(WQdb(), "select count(*) as cnt from t_qty");
    ASSERT_TRUE(QTest::qWaitFor([&] { return db::TotalsReader::liveThreads() == 0; }, 10000))
        << "the older count was not stopped";
    QTest::qWait(100);
    ASSERT_EQ(ready.count(), 1);
    EXPECT_TRUE(failed.isEmpty()) << "the stopped count reports nothing";
    EXPECT_EQ(ready.at(0).at(0).toMap().value("CNT"), WQdb().scalar("select count(*) from t_qty"));
    EXPECT_EQ(otherAttachments(), 0);
}

// Ending the reader, or cancelling it, while a count runs or while its connection opens returns
// at once, delivers nothing later and leaves no thread, connection or attachment behind.
TEST_F(TotalsReaderTest, CancelStopsARunningCountAndLeavesNothingBehind) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "while the count runs" : "while its connection opens");
        auto reader = std::make_unique<db::TotalsReader>();
        QSignalSpy ready(reader.get(), &db::TotalsReader::ready);
        QSignalSpy failed(reader.get(), &db::TotalsReader::failed);
        reader->start(WQdb(), kEndless);
        if (running) {
            ASSERT_TRUE(endlessCountRuns()) << "set-up: the count never started";
        }
        QElapsedTimer t;
        t.start();
        reader->cancel();
        // The count never ends by itself: any bound tells giving it up from waiting for it, and
        // this one no load reaches.
        EXPECT_LT(t.elapsed(), kNoLoadReachesMs);
        EXPECT_FALSE(reader->pending());
        EXPECT_EQ(db::TotalsReader::liveThreads(), 0);
        QTest::qWait(100);
        EXPECT_TRUE(ready.isEmpty());
        EXPECT_TRUE(failed.isEmpty()) << "a cancelled count is no error";

        reader->start(WQdb(), kEndless);
        if (running) {
            ASSERT_TRUE(endlessCountRuns()) << "set-up: the count never started";
        }
        t.restart();
        reader.reset();
        EXPECT_LT(t.elapsed(), kNoLoadReachesMs);
        EXPECT_EQ(db::TotalsReader::liveThreads(), 0);
        EXPECT_FALSE(totalsConnectionLeft());
        EXPECT_EQ(otherAttachments(), 0);
    }
}

// A failing statement reports once and leaves no totals; waiting delivers at once, and the
// event loop delivers nothing more afterwards.
TEST_F(TotalsReaderTest, FailureAndWaitingDeliverOnce) {
    db::TotalsReader reader;
    QSignalSpy ready(&reader, &db::TotalsReader::ready);
    QSignalSpy failed(&reader, &db::TotalsReader::failed);

    reader.start(WQdb(), "select count(*) as cnt from t_qty");
    const QVariantMap totals = reader.waitForTotals();
    EXPECT_EQ(totals.value("CNT"), WQdb().scalar("select count(*) from t_qty"));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(reader.pending());

    reader.start(WQdb(), "select count(*) as cnt from t_no_such_table");
    EXPECT_TRUE(reader.totals().isEmpty()) << "the former totals belong to the former statement";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains("T_NO_SUCH_TABLE", Qt::CaseInsensitive))
        << failed.at(0).at(0).toString().toStdString();

    reader.start(WQdb(), "select 1 / (qty - qty) as cnt from t_qty");
    EXPECT_TRUE(reader.waitForTotals().isEmpty());
    QTest::qWait(100);
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(reader.totals().isEmpty());
}

} // namespace

// A search value longer than its column: a search box that allows it finds nothing (no figure and
// no error box); any other reader still reports the engine's refusal.
TEST_F(TotalsReaderTest, TooLongASearchValueFindsNothingWhereAllowed) {
    const QString sql = "select count(*) as cnt from wq_operator where name = :n";
    const QVariantMap tooLong{{"n", QString(400, QChar(u'名'))}};
    for (const bool findsNothing : {true, false}) {
        SCOPED_TRACE(findsNothing ? "finds nothing" : "fails");
        db::TotalsReader reader;
        reader.setTruncationFindsNothing(findsNothing);
        QSignalSpy ready(&reader, &db::TotalsReader::ready);
        QSignalSpy failed(&reader, &db::TotalsReader::failed);
        reader.start(WQdb(), sql, tooLong);
        EXPECT_TRUE(reader.waitForTotals().isEmpty());
        EXPECT_EQ(ready.count(), findsNothing ? 1 : 0);
        EXPECT_EQ(failed.count(), findsNothing ? 0 : 1);
        // The same reader still counts a value that fits.
        reader.start(WQdb(), sql, {{"n", "x"}});
        EXPECT_EQ(reader.waitForTotals().value("CNT").toInt(), 0);
    }
}
