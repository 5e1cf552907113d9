/*
 * Writes shell scripts named lp and lpstat into a temporary folder and puts that folder first on
 * PATH, so processes started afterwards find them before the real programs. The accepting lp
 * leaves two numbered files per job in the folder, which jobs() reads back. The old PATH stays
 * behind the folder, since the scripts themselves need tools such as ls and cat.
 */
#include "support/PrintQueueStandIn.h"

#include <QDir>
#include <QFile>

namespace test {

namespace {

void WriteScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed before it is made executable, so its content is complete and a script
    // still open for writing is not run.
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

PrintQueueStandIn::PrintQueueStandIn(const QStringList& queues, Lp behaviour) {
    const QByteArray dir = QFile::encodeName(dir_.path());
    QByteArray lp;
    switch (behaviour) {
    case Lp::Accept:
        // The count of .bytes files so far is the new job's number: 0 for the first, 2 when job0
        // and job1 exist.
        lp = "n=$(ls \"" + dir +
             "\" | grep -c '\\.bytes$')\n"
             "printf '%s\\n' \"$@\" > \"" +
             dir +
             "/job$n.args\"\n"
             "cat > \"" +
             dir +
             "/job$n.bytes\"\n"
             "echo \"request id is queue-$n (0 file(s))\"\n";
        break;
    case Lp::Fail:
        // Input is read to its end before failing, so the sender does not meet a broken pipe
        // instead of the error.
        lp = "cat > /dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n";
        break;
    case Lp::Hang:
        // With exec the sleep replaces the shell, so killing lp ends the sleep as well.
        lp = "exec sleep 30\n";
        break;
    }
    WriteScript(dir_.filePath(QStringLiteral("lp")), lp);
    QByteArray lpstat = "[ \"$1\" = -e ] || exit 1\n";
    for (const QString& queue : queues)
        lpstat += "echo '" + queue.toUtf8() + "'\n";
    WriteScript(dir_.filePath(QStringLiteral("lpstat")), lpstat);
    oldPath_ = qgetenv("PATH");
    qputenv("PATH", dir + ":" + oldPath_);
}

PrintQueueStandIn::~PrintQueueStandIn() {
    qputenv("PATH", oldPath_);
}

QList<PrintQueueStandIn::Job> PrintQueueStandIn::jobs() const {
    QList<Job> out;
    // Numbers run from 0 without gaps, so the first missing file ends the list.
    for (int n = 0;; ++n) {
        QFile args(dir_.filePath(QStringLiteral("job%1.args").arg(n)));
        QFile bytes(dir_.filePath(QStringLiteral("job%1.bytes").arg(n)));
        if (!args.open(QIODevice::ReadOnly) || !bytes.open(QIODevice::ReadOnly))
            return out;
        out.append({QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts), bytes.readAll()});
    }
}

} // namespace test
