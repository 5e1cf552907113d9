#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace core {
class TWQdata;
}
namespace db {
class Connection;
}

namespace test {

// Work a test hands to other processes (workstations beside the test's own): the test program
// runs itself again with the worker's name, and the worker's result is that process's exit code.
using Worker = std::function<int(const QStringList& args)>;

// Registers a worker under a name; returns true, so a test file can register at start-up:
//   static const bool registered = test::RegisterWorker("name", ...);
bool RegisterWorker(const QString& name, Worker worker);

// Whether this process runs as a worker a test started.
bool IsWorkerProcess();

// Called by the test program's main: runs the worker the environment asks for and gives its exit
// code, or -1 when the program runs as a test program.
int RunRequestedWorker();

// Starts this test program as the named worker with the arguments and environment given (added
// to the test's own environment).
void StartWorker(QProcess& process, const QString& name, const QStringList& args,
                 const QStringList& environment = {});

// A Firebird configuration for several processes on one database file with the embedded engine:
// a root folder under folder that mirrors the installed one with ServerMode Classic, and a lock
// folder of its own. The "FIREBIRD=..." and "FIREBIRD_LOCK=..." entries for StartWorker; empty
// when no installed Firebird root is found.
QStringList SharedEmbeddedFirebird(const QString& folder);

// A stop point: where a worker's database work halts for the test to kill it there, however fast
// or slow the machine. A trigger of the test's own copy of the database fires on the nth row of
// the table that the event writes (and that when holds for, PSQL over new./old.); it records in
// a transaction of its own that the work got there, then waits for a row lock that the stop
// watcher holds. The worker stays at that statement, its transaction open and everything before
// it done, until the test kills it. One stop point per database; setting one replaces the last.
struct StopPoint {
    QString table;                            // e.g. "wq_sellmemo"
    QString event = QStringLiteral("insert"); // insert, update or delete
    QString when = QStringLiteral("1=1");     // which rows count
    int nth = 1;                              // the row of those, counted from when it was set
};
void SetStopPoint(db::Connection& c, const StopPoint& stop);
// Removes the stop point and its tables: the work runs through.
void ClearStopPoint(db::Connection& c);

// Arrivals: which connections came to a statement, told before the statement waits for a row
// another transaction holds, so the holder can let go once everybody it waits for is there. A
// trigger of the test's own copy of the database records, in a transaction of its own, the
// connection of every row of the table the event is about to write (and that when holds for).
void MarkArrivals(db::Connection& c, const QString& table, const QString& event, const QString& when);
// The rows the connection writes from now on are no arrivals: it is the holder the others wait for.
void HoldWithoutArriving(db::Connection& c);
// Waits until that many connections have arrived (each counted once), looking every few
// milliseconds on c (outside a transaction); false when boundMs passed first (a bound only for a
// run that hangs).
bool WaitForArrivals(db::Connection& c, int count, int boundMs = 120000);

// How a run that was to be killed at its stop point went.
enum class StopOutcome {
    Killed,       // killed at the stop point
    EndedFirst,   // the victim ended without reaching it: the set-up is wrong, not the data
    NoWatcher,    // the stop watcher could not take its lock
    StillRunning, // the victim or the watcher did not end once killed: the file is not to be opened
};
// Starts the stop watcher on database (environment as for StartWorker), then the victim (start
// starts it) once the watcher holds its lock, and kills the victim the hard way, as a power cut
// would (SIGKILL: nothing of the program's own clean-up runs), as soon as it reached the stop
// point. Set-up failures are reported to the test as such (ADD_FAILURE naming the set-up). Both
// processes are killed and reaped before it returns.
StopOutcome KillAtStopPoint(QProcess& victim, const std::function<void()>& start, const QString& database,
                            const QStringList& environment);

// Reads the process's next line of output (a bound of boundMs only for a process that hangs);
// true when it is the line given.
bool WaitForLine(QProcess& process, const QByteArray& line, int boundMs = 120000);

// The lines a process printed on its output (what is left to read).
QStringList OutputLines(QProcess& process);

// Waits on the processes' own events (output, end, failure to start) until done holds, looked at
// after each of them, or until every process has ended; false when done does not hold then, or
// when boundMs passed first (a bound only for a run that hangs).
bool WaitForEvents(const QList<QProcess*>& processes, const std::function<bool()>& done,
                   int boundMs = 300000);

// The processes a case started, reaped whatever happens: at the end of the scope (or at reap())
// each one still running is killed the hard way and waited for, so that no worker outlives the
// case nor holds the database file when the case opens it again. Declared after the processes.
class Reaper {
public:
    explicit Reaper(QList<QProcess*> processes) : processes_(std::move(processes)) {}
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
    ~Reaper() { reap(); }
    // True when every process has ended.
    bool reap();

private:
    QList<QProcess*> processes_;
};

// Opens the database file in a worker process as a workstation does at start, with the program
// folder given: fresh run-time state, the store of the database, the administrator logged in.
// Null (the reason on stderr) when the database does not open.
std::unique_ptr<core::TWQdata> OpenWorkstation(const QString& database, const QString& programFolder);

} // namespace test
