/*
 * Runs parts of a test in separate processes and can halt one of them at a chosen database row. A
 * worker is the test program started again with a name and arguments in its environment, which the
 * start-up code looks up in a table filled by static registrations. For a kill, SetStopPoint must
 * first have put its trigger and gate table in the database; a watcher worker then locks the gate
 * row, the victim starts, and both processes are killed once the trigger has reported the row. The
 * remaining functions wait on process output or database arrivals within a time bound and end what
 * was started.
 */
#include "support/Workers.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace test {

namespace {

const char* const kWorkerVariable = "CORVEX_TEST_WORKER";
const char* const kArgsVariable = "CORVEX_TEST_WORKER_ARGS";

// The table is a local static so that it exists on first use: registrations run as static
// initialisers of several source files, whose order among each other is not fixed. A second
// registration under one name replaces the first.
QHash<QString, Worker>& workers() {
    static QHash<QString, Worker> all;
    return all;
}

} // namespace

bool RegisterWorker(const QString& name, Worker worker) {
    workers().insert(name, std::move(worker));
    return true;
}

bool IsWorkerProcess() {
    return !qEnvironmentVariableIsEmpty(kWorkerVariable);
}

// A worker must return zero or more, because main takes a negative result to mean that no worker
// was asked for and goes on to run the tests. An unregistered name gives 90, so the process ends
// with an error code instead of running the whole suite.
int RunRequestedWorker() {
    const QString name = qEnvironmentVariable(kWorkerVariable);
    if (name.isEmpty())
        return -1;
    const auto it = workers().constFind(name);
    if (it == workers().constEnd())
        return 90;
    // Empty arguments vanish here and the later ones move up: {"a", "", "b"} arrives as {"a",
    // "b"}. Arguments are found by position, so pass none that is empty or contains the separator
    // U+001F.
    return (*it)(qEnvironmentVariable(kArgsVariable).split(u'\x1f', Qt::SkipEmptyParts));
}

void StartWorker(QProcess& process, const QString& name, const QStringList& args,
                 const QStringList& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWorkerVariable), name);
    env.insert(QString::fromLatin1(kArgsVariable), args.join(u'\x1f'));
    for (const QString& entry : environment) {
        // Cut at the first "=" only, so a value may itself contain one. These entries go in last
        // and override inherited variables of the same name.
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    // Returns before the process is up; a failure to start shows only in the process's state and
    // its errorOccurred signal.
    process.start(QCoreApplication::applicationFilePath(), {});
}

QStringList SharedEmbeddedFirebird(const QString& folder) {
    QString installed;
    for (const QString& lib : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString candidate = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(lib);
        if (QFile::exists(candidate + QStringLiteral("/plugins")))
            installed = candidate;
    }
    if (installed.isEmpty() && QFile::exists(QStringLiteral("/opt/firebird/plugins")))
        installed = QStringLiteral("/opt/firebird");
    if (installed.isEmpty())
        return {};
    const QString root = folder + QStringLiteral("/fbroot");
    const QString locks = folder + QStringLiteral("/fblock");
    QDir().mkpath(root);
    QDir().mkpath(locks);
    const QDir from(installed);
    // Everything but the configuration is linked, not copied. A link for firebird.conf too would
    // make the write below go through to the installed file.
    for (const QString& entry : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != u"firebird.conf")
            QFile::link(from.filePath(entry), root + u'/' + entry);
    QFile source(from.filePath(QStringLiteral("firebird.conf")));
    // An unreadable original counts as empty, which leaves ServerMode as the only setting. The
    // newline put before that setting keeps it off an unfinished last line.
    QByteArray conf = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    // Every process attaches the file itself, sharing it through the lock folder.
    conf += "\nServerMode = Classic\n";
    QFile target(root + QStringLiteral("/firebird.conf"));
    if (!target.open(QIODevice::WriteOnly) || target.write(conf) != conf.size())
        return {};
    return {QStringLiteral("FIREBIRD=") + root, QStringLiteral("FIREBIRD_LOCK=") + locks};
}

namespace {

const char* const kStopWatcher = "stop-watcher";

// The stop watcher of the database args[0]: takes the lock that a stop point waits for and
// prints "holding"; then looks, in a transaction of its own each time (so it sees every commit),
// whether the work reached the stop point, and prints "reached" when it has. It holds the lock
// until it is killed or the test that started it is gone (its input closes).
int WatchStopPoint(const QStringList& args) {
    // Two connections, because the holder's transaction has to stay open to keep the lock while
    // the reader begins and ends one transaction per look.
    db::Connection holder(QStringLiteral("stop-holder"));
    db::Connection reader(QStringLiteral("stop-reader"));
    holder.params() = EmbeddedParams(args.value(0));
    reader.params() = EmbeddedParams(args.value(0));
    QTextStream out(stdout);
    try {
        holder.open();
        holder.startTransaction();
        // The update locks the gate's single row and is not committed. "holding" is printed only
        // after it has succeeded, and flushed at once because the output is a pipe that the
        // starting process waits on.
        holder.execSql(QStringLiteral("update corvex_test_gate set n=n+1"));
        out << "holding\n";
        out.flush();
        reader.open();
        for (;;) {
            reader.startTransaction();
            const int reached =
                reader.scalar(QStringLiteral("select count(*) from corvex_test_reached")).toInt();
            reader.commit();
            if (reached > 0)
                break;
            QThread::msleep(5);
        }
        out << "reached\n";
        out.flush();
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 2;
    }
    char c;
    // Blocks until the input closes; bytes that arrive are ignored. Returning ends the process,
    // and the row lock with it.
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    return 0;
}
const bool kStopWatcherRegistered = RegisterWorker(QString::fromLatin1(kStopWatcher), WatchStopPoint);

// Drops the trigger, sequence or table of that name when the database has it.
void DropIfPresent(db::Connection& c, const char* kind, const char* name) {
    static const QHash<QByteArray, QString> sql = {
        {"table", QStringLiteral("select count(*) from rdb$relations where rdb$relation_name=:n")},
        {"trigger", QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name=:n")},
        {"sequence", QStringLiteral("select count(*) from rdb$generators where rdb$generator_name=:n")}};
    const QString object = QString::fromLatin1(name);
    if (c.scalar(sql.value(kind), {{QStringLiteral("n"), object.toUpper()}}).toInt() > 0)
        c.execSql(QStringLiteral("drop %1 %2").arg(QLatin1String(kind), object));
}

} // namespace

void ClearStopPoint(db::Connection& c) {
    // The trigger goes first: it uses the sequence and both tables, and Firebird refuses to drop
    // an object that another still depends on.
    DropIfPresent(c, "trigger", "corvex_test_stop");
    DropIfPresent(c, "sequence", "corvex_test_stop_rows");
    DropIfPresent(c, "table", "corvex_test_gate");
    DropIfPresent(c, "table", "corvex_test_reached");
}

// The trigger comes last among the table's after triggers (position 32767), so the others have
// done their work when the halt begins. Its autonomous insert commits by itself, which lets the
// watcher see it while the worker's transaction is still open. In the loop, "leave" is reached
// only when the gate update succeeds; a lock error lands in "when any" and the loop tries again.
void SetStopPoint(db::Connection& c, const StopPoint& stop) {
    ClearStopPoint(c);
    c.execSql(QStringLiteral("create table corvex_test_gate (n integer)"));
    c.execSql(QStringLiteral("insert into corvex_test_gate (n) values (0)"));
    c.execSql(QStringLiteral("create table corvex_test_reached (n integer)"));
    // A new sequence restarts the count. Only rows that meet the condition draw a number, so with
    // nth = 3 the first two such rows pass and the third halts. Sequences stand outside
    // transactions: rows later rolled back stay counted, and rows of all connections count
    // together.
    c.execSql(QStringLiteral("create sequence corvex_test_stop_rows"));
    // The lock wait of a transaction with a lock time-out ends in an error: the trigger waits
    // again. Only when the watcher let go (the test is over) does the work go on.
    c.execSql(
        QStringLiteral("create trigger corvex_test_stop for %1 active after %2 position 32767 as "
                       "begin "
                       "  if ((%3) and gen_id(corvex_test_stop_rows, 1) = %4) then "
                       "  begin "
                       "    in autonomous transaction do insert into corvex_test_reached (n) values (1); "
                       "    while (1 = 1) do "
                       "    begin "
                       "      update corvex_test_gate set n = n + 1; "
                       "      leave; "
                       "      when any do begin end "
                       "    end "
                       "  end "
                       "end")
            .arg(stop.table, stop.event, stop.when)
            .arg(stop.nth));
}

void MarkArrivals(db::Connection& c, const QString& table, const QString& event, const QString& when) {
    DropIfPresent(c, "trigger", "corvex_test_arrival");
    DropIfPresent(c, "table", "corvex_test_arrivals");
    c.execSql(QStringLiteral("create table corvex_test_arrivals (conn bigint)"));
    // Position 0 of the before triggers records the connection ahead of the row's own write, and
    // the autonomous transaction makes the record visible while that write waits. The USER_SESSION
    // context belongs to one connection, so the mark set by HoldWithoutArriving exempts only the
    // connection that set it.
    c.execSql(
        QStringLiteral("create trigger corvex_test_arrival for %1 active before %2 position 0 as "
                       "begin "
                       "  if (rdb$get_context('USER_SESSION', 'CORVEX_TEST_HOLDER') is null and (%3)) then "
                       "    in autonomous transaction do "
                       "      insert into corvex_test_arrivals (conn) values (current_connection); "
                       "end")
            .arg(table, event, when));
}

void HoldWithoutArriving(db::Connection& c) {
    // The select is run for the function's effect; rdb$database has exactly one row, so it is
    // called once.
    c.scalar(
        QStringLiteral("select rdb$set_context('USER_SESSION', 'CORVEX_TEST_HOLDER', 1) from rdb$database"));
}

namespace {
// A transaction for each look lets it see arrivals committed since the last one. A connection that
// writes five rows leaves five records but counts once.
int ArrivalsSeen(db::Connection& c) {
    c.startTransaction();
    const int n = c.scalar(QStringLiteral("select count(distinct conn) from corvex_test_arrivals")).toInt();
    c.commit();
    return n;
}
} // namespace

bool WaitForArrivals(db::Connection& c, int count, int boundMs) {
    for (QDeadlineTimer bound(boundMs); ArrivalsSeen(c) < count;) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

StopOutcome KillAtStopPoint(QProcess& victim, const std::function<void()>& start, const QString& database,
                            const QStringList& environment) {
    QProcess watcher;
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartWorker(watcher, QString::fromLatin1(kStopWatcher), {database}, environment);
    // Kept across both waits, so a line split over two reads ("hold", then "ing\n") is still
    // found, as is a "reached" that came along with "holding".
    QByteArray said;
    QEventLoop loop;
    auto until = [&](const QByteArray& line) {
        // Only a bound for a run that hangs; what ends the wait is the line or a process ending.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(300000);
        const auto read = QObject::connect(&watcher, &QProcess::readyReadStandardOutput, &loop, [&] {
            said += watcher.readAllStandardOutput();
            if (said.contains(line))
                loop.quit();
        });
        const auto watcherEnded =
            QObject::connect(&watcher, &QProcess::finished, &loop, [&] { loop.quit(); });
        const auto victimEnded = QObject::connect(&victim, &QProcess::finished, &loop, [&] { loop.quit(); });
        // Output that came before the signals were connected raises no new signal, so it is read
        // here before deciding whether to wait at all.
        said += watcher.readAllStandardOutput();
        if (!said.contains(line) && watcher.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The loop outlives this call, and the handlers refer to its local line, so they must not
        // stay connected for the second wait.
        QObject::disconnect(read);
        QObject::disconnect(watcherEnded);
        QObject::disconnect(victimEnded);
        // The text decides, not what ended the loop: a watcher that printed the line and then
        // exited still counts.
        return said.contains(line);
    };
    StopOutcome outcome = StopOutcome::Killed;
    if (!until("holding\n")) {
        outcome = StopOutcome::NoWatcher;
        ADD_FAILURE() << "set-up: the stop watcher never held its lock on " << database.toStdString();
    } else {
        // Only now may the victim start: without the watcher's lock the trigger's gate update
        // would succeed at once and the work would run past its stop point.
        start();
        if (until("reached\n")) {
            victim.kill();
        } else {
            outcome = StopOutcome::EndedFirst;
            ADD_FAILURE()
                << "set-up: the worker ended (or hung) without reaching its stop point; it printed: "
                << QString::fromUtf8(victim.peek(4096)).toStdString();
        }
    }
    // Whatever happened, neither the victim nor the watcher is left holding the file.
    if (!Reaper({&victim, &watcher}).reap()) {
        ADD_FAILURE() << "the worker or the stop watcher did not end: " << database.toStdString()
                      << " is left alone";
        return StopOutcome::StillRunning;
    }
    return outcome;
}

bool WaitForLine(QProcess& process, const QByteArray& line, int boundMs) {
    // The second canReadLine catches a line already buffered when the process ends and the wait
    // reports false. The wait is at least 1 ms, since a negative time would mean no limit. The
    // line is consumed even when it does not match, and it is compared without its line break.
    for (QDeadlineTimer bound(boundMs); !process.canReadLine();)
        if (!process.waitForReadyRead(int(std::max<qint64>(1, bound.remainingTime()))) &&
            !process.canReadLine())
            return false;
    return process.readLine().trimmed() == line;
}

QStringList OutputLines(QProcess& process) {
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Start the processes before calling: one not yet started counts as ended, and so does an empty
// list. The condition may be evaluated several times, so it must bear repeating.
bool WaitForEvents(const QList<QProcess*>& processes, const std::function<bool()>& done, int boundMs) {
    // Once every process has ended nothing more can happen: done is what it is.
    const auto over = [&] {
        return done() || std::all_of(processes.begin(), processes.end(),
                                     [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    };
    if (over())
        return done();
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto look = [&] {
        if (over())
            loop.quit();
    };
    QList<QMetaObject::Connection> links;
    for (QProcess* p : processes) {
        links << QObject::connect(p, &QProcess::readyReadStandardOutput, &loop, look);
        links << QObject::connect(p, &QProcess::finished, &loop, look);
        // A process that fails to start emits errorOccurred but not finished.
        links << QObject::connect(p, &QProcess::errorOccurred, &loop, look);
    }
    bound.start(boundMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    for (const QMetaObject::Connection& link : links)
        QObject::disconnect(link);
    return done();
}

bool Reaper::reap() {
    bool all = true;
    for (QProcess* p : processes_) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->kill();
        // Only a bound for a process the kernel does not end.
        all = p->waitForFinished(60000) && all;
    }
    return all;
}

// Changes process-wide state, and does so even when the open fails, so it suits a process of its
// own. The store number and operator are set after the run state has been reset.
std::unique_ptr<core::TWQdata> OpenWorkstation(const QString& database, const QString& programFolder) {
    core::SetProgramFolder(programFolder);
    core::SetRegistryFilePath(programFolder + QStringLiteral("/registry.ini"));
    core::ResetRunState();
    auto data = std::make_unique<core::TWQdata>();
    try {
        data->WQdb.params() = EmbeddedParams(database);
        data->WQdb.open();
        core::G().Gs_StoreNo =
            data->WQdb.scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
                .toString()
                .trimmed();
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return nullptr;
    }
    core::G().Gs_Operator = QStringLiteral("管理员");
    core::G().Gs_OperatorId = QStringLiteral("01");
    return data;
}

} // namespace test
