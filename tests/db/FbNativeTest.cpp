// Reads outside a transaction run on the client library's own statements; these tests hold them
// to what Qt's driver gives inside a transaction.
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlField>

namespace {

class FbNativeTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        WQdb().execSql("create table t_types (k integer not null primary key, i integer, b bigint, "
                       "d double precision, n numeric(12,2), v varchar(10), c char(6), ts timestamp, "
                       "dt date, m blob sub_type text, s smallint)");
    }
};

// Each type, with a value and with null, written through bound parameters and read back once
// outside a transaction (native) and once inside one (Qt's driver): both read the same.
TEST_F(FbNativeTest, EveryTypeRoundTripsAsInsideATransaction) {
    struct Case {
        const char* column;
        QVariant value;
        QVariant expected;
    };
    const QDateTime when(QDate(2025, 3, 15), QTime(13, 45, 7, 250));
    const std::vector<Case> cases{
        {"i", 42, 42},
        {"i", -7, -7},
        {"b", qint64(9'000'000'000), qint64(9'000'000'000)},
        {"d", 2.5, 2.5},
        {"n", 12.34, 12.34},
        {"n", QString("7.05"), 7.05},
        {"v", QString("书店ab"), QString("书店ab")},
        {"c", QString("AB"), QString("AB")}, // CHAR padding is no part of the value
        {"c", QString("中文"), QString("中文")},
        {"ts", when, when},
        {"dt", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"m", QString("长文本").repeated(5000), QString("长文本").repeated(5000)},
        {"s", 3, 3},
        {"i", QVariant(), QVariant()},
        {"v", QVariant(QMetaType::fromType<QString>()), QVariant()},
        {"ts", QVariant(), QVariant()},
        {"m", QVariant(), QVariant()},
    };
    int k = 0;
    for (const Case& c : cases) {
        ++k;
        const QString column = QString::fromLatin1(c.column);
        WQdb().execSql("insert into t_types (k, " + column + ") values (:k, :v)", {{"k", k}, {"v", c.value}});
        const QString read = "select " + column + " from t_types where k=:k";
        const QVariant outside = WQdb().scalar(read, {{"k", k}});
        QVariant inside;
        {
            db::Transaction t(WQdb());
            inside = WQdb().scalar(read, {{"k", k}});
        }
        // Qt's driver keeps CHAR padding; the native path drops it, as the Dataset does.
        if (column == u"c" && !inside.isNull())
            inside = inside.toString().trimmed();
        const std::string what = std::string(c.column) + " " + c.value.toString().left(20).toStdString();
        EXPECT_EQ(outside.isNull(), c.expected.isNull()) << what;
        if (c.expected.isNull())
            continue;
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(outside.toDouble(), c.expected.toDouble()) << what;
        else
            EXPECT_EQ(outside.toString(), c.expected.toString()) << what;
        EXPECT_EQ(outside.toString(), inside.toString()) << what;
    }
    // A null parameter also matches nothing in a comparison, as SQL has it.
    EXPECT_FALSE(WQdb().exec("select k from t_types where i=:i", {{"i", QVariant()}}).next());
}

TEST_F(FbNativeTest, ColumnsAreDescribedAsTheDriverDescribesThem) {
    WQdb().execSql("insert into t_types (k, c, n) values (1, 'x', 1.5)");
    db::Query q = WQdb().exec("select k, c as code, n from t_types");
    const QSqlRecord r = q.record();
    ASSERT_EQ(r.count(), 3);
    EXPECT_EQ(r.fieldName(1), "CODE");
    EXPECT_EQ(r.field(0).metaType().id(), QMetaType::Int);
    EXPECT_EQ(r.field(2).metaType().id(), QMetaType::Double);
    EXPECT_EQ(r.field(1).typeID() & ~1, 452) << "CHAR";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value("CODE").toString(), "x") << "on a row the record carries its values";
    EXPECT_EQ(q.value("code").toString(), "x");
    EXPECT_DOUBLE_EQ(q.value("N").toDouble(), 1.5);
}

// Failures surface as before: at prepare, at execute, and those Firebird reports only while
// fetching; a typed value longer than its column reads as "no match" in a lookup only.
TEST_F(FbNativeTest, ErrorsSurfaceWhereverFirebirdReportsThem) {
    WQdb().execSql("insert into t_types (k, v) values (1, 'abcdefghij')");
    EXPECT_THROW(WQdb().exec("select nosuch from t_types"), db::DbError);
    try {
        WQdb().scalar("select cast(v as varchar(3)) from t_types");
        ADD_FAILURE() << "a truncation while fetching read as a value";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isStringTruncation()) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("truncation")) << e.text().toStdString();
    }
    EXPECT_THROW(WQdb().scalar("select 1/0 from t_types"), db::DbError);
    const QVariantMap tooLong{{"v", QString("x").repeated(11)}};
    EXPECT_THROW(WQdb().scalar("select k from t_types where v=:v", tooLong), db::DbError);
    EXPECT_FALSE(WQdb().lookup("select k from t_types where v=:v", tooLong).next());
    EXPECT_THROW(WQdb().lookup("select nosuch from t_types where v=:v", tooLong), db::DbError);
}

// Outside a transaction every read sees what other connections committed since (read
// committed), not a snapshot of when its statement was first prepared; inside the caller's
// transaction reads see its own uncommitted writes.
TEST_F(FbNativeTest, ReadsSeeCommittedWorkOutsideAndOwnWorkInside) {
    auto other = secondConnection("other");
    const QString count = "select count(*) from t_types";
    EXPECT_EQ(WQdb().scalar(count).toInt(), 0);
    other->execSql("insert into t_types (k) values (1)");
    EXPECT_EQ(WQdb().scalar(count).toInt(), 1);
    other->startTransaction();
    other->execSql("insert into t_types (k) values (2)");
    EXPECT_EQ(WQdb().scalar(count).toInt(), 1) << "uncommitted work of others stays unseen";
    other->commit();
    EXPECT_EQ(WQdb().scalar(count).toInt(), 2);

    WQdb().startTransaction();
    WQdb().execSql("insert into t_types (k) values (3)");
    EXPECT_EQ(WQdb().scalar(count).toInt(), 3);
    WQdb().rollback();
    EXPECT_EQ(WQdb().scalar(count).toInt(), 2);
}

TEST_F(FbNativeTest, ClosingDropsTheStatementsAndReopeningReadsAgain) {
    WQdb().execSql("insert into t_types (k, v) values (1, 'a')");
    EXPECT_EQ(WQdb().scalar("select v from t_types where k=:k", {{"k", 1}}).toString(), "a");
    EXPECT_GT(WQdb().cachedStatementCount(), 0);
    WQdb().close();
    EXPECT_EQ(WQdb().cachedStatementCount(), 0);
    WQdb().open();
    EXPECT_EQ(WQdb().scalar("select v from t_types where k=:k", {{"k", 1}}).toString(), "a");
    // A table changed after a read of it was prepared can still be altered, and is read anew.
    WQdb().execSql("alter table t_types add extra integer");
    EXPECT_TRUE(WQdb().scalar("select extra from t_types where k=:k", {{"k", 1}}).isNull());
}

// A statement still being read is not handed out again: a nested read of the same text works.
TEST_F(FbNativeTest, NestedReadsOfOneTextKeepTheirOwnRows) {
    for (int k = 1; k <= 3; ++k)
        WQdb().execSql("insert into t_types (k, i) values (:k, :k)", {{"k", k}});
    const QString sql = "select i from t_types where k>=:k order by k";
    db::Query outer = WQdb().exec(sql, {{"k", 1}});
    int sum = 0;
    while (outer.next()) {
        db::Query inner = WQdb().exec(sql, {{"k", 3}});
        ASSERT_TRUE(inner.next());
        sum += outer.value(0).toInt() * inner.value(0).toInt();
    }
    EXPECT_EQ(sum, (1 + 2 + 3) * 3);
}

// Firebird reports a row lock that outlives the wait as an update conflict; a transaction with
// a lock timeout tells it apart so callers can stop retrying.
TEST_F(FbNativeTest, ALockTimeoutIsToldApartFromAConflict) {
    WQdb().execSql("insert into t_types (k, i) values (1, 0)");
    auto other = secondConnection("holder");
    other->startTransaction();
    other->execSql("update t_types set i=1 where k=1");
    WQdb().startTransactionWithLockTimeout(1);
    QElapsedTimer waited;
    waited.start();
    try {
        WQdb().execSql("update t_types set i=2 where k=1");
        ADD_FAILURE() << "a held row was written";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isLockTimeout()) << e.text().toStdString() << " after " << waited.elapsed() << " ms";
    }
    WQdb().rollback();
    other->commit();
    WQdb().startTransactionWithLockTimeout(1);
    EXPECT_EQ(WQdb().execSql("update t_types set i=2 where k=1"), 1);
    EXPECT_EQ(WQdb().scalar("select i from t_types where k=1").toInt(), 2) << "reads see own writes";
    WQdb().commit();
    EXPECT_EQ(other->scalar("select i from t_types where k=1").toInt(), 2);
}

} // namespace
