/*
 * Runs db::Dataset against a live Firebird database: rows are loaded by a select, changed in
 * memory, and written back by insert, update and delete statements bound from a log of changes.
 * The usual path is to set the select, its parameters and the update statements, open, edit, post
 * into the log, apply the log, then commit it. Expectations compare two sides, the rows held in
 * memory and the rows stored in the tables, so a change that reaches one too early or too late
 * shows up. The later tests cover transactions shared with a caller, aggregates, events that
 * refuse an operation, and datasets that write at each post.
 */
#include "db/Dataset.h"

#include "core/AppPaths.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"

#include <QDate>
#include <functional>

using db::Dataset;
using db::RowStatus;

namespace {

// A header and a lines table of their own, so these tests do not depend on the base schema.
const char* const kTables[] = {
    "create table t_head (store_no char(5) not null, order_no varchar(20) not null, client varchar(40),"
    " money_m double precision, primary key (store_no, order_no))",
    "create table t_line (store_no char(5) not null, order_no varchar(20) not null, seq_no smallint not null,"
    " name varchar(40) not null, book_num integer, money_m double precision, money_s double precision,"
    " d date, primary key (store_no, order_no, seq_no))",
};

const db::UpdateSql kLineSql{
    "insert into t_line (store_no, order_no, seq_no, name, book_num, money_m, money_s, d)"
    " values (:store_no, :order_no, :seq_no, :name, :book_num, :money_m, :money_s, :d)",
    "update t_line set seq_no = :seq_no, name = :NEW_name, book_num = :book_num, money_m = :money_m,"
    " money_s = :money_s, d = :d"
    " where store_no = :OLD_store_no and order_no = :old_order_no and seq_no = :Old_Seq_No",
    "delete from t_line where store_no = :OLD_STORE_NO and order_no = :OLD_order_no and seq_no = :OLD_seq_no",
};

// The keys appear in the where clause but not in the set list, so a changed key is not written
// through these statements. The test that renames an order uses setUpdateTable instead.
const db::UpdateSql kHeadSql{
    "insert into t_head (store_no, order_no, client, money_m) values (:store_no, :order_no, :client, "
    ":money_m)",
    "update t_head set client = :client, money_m = :money_m where store_no = :OLD_store_no and order_no = "
    ":OLD_order_no",
    "delete from t_head where store_no = :OLD_store_no and order_no = :OLD_order_no",
};

// The tables are created and filled again for every test, so a test may commit freely, but the
// create statements need a database that does not hold these two tables yet.
class DatasetTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the code below would go on to use a connection that may not be there.
        if (HasFatalFailure())
            return;
        for (const char* ddl : kTables)
            WQdb().exec(ddl);
        // Header A1 carries 60, the sum of its three lines (10 + 20 + 30). Their money_s adds up
        // to 48, which gives the ratio 48 / 60 = 0.8 that the aggregate test expects.
        WQdb().exec("insert into t_head values ('801', 'A1', 'first', 60)");
        WQdb().exec("insert into t_head values ('801', 'A2', 'second', 5)");
        // The two blanks after "one" are deliberate: they show up in the expected lists as "1:one
        // ", so a trim anywhere on the way in or out fails a test. This is also the one line that
        // has a date.
        WQdb().exec("insert into t_line values ('801', 'A1', 1, 'one  ', 1, 10, 8, '2024-03-01')");
        WQdb().exec("insert into t_line values ('801', 'A1', 2, 'two', 2, 20, 16, null)");
        WQdb().exec("insert into t_line values ('801', 'A1', 3, 'three', 3, 30, 24, null)");
        // Shares seq_no 2 with a line of A1. An update or delete that left order_no out of its key
        // would hit this row too, and storedLines("A2") would show it.
        WQdb().exec("insert into t_line values ('801', 'A2', 2, 'other', 5, 5, 5, null)");
    }

    // The order by makes record n hold seq_no n for A1 right after opening, which the tests count
    // on when they go to a line by its record number. An order without lines, such as B1, opens
    // empty and is filled by appending.
    void openLines(Dataset& ds, const QString& orderNo = "A1") {
        ds.setSql("select * from t_line where store_no = :store_no and order_no = :order_no order by seq_no");
        // Written in capitals on purpose: the select calls it :store_no, so parameter names have
        // to match without regard to case.
        ds.setParam("STORE_NO", "801");
        ds.setParam("order_no", orderNo);
        ds.setUpdateSql(kLineSql);
        ds.open();
    }
    // Opens on A1 as record 1, with A2 as record 2; several tests edit the header straight after
    // opening and so change A1.
    void openHeads(Dataset& ds) {
        ds.setSql("select * from t_head order by order_no");
        ds.setUpdateSql(kHeadSql);
        ds.open();
    }

    // "seq:name" of the stored lines of an order, in line order.
    QStringList storedLines(const QString& orderNo = "A1") {
        // Reads past the dataset, straight from the table. It uses the same connection as the
        // datasets, so inside an open transaction it also sees what has been applied but not
        // committed.
        db::Query q = WQdb().exec("select seq_no, name from t_line where order_no = :o order by seq_no",
                                  {{"o", orderNo}});
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + ':' + q.value(1).toString();
        return out;
    }
    // A null result turns into 0. One test also reads a money column through it, which works
    // because the amount is a whole number.
    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }

    // "seq:name" of the dataset's rows, walked as a window walks its lines.
    static QStringList rowsOf(Dataset& ds) {
        // Moves the dataset as a side effect: a pending edit is posted by first(), and the walk
        // ends on the last record with eof set. Tests that care about the position must set it
        // again afterwards.
        QStringList out;
        ds.first();
        while (!ds.eof()) {
            out << ds.asString("seq_no") + ':' + ds.asString("name");
            // On the last record this sets eof without moving, and that is what ends the loop. An
            // empty dataset is at eof from the start and gives an empty list.
            ds.next();
        }
        return out;
    }
};

TEST_F(DatasetTest, LoadsEveryRowWithFieldsFoundInAnyCase) {
    Dataset ds;
    openLines(ds);
    ASSERT_TRUE(ds.isOpen());
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldCount(), 8);
    // Firebird stores unquoted column names in capitals, so the name differs from the one in the
    // create statement; the lookups below must therefore ignore case.
    EXPECT_EQ(ds.fieldNames().first(), "STORE_NO") << "names as the driver gives them";
    EXPECT_EQ(ds.fieldIndex("Store_No"), 0);
    EXPECT_EQ(ds.fieldIndex("money_s"), ds.fieldIndex("MONEY_S"));
    EXPECT_EQ(ds.fieldIndex("missing"), -1);
    EXPECT_FALSE(ds.hasField("missing"));

    EXPECT_EQ(ds.recNo(), 1);
    // A CHAR(5) column is filled up to "801  " by the database. Comparing a padded value with
    // "801" would fail, so the padding has to be gone by the time the value is read.
    EXPECT_EQ(ds.value("store_no").toString(), "801") << "CHAR(5) comes back without its padding";
    EXPECT_EQ(ds.asString("NAME"), "one  ") << "VARCHAR keeps its own trailing blanks";
    EXPECT_EQ(ds.asInteger("book_num"), 1);
    EXPECT_DOUBLE_EQ(ds.asFloat("money_s"), 8.0);
    EXPECT_EQ(ds.asDateTime("d"), QDate(2024, 3, 1).startOfDay());
    ds.next();
    EXPECT_TRUE(ds.isNull("d"));
    EXPECT_EQ(ds.asString("d"), "");

    Dataset empty;
    empty.setSql("select * from t_line where store_no = ''");
    empty.open();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.fieldCount(), 8) << "an empty result still has its fields";
    // Record numbers start at 1, so 0 means there is no current record. Such a dataset is at both
    // ends at once, and reading a known field gives null instead of throwing.
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_TRUE(empty.eof() && empty.bof());
    EXPECT_TRUE(empty.isNull("name"));
}

TEST_F(DatasetTest, UnknownFieldThrowsNamingIt) {
    Dataset ds;
    openLines(ds);
    // Reads, writes, sums and searches must each throw for a name the select does not have, and
    // the message must carry that name.
    const std::function<void()> uses[] = {
        [&] { ds.value("no_such"); }, [&] { ds.asString("no_such"); },  [&] { ds.setValue("no_such", 1); },
        [&] { ds.sum("no_such"); },   [&] { ds.locate("no_such", 1); }, [&] { ds.oldValue("no_such"); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "an unknown field went unnoticed";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains("no_such")) << e.text().toStdString();
        }
    }
    // setValue was among the calls, and it normally opens an edit by itself. The field has to be
    // checked before the state changes, or the failed call would leave an edit open.
    EXPECT_EQ(ds.state(), Dataset::State::Browse);

    // Before opening there are no fields, so even a name that would be valid for these tables
    // throws.
    Dataset closed;
    EXPECT_THROW(closed.value("name"), db::DbError);
    // Making a dataset on an unknown connection name and giving it a select is accepted; the error
    // comes at open. The statement itself is valid Firebird, so the name is what makes it fail.
    Dataset lost("nowhere");
    lost.setSql("select 1 from rdb$database");
    EXPECT_THROW(lost.open(), db::DbError);
}

TEST_F(DatasetTest, NavigationWalksRowsAndFiresScrollEvents) {
    Dataset ds;
    QList<int> scrolledTo;
    // Set before the open so that the scroll fired by opening is recorded as well.
    ds.AfterScroll = [&](Dataset& d) { scrolledTo << d.recNo(); };
    openLines(ds);
    EXPECT_EQ(scrolledTo, QList<int>{1}) << "opening lands on the first record";

    EXPECT_EQ(rowsOf(ds), (QStringList{"1:one  ", "2:two", "3:three"}));
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3) << "next past the end stays on the last record";

    // rowsOf has just walked the dataset and filled the list, so it is emptied before the counted
    // moves. They start from record 3: last() reports 3 even though it is already there, the two
    // prior() calls give 2 and 1, the third gives nothing, and setRecNo(3) reports once.
    scrolledTo.clear();
    ds.last();
    ds.prior();
    ds.prior();
    ds.prior(); // already first: no scroll
    EXPECT_TRUE(ds.bof());
    ds.setRecNo(3);
    ds.setRecNo(3); // same record: no scroll
    EXPECT_EQ(scrolledTo, (QList<int>{3, 2, 1, 3}));

    scrolledTo.clear();
    // The match lies before the current record 3, so the search covers the rows from the top and
    // does not just look ahead.
    EXPECT_TRUE(ds.locate("NAME", "two"));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate("seq_no", "3")) << "the value is compared as the field's type";
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_FALSE(ds.locate("name", "TWO")) << "values match exactly";
    // Text that cannot become a number simply finds nothing; it does not throw as setValue does. A
    // failed search leaves the record where it was and fires no scroll, hence just 2 and 3 in the
    // list.
    EXPECT_FALSE(ds.locate("seq_no", "x"));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(scrolledTo, (QList<int>{2, 3}));

    // Moving away from a pending edit posts it first.
    ds.setValue("name", "drei");
    // setValue alone opened the edit; no call to edit() is needed first.
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    ds.first();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    // rowStatus and valueAt count rows from 0 while recNo counts from 1, so record 3 is row 2
    // here.
    EXPECT_EQ(ds.rowStatus(2), RowStatus::Modified);
    EXPECT_EQ(ds.valueAt(2, ds.fieldIndex("name")).toString(), "drei");
}

TEST_F(DatasetTest, ValuesAreStoredAsTheFieldType) {
    Dataset ds;
    openLines(ds);
    // The text is converted when it is stored, so what is read back, and later bound to a
    // statement, is an integer 7.
    ds.setValue("book_num", "7");
    EXPECT_EQ(ds.value("book_num").typeId(), QMetaType::Int);
    EXPECT_EQ(ds.asInteger("book_num"), 7);
    ds.setValue("money_m", 12);
    EXPECT_EQ(ds.value("money_m").typeId(), QMetaType::Double);
    ds.setValue("book_num", " ");
    EXPECT_TRUE(ds.isNull("book_num")) << "a cleared number is no value";
    // The conversion must fail before the field is touched: it stays null from the line above and
    // does not fall back to 7 or to the loaded 1.
    EXPECT_THROW(ds.setValue("book_num", "seven"), db::DbError);
    EXPECT_TRUE(ds.isNull("book_num")) << "a refused value leaves the field alone";
    ds.setValue("d", QDate(2024, 5, 6));
    EXPECT_EQ(ds.oldValue("book_num").toInt(), 1) << "the value before the edit";
    ds.post();
    // Posting must not move the old value, because the OLD_ parameters need what the database
    // still holds until the changes are saved.
    EXPECT_EQ(ds.oldValue("book_num").toInt(), 1) << "the value as loaded, until committed";
    // Makes the present rows the new starting point, so the old value becomes the null that was
    // posted. Nothing was applied here, so the stored row keeps its 1.
    ds.commitUpdates();
    EXPECT_TRUE(ds.oldValue("book_num").isNull());
}

TEST_F(DatasetTest, EditsReachTheDatabaseThroughTheUpdateStatements) {
    Dataset ds;
    openLines(ds);
    // Renumber line 2 to 20: the modify must find it by its old key, and must not touch the
    // other order's line 2.
    ds.setRecNo(2);
    ds.edit();
    ds.setValue("seq_no", 20);
    ds.setValue("name", "twenty");
    ds.post();
    ds.first();
    ds.remove();
    EXPECT_EQ(ds.asString("name"), "twenty") << "the next record becomes current";
    ds.append();
    ds.setValue("store_no", "801");
    ds.setValue("order_no", "A1");
    ds.setValue("seq_no", 4);
    ds.setValue("name", "four");
    ds.post();
    ds.append(); // appended and deleted before saving: never reaches the database
    ds.setValue("store_no", "801");
    ds.setValue("order_no", "A1");
    ds.setValue("seq_no", 9);
    ds.setValue("name", "gone");
    ds.post();
    ds.remove();
    ds.first();
    ds.insert(); // before the current record
    ds.setValue("store_no", "801");
    ds.setValue("order_no", "A1");
    ds.setValue("seq_no", 0);
    ds.setValue("name", "zero");
    ds.post();

    EXPECT_EQ(rowsOf(ds), (QStringList{"0:zero", "20:twenty", "3:three", "4:four"}));
    EXPECT_EQ(ds.deletedCount(), 1);
    EXPECT_EQ(ds.deletedValue(0, "name").toString(), "one  ");
    EXPECT_TRUE(ds.updatesPending());
    EXPECT_EQ(storedLines(), (QStringList{"1:one  ", "2:two", "3:three"})) << "nothing written before apply";

    ds.applyUpdates();
    // The dataset keeps the rows where they were put, with 20 in second place, while this list is
    // sorted by seq_no and has it last.
    EXPECT_EQ(storedLines(), (QStringList{"0:zero", "3:three", "4:four", "20:twenty"}));
    EXPECT_EQ(storedLines("A2"), QStringList{"2:other"});
    EXPECT_TRUE(ds.updatesPending()) << "apply leaves the log to the caller";

    ds.commitUpdates();
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(ds.deletedCount(), 0);
    ds.applyUpdates(); // nothing left to write: no duplicate inserts
    // Three lines were loaded, one was deleted and two were inserted: 3 - 1 + 2 = 4.
    EXPECT_EQ(count("select count(*) from t_line where order_no = 'A1'"), 4);

    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 4);
}

// Rows written one after another repeat most of their values, which the prepared statements keep
// bound from run to run: each row must still arrive with its own values, a value repeated after
// a different one, an equal number of another type and a null among them.
TEST_F(DatasetTest, RowsWithRepeatedValuesArriveWithTheirOwnValues) {
    Dataset ds;
    openLines(ds, "B1");
    struct Line {
        int seq;
        QString name;
        QVariant bookNum;
        QVariant moneyM;
    };
    // Row 3 changes name and book_num, and row 4 goes back to the earlier ones while its money
    // changes to 7. Row 5 has a null between two rows holding 2. A value wrongly kept from the run
    // before would show up in the row after each of these changes.
    const Line lines[] = {
        {1, "same", 2, 10.5}, {2, "same", 2, 10.5},  {3, "other", 3, 10.5},
        {4, "same", 2, 7},    {5, "same", {}, 10.5}, {6, "same", 2, 10.5},
    };
    for (const Line& l : lines) {
        ds.append();
        ds.setValue("store_no", "801");
        ds.setValue("order_no", "B1");
        ds.setValue("seq_no", l.seq);
        ds.setValue("name", l.name);
        ds.setValue("book_num", l.bookNum);
        ds.setValue("money_m", l.moneyM);
        ds.post();
    }
    ds.applyUpdates();
    // Read back with a separate query, since the dataset would show the right values even if the
    // wrong ones had been sent.
    db::Query q = WQdb().exec(
        "select seq_no, name, book_num, money_m from t_line where order_no = 'B1' order by seq_no");
    QStringList stored;
    while (q.next())
        stored << QStringList{q.value(0).toString(), q.value(1).toString(),
                              q.value(2).isNull() ? "null" : q.value(2).toString(), q.value(3).toString()}
                      .join(u'/');
    EXPECT_EQ(stored, (QStringList{"1/same/2/10.5", "2/same/2/10.5", "3/other/3/10.5", "4/same/2/7",
                                   "5/same/null/10.5", "6/same/2/10.5"}));

    // The connection's own statements keep their values the same way.
    for (int seq : {1, 2, 3})
        WQdb().execSql("update t_line set name = :name where order_no = 'B1' and seq_no = :seq",
                       {{"name", seq == 2 ? "middle" : "end"}, {"seq", seq}});
    // The middle run has a different name and the last one returns to the first name, so a text
    // left bound from the run before would give two equal neighbours.
    EXPECT_EQ(storedLines("B1").mid(0, 3), (QStringList{"1:end", "2:middle", "3:end"}));
}

// The Firebird driver would send a null bound to a NOT NULL column (or compared with a key) as
// an empty text or zero; a null must arrive as null everywhere.
TEST_F(DatasetTest, NullValuesReachTheDatabaseAsNull) {
    // Key 8 is free, so the null name is the one thing that can be refused. Sent as an empty text
    // it would satisfy the not null column and the insert would go through.
    EXPECT_THROW(
        WQdb().exec("insert into t_line (store_no, order_no, seq_no, name) values ('801', 'A1', 8, :n)",
                    {{"n", QVariant()}}),
        db::DbError);
    // Here the null carries an integer type. It must be stored as null and not as the 0 that an
    // integer conversion would give.
    WQdb().exec(
        "insert into t_line (store_no, order_no, seq_no, name, book_num) values (:s, 'A1', 8, :n, :b)",
        {{"s", "801"}, {"n", "eight"}, {"b", QVariant(QMetaType::fromType<int>())}});
    EXPECT_EQ(count("select count(*) from t_line where seq_no = 8 and book_num is null"), 1);
    EXPECT_EQ(WQdb().execSql("delete from t_line where order_no = :o", {{"o", QVariant()}}), 0)
        << "a null key matches nothing";

    Dataset ds;
    openLines(ds);
    ds.setValue("seq_no", QVariant());
    // The post accepts a null key, as null checks are left to the database. Had the null gone out
    // as zero, the apply would have succeeded and the first line would now read "0:one  ".
    ds.post();
    EXPECT_THROW(ds.applyUpdates(), db::DbError);
    EXPECT_EQ(storedLines().first(), "1:one  ");
}

TEST_F(DatasetTest, GeneratedTableStatementsFindRowsByOldKeys) {
    Dataset ds;
    ds.setSql("select * from t_head order by order_no");
    // The dataset builds its own statements from the table name and the key columns. Unlike
    // kHeadSql, these also write a changed key: A1 is looked up by its old order_no and stored as
    // A9.
    ds.setUpdateTable("t_head", {"store_no", "order_no"});
    ds.open();
    ds.setValue("order_no", "A9"); // a changed key
    ds.setValue("client", "renamed");
    ds.post();
    ds.next();
    ds.remove();
    ds.append();
    ds.setValue("store_no", "802");
    ds.setValue("order_no", "B1");
    ds.post();
    ds.applyUpdates();
    // The trim removes the CHAR padding before the parts are joined. The coalesce is needed
    // because joining with a null makes the whole text null, and the new header has no client.
    db::Query q =
        WQdb().exec("select trim(store_no) || '/' || order_no || '/' || coalesce(client, '-') from t_head "
                    "order by order_no");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    EXPECT_EQ(rows, (QStringList{"801/A9/renamed", "802/B1/-"}));
}

TEST_F(DatasetTest, FailedApplyRollsBackEveryDatasetAndKeepsTheLogs) {
    Dataset head, lines;
    openHeads(head);
    openLines(lines);
    head.append();
    head.setValue("store_no", "801");
    head.setValue("order_no", "A3");
    head.post();
    head.first();
    head.setValue("client", "changed");
    head.post();
    lines.first();
    lines.setValue("name", "changed");
    lines.post();
    lines.append();
    lines.setValue("store_no", "801");
    lines.setValue("order_no", "A1");
    lines.setValue("seq_no", 7);
    // The post lets the missing name through, so the failure happens in the database in the middle
    // of the apply, which is the situation this test needs.
    lines.post(); // name left empty: the database refuses the row

    // The header goes first, so its insert and its update have already run when the line fails.
    // The counts below can hold only if those were undone as well.
    EXPECT_THROW(db::ApplyUpdatesInTransaction({&head, &lines}), db::DbError);
    EXPECT_FALSE(WQdb().inTransaction());
    EXPECT_EQ(count("select count(*) from t_head"), 2) << "the header insert was rolled back";
    EXPECT_EQ(count("select count(*) from t_head where client = 'changed'"), 0);
    EXPECT_EQ(storedLines(), (QStringList{"1:one  ", "2:two", "3:three"}));
    // The header's log must survive although its own statements succeeded; otherwise the next save
    // would write the lines without their new header.
    EXPECT_TRUE(head.updatesPending());
    EXPECT_TRUE(lines.updatesPending());
    EXPECT_EQ(lines.rowStatus(0), RowStatus::Modified);
    EXPECT_EQ(lines.rowStatus(3), RowStatus::Inserted);

    // The user corrects the line and saves again: everything goes in once.
    lines.last();
    lines.setValue("name", "seven");
    lines.post();
    db::ApplyUpdatesInTransaction({&head, &lines});
    EXPECT_FALSE(head.updatesPending());
    EXPECT_FALSE(lines.updatesPending());
    // The two loaded headers plus A3 make 3: the first, failed attempt left nothing behind that
    // would collide with the second.
    EXPECT_EQ(count("select count(*) from t_head"), 3);
    EXPECT_EQ(count("select count(*) from t_head where client = 'changed'"), 1);
    EXPECT_EQ(storedLines(), (QStringList{"1:changed", "2:two", "3:three", "7:seven"}));
}

TEST_F(DatasetTest, ChangeOfAVanishedRowFailsTheApply) {
    struct Case {
        const char* name;
        std::function<void(Dataset&)> change;
    };
    const Case cases[] = {
        {"modify",
         [](Dataset& ds) {
             ds.setValue("name", "late");
             ds.post();
         }},
        {"delete", [](Dataset& ds) { ds.remove(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dataset ds;
        // The rows are loaded before the line disappears from the table, so the dataset still
        // offers it for editing.
        openLines(ds);
        ds.setRecNo(2);
        WQdb().exec("delete from t_line where order_no = 'A1' and seq_no = 2"); // another workstation
        c.change(ds);
        // The statement itself runs without error but touches no row. That has to count as a
        // failure, or the user's change would be lost without notice.
        EXPECT_THROW(ds.applyUpdates(), db::DbError);
        EXPECT_TRUE(ds.updatesPending());
        WQdb().exec("insert into t_line values ('801', 'A1', 2, 'two', 2, 20, 16, null)");
    }
}

TEST_F(DatasetTest, ApplyRefusesIncompleteUpdateStatements) {
    struct Case {
        const char* name;
        db::UpdateSql sql;
        const char* expected; // part of the error text
    };
    // The log holds a single modify in both cases. The first set of statements has the other two
    // but not the one needed; the second has just the update, whose :nom matches no field. The
    // empty insert and delete do no harm as nothing asks for them.
    const Case cases[] = {
        {"no modify statement", {kLineSql.insertSql, "", kLineSql.deleteSql}, "修改"},
        {"parameter without a field",
         {"", "update t_line set name = :nom where seq_no = :OLD_seq_no", ""},
         "nom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dataset ds;
        openLines(ds);
        ds.setUpdateSql(c.sql);
        ds.setValue("name", "x");
        ds.post();
        try {
            ds.applyUpdates();
            ADD_FAILURE() << "the change was not refused";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
        }
    }
    EXPECT_EQ(storedLines(), (QStringList{"1:one  ", "2:two", "3:three"}));
}

TEST_F(DatasetTest, ApplyJoinsTheCallersTransaction) {
    for (const bool callerCommits : {false, true}) {
        SCOPED_TRACE(callerCommits ? "caller commits" : "caller rolls back");
        Dataset ds;
        openHeads(ds);
        ds.append();
        ds.setValue("store_no", "801");
        ds.setValue("order_no", "T1");
        ds.post();
        {
            // Rolls back when it goes out of scope unless commit() was called, so the end of this
            // block decides the outcome in the first round.
            db::Transaction caller(WQdb());
            db::ApplyUpdatesInTransaction({&ds});
            EXPECT_TRUE(WQdb().inTransaction()) << "the routine must not commit the caller's work";
            EXPECT_EQ(count("select count(*) from t_head where order_no = 'T1'"), 1);
            EXPECT_TRUE(ds.updatesPending()) << "not saved until the caller commits";
            if (callerCommits)
                caller.commit();
        }
        EXPECT_EQ(count("select count(*) from t_head where order_no = 'T1'"), callerCommits ? 1 : 0);
        // The log is emptied by the caller's commit and not by the return of the apply: still
        // pending inside the block, it is cleared after a commit and kept after a rollback.
        EXPECT_EQ(ds.updatesPending(), !callerCommits) << "a rollback keeps the log for another try";
        // Removes the header saved in the round that commits, so the part below starts from the
        // two original headers.
        WQdb().exec("delete from t_head where order_no = 'T1'");
    }

    Dataset ds;
    openHeads(ds);
    ds.setValue("client", "inside");
    ds.post();
    WQdb().startTransaction();
    ds.applyUpdates();
    // applyUpdates called directly must also leave a transaction it did not start open, so that
    // the rollback below can undo its update.
    EXPECT_TRUE(WQdb().inTransaction());
    WQdb().rollback();
    EXPECT_EQ(count("select count(*) from t_head where client = 'inside'"), 0);
}

// Both kinds of transaction the connection starts: Qt's own, and the lock-timeout one that runs
// on the client library. An applied change log must be part of either: visible to the
// transaction's own reads, hidden from another workstation, gone after the rollback; and a row
// the transaction already holds must not make its own apply wait for itself.
TEST_F(DatasetTest, AppliedChangesBelongToEveryKindOfTransaction) {
    struct Kind {
        const char* name;
        std::function<void()> start;
    };
    const Kind kinds[] = {
        {"plain transaction", [&] { WQdb().startTransaction(); }},
        {"lock-timeout transaction", [&] { WQdb().startTransactionWithLockTimeout(1); }},
    };
    // A second connection sees committed rows only, so it stands for another workstation while the
    // transaction is open.
    auto other = secondConnection("OTHER_SITE");
    // Gives null both when there is no such order and when its client is null. For T9 a null means
    // the row is not visible, because it is appended with a client.
    auto clientOf = [&](const db::Connection& c, const QString& orderNo) {
        return c.scalar("select client from t_head where order_no = :o", {{"o", orderNo}});
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Both datasets are opened before the transaction starts, so their logs refer to rows read
        // outside it. They are made anew in each round, since the rollback leaves their logs
        // pending.
        Dataset heads;
        openHeads(heads);
        Dataset lines;
        openLines(lines);
        kind.start();
        // The transaction holds the row before the apply changes it again.
        WQdb().exec("update t_head set money_m = 61 where order_no = 'A1'");

        heads.locate("order_no", "A1");
        heads.setValue("client", "changed");
        heads.post();
        heads.append();
        heads.setValue("store_no", "801");
        heads.setValue("order_no", "T9");
        heads.setValue("client", "new");
        heads.post();
        lines.first();
        lines.remove();
        // Waits for nothing as long as it runs on the connection and transaction that already hold
        // A1. Sent through another one, it would meet the row lock taken above.
        heads.applyUpdates();
        lines.applyUpdates();

        EXPECT_TRUE(WQdb().inTransaction());
        EXPECT_EQ(clientOf(WQdb(), "A1").toString(), "changed");
        EXPECT_EQ(clientOf(WQdb(), "T9").toString(), "new");
        EXPECT_EQ(storedLines(), (QStringList{"2:two", "3:three"}));
        Dataset seen;
        seen.setSql("select client from t_head where order_no = 'T9'");
        seen.open();
        EXPECT_EQ(seen.recordCount(), 1) << "a dataset opened inside the transaction sees the row";
        EXPECT_EQ(clientOf(*other, "A1").toString(), "first") << "nothing committed yet";
        EXPECT_TRUE(clientOf(*other, "T9").isNull());

        WQdb().rollback();
        EXPECT_EQ(clientOf(WQdb(), "A1").toString(), "first");
        EXPECT_TRUE(clientOf(WQdb(), "T9").isNull());
        EXPECT_EQ(storedLines(), (QStringList{"1:one  ", "2:two", "3:three"}));
        // The direct update to 61 is undone together with the applied changes, so both belonged to
        // one transaction.
        EXPECT_EQ(count("select money_m from t_head where order_no = 'A1'"), 60);
        EXPECT_TRUE(heads.updatesPending()) << "the log waits for another try";
    }
}

TEST_F(DatasetTest, AggregatesFollowEditsAndDeletes) {
    Dataset ds;
    ds.addAggregate("agg_moneym", "sum(money_m)");
    // The extra blanks and mixed case check how the expression is read. Next to a plain sum, a
    // ratio of two sums is accepted; avg is refused below when it is added, not when it is first
    // read.
    ds.addAggregate("agg_disc", " SUM( money_s ) / sum(MONEY_M) ");
    ds.addAggregate("agg_num", "sum(book_num)");
    EXPECT_THROW(ds.addAggregate("bad", "avg(money_m)"), db::DbError);
    EXPECT_TRUE(ds.aggregate("agg_moneym").isNull()) << "closed: no value";
    EXPECT_THROW(ds.aggregate("nothing"), db::DbError);
    openLines(ds);

    struct Step {
        const char* what;
        std::function<void()> act;
        QVariant moneym, disc, num;
    };
    // The steps run in order on one dataset and build on each other. The posted 60 gives 10 + 20 +
    // 60 = 90; deleting that row leaves 30 with money_s 8 + 16 = 24; the appended row adds 6 to
    // money_s and a null to money_m, so the ratio becomes 30 / 30.
    const Step steps[] = {
        {"as loaded", [] {}, 60.0, 0.8, 6},
        {"a value being edited counts once posted",
         [&] {
             ds.setRecNo(3);
             ds.setValue("money_m", 60);
         },
         60.0, 0.8, 6},
        {"posted", [&] { ds.post(); }, 90.0, 48.0 / 90.0, 6},
        {"a deleted row drops out", [&] { ds.remove(); }, 30.0, 24.0 / 30.0, 3},
        {"nulls are skipped",
         [&] {
             ds.append();
             ds.setValue("money_s", 6);
             ds.post();
         },
         30.0, 30.0 / 30.0, 3},
        {"a zero denominator gives no ratio",
         [&] {
             ds.first();
             while (!ds.eof()) {
                 ds.setValue("money_m", 0);
                 ds.next();
             }
         },
         0.0, QVariant(), 3},
        {"changes cancelled", [&] { ds.cancelUpdates(); }, 60.0, 0.8, 6},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const QVariant m = ds.aggregate("AGG_MONEYM"), d = ds.aggregate("agg_disc"),
                       n = ds.aggregate("agg_num");
        EXPECT_DOUBLE_EQ(m.toDouble(), s.moneym.toDouble());
        // Null is compared separately because a null also converts to 0.0, so the difference
        // between no ratio and a ratio of zero would be lost.
        EXPECT_EQ(d.isNull(), s.disc.isNull());
        if (!s.disc.isNull()) {
            EXPECT_NEAR(d.toDouble(), s.disc.toDouble(), 1e-12);
        }
        EXPECT_EQ(n.toLongLong(), s.num.toLongLong());
    }
    EXPECT_EQ(ds.sum("book_num").typeId(), QMetaType::LongLong) << "whole numbers sum as whole numbers";

    Dataset empty;
    empty.setSql("select * from t_line where store_no = ''");
    empty.addAggregate("agg", "sum(money_s)/sum(money_m)");
    empty.open();
    // A sum over no rows is null and not 0, which in turn leaves the ratio without a value.
    EXPECT_TRUE(empty.sum("money_m").isNull());
    EXPECT_TRUE(empty.aggregate("agg").isNull());
}

// Deleting a run of rows in the middle of a long list, with rows added between: the rows left,
// the current row, the change log written back and a cancel that brings every row back in its
// place.
TEST_F(DatasetTest, ManyRowsDeletedFromTheMiddle) {
    // One transaction for the 297 inserts; together with the three lines from the fixture they
    // make 300. It is committed before the dataset loads them.
    WQdb().startTransaction();
    for (int seq = 4; seq <= 300; ++seq)
        WQdb().execSql("insert into t_line (store_no, order_no, seq_no, name) values ('801', 'A1', :s, :n)",
                       {{"s", seq}, {"n", QStringLiteral("n%1").arg(seq)}});
    WQdb().commit();
    Dataset ds;
    openLines(ds);
    ASSERT_EQ(ds.recordCount(), 300);
    const QStringList loaded = rowsOf(ds);

    ds.setCurrentRow(100); // seq 101
    // The row index stays at 100 throughout: each removal brings the next line into that place, so
    // the loop eats its way down from seq 101 to 200.
    for (int i = 0; i < 100; ++i)
        ds.remove(); // seq 101 .. 200
    EXPECT_EQ(ds.currentRow(), 100);
    EXPECT_EQ(ds.asInteger("seq_no"), 201);
    ds.insert(); // before seq 201
    ds.setValue("store_no", "801");
    ds.setValue("order_no", "A1");
    ds.setValue("seq_no", 1000);
    ds.setValue("name", "new");
    ds.post();
    ds.setCurrentRow(10); // seq 11, then back down the list
    ds.remove();
    ds.setCurrentRow(150);
    ds.remove();
    // 300 loaded, less 100, plus the inserted one, less two single ones, is 199. The deleted count
    // is 102, as the three sets of removals all hit loaded rows.
    ASSERT_EQ(ds.recordCount(), 199);
    EXPECT_EQ(ds.deletedCount(), 102);

    // The same steps in the same order on a plain list. The order matters: after the row at 10
    // goes, the later rows move up by one, so index 150 is seq 251 in both.
    QStringList expected = loaded;
    expected.erase(expected.begin() + 100, expected.begin() + 200);
    expected.insert(100, "1000:new");
    expected.removeAt(10);
    expected.removeAt(150);
    EXPECT_EQ(rowsOf(ds), expected);

    db::ApplyUpdatesInTransaction({&ds});
    // Only the place of the new line differs: the dataset has it in the middle, the table query
    // sorts its 1000 to the end.
    QStringList stored = expected;
    stored.removeOne("1000:new");
    stored.append("1000:new"); // stored in seq_no order
    EXPECT_EQ(storedLines(), stored);
    EXPECT_EQ(ds.deletedCount(), 0);

    // After the commit, a cancel goes back to the committed rows, not to the loaded ones.
    ds.setCurrentRow(0);
    for (int i = 0; i < 50; ++i)
        ds.remove();
    ds.cancelUpdates();
    // Had the commit not moved the starting point, the cancel would bring back the 102 rows
    // already deleted from the table and drop the new one.
    EXPECT_EQ(rowsOf(ds), expected);
}

TEST_F(DatasetTest, EventsCanRefuseAnOperation) {
    Dataset ds;
    int posted = 0, deleted = 0;
    // The exception stops the post before the row enters the log. It passes through to the caller,
    // so whoever started the operation has to expect it.
    ds.BeforePost = [](Dataset& d) {
        if (d.asString("name").isEmpty())
            throw db::Abort();
    };
    ds.AfterPost = [&](Dataset&) { ++posted; };
    ds.BeforeDelete = [](Dataset& d) {
        if (d.asInteger("seq_no") == 1)
            throw db::Abort();
    };
    ds.AfterDelete = [&](Dataset&) { ++deleted; };
    openLines(ds);

    ds.setRecNo(2);
    ds.setValue("name", "");
    EXPECT_THROW(ds.post(), db::Abort);
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    // The move posts the edit first, and the refusal stops it there, leaving the record number and
    // the typed values as they were.
    EXPECT_THROW(ds.next(), db::Abort) << "a scroll has to post first";
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(posted, 0);
    ds.setValue("name", "fixed");
    ds.post();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(ds.rowStatus(1), RowStatus::Modified);

    ds.first();
    // The handler runs before the row is taken out, so a refusal leaves the row in place, the
    // count unchanged and AfterDelete silent.
    EXPECT_THROW(ds.remove(), db::Abort);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(deleted, 0);
    ds.next();
    ds.remove();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(DatasetTest, NewRecordsTakeDefaultsAndCancelCleanly) {
    Dataset ds;
    bool refuse = false;
    // Values set here fill the new record while it is being inserted. The handler already sees it
    // among the rows, so recordCount() gives 3 + 1 = 4 as the next seq_no.
    ds.OnNewRecord = [&](Dataset& d) {
        if (refuse)
            throw db::DbError("no defaults");
        d.setValue("store_no", "801");
        d.setValue("order_no", "A1");
        d.setValue("seq_no", d.recordCount());
    };
    openLines(ds);

    ds.setRecNo(2);
    ds.insert();
    // The new record takes place 2 and pushes "two" down; cancelling removes it, and "two" is
    // current again.
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(ds.asString("order_no"), "A1");
    EXPECT_EQ(ds.asInteger("seq_no"), 4);
    ds.cancel();
    EXPECT_EQ(ds.asString("name"), "two") << "back on the record that was current";
    EXPECT_EQ(ds.recordCount(), 3);

    refuse = true;
    // The handler throws after the record was made, so append has to take it out again and return
    // to browsing before passing the error on.
    EXPECT_THROW(ds.append(), db::DbError);
    EXPECT_EQ(ds.recordCount(), 3) << "a failed default leaves no half-made record";
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    refuse = false;

    // Edits, deletes and inserts all go back with cancelUpdates, deleted rows in their place.
    ds.first();
    ds.setValue("name", "edited");
    ds.post();
    ds.next();
    ds.remove();
    ds.append();
    ds.setValue("name", "new");
    ds.post();
    ds.setRecNo(1);
    ds.setValue("name", "pending");
    ds.cancelUpdates();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(rowsOf(ds), (QStringList{"1:one  ", "2:two", "3:three"}));
}

// The data module's shared datasets are configured, not opened, and the book catalogue is not
// connected until the book card asks for it.
TEST_F(DatasetTest, DataModuleDatasets) {
    core::TWQdata& data = *data_;
    for (const Dataset* ds : {&data.TQ_Corp, &data.TQ_BookSelList})
        EXPECT_FALSE(ds->isOpen());
    EXPECT_FALSE(data.VaZazeLib.connected());
    EXPECT_EQ(db::paramListValue(data.VaZazeLib.params(), "DATABASE"),
              core::ProgramFolder() + "booklib/jxbooklib");
}

// Aggregates follow the rows posted in the cache; a dataset without cached updates writes its
// row as soon as it is posted, by its update table or by its own update statement.
TEST_F(DatasetTest, AggregatesAndImmediateWrites) {
    Dataset memo;
    // Matches no rows but still brings the columns, so a row can be appended to work out totals in
    // memory. It is not applied, and the ratio comes to 40 / 50 = 0.8.
    memo.setSql("select * from wq_loadmemo where store_no=''");
    memo.addAggregate("agg_moneys", "sum(money_s)");
    memo.addAggregate("agg_moneym", "sum(money_m)");
    memo.addAggregate("agg_booknum", "sum(book_num)");
    memo.addAggregate("agg_avediscount", "sum(money_s)/sum(money_m)");
    memo.open();
    EXPECT_TRUE(memo.isEmpty());
    EXPECT_TRUE(memo.aggregate("agg_avediscount").isNull());
    memo.append();
    memo.setValue("money_m", 50);
    memo.setValue("money_s", 40);
    memo.setValue("book_num", 2);
    memo.post();
    EXPECT_DOUBLE_EQ(memo.aggregate("agg_moneys").toDouble(), 40);
    EXPECT_DOUBLE_EQ(memo.aggregate("agg_moneym").toDouble(), 50);
    EXPECT_EQ(memo.aggregate("agg_booknum").toInt(), 2);
    EXPECT_DOUBLE_EQ(memo.aggregate("agg_avediscount").toDouble(), 0.8);

    // Only ever used to add a row: opening it must not pull every stored picture into memory.
    Dataset added;
    added.setSql("select store_no, book_id, btype, bcontent from wq_bookimg where 1=0");
    added.setUpdateTable("wq_bookimg", {"store_no", "book_id", "btype"});
    // Without cached updates the post runs the statement itself and leaves nothing pending, so no
    // apply follows and the row is read back from the table at once.
    added.setCachedUpdates(false);
    added.open();
    added.append();
    added.setValue("store_no", "801");
    added.setValue("book_id", 7);
    added.setValue("btype", "1");
    added.setValue("bcontent", QByteArray("contents"));
    added.post();
    EXPECT_FALSE(added.updatesPending());
    EXPECT_EQ(
        WQdb()
            .scalar("select bcontent from wq_bookimg where store_no = '801' and book_id = 7 and btype = '1'")
            .toByteArray(),
        QByteArray("contents"));
    added.close();

    // The sent-mark column arrives with a schema upgrade; give it to an older template.
    if (count("select count(*) from rdb$relation_fields where rdb$relation_name = 'WQ_BOOKIMG' and "
              "rdb$field_name = 'TRANS_FLAG'") == 0)
        WQdb().exec("alter table wq_bookimg add trans_flag char(1) default '0'");
    // Same store and book as the row added above but another btype, so the update below has to use
    // the full key to tell the two apart.
    WQdb().exec("insert into wq_bookimg (store_no, book_id, btype, bcontent, trans_flag) "
                "values ('801', 7, '2', 'old', '1')");
    // The row is found by the query's own parameters, as its select does; a post writes at once.
    Dataset q;
    q.setSql("select bcontent,trans_flag from wq_bookimg where store_no = :store_no and  \n"
             " book_id = :book_id and btype = :btype");
    // The three key names are not among the selected columns, so there is no field to take them
    // from; they are filled from the parameters set on the query below. The insert and delete stay
    // empty because this dataset only modifies.
    q.setUpdateSql({{},
                    "update wq_bookimg set bcontent = :bcontent, trans_flag = :trans_flag "
                    "where store_no = :store_no and book_id = :book_id and btype = :btype",
                    {}});
    q.setCachedUpdates(false);
    q.setParam("store_no", "801");
    q.setParam("book_id", 7);
    q.setParam("btype", "2");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asString("trans_flag"), "1");
    q.edit();
    q.setValue("trans_flag", "2");
    q.setValue("bcontent", QByteArray("new text"));
    q.post();
    EXPECT_EQ(
        WQdb().scalar("select trim(trans_flag) from wq_bookimg where book_id = 7 and btype = '2'").toString(),
        "2");
    EXPECT_EQ(
        WQdb().scalar("select bcontent from wq_bookimg where book_id = 7 and btype = '2'").toByteArray(),
        QByteArray("new text"));
    EXPECT_EQ(
        WQdb().scalar("select bcontent from wq_bookimg where book_id = 7 and btype = '1'").toByteArray(),
        QByteArray("contents"))
        << "the other row untouched";
}

} // namespace

// A text longer than its column is refused at the post, naming the field and its limit, and the
// record stays in its edit so the operator can shorten it; the database never sees it.
TEST_F(DatasetTest, TextLongerThanItsColumnIsRefusedAtThePost) {
    Dataset ds;
    openLines(ds);
    // The limits are in characters and come from the column definitions; a column that is not text
    // reports 0, meaning no limit.
    EXPECT_EQ(ds.maxLength("name"), 40);
    EXPECT_EQ(ds.maxLength("store_no"), 5);
    EXPECT_EQ(ds.maxLength("book_num"), 0);
    // One character too many, and not an ASCII one: a limit counted in bytes would also refuse the
    // 40 characters tried further down, which must pass.
    ds.setValue("name", QString(41, u'书'));
    try {
        ds.post();
        FAIL() << "a 41-character name was posted";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("NAME") && e.text().contains("40")) << e.text().toStdString();
    }
    // The refusal leaves the edit open with the long text in it, so the value can simply be
    // replaced and posted again.
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    ds.setValue("name", QString(40, u'书'));
    ds.post();
    db::ApplyUpdatesInTransaction({&ds});
    EXPECT_EQ(WQdb().scalar("select char_length(name) from t_line where order_no='A1' and seq_no=1").toInt(),
              40);
}
