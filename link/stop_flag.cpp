#include "link/stop_flag.h"

namespace nimbra {

StopFlag& StopFlag::operator=(int value) {
    {
        // Stored under the lock so that a sleeper cannot miss the change between its check and its wait.
        std::lock_guard lock(mutex_);
        value_.store(value);
    }
    if (value != 0) set_.notify_all();
    return *this;
}

bool StopFlag::SleepUnlessStopped(std::chrono::steady_clock::duration duration) const {
    std::unique_lock lock(mutex_);
    return set_.wait_for(lock, duration, [this] { return value_.load() != 0; });
}

void StopFlag::Recheck() const {
    { const std::lock_guard lock(mutex_); }
    set_.notify_all();
}

}  // namespace nimbra
