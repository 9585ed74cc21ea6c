#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nimbra {

// The run's `stopped` flag: 1 while no run or playback is active. Setting it wakes every sleep taken
// with SleepUnlessStopped, so that a stop (or a lost port) cuts a reply wait short instead of waiting
// it out. Reads and writes like the atomic int it replaces.
class StopFlag {
  public:
    StopFlag& operator=(int value);
    int load() const { return value_.load(); }
    operator int() const { return load(); }

    // Sleeps for duration, or less when the flag is set meanwhile (or already); true when it is set.
    bool SleepUnlessStopped(std::chrono::steady_clock::duration duration) const;
    // Sleeps while `holds()` and the flag is clear, for `bound` at most. Whoever changes what `holds`
    // reads calls Recheck() after the change.
    template <typename Holds>
    void SleepWhile(Holds&& holds, std::chrono::steady_clock::duration bound) const {
        std::unique_lock lock(mutex_);
        set_.wait_for(lock, bound, [&] { return value_.load() != 0 || !holds(); });
    }
    // Wakes the sleeps of SleepWhile to look again. Taking the lock first means a sleeper that has just
    // looked is already waiting, and hears this.
    void Recheck() const;

  private:
    std::atomic<int> value_{1};
    mutable std::mutex mutex_;
    mutable std::condition_variable set_;
};

}  // namespace nimbra
