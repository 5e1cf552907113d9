/*
 * Draws numbers from the counters in wq_maxid, wq_ordermaxid and the sub_lib column of wq_client,
 * and checks that they run on without gaps or repeats. The single-threaded tests mostly use the
 * process-wide functions, whose work is committed apart from the caller's transaction. The
 * concurrent tests give each thread or process its own connection and call NewMaxIdOn and
 * NextOrderSeqOn with it; their numbers are gathered per worker and compared after the workers
 * have ended. Expected numbers that contain today's date are built from the day that OnOneDay
 * returns.
 */
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/Workers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <barrier>
#include <functional>
#include <mutex>
#include <thread>

using namespace core;

namespace {

// Draws numbers as a workstation of its own process: args are the database file and the number of
// draws of each counter. Prints "M n" and "S n" per number drawn; a refusal goes to stderr.
const bool kCounterWorker = test::RegisterWorker("counters", [](const QStringList& args) {
    db::Connection c(QStringLiteral("WS_PROCESS"));
    c.params() = test::EmbeddedParams(args.value(0));
    try {
        c.open();
        QTextStream out(stdout);
        // Both counters are drawn in turn, so the processes compete for two different rows. The
        // letter in front lets the parent sort the lines back into two lists.
        for (int i = 0; i < args.value(1).toInt(); ++i) {
            out << "M " << NewMaxIdOn(c, QStringLiteral("X_PROC")) << '\n';
            out << "S " << NextOrderSeqOn(c, {QStringLiteral("ORDERHEAD01"), QStringLiteral("20250702")})
                << '\n';
        }
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        // A code other than 0 tells the parent that a draw was refused; it then shows the text
        // from stderr.
        return 2;
    }
    return 0;
});

// Every value 1..n exactly once.
void expectOneToN(QList<int> values, int n) {
    // Works on its own copy, so the caller's list keeps its order. Once sorted, n values with i +
    // 1 at each position i leave no room for a gap or a repeat.
    std::sort(values.begin(), values.end());
    ASSERT_EQ(values.size(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(values[i], i + 1) << "a number missing or given twice";
}

} // namespace

// Fixture with direct looks into the counter tables, so that a test can compare the number a
// function returned with the one stored.
class CountersTest : public test::DbTest {
protected:
    // Gives a null value when the counter has no row, which tells a missing counter from one that
    // stands at 0.
    QVariant maxIdOf(const QString& ctype) {
        return WQdb().scalar("select max_id from wq_maxid where ctype=:c", {{"c", ctype}});
    }
    // The table name becomes part of the statement, since a parameter can stand for a value but
    // not for a table.
    int rowsOf(const QString& table, const QString& ctype) {
        return WQdb().scalar("select count(*) from " + table + " where ctype=:c", {{"c", ctype}}).toInt();
    }
    // The day by the server's clock, in the form OnOneDay takes as its source of the date.
    static QDate serverDay() { return GetServerDateTime().date(); }
};

// max_id holds the last number given, not the next one: after two draws it is 2. A counter without
// a row is created by the first draw, which gives 1.
TEST_F(CountersTest, NewMaxIdCreatesThenCounts) {
    EXPECT_EQ(NewMaxId("X_NEW"), 1);
    EXPECT_EQ(NewMaxId("X_NEW"), 2);
    EXPECT_EQ(maxIdOf("X_NEW").toInt(), 2);
    EXPECT_EQ(NewMaxId("BOOKINFO"), 1) << "the seeded book counter starts at 0";
    EXPECT_EQ(NewMaxId("CLIENT"), 3) << "partners 1 and 2 are seeded";
    EXPECT_EQ(NewMaxId("O'Brien"), 1) << "a quote in a counter name is only a text";
}

// GetMaxId reads without drawing, and its second argument is used just when the counter does not
// exist yet: "7" has no effect on the existing 0. The next draw counts on from what SetMaxId
// stored, so 15 is followed by 16.
TEST_F(CountersTest, GetAndSetMaxId) {
    EXPECT_EQ(GetMaxId("X_GET", "0"), "0");
    EXPECT_EQ(rowsOf("wq_maxid", "X_GET"), 1) << "the first reader creates the counter";
    EXPECT_EQ(GetMaxId("X_GET", "7"), "0") << "an existing counter keeps its value";
    SetMaxId("X_GET", "15");
    EXPECT_EQ(GetMaxId("X_GET", "0"), "15");
    EXPECT_EQ(NewMaxId("X_GET"), 16);
    SetMaxId("X_GET", "");
    EXPECT_EQ(GetMaxId("X_GET", "0"), "0") << "an empty value counts as 0";
    SetMaxId("X_SETNEW", "40");
    EXPECT_EQ(maxIdOf("X_SETNEW").toInt(), 40) << "setting a missing counter creates it";

    // A start value that is not a number is refused before anything is written, so no row for
    // X_BAD remains.
    EXPECT_THROW(GetMaxId("X_BAD", "abc"), db::DbError);
    EXPECT_THROW(GetMaxId("X_BAD", ""), db::DbError);
    EXPECT_EQ(rowsOf("wq_maxid", "X_BAD"), 0);
    EXPECT_THROW(SetMaxId("X_GET", "1x"), db::DbError);
}

// Every case starts with no serials; the types are drawn in order and give these numbers.
// "{d8}", "{d6}" and "{d4}" stand for today's server date as yyyyMMdd, yyyyMM and yyyy.
TEST_F(CountersTest, OrderNumbersByHeadSelectionAndSequenceType) {
    struct Case {
        const char* what;
        QString headSel, head, useOperator, operatorId;
        int seqType;
        QList<QPair<QString, QString>> typeHeads; // ORDERHEAD + letter = value
        QList<QPair<QString, QString>> draws;     // type -> expected number
    };
    const QList<Case> cases{
        {"groups: the third number of ORDERHEAD01 of the day",
         "0",
         "",
         "0",
         "05",
         0,
         {},
         {{"S", "{d8}0001"},
          {"A", "{d8}0002"},
          {"C", "{d8}0003"},
          {"I", "{d8}0001"},
          {"B", "{d8}0002"},
          {"L", "{d8}0003"},
          {"P", "{d8}0001"},
          {"N", "{d8}0002"},
          {"TEMP", "{d8}0001"},
          {"Z", "{d8}0001"},
          {"R", "{d8}0004"}}},
        {"store head with groups, no per-type head",
         "0",
         "HQ",
         "0",
         "05",
         0,
         {{"S", "PX"}},
         {{"S", "HQ{d8}0001"}, {"Y", "HQ{d8}0002"}}},
        {"per-type heads, month serial of six digits",
         "1",
         "HQ",
         "0",
         "05",
         1,
         {{"S", "PX"}, {"C", "PX"}},
         {{"S", "HQPX{d6}000001"}, {"C", "HQPX{d6}000002"}, {"I", "HQ{d6}000001"}, {"A", "HQ{d6}000002"}}},
        {"retail numbers of an operator count on their own",
         "1",
         "",
         "1",
         "05",
         0,
         {},
         {{"A", "05{d8}0001"}, {"S", "{d8}0001"}, {"A", "05{d8}0002"}, {"I", "{d8}0002"}}},
        {"operator id needs per-type heads", "0", "", "1", "05", 0, {}, {{"A", "{d8}0001"}}},
        {"year serial of eight digits", "0", "", "0", "05", 2, {}, {{"S", "{d4}00000001"}}},
        {"no date, four digits", "0", "HQ", "0", "05", 3, {}, {{"S", "HQ0001"}, {"X", "HQ0001"}}},
        {"unknown sequence type: no date, no padding", "0", "", "0", "05", 7, {}, {{"S", "1"}, {"C", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case's numbers are of one day: across midnight the serials start again part-way.
        QStringList drawn;
        // The lambda empties the list, the serials and the heads itself, so running it again for
        // another day begins from the same state. The returned day is the one the numbers in drawn
        // belong to.
        const QDate today = test::OnOneDay(serverDay, [&](const QDate&) {
            drawn.clear();
            WQdb().execSql("delete from wq_ordermaxid");
            // In LIKE the underscore stands for any one character, so ORDERHEADS and ORDERHEADC
            // are deleted but not plain ORDERHEAD. Without this the head PX of one case would turn
            // up in the numbers of the next case with per-type heads.
            WQdb().execSql("delete from wq_configure where name like 'ORDERHEAD_%'");
            for (const auto& [type, head] : c.typeHeads)
                SetConfigValue("ORDERHEAD" + type, head);
            G().ORDERHEADSEL = c.headSel;
            G().ORDERHEAD = c.head;
            G().USESALEOPERATORORDERNO = c.useOperator;
            G().Gs_OperatorId = c.operatorId;
            G().ORDERSEQTYPE = c.seqType;
            for (const auto& draw : c.draws)
                drawn << NewOrderNo(draw.first);
        });
        for (qsizetype i = 0; i < c.draws.size(); ++i) {
            const auto& [type, pattern] = c.draws[i];
            // Replaces in a copy, because replace() changes the string it is called on and the
            // pattern belongs to the constant case.
            const QString expected = QString(pattern)
                                         .replace("{d8}", today.toString("yyyyMMdd"))
                                         .replace("{d6}", today.toString("yyyyMM"))
                                         .replace("{d4}", today.toString("yyyy"));
            // value() gives an empty string beyond the end of the list, so a missing number fails
            // the comparison instead of reading out of range.
            EXPECT_EQ(drawn.value(i), expected) << "type " << type.toStdString();
        }
    }
}

TEST_F(CountersTest, PartExampleAndLongSerials) {
    // The third number of the sales group on 15 March 2025, whatever today is.
    EXPECT_EQ(NextOrderSeq("S", "20250315"), 1);
    EXPECT_EQ(NextOrderSeq("A", "20250315"), 2);
    // NextOrderSeq returns the bare serial; date and padding are added here. The 3 is padded to
    // four digits and gives 0003.
    EXPECT_EQ(QString("20250315") + QString("%1").arg(NextOrderSeq("D", "20250315"), 4, 10, QChar('0')),
              "202503150003");
    EXPECT_EQ(NextOrderSeq("S", "20250316"), 1) << "a new date part restarts the serial";

    QString drawn;
    const QDate today = test::OnOneDay(serverDay, [&](const QDate& day) {
        const QString digits = day.toString("yyyyMMdd");
        // Inserts the day's row or overwrites it, so it does not matter whether the lambda has run
        // before. With 9999 stored the next serial is 10000, one digit more than the pattern has.
        WQdb().execSql("update or insert into wq_ordermaxid(ctype,order_date,max_id) "
                       "values('ORDERHEAD01',:d,9999) matching(ctype,order_date)",
                       {{"d", digits}});
        drawn = NewOrderNo("S");
    });
    EXPECT_EQ(drawn, today.toString("yyyyMMdd") + "10000")
        << "a serial longer than the pattern is written in full";
}

// A type of seven characters is stored under SELFBARCODE with the prefix in order_date, which
// gives each prefix its own row. The six-character one ends up in a row of type ORDERHEAD.
TEST_F(CountersTest, OwnBarcodePrefixesCountApart) {
    EXPECT_EQ(NextOrderSeq("2900001", "2900001"), 1);
    EXPECT_EQ(NextOrderSeq("2900001", "2900001"), 2);
    EXPECT_EQ(NextOrderSeq("2900002", "2900002"), 1);
    EXPECT_EQ(NextOrderSeq("290000", "290000"), 1) << "six characters are an order type, not a prefix";
    EXPECT_EQ(
        WQdb()
            .scalar("select max_id from wq_ordermaxid where ctype='SELFBARCODE' and order_date='2900001'")
            .toInt(),
        2);
    EXPECT_EQ(rowsOf("wq_ordermaxid", "ORDERHEAD"), 1);
}

// The counters commit on their own, apart from the caller's open transaction. The second
// connection proves it: it sees the drawn numbers before the caller has ended, but not the
// caller's own insert.
TEST_F(CountersTest, CallerRollbackKeepsTheNumberAndCounterKeepsCallerWork) {
    auto other = secondConnection("WS2");
    WQdb().startTransaction();
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('X_CALLER',5)");
    const int book = NewMaxId("BOOKINFO");
    const int fresh = NewMaxId("X_FIRST");
    const QString order = NewOrderNo("S");
    const QString sub = NewClientSubNo(G().Gs_StoreNo, 1, "C");
    SetMaxId("X_SETINTX", "9");
    // Drawing must not end the caller's transaction, or the rollback below would have nothing to
    // undo.
    EXPECT_TRUE(WQdb().inTransaction());

    // Another workstation already sees the numbers, but not the caller's unsaved work.
    EXPECT_EQ(other->scalar("select max_id from wq_maxid where ctype='BOOKINFO'").toInt(), book);
    EXPECT_EQ(other->scalar("select max_id from wq_maxid where ctype='X_FIRST'").toInt(), 1);
    EXPECT_EQ(other->scalar("select sub_lib from wq_client where id=1").toInt(), 1);
    EXPECT_EQ(other->scalar("select max_id from wq_maxid where ctype='X_SETINTX'").toInt(), 9);
    EXPECT_TRUE(other->scalar("select max_id from wq_maxid where ctype='X_CALLER'").isNull());

    WQdb().rollback();
    EXPECT_EQ(fresh, 1);
    // The rollback does not bring a number back. An abandoned save leaves a gap, but the same
    // number cannot be given a second time.
    EXPECT_EQ(NewMaxId("BOOKINFO"), book + 1);
    EXPECT_EQ(NewMaxId("X_FIRST"), 2);
    EXPECT_EQ(sub, "1-1");
    EXPECT_EQ(NewClientSubNo(G().Gs_StoreNo, 1, "C"), "1-2");
    const QString next = NewOrderNo("S");
    EXPECT_EQ(next.right(4).toInt(), order.right(4).toInt() + 1);
    EXPECT_TRUE(maxIdOf("X_CALLER").isNull()) << "the counters did not commit the caller's insert";
}

// The number is the head, the partner's id, a dash and the serial from sub_lib, where null counts
// as 0. Store, id and type must all match a partner; otherwise the serial is 0 and no row is
// changed, which is why sub_lib still stands at 3 in the end.
TEST_F(CountersTest, ClientSubNumbers) {
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sub_lib) values(:s,12,'P','书社',null)",
                   {{"s", G().Gs_StoreNo}});
    EXPECT_EQ(NewClientSubNo(G().Gs_StoreNo, 12, "P"), "12-1") << "a partner without a serial starts at 1";
    EXPECT_EQ(NewClientSubNo(G().Gs_StoreNo, 12, "P"), "12-2");
    G().CLIENTORDERHEAD = "KH";
    EXPECT_EQ(NewClientSubNo(G().Gs_StoreNo, 12, "P"), "KH12-3");
    EXPECT_EQ(NewClientSubNo(G().Gs_StoreNo, 12, "C"), "KH12-0") << "the partner type must match";
    EXPECT_EQ(NewClientSubNo("X'9", 99, "C"), "KH99-0");
    EXPECT_EQ(WQdb().scalar("select sub_lib from wq_client where id=12").toInt(), 3);
}

// The result is the highest number, not the count of lines: 1, 2 and 7 give 7. The 9 of order I002
// must not be mixed in, and an order without lines gives 0.
TEST_F(CountersTest, MaxSeqNoOfAnOrder) {
    const QString store = G().Gs_StoreNo;
    for (int seq : {1, 2, 7})
        WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no) values(:s,'I001',:q)",
                       {{"s", store}, {"q", seq}});
    WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no) values(:s,'I002',9)", {{"s", store}});
    EXPECT_EQ(GetMaxSeqNo("wq_loadmemo", store, "I001"), 7);
    EXPECT_EQ(GetMaxSeqNo("wq_loadmemo", store, "I003"), 0);
    EXPECT_EQ(GetMaxSeqNo("wq_sellmemo", store, "I001"), 0);
    // The table is passed as text, so anything more than a table name has to be refused.
    EXPECT_THROW(GetMaxSeqNo("wq_loadmemo where 1=1 --", store, "I001"), db::DbError);
}

// Two workstations, each a thread with its own connection (a connection serves only the thread
// that opened it), draw from counters that neither has used before.
TEST_F(CountersTest, TwoConnectionsDrawDistinctNumbersConcurrently) {
    constexpr int kPerThread = 100;
    const QStringList params = WQdb().params();
    std::mutex registryLock; // connections register by name in one process-wide table
    // Each thread writes just to its own slot and the test reads them after the join, so the
    // results need no lock.
    std::vector<int> ids[2], serials[2];
    QString errors[2];

    auto draw = [&](int slot) {
        // Declared outside the locked block so that the lock covers creating the connection but
        // not opening it or drawing. Held any longer, it would make the two threads take turns.
        std::unique_ptr<db::Connection> c;
        {
            std::lock_guard lock(registryLock);
            c = std::make_unique<db::Connection>(QString("WS_THREAD%1").arg(slot));
            c->params() = params;
        }
        // An exception that leaves a thread's function ends the whole process, so the error is
        // kept as text and checked after the join.
        try {
            c->open();
            for (int i = 0; i < kPerThread; ++i) {
                ids[slot].push_back(NewMaxIdOn(*c, "X_RACE"));
                serials[slot].push_back(NextOrderSeqOn(*c, {"ORDERHEAD01", "20250315"}));
            }
        } catch (const db::DbError& e) {
            errors[slot] = e.text();
        }
        std::lock_guard lock(registryLock);
        // Destroyed here, while the lock is held. Left to the end of the function, the connection
        // would go after the lock, because locals are destroyed in reverse order.
        c.reset();
    };
    std::thread a(draw, 0), b(draw, 1);
    a.join();
    b.join();
    ASSERT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    ASSERT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();

    // 200 different values with 1 as the lowest and 200 as the highest can only be 1..200, so this
    // finds both gaps and repeats.
    for (const auto* drawn : {ids, serials}) {
        QSet<int> all;
        for (int slot : {0, 1})
            for (int v : drawn[slot])
                all.insert(v);
        EXPECT_EQ(all.size(), 2 * kPerThread);
        EXPECT_EQ(*std::min_element(all.begin(), all.end()), 1);
        EXPECT_EQ(*std::max_element(all.begin(), all.end()), 2 * kPerThread);
    }
    EXPECT_EQ(maxIdOf("X_RACE").toInt(), 2 * kPerThread);
}

// A counter row that the caller's own open transaction holds: the counters' connection gives up
// after the lock timeout with a message naming what is locked, instead of blocking the window;
// once the caller's transaction ends the counter works again.
TEST_F(CountersTest, ARowHeldByTheCallersTransactionFailsAfterTheLockTimeout) {
    // The server's lock timer ticks in whole seconds: two seconds wait between one and two.
    RegValue("CounterLockTimeout", "2", "1");
    // The message text and the time bounds below are written for two seconds, so the test stops if
    // the setting was not taken over.
    ASSERT_EQ(CounterLockTimeoutSeconds(), 2);
    const QString store = G().Gs_StoreNo;
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sub_lib) values(:s,31,'C','书店',4)",
                   {{"s", store}});
    // The rows must exist before the cases start, because an update that finds no row holds no
    // lock.
    NewMaxId("X_HELD");
    NextOrderSeqOn(WQdb(), {"ORDERHEAD01", "20250401"});

    // The statement in hold sets a column to its own value: that locks the row but leaves the
    // counter as it was. named is the part of the message that says what is locked.
    struct Case {
        const char* hold;
        std::function<void()> draw;
        QString named;
    };
    const std::vector<Case> cases{
        {"update wq_maxid set max_id=max_id where ctype='X_HELD'", [] { NewMaxId("X_HELD"); }, "“X_HELD”"},
        {"update wq_ordermaxid set max_id=max_id where ctype='ORDERHEAD01' and order_date='20250401'",
         [] { NextOrderSeq("S", "20250401"); }, "“ORDERHEAD01”（20250401）"},
        {"update wq_client set name=name where id=31", [store] { NewClientSubNo(store, 31, "C"); },
         "往来单位 31"},
    };
    for (const Case& c : cases) {
        WQdb().startTransaction();
        WQdb().execSql(c.hold);
        QElapsedTimer timer;
        timer.start();
        try {
            c.draw();
            // Records the failure and goes on, so that the rollback below still ends the
            // transaction that holds the row.
            ADD_FAILURE() << "a held row gave a number: " << c.hold;
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().startsWith("单号计数器被占用")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(c.named)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("等了 2 秒")) << e.text().toStdString();
        }
        // The bound lies a little under the one second that the wait lasts at least.
        EXPECT_GE(timer.elapsed(), 900) << "it waits for the lock a while";
        // Only a bound against a wait without end: a loaded machine may take a while past it.
        EXPECT_LT(timer.elapsed(), 60000) << "and then gives up, once the timeout has passed";
        WQdb().rollback();
        EXPECT_NO_THROW(c.draw()) << "free again once the caller's transaction ended";
    }
    // The draw before the loop gave 1 and the one after the rollback 2. The refused draw in
    // between used up no number.
    EXPECT_EQ(maxIdOf("X_HELD").toInt(), 2);
}

// The first number of a new day drawn by two workstations at the same moment: both insert the
// day's row, the later one meets the key and is retried in a fresh transaction.
TEST_F(CountersTest, FirstNumberOfANewDayDrawnByTwoAtOnce) {
    constexpr int kDays = 15;
    const QStringList params = WQdb().params();
    std::mutex registryLock;
    // Both threads wait for each other before each day, so that they ask for the day's first
    // number together. Without it one could run ahead and the other would always find the row
    // already there.
    std::barrier sync(2);
    std::vector<int> drawn[2];
    QString errors[2];
    auto draw = [&](int slot) {
        std::unique_ptr<db::Connection> c;
        {
            std::lock_guard lock(registryLock);
            c = std::make_unique<db::Connection>(QString("WS_DAY%1").arg(slot));
            c->params() = params;
        }
        try {
            c->open();
            for (int day = 1; day <= kDays; ++day) {
                sync.arrive_and_wait();
                drawn[slot].push_back(
                    NextOrderSeqOn(*c, {"ORDERHEAD01", QString("202506%1").arg(day, 2, 10, QChar('0'))}));
            }
        } catch (const db::DbError& e) {
            errors[slot] = e.text();
            for (int rest = int(drawn[slot].size()) + 1; rest <= kDays; ++rest)
                sync.arrive_and_drop();
        }
        std::lock_guard lock(registryLock);
        c.reset();
    };
    std::thread a(draw, 0), b(draw, 1);
    a.join();
    b.join();
    ASSERT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    ASSERT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    // A set drops repeats, so two threads that were both given 1 would leave {1} and fail. Which
    // of them gets 1 is left open.
    for (int day = 0; day < kDays; ++day)
        EXPECT_EQ(QSet<int>({drawn[0][size_t(day)], drawn[1][size_t(day)]}), QSet<int>({1, 2}))
            << "day " << day + 1;
}

// Four workstations drawing as fast as they can meet each other's row locks and update conflicts
// all the time: every one is retried in a fresh transaction until the lock timeout has really
// passed, so none of the 4 000 calls is refused and no number is given twice.
TEST_F(CountersTest, FourThreadsDrawFourThousandNumbersWithoutARefusal) {
    constexpr int kThreads = 4;
    constexpr int kPairs = 500; // a NewMaxId and a NextOrderSeq each
    const QStringList params = WQdb().params();
    std::mutex registryLock;
    // The threads start drawing together after their connections are open, so the time it takes to
    // connect does not spread them out.
    std::barrier start(kThreads);
    QList<int> ids[kThreads], serials[kThreads];
    QString errors[kThreads];
    auto draw = [&](int slot) {
        std::unique_ptr<db::Connection> c;
        {
            std::lock_guard lock(registryLock);
            c = std::make_unique<db::Connection>(QString("WS_BUSY%1").arg(slot));
            c->params() = params;
        }
        try {
            c->open();
            start.arrive_and_wait();
            // Four threads with 500 pairs make 2,000 draws on each of the two counters, 4,000 in
            // all.
            for (int i = 0; i < kPairs; ++i) {
                ids[slot] << NewMaxIdOn(*c, "X_BUSY");
                serials[slot] << NextOrderSeqOn(*c, {"ORDERHEAD01", "20250701"});
            }
        } catch (const db::DbError& e) {
            errors[slot] = e.text();
        }
        std::lock_guard lock(registryLock);
        c.reset();
    };
    std::vector<std::thread> threads;
    for (int slot = 0; slot < kThreads; ++slot)
        threads.emplace_back(draw, slot);
    for (std::thread& t : threads)
        t.join();
    QList<int> allIds, allSerials;
    for (int slot = 0; slot < kThreads; ++slot) {
        EXPECT_TRUE(errors[slot].isEmpty()) << errors[slot].toStdString();
        allIds += ids[slot];
        allSerials += serials[slot];
    }
    // Merged, the lists must be exactly 1..2000 for each counter. How the numbers are spread over
    // the threads does not matter.
    expectOneToN(allIds, kThreads * kPairs);
    expectOneToN(allSerials, kThreads * kPairs);
}

// The same from four processes (four workstations) on one database file, shared by the embedded
// engine in its classic mode.
TEST_F(CountersTest, FourProcessesDrawFourThousandNumbersWithoutARefusal) {
    // The result is passed on to the workers together with their own settings below; an empty list
    // means that there is no engine to share the file with.
    const QStringList shared = test::SharedEmbeddedFirebird(tempPath("fb"));
    ASSERT_FALSE(shared.isEmpty()) << "no installed Firebird to share the file with";
    constexpr int kProcesses = 4;
    constexpr int kPairs = 500;
    // The file goes to the workstations: this process lets go of it meanwhile.
    CloseCounterConnection();
    WQdb().close();
    QProcess workers[kProcesses];
    QList<int> ids, serials;
    {
        // Every workstation is killed and reaped, whatever failed, before the file is opened here.
        test::Reaper reaper({&workers[0], &workers[1], &workers[2], &workers[3]});
        // The worker receives the database path and the number of pairs as its arguments 0 and 1.
        for (QProcess& p : workers)
            test::StartWorker(p, "counters", {databasePath(), QString::number(kPairs)},
                              shared + QStringList{"CORVEX_REGISTRY=" + tempPath("registry.ini"),
                                                   "CORVEX_HOME=" + tempPath("")});
        const auto ended = [](const QProcess& p) { return p.state() == QProcess::NotRunning; };
        EXPECT_TRUE(test::WaitForEvents({&workers[0], &workers[1], &workers[2], &workers[3]}, [&] {
            return std::all_of(std::begin(workers), std::end(workers), ended);
        })) << "a workstation hung";
        for (QProcess& p : workers) {
            // All three are needed: a process may still be running, may have crashed, or may have
            // ended with the code 2 that the worker returns for a refusal.
            EXPECT_TRUE(ended(p) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                << p.readAllStandardError().toStdString();
            // Lines with neither prefix, such as the empty piece after the last line break, are
            // passed over.
            for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                if (line.startsWith("M "))
                    ids << line.mid(2).toInt();
                else if (line.startsWith("S "))
                    serials << line.mid(2).toInt();
            }
        }
        // Ends the test before the file is opened again if a worker could still be using it.
        ASSERT_TRUE(reaper.reap()) << "a workstation did not end: its database file is left alone";
    }
    expectOneToN(ids, kProcesses * kPairs);
    expectOneToN(serials, kProcesses * kPairs);
    // The final value is read through a newly opened connection, after the workers have left. It
    // must equal the 2,000 numbers drawn.
    WQdb().open();
    EXPECT_EQ(maxIdOf("X_PROC").toInt(), kProcesses * kPairs);
}
