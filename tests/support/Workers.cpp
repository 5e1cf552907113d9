#include "support/Workers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>

namespace test {

namespace {

const char* const kWorkerVariable = "CORVEX_TEST_WORKER";
const char* const kArgsVariable = "CORVEX_TEST_WORKER_ARGS";

QHash<QString, Worker>& workers() {
    static QHash<QString, Worker> all;
    return all;
}

} // namespace

bool RegisterWorker(const QString& name, Worker worker) {
    workers().insert(name, std::move(worker));
    return true;
}

int RunRequestedWorker() {
    const QString name = qEnvironmentVariable(kWorkerVariable);
    if (name.isEmpty())
        return -1;
    const auto it = workers().constFind(name);
    if (it == workers().constEnd())
        return 90;
    return (*it)(qEnvironmentVariable(kArgsVariable).split(u'\x1f', Qt::SkipEmptyParts));
}

void StartWorker(QProcess& process, const QString& name, const QStringList& args,
                 const QStringList& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWorkerVariable), name);
    env.insert(QString::fromLatin1(kArgsVariable), args.join(u'\x1f'));
    for (const QString& entry : environment) {
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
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
    for (const QString& entry : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != u"firebird.conf")
            QFile::link(from.filePath(entry), root + u'/' + entry);
    QFile source(from.filePath(QStringLiteral("firebird.conf")));
    QByteArray conf = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    // Every process attaches the file itself, sharing it through the lock folder.
    conf += "\nServerMode = Classic\n";
    QFile target(root + QStringLiteral("/firebird.conf"));
    if (!target.open(QIODevice::WriteOnly) || target.write(conf) != conf.size())
        return {};
    return {QStringLiteral("FIREBIRD=") + root, QStringLiteral("FIREBIRD_LOCK=") + locks};
}

QStringList KillAfterLines(QProcess& process, const QByteArray& prefix, int count, int delayMs) {
    QStringList lines;
    QByteArray pending;
    auto take = [&] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    };
    auto counted = [&] {
        return std::count_if(lines.cbegin(), lines.cend(),
                             [&](const QString& l) { return l.toUtf8().startsWith(prefix); });
    };
    QElapsedTimer clock;
    clock.start();
    while (counted() < count && process.state() != QProcess::NotRunning && clock.elapsed() < 300000) {
        process.waitForReadyRead(100);
        take();
    }
    if (process.state() != QProcess::NotRunning) {
        QThread::msleep(static_cast<unsigned long>(delayMs));
        process.kill();
    }
    process.waitForFinished(30000);
    take();
    if (!pending.isEmpty())
        lines << QString::fromUtf8(pending);
    return lines;
}

} // namespace test
