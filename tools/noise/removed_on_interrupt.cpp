#include "tools/noise/removed_on_interrupt.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

namespace nimbra::noise {

namespace {

constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so lock-free atomics only.
std::array<std::atomic<const char*>, RemovedOnInterrupt::kMaxFiles> registeredFiles{};
static_assert(std::atomic<const char*>::is_always_lock_free);

std::mutex installMutex;
int registeredCount = 0;
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> handlerInstalled{};

// Only async-signal-safe calls: unlink, signal and raise.
extern "C" void RemoveFilesAndDie(int signalNumber) {
    for (const std::atomic<const char*>& file : registeredFiles)
        if (const char* path = file.load()) ::unlink(path);
    std::signal(signalNumber, SIG_DFL);
    // Delivered once this handler returns, so the process ends as killed by the signal.
    std::raise(signalNumber);
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = RemoveFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        handlerInstalled[i] = false;
        if (::sigaction(kSignals[i], nullptr, &previousActions[i]) != 0) continue;
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        handlerInstalled[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void RestoreHandlers() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (handlerInstalled[i]) ::sigaction(kSignals[i], &previousActions[i], nullptr);
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const char* path) {
    std::lock_guard lock(installMutex);
    for (std::size_t slot = 0; slot < kMaxFiles; ++slot) {
        const char* empty = nullptr;
        if (registeredFiles[slot].compare_exchange_strong(empty, path)) {
            slot_ = slot;
            break;
        }
    }
    if (slot_ == kMaxFiles) return;
    if (registeredCount++ == 0) InstallHandlers();
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (slot_ == kMaxFiles) return;
    std::lock_guard lock(installMutex);
    // The previous handlers come back first: a signal between the two steps finds nothing to remove
    // (the file has been renamed or removed by now) and is handled as before the write.
    if (--registeredCount == 0) RestoreHandlers();
    registeredFiles[slot_].store(nullptr);
}

}  // namespace nimbra::noise
