#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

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

// Kills a running worker the hard way, as a power cut would (SIGKILL: nothing of the program's
// own clean-up runs), once it has printed count lines starting with prefix and delayMs more
// have passed. Gives every line the worker printed, those after the counted ones included.
// A worker that ends by itself first is not killed; its lines come back all the same.
QStringList KillAfterLines(QProcess& process, const QByteArray& prefix, int count, int delayMs);

} // namespace test
