#include "support/Workers.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QTextStream>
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

QStringList KillWhen(QProcess& victim, QProcess& source, const std::function<bool(const QString&)>& enough,
                     int delayMs) {
    QStringList lines;
    QByteArray pending;
    bool seen = false;
    auto take = [&] {
        pending += source.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(pending.left(end));
            seen = seen || enough(lines.last());
            pending.remove(0, end + 1);
        }
    };
    QElapsedTimer clock;
    clock.start();
    while (!seen && victim.state() != QProcess::NotRunning && clock.elapsed() < 300000) {
        source.waitForReadyRead(20);
        take();
    }
    if (victim.state() != QProcess::NotRunning) {
        QThread::msleep(static_cast<unsigned long>(delayMs));
        victim.kill();
    }
    victim.waitForFinished(30000);
    take();
    if (!pending.isEmpty())
        lines << QString::fromUtf8(pending);
    return lines;
}

QStringList KillAfterLines(QProcess& process, const QByteArray& prefix, int count, int delayMs) {
    int counted = 0;
    return KillWhen(
        process, process,
        [&](const QString& line) { return line.toUtf8().startsWith(prefix) && ++counted >= count; }, delayMs);
}

namespace {

int WatchCount(const QStringList& args) {
    db::Connection c(QStringLiteral("count-watcher"));
    c.params() = EmbeddedParams(args.value(0));
    QTextStream out(stdout);
    try {
        c.open();
        for (;;) {
            c.startTransaction();
            const int n = c.scalar(args.value(1)).toInt();
            c.commit();
            out << "count " << n << '\n';
            out.flush();
            QThread::msleep(5);
        }
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 2;
    }
}
const bool kCountWatcher = RegisterWorker(QStringLiteral("count-watcher"), WatchCount);

} // namespace

void StartCountWatcher(QProcess& watcher, const QString& database, const QString& sql,
                       const QStringList& environment) {
    StartWorker(watcher, QStringLiteral("count-watcher"), {database, sql}, environment);
}

int CountSeen(const QStringList& watcherLines, int atLeast) {
    for (const QString& line : watcherLines)
        if (line.startsWith(u"count ") && line.mid(6).toInt() >= atLeast)
            return line.mid(6).toInt();
    return -1;
}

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
