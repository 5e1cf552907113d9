// The book search for "书" over the whole generated catalogue (every title's name holds it): the
// time until the search has its rows to show, beside the plain select of the same first page of
// the same statement. The search reads its first page as the window does; the resident memory it grows
// by is printed beside the figure (VmRSS of /proc/self/status, before and after the first rows).
//
// The count of the same search: the time until its figure arrives, read beside the window on a
// connection of its own, beside the count read on the window's thread as it once was. The processor
// time the window's thread spends on the count meanwhile is printed beside the figure.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "masterdata/BooksFind.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

namespace bench {
namespace {

constexpr int kFirstRows = 50;

// Resident memory of this process in kB.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct State {
    core::SqlCondition sql;
    std::unique_ptr<db::ResultList> result;
    Plain plain;
    long growthKb = 0; // the largest growth of one run
};
State& state() {
    static State s;
    return s;
}

// What both cases search for: names holding 书, as a clerk's broadest search.
masterdata::BookFindCriteria searchFor(const BenchData& d) {
    masterdata::BookFindCriteria c;
    c.Name = QStringLiteral("书");
    c.StoreNo = d.storeNo;
    c.SortText = QStringLiteral("书目编号");
    return c;
}

Registration firstRows{{
    QStringLiteral("Book search first rows, name 书 on all titles"),
    [](BenchData& d) {
        State& s = state();
        s.sql = masterdata::BuildBooksFindSql(searchFor(d));
        s.result = std::make_unique<db::ResultList>();
        s.plain = PreparePlain(d, s.sql.text, s.sql.params);
    },
    [](BenchData& d) {
        // As the search window runs it.
        State& s = state();
        const long before = residentKb();
        s.result->open(*d.connection, s.sql.text, s.sql.params);
        if (s.result->rowCount() < kFirstRows)
            Fail("the search found too few titles");
        s.growthKb = std::max(s.growthKb, residentKb() - before);
        s.result->close();
    },
    [](BenchData&) { RunPlain(state().plain, db::ResultList::kDefaultPageSize); },
    [] {
        std::fprintf(stderr, "Book search first rows: resident memory growth %ld kB at most\n",
                     state().growthKb);
        state() = {};
    },
}};

struct CountState {
    core::SqlCondition sql;
    std::unique_ptr<db::TotalsReader> reader;
    // The most processor time the window's thread spent over a run: on starting the count, on
    // the turn of its event loop that delivered the figure, and on all the turns while it counted.
    // Processor time, not wall time: on a busy machine the thread also waits for a processor,
    // counting or not.
    qint64 startUs = 0;
    qint64 deliveryUs = 0;
    qint64 loopUs = 0;
    // What the delivery found wrong: thrown by the timed path once the event loop has returned,
    // since an exception must not cross Qt's event dispatch.
    QString error;
};

qint64 threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
CountState& countState() {
    static CountState s;
    return s;
}

Registration count{{
    QStringLiteral("Book search count, name 书 on all titles"),
    [](BenchData& d) {
        CountState& s = countState();
        s.sql = masterdata::BooksFindCountSql(masterdata::BuildBooksFindSql(searchFor(d)));
        s.reader = std::make_unique<db::TotalsReader>();
        QObject::connect(s.reader.get(), &db::TotalsReader::ready, [](const QVariantMap& totals) {
            if (totals.value(QStringLiteral("CNT")).toInt() < kFirstRows)
                countState().error = QStringLiteral("the count found too few titles");
        });
        QObject::connect(s.reader.get(), &db::TotalsReader::failed, [](const QString& message) {
            countState().error = QStringLiteral("the count failed: ") + message;
        });
    },
    [](BenchData& d) {
        // As the search window runs it once the first rows are shown: started, then delivered
        // through the event loop, which turns meanwhile. Each turn is timed: none may hold the
        // window's thread long.
        CountState& s = countState();
        const qint64 begin = threadCpuUs();
        s.reader->start(*d.connection, s.sql.text, s.sql.params);
        const qint64 started = threadCpuUs();
        s.startUs = std::max(s.startUs, started - begin);
        qint64 loop = 0;
        while (s.reader->pending()) {
            const qint64 turn = threadCpuUs();
            // Waits for the next event as an idle window does, the figure's delivery among them.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const qint64 spent = threadCpuUs() - turn;
            loop += spent;
            if (!s.reader->pending())
                s.deliveryUs = std::max(s.deliveryUs, spent);
        }
        s.loopUs = std::max(s.loopUs, loop);
        if (!s.error.isEmpty())
            Fail("%s", qPrintable(std::exchange(s.error, {})));
    },
    [](BenchData& d) {
        // As the count was read before: on the window's thread, which it holds throughout.
        const CountState& s = countState();
        if (db::ReadTotals(*d.connection, s.sql.text, s.sql.params).value(QStringLiteral("CNT")).toInt() <
            kFirstRows)
            Fail("the count found too few titles");
    },
    [] {
        const CountState& s = countState();
        std::fprintf(stderr,
                     "Book search count: the window's thread spent at most %.3f ms of processor time on "
                     "starting it, %.3f ms on the turn that delivered the figure, %.3f ms on all turns "
                     "while counting\n",
                     s.startUs / 1000.0, s.deliveryUs / 1000.0, s.loopUs / 1000.0);
        countState() = {};
    },
}};

} // namespace
} // namespace bench
