#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace core {
class TWQdata;
}

namespace test {

// Work a test hands to other processes (workstations beside the test's own): the test program
// runs itself again with the worker's name, and the worker's result is that process's exit code.
using Worker = std::function<int(const QStringList& args)>;

// Registers a worker under a name; returns true, so a test file can register at start-up:
//   static const bool registered = test::RegisterWorker("name", ...);
bool RegisterWorker(const QString& name, Worker worker);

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

// Kills victim the hard way, as a power cut would (SIGKILL: nothing of the program's own
// clean-up runs), once source has printed a line for which enough holds and delayMs more have
// passed. A victim that ends by itself first is not killed. Gives the lines source printed.
QStringList KillWhen(QProcess& victim, QProcess& source, const std::function<bool(const QString&)>& enough,
                     int delayMs);
// The same with the victim as its own source: killed once it has printed count lines that start
// with prefix.
QStringList KillAfterLines(QProcess& process, const QByteArray& prefix, int count, int delayMs);

// Starts a workstation that counts what sql counts on the database file over and over, each time
// in a transaction of its own (so it sees every commit of the others), printing "count <n>".
// It runs until killed; environment as for StartWorker.
void StartCountWatcher(QProcess& watcher, const QString& database, const QString& sql,
                       const QStringList& environment);
// The first number a count watcher printed that is at least the one given; -1 when none.
int CountSeen(const QStringList& watcherLines, int atLeast);

// Opens the database file in a worker process as a workstation does at start, with the program
// folder given: fresh run-time state, the store of the database, the administrator logged in.
// Null (the reason on stderr) when the database does not open.
std::unique_ptr<core::TWQdata> OpenWorkstation(const QString& database, const QString& programFolder);

} // namespace test
