#include "core/DetachedProcess.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace {

// Every descriptor from `first` up to `last`, without asking the system for anything that may
// take a lock: this runs between fork and exec.
void closeRange(int first, int last) {
    if (first > last)
        return;
    if (::close_range(unsigned(first), unsigned(last), 0) == 0)
        return;
    for (int fd = first; fd <= last; ++fd)
        ::close(fd);
}

// Writes the whole value or nothing more can be done.
void report(int fd, int value) {
    ssize_t ignored = ::write(fd, &value, sizeof value);
    (void)ignored;
}

} // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          qint64* pid) {
    // Everything the child needs is made before the fork.
    std::vector<QByteArray> texts;
    texts.push_back(QFile::encodeName(program));
    for (const QString& a : arguments)
        texts.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int lastFd = openMax > 0 && openMax < INT_MAX ? int(openMax) - 1 : 65535;

    // The grandchild says on this pipe why it could not run the program; the pipe closes
    // unread when it could. Its pid comes first.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            report(pipeFds[1], grandchild > 0 ? int(grandchild) : -1);
            ::_exit(0);
        }
        const int w = pipeFds[1];
        closeRange(3, w - 1);
        closeRange(w + 1, lastFd);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2 && null != w)
                ::close(null);
        }
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
            report(w, errno);
            ::_exit(127);
        }
        ::execv(argv.front(), argv.data());
        report(w, errno);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int grandchild = -1, failure = 0;
    auto readInt = [&](int& value) {
        ssize_t n;
        do {
            n = ::read(pipeFds[0], &value, sizeof value);
        } while (n < 0 && errno == EINTR);
        return n == ssize_t(sizeof value);
    };
    const bool forked = readInt(grandchild) && grandchild > 0;
    const bool failed = readInt(failure);
    ::close(pipeFds[0]);
    if (!forked || failed)
        return false;
    if (pid)
        *pid = grandchild;
    return true;
}

} // namespace core
