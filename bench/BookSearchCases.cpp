// The book search for "书" over the whole generated catalogue (every title's name holds it): the
// time until the search has its rows to show, beside the plain select of the first 50 rows of the
// same statement. The search reads its first page as the window does; the resident memory it grows
// by is printed beside the figure (VmRSS of /proc/self/status, before and after the first rows).
//
// The count of the same search: the time until its figure arrives, read beside the window on a
// connection of its own, beside the count read on the window's thread as it once was. The longest
// the window's thread was held at once while counting is printed beside the figure.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "masterdata/BooksFind.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <memory>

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

Registration firstRows{{
    QStringLiteral("Book search first rows, name 书 on all titles"),
    [](BenchData& d) {
        masterdata::BookFindCriteria c;
        c.Name = QStringLiteral("书");
        c.StoreNo = d.storeNo;
        c.SortText = QStringLiteral("书目编号");
        State& s = state();
        s.sql = masterdata::BuildBooksFindSql(c);
        s.result = std::make_unique<db::ResultList>();
        s.plain = PreparePlain(d, s.sql.text, s.sql.params);
    },
    [](BenchData& d) {
        // As the search window runs it.
        State& s = state();
        const long before = residentKb();
        s.result->open(*d.connection, s.sql.text, s.sql.params);
        if (s.result->rowCount() < kFirstRows)
            qFatal("the search found too few titles");
        s.growthKb = std::max(s.growthKb, residentKb() - before);
        s.result->close();
    },
    [](BenchData&) { RunPlain(state().plain, kFirstRows); },
    [] {
        std::fprintf(stderr, "Book search first rows: resident memory growth %ld kB at most\n",
                     state().growthKb);
        state() = {};
    },
}};

struct CountState {
    core::SqlCondition sql;
    std::unique_ptr<db::TotalsReader> reader;
    qint64 heldUs = 0; // the longest the window's thread was held at once, over all runs
};
CountState& countState() {
    static CountState s;
    return s;
}

Registration count{{
    QStringLiteral("Book search count, name 书 on all titles"),
    [](BenchData& d) {
        masterdata::BookFindCriteria c;
        c.Name = QStringLiteral("书");
        c.StoreNo = d.storeNo;
        c.SortText = QStringLiteral("书目编号");
        CountState& s = countState();
        s.sql = masterdata::BooksFindCountSql(masterdata::BuildBooksFindSql(c));
        s.reader = std::make_unique<db::TotalsReader>();
        QObject::connect(s.reader.get(), &db::TotalsReader::ready, [](const QVariantMap& totals) {
            if (totals.value(QStringLiteral("CNT")).toInt() < kFirstRows)
                qFatal("the count found too few titles");
        });
        QObject::connect(s.reader.get(), &db::TotalsReader::failed,
                         [](const QString& message) { qFatal("the count failed: %s", qPrintable(message)); });
    },
    [](BenchData& d) {
        // As the search window runs it once the first rows are shown: started, then delivered
        // through the event loop, which turns meanwhile. Each turn is timed: none may hold the
        // window's thread long.
        CountState& s = countState();
        QElapsedTimer held;
        held.start();
        s.reader->start(*d.connection, s.sql.text, s.sql.params);
        s.heldUs = std::max(s.heldUs, held.nsecsElapsed() / 1000);
        while (s.reader->pending()) {
            held.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            s.heldUs = std::max(s.heldUs, held.nsecsElapsed() / 1000);
        }
    },
    [](BenchData& d) {
        // As the count was read before: on the window's thread, which it holds throughout.
        const CountState& s = countState();
        if (db::ReadTotals(*d.connection, s.sql.text, s.sql.params).value(QStringLiteral("CNT")).toInt() <
            kFirstRows)
            qFatal("the count found too few titles");
    },
    [] {
        std::fprintf(stderr, "Book search count: the window's thread held at most %.2f ms at once\n",
                     countState().heldUs / 1000.0);
        countState() = {};
    },
}};

} // namespace
} // namespace bench
