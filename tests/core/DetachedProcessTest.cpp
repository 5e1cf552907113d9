// A program started from this one holds none of its files: the database file stays this
// program's alone, so the engine can open it again while the other program runs.
#include "core/DetachedProcess.h"
#include "support/DbFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>

namespace {

class DetachedProcessTest : public test::DbTest {};

TEST_F(DetachedProcessTest, TheProgramGetsNoneOfThisProcesssFiles) {
    qint64 pid = 0;
    ASSERT_TRUE(core::StartDetachedProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("30")},
                                           QDir::tempPath(), &pid));
    ASSERT_GT(pid, 0);
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // Past its exec and its loading, asleep: the program itself, not the copy of this one.
    const auto settled = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype state = text.lastIndexOf(')') + 2;
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() ==
                   QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath() &&
               state < text.size() && text.at(state) == 'S';
    };
    // Waits for that state, however long a loaded machine takes to get there; the bound only
    // ends a wait for a program that never runs.
    for (QDeadlineTimer bound(60000); !settled() && !bound.hasExpired();)
        QThread::msleep(10);
    ASSERT_TRUE(settled()) << "set-up: the started program never got past its loading";
    QStringList held;
    for (const QFileInfo& fd :
         QDir(fds).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        held << fd.fileName() + QStringLiteral("=") + fd.symLinkTarget();
    ::kill(pid_t(pid), SIGKILL);
    held.sort();
    EXPECT_EQ(held.join(QStringLiteral(", ")).toStdString(), "0=/dev/null, 1=/dev/null, 2=/dev/null")
        << "the database is " << databasePath().toStdString();
}

TEST_F(DetachedProcessTest, AProgramThatCannotRunIsReportedAsSuch) {
    EXPECT_FALSE(core::StartDetachedProcess(QStringLiteral("/nonexistent/program"), {}));
    EXPECT_FALSE(core::StartDetachedProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("1")},
                                            QStringLiteral("/nonexistent/folder")));
}

} // namespace
