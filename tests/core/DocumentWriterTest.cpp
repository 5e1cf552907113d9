/*
 * Saves sales orders through core::DocumentWriter and checks both the tables and the cached
 * datasets afterwards. An Order holds the header and lines datasets; changes posted to them wait
 * in their logs until save() packs both, with a callback for the stock movements, into the
 * DocumentSave that the writer applies in one transaction. A save that fails must leave the tables
 * as they were and the logs pending, so that the same Order can be saved again. The concurrent
 * tests run two threads with a connection each, and where the order of events matters, latches and
 * the arrival watch fix it.
 */
#include "core/DocumentWriter.h"
#include "core/Stock.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"
#include "support/Workers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <atomic>
#include <latch>
#include <mutex>
#include <thread>

namespace {

// The raw inserts below spell this store as '00001', so the two have to stay the same or the Order
// queries find no row.
const QString kStore = QStringLiteral("00001");

// A sales order as a window holds it: header and lines in cached datasets on one connection,
// with the update statements of the sales-side tables.
struct Order {
    std::unique_ptr<db::Dataset> header, lines;

    // Opening loads an existing order, whose changes then go out as updates. For a number not yet
    // used both datasets open empty, and fillNew adds the rows.
    Order(const QString& connection, const QString& orderNo) {
        header = std::make_unique<db::Dataset>(connection);
        header->setSql("select * from wq_sell where store_no=:store_no and order_no=:order_no");
        header->setParam("store_no", kStore);
        header->setParam("order_no", orderNo);
        // The statements stand in the order insert, update, delete. The update carries the
        // condition on the sts_time loaded with the row, so it matches no row once somebody else
        // has changed that time; the delete goes by the key alone.
        header->setUpdateSql(
            {"insert into wq_sell(store_no,order_no,client_id,ctype,operator,book_sum,order_date)"
             " values(:store_no,:order_no,:client_id,:ctype,:operator,:book_sum,current_timestamp)",
             "update wq_sell set client_id=:client_id,book_sum=:book_sum,last_uptname=:last_uptname,"
             "sts_time=:sts_time where store_no=:OLD_store_no and order_no=:OLD_order_no and " +
                 core::StsTimeUnchangedCondition(),
             "delete from wq_sell where store_no=:OLD_store_no and order_no=:OLD_order_no"});
        header->open();
        lines = std::make_unique<db::Dataset>(connection);
        lines->setSql(
            "select * from wq_sellmemo where store_no=:store_no and order_no=:order_no order by seq_no");
        lines->setParam("store_no", kStore);
        lines->setParam("order_no", orderNo);
        lines->setUpdateTable("wq_sellmemo", {"store_no", "order_no", "seq_no"});
        lines->open();
    }

    // A new S order of one line per (book, quantity).
    void fillNew(const QList<QPair<int, int>>& bookQty) {
        header->append();
        header->setValue("store_no", kStore);
        // A new order's dataset has no row to take the number from, so it comes from the parameter
        // the query was opened with.
        header->setValue("order_no", header->params().value("order_no"));
        header->setValue("client_id", 3);
        header->setValue("ctype", "S");
        header->setValue("operator", "张三");
        int total = 0;
        for (const auto& [book, qty] : bookQty) {
            lines->append();
            lines->setValue("store_no", kStore);
            lines->setValue("order_no", header->value("order_no"));
            // Each line is posted before the next is appended, so the count grows by one per line
            // and seq_no, part of the key, stays distinct within the order.
            lines->setValue("seq_no", lines->recordCount());
            lines->setValue("book_id", book);
            lines->setValue("lib_no", 1);
            lines->setValue("book_num", qty);
            lines->setValue("ctype", "S");
            lines->post();
            total += qty;
        }
        // The header stays unposted while the lines are added, because its book_sum is known only
        // now: {900, 3} and {901, 2} give 5.
        header->setValue("book_sum", total);
        header->post();
    }

    // The stock effect of a new sale: every line leaves its warehouse.
    std::function<void(db::Connection&)> sellEffects(std::function<void()> afterFirstMove = {}) const {
        // The lines are read again at each call, so an attempt that starts over books the same
        // quantities. The movements must go through c, the connection whose transaction the save
        // runs in, or a rollback would not take them back. afterFirstMove runs while the first
        // stock row is changed but not committed, and runs again in each further attempt.
        return [this, afterFirstMove](db::Connection& c) {
            for (int row = 0; row < lines->recordCount(); ++row) {
                core::UpdateLibOn(c, kStore, lines->valueAt(row, lines->fieldIndex("book_id")).toInt(),
                                  lines->valueAt(row, lines->fieldIndex("lib_no")).toInt(),
                                  lines->valueAt(row, lines->fieldIndex("book_num")).toInt(), "-", "");
                if (row == 0 && afterFirstMove)
                    afterFirstMove();
            }
        };
    }

    // The result holds plain pointers to the datasets, and the callback from sellEffects holds
    // this, so the Order must outlive each write that uses it.
    core::DocumentSave save(std::function<void(db::Connection&)> effects) const {
        return {header.get(), lines.get(), std::move(effects), {}, {"wq_sell"}};
    }
};

} // namespace

class DocumentWriterTest : public test::DbTest {
protected:
    // The orders' store is one the installation lists: the writer refuses rows of any other.
    void SetUp() override {
        // The base set-up comes first because the insert needs the database it provides.
        test::DbTest::SetUp();
        WQdb().execSql("insert into wq_store(store_no,store_name) values(:s,'单据店')", {{"s", kStore}});
    }
    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }
    // Warehouse 1 is the lib_no that fillNew puts on each line.
    int stock(int book) { return core::GetLibQty(kStore, book, 1); }
};

TEST_F(DocumentWriterTest, SavesHeaderLinesAndEffectsThenSettlesTheDatasets) {
    Order order("WQbase", "S0001");
    order.fillNew({{900, 3}, {901, 2}});
    core::DocumentWriter writer;
    bool settledBeforeAfterCommit = false;
    core::DocumentSave save = order.save(order.sellEffects());
    // The state is recorded inside the callback, since a check after write() returns could not
    // tell whether the logs were settled before afterCommit or after it.
    save.afterCommit = [&] {
        settledBeforeAfterCommit = !order.header->updatesPending() && !order.lines->updatesPending();
    };
    writer.write(save);
    EXPECT_EQ(writer.lastAttempts(), 1);
    EXPECT_TRUE(settledBeforeAfterCommit);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='S0001'"), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='S0001'"), 2);
    // The book had no stock before, so selling 3 takes it to -3.
    EXPECT_EQ(stock(900), -3);
    EXPECT_EQ(stock(901), -2);
    EXPECT_FALSE(WQdb().inTransaction());
}

TEST_F(DocumentWriterTest, FailureLeavesNothingAndTheNextSaveBooksOnce) {
    Order order("WQbase", "S0002");
    order.fillNew({{910, 4}});
    core::DocumentWriter writer;
    auto failing = order.sellEffects();
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        core::DocumentSave save = order.save([&](db::Connection& c) {
            // The real movement runs before the throw, so the rollback has a stock change to take
            // back as well as the document.
            failing(c);
            if (kind == 0)
                throw db::DbError("注入的失败");
            throw std::runtime_error("not a database error");
        });
        // The writer has to pass on both kinds of exception with their type intact, and roll back
        // for one that is no DbError just the same.
        if (kind == 0)
            EXPECT_THROW(writer.write(save), db::DbError);
        else
            EXPECT_THROW(writer.write(save), std::runtime_error);
        EXPECT_EQ(writer.lastAttempts(), 0) << "a failure that is no conflict is not retried";
        EXPECT_FALSE(WQdb().inTransaction());
        EXPECT_EQ(count("select count(*) from wq_sell where order_no='S0002'"), 0);
        EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='S0002'"), 0);
        // This counts rows instead of asking for the quantity, because the movement had created a
        // stock row that must be gone too.
        EXPECT_EQ(count("select count(*) from wq_libup where book_id=910"), 0);
        EXPECT_TRUE(order.header->updatesPending());
        EXPECT_TRUE(order.lines->updatesPending());
        // The line has to remain marked as inserted; as an unchanged or modified row it would not
        // be inserted by the next save.
        EXPECT_EQ(order.lines->rowStatus(0), db::RowStatus::Inserted);
        EXPECT_EQ(order.lines->valueAt(0, order.lines->fieldIndex("book_num")).toInt(), 4);
    }

    // The same Order goes out a third time, now with effects that succeed. A stock of -4, not -8
    // or -12, shows that the two failed tries left nothing behind.
    writer.write(order.save(order.sellEffects()));
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='S0002'"), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='S0002'"), 1);
    EXPECT_EQ(stock(910), -4) << "booked once";
    EXPECT_FALSE(order.lines->updatesPending());
}

TEST_F(DocumentWriterTest, AfterCommitFailureIsToldAndUndoesNothing) {
    Order order("WQbase", "S0003");
    order.fillNew({{920, 1}});
    core::DocumentSave save = order.save(order.sellEffects());
    // This throws when the document is already committed, so write() returns normally and the text
    // reaches the user as a prompt.
    save.afterCommit = [] { throw db::DbError("打印机没有准备好"); };
    core::DocumentWriter().write(save);
    EXPECT_TRUE(prompts->sawText("打印机没有准备好"));
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='S0003'"), 1);
    EXPECT_EQ(stock(920), -1);
}

TEST_F(DocumentWriterTest, HeaderChangedElsewhereNamesWhoChangedIt) {
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,operator,sts_time)"
                   " values('00001','S0010',3,'S','张三',timestamp '2025-03-01 10:00:00')");
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,operator,sts_time)"
                   " values('00001','S0011',3,'S','张三',null)");
    auto other = secondConnection("WS_OTHER");

    // The header has to be loaded before the other connection's update. Loaded after it, it would
    // hold the new sts_time and the save would rightly go through.
    Order changed("WQbase", "S0010");
    other->execSql(
        "update wq_sell set sts_time=current_timestamp,last_uptname='李四' where order_no='S0010'");
    changed.header->setValue("book_sum", 9);
    changed.header->setValue("last_uptname", "王五");
    // This is the new value to store; the condition compares the row with the time that was
    // loaded, which the dataset keeps as OLD_sts_time.
    changed.header->setValue("sts_time", QDateTime::currentDateTime());
    changed.header->post();
    core::DocumentWriter writer;
    try {
        writer.write(changed.save({}));
        FAIL() << "the save went through over another workstation's change";
    } catch (const core::DocumentChangedError& e) {
        EXPECT_TRUE(e.text().contains("李四")) << e.text().toStdString();
    }
    EXPECT_TRUE(changed.header->updatesPending());
    // The row was inserted without a book_sum and a null reads as 0 through toInt(), so this shows
    // that the 9 was not written.
    EXPECT_EQ(count("select book_sum from wq_sell where order_no='S0010'"), 0);

    // A header that nobody has changed saves, a null sts_time included.
    Order unchanged("WQbase", "S0011");
    unchanged.header->setValue("book_sum", 7);
    unchanged.header->setValue("sts_time", QDateTime::currentDateTime());
    unchanged.header->post();
    writer.write(unchanged.save({}));
    EXPECT_EQ(count("select book_sum from wq_sell where order_no='S0011'"), 7);

    // A deleted header is named as deleted.
    Order deleted("WQbase", "S0011");
    // The Order has loaded the row by now. Its update matches nothing, as in the first case, and
    // the writer has to tell a row that is gone from one that was changed.
    other->execSql("delete from wq_sell where order_no='S0011'");
    deleted.header->setValue("book_sum", 8);
    deleted.header->post();
    try {
        writer.write(deleted.save({}));
        FAIL() << "saved a header that no longer exists";
    } catch (const core::DocumentChangedError& e) {
        EXPECT_TRUE(e.text().contains("删除")) << e.text().toStdString();
    }
}

// Firebird keeps sts_time to 1/10 000 s; both read paths (our own statements outside a
// transaction, Qt's driver inside one) hand over whole milliseconds. A time read back counts as
// unchanged whatever its fourth digit; the neighbouring milliseconds do not.
TEST_F(DocumentWriterTest, ChangeCheckHoldsAtTheStoredPrecision) {
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,operator,book_sum)"
                   " values('00001','S0020',3,'S','张三',0)");
    // The condition is tried by itself here, with OLD_sts_time bound by hand, before the whole
    // writer is tried further down.
    const QString unchanged =
        "select count(*) from wq_sell where order_no='S0020' and " + core::StsTimeUnchangedCondition();
    const QString read = "select sts_time from wq_sell where order_no='S0020'";
    core::DocumentWriter writer;
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        WQdb().execSql(
            QString(
                "update wq_sell set sts_time=timestamp '2026-03-01 10:00:00.123%1' where order_no='S0020'")
                .arg(digit));
        const QVariant native = WQdb().scalar(read);
        QVariant qt;
        {
            // The braces limit the transaction to this one read.
            db::Transaction t(WQdb());
            qt = WQdb().scalar(read);
        }
        for (const QVariant& loaded : {native, qt}) {
            const QDateTime at = loaded.toDateTime();
            // The fourth digit is cut off, not rounded: with digit 9 the stored .1239 is read as
            // .123. That value must match the row, while .124 and .122 must not.
            EXPECT_EQ(at.time().msec(), 123);
            EXPECT_EQ(WQdb().scalar(unchanged, {{"OLD_sts_time", at}}).toInt(), 1);
            EXPECT_EQ(WQdb().scalar(unchanged, {{"OLD_sts_time", at.addMSecs(1)}}).toInt(), 0);
            EXPECT_EQ(WQdb().scalar(unchanged, {{"OLD_sts_time", at.addMSecs(-1)}}).toInt(), 0);
        }
        // The order header loaded with that time saves through the writer.
        Order order("WQbase", "S0020");
        // The sum differs in each round, from 1 to 10, so a save that wrote nothing would leave
        // the previous round's value and fail the check.
        order.header->setValue("book_sum", digit + 1);
        order.header->setValue("sts_time", QDateTime::currentDateTime());
        order.header->post();
        writer.write(order.save({}));
        EXPECT_EQ(count("select book_sum from wq_sell where order_no='S0020'"), digit + 1);
    }
    // Nulls are equal to each other only.
    WQdb().execSql("update wq_sell set sts_time=null where order_no='S0020'");
    EXPECT_EQ(WQdb().scalar(unchanged, {{"OLD_sts_time", QVariant()}}).toInt(), 1);
    EXPECT_EQ(WQdb().scalar(unchanged, {{"OLD_sts_time", QDateTime::currentDateTime()}}).toInt(), 0);
}

TEST_F(DocumentWriterTest, JoinsTheCallersTransaction) {
    Order first("WQbase", "S0020"), second("WQbase", "S0021");
    first.fillNew({{930, 2}});
    second.fillNew({{930, 5}});
    core::DocumentWriter writer;
    WQdb().startTransaction();
    // Inside a transaction that is already open, the writer neither commits nor settles the
    // datasets; both wait for the caller.
    writer.write(first.save(first.sellEffects()));
    writer.write(second.save(second.sellEffects()));
    EXPECT_TRUE(first.header->updatesPending()) << "settled only when the caller commits";
    // The rollback takes back both orders but leaves their logs pending, which is why the same two
    // objects can be saved again below.
    WQdb().rollback();
    EXPECT_EQ(count("select count(*) from wq_sell where order_no in ('S0020','S0021')"), 0);
    EXPECT_TRUE(second.lines->updatesPending());

    // Both writes belong in the one callback, because a conflict in either makes the whole of it
    // start over.
    const int attempts = db::RunInRetriedTransaction(WQdb(), [&] {
        writer.write(first.save(first.sellEffects()));
        writer.write(second.save(second.sellEffects()));
    });
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(first.header->updatesPending());
    EXPECT_FALSE(second.lines->updatesPending());
    // Only the committed pair counts: 2 from the first order and 5 from the second.
    EXPECT_EQ(stock(930), -7);
}

TEST(DocumentWriterConflicts, WhatCountsAsAConcurrentWrite) {
    EXPECT_TRUE(db::IsConcurrentWriteConflict(db::DbError("deadlock update conflicts with concurrent update "
                                                          "concurrent transaction number is 42")));
    // A key violation counts because two saves may both create the stock row for a book; on a new
    // attempt the loser finds the row and updates it.
    EXPECT_TRUE(db::IsConcurrentWriteConflict(
        db::DbError("violation of PRIMARY or UNIQUE KEY constraint \"PK_WQ_LIBUP\" on table \"WQ_LIBUP\"")));
    EXPECT_TRUE(db::IsConcurrentWriteConflict(db::DbError("lock conflict on no wait transaction")));
    EXPECT_FALSE(db::IsConcurrentWriteConflict(db::DbError("arithmetic exception, numeric overflow")));
    // This one, which says that the record is gone or was changed by others, must not be retried:
    // the loaded values stay the same, so another attempt would match no row again.
    EXPECT_FALSE(db::IsConcurrentWriteConflict(db::DbError("要修改的记录在数据库中已不存在或已被他人修改")));
}

// Two workstations, each a thread with its own connection to the same database (a connection
// serves only the thread that opened it), sell the same book at the same moment.
class ConcurrentSalesTest : public DocumentWriterTest {
protected:
    // Each thread writes to its own element only. attempts gains one entry per save and is not
    // cleared between runs, so a test with several rounds looks at back().
    struct Workstation {
        std::unique_ptr<db::Connection> connection;
        QString error;
        std::vector<int> attempts;
    };

    // Runs work(slot, workstation) in two threads at once.
    void runTwo(const std::function<void(int, Workstation&)>& work) {
        // The parameters are copied before the threads start, so that neither thread has to touch
        // WQdb(), which belongs to the main one.
        const QStringList params = WQdb().params();
        params_ = params;
        auto run = [&](int slot) {
            Workstation& ws = stations_[slot];
            {
                std::lock_guard lock(registryLock_); // connections register by name in one table
                ws.connection = std::make_unique<db::Connection>(QString("WS_%1").arg(slot));
                ws.connection->params() = params;
            }
            // An exception that left the thread's function would end the whole program. Database
            // errors are kept as text for the main thread; work must not let other types out.
            try {
                ws.connection->open();
                work(slot, ws);
            } catch (const db::DbError& e) {
                ws.error = e.text();
            }
            // Destroying the connection takes it out of the shared table, so this needs the lock
            // as well, and it happens on the thread that opened it.
            std::lock_guard lock(registryLock_);
            ws.connection.reset();
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
        // Both threads have ended by now, so their results can be read without a lock.
        ASSERT_TRUE(stations_[0].error.isEmpty()) << stations_[0].error.toStdString();
        ASSERT_TRUE(stations_[1].error.isEmpty()) << stations_[1].error.toStdString();
    }

    // Called by the first workstation while it holds a row: returns once the other has come to
    // the rows test::MarkArrivals watches, and so waits for the first (read on a connection of
    // its own).
    void waitForTheOther() {
        std::unique_ptr<db::Connection> reader;
        {
            std::lock_guard lock(registryLock_);
            reader = std::make_unique<db::Connection>(QStringLiteral("ARRIVALS"));
            reader->params() = params_;
        }
        reader->open();
        // The lock is not held during this wait. The other workstation may still need it to
        // register its own connection, and could then never reach the row.
        const bool came = test::WaitForArrivals(*reader, 1);
        std::lock_guard lock(registryLock_);
        // The reset is explicit because lock, declared after reader, would be released before
        // reader's own destructor ran.
        reader.reset();
        if (!came)
            throw db::DbError(QStringLiteral("set-up: the second workstation never came to the row"));
    }

    std::mutex registryLock_;
    // Set before the threads start and only read while they run, so it needs no lock.
    QStringList params_;
    Workstation stations_[2];
};

TEST_F(ConcurrentSalesTest, OverlappingSavesOfTheSameStockRowBothLand) {
    // Round 0: neither finds a stock row, both create it. Round 1: both update it. The first
    // workstation holds the row until the second has come to it in its save, which therefore
    // meets a key violation, then an update conflict, and gets through by starting over.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The watch is in place before either thread starts, so the second workstation's coming
        // cannot be missed.
        test::MarkArrivals(WQdb(), "wq_libup", "insert or update", "new.book_id=940");
        // A latch cannot be reset, so each round has a new one.
        std::latch firstHoldsTheRow(1);
        runTwo([&](int slot, Workstation& ws) {
            Order order(ws.connection->name(), QString("R%1-%2").arg(round).arg(slot));
            order.fillNew({{940, slot == 0 ? 3 : 2}});
            core::DocumentWriter writer;
            if (slot == 0) {
                // The first workstation writes to the watched row too; its own write must not be
                // taken for the arrival it waits for.
                test::HoldWithoutArriving(*ws.connection);
                bool held = false;
                writer.write(order.save(order.sellEffects([&] {
                    // The callback runs once per attempt. Without this guard a second attempt
                    // would count the latch below zero, which is undefined, and wait again.
                    if (held)
                        return;
                    held = true;
                    firstHoldsTheRow.count_down();
                    waitForTheOther();
                })));
            } else {
                // The second save starts only when the first has changed the row and not yet
                // committed, so the two are sure to meet.
                firstHoldsTheRow.wait();
                writer.write(order.save(order.sellEffects()));
            }
            ws.attempts.push_back(writer.lastAttempts());
        });
        EXPECT_EQ(stations_[0].attempts.back(), 1);
        EXPECT_GE(stations_[1].attempts.back(), 2) << "the second save met the first and was retried";
    }
    // Each round sells 3 and 2, so two rounds give 10. An attempt that was booked twice or lost
    // would change the sum.
    EXPECT_EQ(stock(940), -10);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no starting with 'R'"), 4);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no starting with 'R'"), 4);
}

TEST_F(ConcurrentSalesTest, ManySavesAtOnceSumUp) {
    constexpr int kOrders = 12;
    runTwo([&](int slot, Workstation& ws) {
        // Many saves on one row back to back collide far more often than two clerks do.
        core::DocumentWriter writer(30);
        for (int i = 0; i < kOrders; ++i) {
            Order order(ws.connection->name(), QString("M%1-%2").arg(slot).arg(i));
            // Both workstations list 950 before 951, so they take the stock rows in the same order
            // and neither holds one that the other needs while waiting for its second.
            order.fillNew({{950, 1 + slot}, {951, 1}});
            writer.write(order.save(order.sellEffects()));
            ws.attempts.push_back(writer.lastAttempts());
        }
    });
    // Slot 0 sells one copy of 950 per order and slot 1 sells two: 12 + 24 = 36. Book 951 goes
    // once in each of the 24 orders.
    EXPECT_EQ(stock(950), -(kOrders * 1 + kOrders * 2));
    EXPECT_EQ(stock(951), -2 * kOrders);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no starting with 'M'"), 2 * kOrders);
}

TEST_F(ConcurrentSalesTest, TwoChangesOfOneHeaderAtOnceTheLaterIsToldWhoWasFirst) {
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,operator,sts_time)"
                   " values('00001','S0030',3,'S','张三',timestamp '2025-03-01 10:00:00')");
    std::latch bothLoaded(2), firstHoldsTheHeader(1);
    QString secondError;
    test::MarkArrivals(WQdb(), "wq_sell", "update", "new.order_no='S0030'");
    runTwo([&](int slot, Workstation& ws) {
        Order order(ws.connection->name(), "S0030");
        if (slot == 0)
            test::HoldWithoutArriving(*ws.connection);
        // Both must have loaded the header before either saves; otherwise the second could load
        // the first one's sts_time and would have no conflict to report.
        bothLoaded.arrive_and_wait();
        order.header->setValue("book_sum", 10 + slot);
        order.header->setValue("last_uptname", slot == 0 ? "甲" : "乙");
        order.header->setValue("sts_time", QDateTime::currentDateTime().addSecs(slot));
        order.header->post();
        core::DocumentWriter writer;
        if (slot == 0) {
            // The stock callback serves as a hook here: it runs when the header has been updated
            // and the transaction is still open.
            writer.write(order.save([&](db::Connection&) {
                firstHoldsTheHeader.count_down();
                waitForTheOther();
            }));
            return;
        }
        firstHoldsTheHeader.wait();
        // The refusal is the expected result, so it is caught here and its text kept for the check
        // after the threads have ended.
        try {
            writer.write(order.save({}));
        } catch (const core::DocumentChangedError& e) {
            secondError = e.text();
        }
    });
    EXPECT_TRUE(secondError.contains("甲")) << secondError.toStdString();
    EXPECT_EQ(count("select book_sum from wq_sell where order_no='S0030'"), 10);
}

// A stock row another workstation holds and does not let go: the save gives up once its lock
// timeout has passed, says in Chinese which book's stock was busy, and writes nothing; released,
// the same datasets save once. Movements run by book and warehouse whatever the line order.
TEST_F(DocumentWriterTest, RowsHeldElsewhereRefuseTheSaveNamingThemWithNothingWritten) {
    // The book record supplies the ISBN and title that the refusal is expected to name.
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,price) values(:s,920,'9787000009201','被占的书',10)",
        {{"s", kStore}});
    core::UpdateLib(kStore, 920, 1, 10, "", "");
    core::UpdateLib(kStore, 921, 1, 10, "", "");
    auto other = secondConnection("WS_HOLDER");
    other->startTransaction();
    // Setting lib to itself leaves the quantity alone, but Firebird still treats the row as
    // changed by this open transaction, and another writer has to wait for it.
    other->execSql("update wq_libup set lib=lib where book_id=920");

    Order order("WQbase", "S0920");
    order.fillNew({{921, 1}, {920, 2}}); // the held book on the second line
    core::DocumentWriter writer(1);
    core::DocumentSave save = order.save([&](db::Connection& c) {
        std::vector<core::StockMove> moves;
        for (int row = 0; row < order.lines->recordCount(); ++row)
            moves.push_back({kStore, order.lines->valueAt(row, order.lines->fieldIndex("book_id")).toInt(), 1,
                             order.lines->valueAt(row, order.lines->fieldIndex("book_num")).toInt(), "-",
                             ""});
        core::ApplyStockMoves(c, moves);
    });
    QElapsedTimer clock;
    clock.start();
    try {
        writer.write(save);
        // This records the failure without leaving the test, so the checks below still run and the
        // other connection still lets go of the row.
        ADD_FAILURE() << "saved over a held row";
    } catch (const core::SaveBusyError& e) {
        EXPECT_TRUE(e.text().contains("书目“9787000009201 被占的书”在 1 号仓的库存"))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("没有保存")) << e.text().toStdString();
    }
    EXPECT_GE(clock.elapsed(), 2000) << "it waited for the row";
    // Only a bound against a wait without end: a loaded machine may take a while past it.
    EXPECT_LT(clock.elapsed(), 60000) << "and gave up";
    EXPECT_FALSE(WQdb().inTransaction());
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='S0920'"), 0);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='S0920'"), 0);
    EXPECT_EQ(stock(920), 10);
    EXPECT_EQ(stock(921), 10) << "the free book's movement went back with the rest";

    other->rollback();
    // The same DocumentSave is used again, which works because its callback builds the moves from
    // the lines at each call. The stocks go from 10 to 8 and 9, so the refused save took nothing.
    writer.write(save);
    EXPECT_EQ(stock(920), 8);
    EXPECT_EQ(stock(921), 9);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='S0920'"), 1);
}
