#include "app/quit_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace nimbra {

namespace {

constexpr std::array kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// A signal handler gets no context of its own: this is its only way to the event loop. A lock-free
// atomic may be read in a handler.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls here: the byte wakes the event loop, which does the rest.
void WakeEventLoop(int) {
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds an unread wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe.load(), &byte, 1);
    errno = savedErrno;
}

bool IgnoredAtStart(int signalNumber) {
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

QuitOnSignals::QuitOnSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    signalPipe = writeEnd_;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitOnSignals::OnSignalled);
    for (const int signalNumber : kQuitSignals) {
        if (IgnoredAtStart(signalNumber)) continue;
        struct sigaction action {};
        action.sa_handler = WakeEventLoop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

QuitOnSignals::~QuitOnSignals() {
    if (readEnd_ < 0) return;
    for (const int signalNumber : kQuitSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == WakeEventLoop)
            std::signal(signalNumber, SIG_DFL);
    }
    signalPipe = -1;
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void QuitOnSignals::OnSignalled() {
    char bytes[16];
    while (::read(readEnd_, bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::exit(0);
}

}  // namespace nimbra
