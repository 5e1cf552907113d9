/*
 * Compares the SQL text made for each database kind with the text expected, then runs the helpers
 * that need a server against the fixture's Firebird database. The plain tests choose the kind
 * through G().Gs_DbType, which the whole process shares, and so end with ResetRunState(); without
 * it a later test would start with the kind left here. The DialectDbTest cases work through WQdb()
 * and check their effect by querying it again.
 */
#include "core/Dialect.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/RecordReads.h"

using namespace core;

TEST(Dialect, TextsPerDatabaseKind) {
    struct Case {
        QString dbType;
        // The rows below fill these members by position and all are QString, so a value in the
        // wrong place still compiles and shows only as a failed comparison.
        QString clock, iif, ifNull, length, part, concat, addColumns, alter, index;
    };
    const Case cases[] = {
        {"Intrbase", "current_timestamp", "iif(a>0,1,2)", "COALESCE(x,0)", "char_length(isbn)",
         "substr(isbn,1,4)", "a||b", "alter table t add a integer,add b integer",
         "alter table t alter c type varchar(20)", "create index i on t(c)"},
        {"Mssql", "getdate()", "(case when a>0 then 1 else 2 end)", "isnull(x,0)", "len(isbn)",
         "substring(isbn,1,4)", "a+b", "alter table t add a integer,b integer",
         "alter table t alter column c varchar(20)", "create index i on t(c) on INDEXGRP "},
        {"Oracle", "sysdate", "(case when a>0 then 1 else 2 end)", "isnull(x,0)", "len(isbn)",
         "substring(isbn,1,4)", "a+b", "alter table t add a integer,b integer",
         "alter table t alter column c varchar(20)", "create index i on t(c) on INDEXGRP "},
    };
    for (const auto& c : cases) {
        G().Gs_DbType = c.dbType;
        // A failed EXPECT does not stop the loop, so the trace is what tells which kind it belongs
        // to.
        SCOPED_TRACE(c.dbType.toStdString());
        EXPECT_EQ(sql::ServerClock(), c.clock);
        EXPECT_EQ(sql::Iif("a>0", "1", "2"), c.iif);
        // Only the column is passed; the 0 in the expected text is the function's own fallback
        // value.
        EXPECT_EQ(sql::IfNull("x"), c.ifNull);
        EXPECT_EQ(sql::CharLength("isbn"), c.length);
        EXPECT_EQ(sql::Substr("isbn", "1", "4"), c.part);
        EXPECT_EQ(sql::Concat({"a", "b"}), c.concat);
        EXPECT_EQ(sql::AddColumns("t", {"a integer", "b integer"}), c.addColumns);
        EXPECT_EQ(sql::AlterColumnType("t", "c", "varchar(20)"), c.alter);
        EXPECT_EQ(sql::CreateIndex("create index i on t(c)"), c.index);
    }
    ResetRunState();
}

// Both :sts_time marks are replaced, while the column name without its colon and the upper-case
// :STS_TIME stay as they are.
TEST(Dialect, ReplaceServerTimeIsCaseSensitive) {
    G().Gs_DbType = "Mssql";
    EXPECT_EQ(
        ReplaceServerTime("update t set sts_time=:sts_time, b=:STS_TIME where x=:sts_time", ":sts_time"),
        "update t set sts_time=getdate(), b=:STS_TIME where x=getdate()");
    G().Gs_DbType = "Intrbase";
    EXPECT_EQ(ReplaceServerTime("values(:sts_time)", ":sts_time"), "values(current_timestamp)");
    ResetRunState();
}

// MULTIBOOKIDTYPE "1" leaves store_no out of the join. The result ends in "where " or "and ", so
// that a condition can follow directly; for Mysql the select comes back unchanged, with neither.
TEST(Dialect, BookInfoJoin) {
    struct Case {
        QString dbType, multi, expected;
    };
    const QString base = "select * from wq_libup a";
    const Case cases[] = {
        {"Intrbase", "0",
         base + " LEFT JOIN wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id where "},
        {"Intrbase", "1", base + " LEFT JOIN wq_bookinfo b on a.book_id=b.id where "},
        {"Mssql", "0", base + " LEFT JOIN wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id where "},
        {"Mssql", "1", base + " LEFT JOIN wq_bookinfo b on a.book_id=b.id where "},
        {"Sybase", "0", base + " ,wq_bookinfo b where a.store_no*=b.store_no and a.book_id*=b.id and "},
        {"Oracle", "1", base + " ,wq_bookinfo b where a.book_id=b.id(+) and "},
        {"Mysql", "0", base},
    };
    for (const auto& c : cases) {
        G().Gs_DbType = c.dbType;
        G().MULTIBOOKIDTYPE = c.multi;
        EXPECT_EQ(AppendBookInfoJoin(base), c.expected) << c.dbType.toStdString() << c.multi.toStdString();
    }
    ResetRunState();
}

class DialectDbTest : public test::DbTest {};

TEST_F(DialectDbTest, ServerClockWorksWithoutTheBookInfoCounter) {
    // With the counter row gone, a clock that was read by way of that row would have nothing to
    // return.
    WQdb().execSql("delete from wq_maxid where ctype='BOOKINFO'");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = GetServerDateTime();
    EXPECT_TRUE(test::TakenBetween(now, before, QDateTime::currentDateTime()))
        << now.toString(Qt::ISODateWithMs).toStdString();
}

TEST_F(DialectDbTest, TempViewsAreNumberedAndDropped) {
    const QString select = "select store_no,book_id,lib_no,sum(lib) lib,sum(lib_low) lib_low from wq_libup "
                           "group by store_no,book_id,lib_no";
    const QString first = CreateTempView("jxv_checksum", select, "1");
    const QString second = CreateTempView("jxv_checksum", select, "1");
    EXPECT_TRUE(first.startsWith("jxv_checksum"));
    EXPECT_NE(first, second);
    EXPECT_EQ(WQdb().scalar("select count(*) from " + second).toInt(), 0);
    // With "0" the first argument is the full name handed out at creation, number included, and
    // not the prefix.
    EXPECT_EQ(CreateTempView(first, {}, "0"), "");
    EXPECT_THROW(WQdb().scalar("select count(*) from " + first), db::DbError);
    // Dropping the first view must leave the second, which shares its prefix, usable.
    EXPECT_EQ(WQdb().scalar("select count(*) from " + second).toInt(), 0);
}

TEST_F(DialectDbTest, FailedViewCreatesNothingAndBadNamesAreRefused) {
    const QString before = CreateTempView("jxv_history", "select store_no,id from wq_client", "1");
    EXPECT_THROW(CreateTempView("jxv_history", "select no_such_column from wq_client", "1"), db::DbError);
    // Firebird stores unquoted names in upper case, hence the capitals. The one match is the view
    // made for before; the failed one must not add a second.
    EXPECT_EQ(
        WQdb()
            .scalar("select count(*) from rdb$relations where rdb$relation_name starting with 'JXV_HISTORY'")
            .toInt(),
        1);
    const QString after = CreateTempView("jxv_history", "select store_no,id from wq_client", "1");
    // The prefix jxv_history has 11 characters, so mid(11) leaves the number. The test asks for a
    // greater one, not the next one, so a number used up by the failed attempt does no harm.
    EXPECT_GT(after.mid(11).toInt(), before.mid(11).toInt());
    EXPECT_THROW(CreateTempView("wq_client; drop table x", "select 1 from rdb$database", "1"), db::DbError);
}

TEST_F(DialectDbTest, ApplyUpdatesInTransRollsBackARejectedRowAndKeepsTheLog) {
    db::Dataset ds;
    ds.setSql("select ctype, max_id from wq_maxid where ctype starting with 'T_'");
    ds.setUpdateTable("wq_maxid", {"ctype"});
    ds.open();
    ds.append();
    ds.setValue("ctype", "T_ONE");
    ds.setValue("max_id", 1);
    ds.post();
    ds.append();
    ds.setValue("ctype", QVariant()); // the key column may not be null: the database rejects it
    ds.setValue("max_id", 2);
    ds.post();

    EXPECT_THROW(ApplyUpdatesInTrans(ds), db::DbError);
    // T_ONE was valid by itself; a count of 0 shows that it went back together with the rejected
    // row.
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_maxid where ctype starting with 'T_'").toInt(), 0);
    EXPECT_TRUE(ds.updatesPending()) << "the change log stays for another try";

    // The last row is the rejected one. Once it has a key, the second try writes both logged rows,
    // which gives the count of 2 below.
    ds.last();
    ds.setValue("ctype", "T_TWO");
    ds.post();
    ApplyUpdatesInTrans(ds);
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_maxid where ctype starting with 'T_'").toInt(), 2);
}

// A select without a where clause gets one, and a select that has one, in capitals too, gets a
// further condition.
TEST(Dialect, NoRowsOnOtherKindsAddsAFalseCondition) {
    G().Gs_DbType = "Mssql";
    EXPECT_EQ(sql::NoRows("select * from t"), "select * from t where 1=0");
    EXPECT_EQ(sql::NoRows("select a.x from t a, u b WHERE a.k=b.k"),
              "select a.x from t a, u b WHERE a.k=b.k and 1=0");
    ResetRunState();
}

// An empty list opens with its columns and none of the rows of a table that has some, whatever
// the shape of its select: one table, tables joined in the where clause, an outer join.
TEST_F(DialectDbTest, NoRowsOpensTheColumnsOnly) {
    // These rows let each select below return something: the sale refers to client 901, and the
    // outer join needs no book.
    WQdb().execSql("insert into wq_log (op_type, order_no, op_name, op_date) values ('登录系统', 'NR1', "
                   "'管理员', current_timestamp)");
    WQdb().execSql("insert into wq_client (store_no, id, ctype, name) values ('00001', 901, 'C', '甲')");
    WQdb().execSql("insert into wq_sellmemo (store_no, order_no, seq_no, book_id, client_id, ctype) values "
                   "('00001', 'NR1', 1, 1, 901, 'S')");
    const struct {
        QString sql;
        const char* column;
    } cases[] = {
        {"select * from wq_log", "op_type"},
        {"select a.order_no, b.name client_name from wq_sellmemo a, wq_client b where a.store_no=b.store_no "
         "and a.client_id=b.id",
         "client_name"},
        {"select a.*, b.author from wq_sellmemo a left join wq_bookinfo b on b.store_no=a.store_no and "
         "b.id=a.book_id",
         "author"},
    };
    for (const auto& c : cases) {
        // Without rows to find, zero record reads would prove nothing about NoRows.
        ASSERT_GT(WQdb().scalar("select count(*) from (" + c.sql + ")").toInt(), 0) << c.column;
        db::Dataset ds;
        EXPECT_EQ(test::RecordReadsToOpen(WQdb(), ds, sql::NoRows(c.sql)), 0) << c.column;
        EXPECT_EQ(ds.recordCount(), 0) << c.column;
        EXPECT_TRUE(ds.hasField(c.column)) << c.column;
        // The false condition alone, as the other servers get it, makes Firebird read the rows.
        db::Dataset scanned;
        EXPECT_GT(test::RecordReadsToOpen(WQdb(), scanned, sql::NoRows(c.sql, false)), 0) << c.column;
    }
}
