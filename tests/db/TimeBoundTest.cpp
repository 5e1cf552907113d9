/*
 * Reads the newest time of a table as text, binds that text again as an upper limit and expects
 * the row it came from to be counted, on Firebird and on a MariaDB peer. Both tests share one
 * helper, which creates and fills tb_rows, so it has to run before anything else queries that
 * table.
 */
#include "db/TimeBound.h"
#include "db/Connection.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"

namespace {

// The newest row must lie within a bound read from the rows themselves, on each kind.
void checkBoundHoldsTheNewestRow(db::Connection& c, const QString& timeType) {
    c.execSql(QStringLiteral("create table tb_rows (id integer not null primary key, t %1)").arg(timeType));
    const QString insert =
        QStringLiteral("insert into tb_rows(id,t) values(:id,") + db::TimeParamSql(c, "t") + ")";
    c.execSql(insert, {{"id", 1}, {"t", db::TimeTextFor(c, "2026/12/01 10:00:00.1200")}});
    c.execSql(insert, {{"id", 2}, {"t", db::TimeTextFor(c, "2026-12-01 10:00:00.1234")}});
    // Row 3 is only 0.0001 s after row 2, so a bound rounded up by one step would count 3 rows
    // instead of 2.
    c.execSql(insert, {{"id", 3}, {"t", db::TimeTextFor(c, "2026-12-01 10:00:00.1235")}});

    const QString bound =
        c.scalar("select " + db::TimeTextSql(c, "max(t)") + " from tb_rows where id<3").toString();
    // Only the start is compared, as a column with six decimals may add digits, such as .123400.
    EXPECT_TRUE(bound.startsWith("2026-12-01 10:00:00.1234")) << bound.toStdString();
    const QString within = "select count(*) from tb_rows where t<=" + db::TimeParamSql(c, "b");
    EXPECT_EQ(c.scalar(within, {{"b", bound}}).toInt(), 2) << "the newest row is within its own bound";
    EXPECT_EQ(c.scalar(within, {{"b", db::TimeTextFor(c, db::EarliestTimeText())}}).toInt(), 0);
    // Nine decimals must not round up to .1235, which would let row 3 in.
    const QString later = db::TimeTextFor(c, "2026-12-01 10:00:00.123456789");
    EXPECT_EQ(c.scalar(within, {{"b", later}}).toInt(), 2) << later.toStdString();
}

class TimeBoundTest : public test::DbTest {};

} // namespace

TEST_F(TimeBoundTest, FirebirdKeepsTheFourthDecimal) {
    checkBoundHoldsTheNewestRow(WQdb(), "timestamp");
    // What a QDateTime bound gives: the driver's milliseconds miss the newest row.
    const QDateTime asRead = WQdb().scalar("select max(t) from tb_rows where id<3").toDateTime();
    // The bound read back is .123, below the stored .1234, so only row 1 at .1200 matches.
    EXPECT_EQ(WQdb().scalar("select count(*) from tb_rows where t<=:b", {{"b", asRead}}).toInt(), 1);
}

TEST_F(TimeBoundTest, MariaDbPeerKeepsTextsCountsAndTimes) {
    if (!test::PeerSite::MariaDbAvailable())
        GTEST_SKIP() << "MariaDB is not installed (scripts/setup.sh installs it)";
    auto peer = test::PeerSite::MariaDb();
    db::Connection& c = peer->db();
    EXPECT_EQ(c.settings().driver, "QMYSQL");
    checkBoundHoldsTheNewestRow(c, "datetime(6)");

    c.execSql("create table tb_text (id integer not null primary key, name varchar(40))");
    // The last character needs four bytes in UTF-8, more than MySQL's three-byte utf8 can hold.
    const QString name = QStringLiteral("书店 O'Reilly 𠀀");
    c.execSql("insert into tb_text(id,name) values(1,:n)", {{"n", name}});
    EXPECT_EQ(c.scalar("select name from tb_text where id=1").toString(), name) << "utf8mb4 both ways";
    // By default the server reports changed rows, not matched ones, which would give 0 here.
    EXPECT_EQ(c.execSql("update tb_text set name=:n where id=1", {{"n", name}}), 1)
        << "an update writing the same values counts its row";
}
