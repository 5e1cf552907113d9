#include "app/SignalExit.h"
#include "ui/GuardedConnect.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

// The self-pipe: the handler only writes a byte, the message loop does the work.
int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

std::function<void()>& callback() {
    static std::function<void()> onSignal;
    return onSignal;
}

extern "C" void onExitSignal(int signo) {
    if (signalled)
        ::_exit(128 + signo);
    signalled = 1;
    // The message loop may be stuck (a query that does not return): the alarm ends the process
    // then, with the status of the signal that asked for it.
    ::alarm(kExitGraceSeconds);
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

extern "C" void onGraceOver(int) {
    ::_exit(128 + SIGTERM);
}

std::function<bool()>& detachHook() {
    static std::function<bool()> detach;
    return detach;
}
bool detachRegistered = false;

extern "C" void detachAtExit() {
    if (!detachHook())
        return;
    bool detached = true;
    try {
        detached = detachHook()();
    } catch (...) {
        // Ending anyway: what matters is that the engine's exit handler does not run.
    }
    if (detached)
        std::_Exit(1);
}

} // namespace

void InstallExitSignals(std::function<void()> onSignal) {
    callback() = std::move(onSignal);
    if (pipeFds[0] < 0) {
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
        ui::connectGuarded(notifier, &QSocketNotifier::activated, notifier, [] {
            char byte = 0;
            while (::read(pipeFds[0], &byte, 1) > 0) {
            }
            if (callback())
                callback()();
            else
                QCoreApplication::quit();
        });
    }
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    struct sigaction grace {};
    grace.sa_handler = onGraceOver;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
}

bool ExitRequested() {
    return signalled != 0;
}

void InstallExitDetach(std::function<bool()> detach) {
    detachHook() = std::move(detach);
    // Handlers run in the reverse order of their registration: registered after the client
    // library was loaded, this one runs before the library's own.
    if (!detachRegistered)
        detachRegistered = std::atexit(detachAtExit) == 0;
}

} // namespace app
