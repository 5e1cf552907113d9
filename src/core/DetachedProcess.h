#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Starts a program on its own (a session of its own, not waited for, outliving this one) with
// standard input and output on the null device and none of this process's other open files.
// An inherited database file would keep the engine's lock on it after this program closes the
// file, and it could not be opened again while the other program runs. Returns false when the
// program cannot be run; `pid` gets its process id.
bool StartDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& workingFolder = {}, qint64* pid = nullptr);

} // namespace core
