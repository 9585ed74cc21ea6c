#pragma once

#include <atomic>

#include "link/stop_flag.h"

namespace nimbra {

// The run's `paused` flag. Setting it wakes the sleeps of the run's stop flag that wait on it
// (StopFlag::SleepWhile), so that a paused worker sleeps until the run goes on or stops instead of
// looking again every few milliseconds. Reads and writes like the atomic bool it replaces.
class PauseFlag {
  public:
    explicit PauseFlag(const StopFlag& stopped) : stopped_(stopped) {}
    PauseFlag& operator=(bool value);
    bool load() const { return value_.load(); }
    operator bool() const { return load(); }

  private:
    const StopFlag& stopped_;
    std::atomic<bool> value_{false};
};

}  // namespace nimbra
