/*
 * Opens both ends of a pseudo-terminal and collects what is written to the slave from the master.
 */
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace test {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // An early return leaves slave_ at -1, so isOpen() is false; the destructor still closes a
    // master that was opened.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    const char* name = ::ptsname(master_);
    if (!name)
        return;
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

QByteArray PseudoTerminal::received(int FirstWaitMs) {
    QByteArray bytes;
    pollfd p{master_, POLLIN, 0};
    // The long wait applies only until the first bytes; each later read allows a 50 ms gap.
    int wait = FirstWaitMs;
    while (::poll(&p, 1, wait) > 0) {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        bytes.append(buf, n);
        wait = 50;
    }
    return bytes;
}

} // namespace test
