#include "db/Connection.h"

#include "db/DbError.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"

namespace {

class ConnectionTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        WQdb().execSql("create table t_kv (k integer not null primary key, v varchar(10))");
    }
    int count() { return WQdb().scalar("select count(*) from t_kv").toInt(); }
    void put(int k, const QString& v) {
        WQdb().execSql("insert into t_kv (k, v) values (:k, :v)", {{"k", k}, {"v", v}});
    }
};

// Firebird reports some failures only while fetching; a loop over the rows must not end as if
// the result were empty, and a scalar must not read as "no row".
TEST_F(ConnectionTest, AnErrorWhileFetchingIsThrownNotReadAsTheEnd) {
    put(1, "abcdefghij");
    const char* truncating = "select cast(v as varchar(3)) from t_kv";
    EXPECT_THROW(WQdb().scalar(truncating), db::DbError);
    EXPECT_THROW(
        {
            db::Query q = WQdb().exec(truncating);
            while (q.next()) {
            }
        },
        db::DbError);
}

TEST_F(ConnectionTest, ReusedStatementsJoinTheCallersTransactionAndSeeLaterChanges) {
    put(1, "a");
    {
        db::Transaction t(WQdb());
        put(2, "b"); // the insert prepared outside now runs in the caller's transaction
        put(3, "c");
        EXPECT_EQ(count(), 3);
        t.rollback();
    }
    EXPECT_EQ(count(), 1) << "the rollback takes back every statement run inside it";
    put(4, "d");
    // Another connection changes the data: a read prepared before must see it.
    auto other = secondConnection("other");
    other->execSql("insert into t_kv (k, v) values (9, 'z')");
    EXPECT_EQ(count(), 3);
    {
        db::Transaction t(WQdb());
        EXPECT_EQ(count(), 3);
        put(5, "e");
        EXPECT_EQ(count(), 4);
        t.commit();
    }
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(other->scalar("select count(*) from t_kv").toInt(), 4);
}

TEST_F(ConnectionTest, AStatementStillBeingReadIsNotHandedOutAgain) {
    for (int k = 1; k <= 3; ++k)
        put(k, QString::number(k));
    const QString sql = "select k from t_kv where k >= :k order by k";
    db::Transaction t(WQdb());
    db::Query outer = WQdb().exec(sql, {{"k", 1}});
    QList<int> seen;
    while (outer.next()) {
        seen << outer.value(0).toInt();
        // The same text run while the outer loop still reads gets a statement of its own.
        EXPECT_EQ(WQdb().scalar(sql, {{"k", 3}}).toInt(), 3);
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    t.commit();
}

TEST_F(ConnectionTest, ClosingDropsThePreparedStatementsAndErrorsStillSurface) {
    put(1, "a");
    EXPECT_GT(WQdb().cachedStatementCount(), 0);
    WQdb().close();
    EXPECT_EQ(WQdb().cachedStatementCount(), 0);
    WQdb().open();
    EXPECT_EQ(count(), 1);
    EXPECT_THROW(put(1, "dup"), db::DbError) << "a key violation on a reused insert";
    put(2, "b");
    EXPECT_EQ(count(), 2);
}

// What the driver prints while the statements run.
class DriverMessages {
public:
    DriverMessages() {
        seen_ = &messages_;
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { *seen_ << text; });
    }
    ~DriverMessages() {
        qInstallMessageHandler(previous_);
        seen_ = nullptr;
    }
    const QStringList& messages() const { return messages_; }

private:
    static inline QStringList* seen_ = nullptr;
    QStringList messages_;
    QtMessageHandler previous_ = nullptr;
};

// A row-by-row import sets a savepoint per row: a warning per statement would flood the
// terminal with as many lines as rows.
TEST_F(ConnectionTest, SavepointsAndDefinitionsRunWithoutDriverWarningsAndCountsStayRight) {
    DriverMessages driver;
    {
        db::Transaction t(WQdb());
        put(1, "a");
        WQdb().execSql("savepoint one_row");
        put(2, "b");
        WQdb().execSql("rollback to savepoint one_row");
        WQdb().execSql("savepoint one_row");
        put(3, "c");
        WQdb().execSql("release savepoint one_row");
        EXPECT_EQ(WQdb().execSql("update t_kv set v = 'x'"), 2);
        EXPECT_EQ(WQdb().execSql("delete from t_kv where k = 3"), 1);
        t.commit();
    }
    WQdb().execSql("create table t_more (k integer)");
    WQdb().execSql("drop table t_more");
    EXPECT_EQ(count(), 1) << "the rollback to the savepoint undid only the row after it";
    EXPECT_TRUE(driver.messages().isEmpty()) << driver.messages().join('\n').toStdString();
}

} // namespace
