#pragma once

#include <array>
#include <chrono>
#include <cstddef>

#include "diag/latency_histogram.h"

namespace nimbra {

// The latencies of the last few periods (the health line's seconds), in fixed memory: one histogram per
// period, the oldest cleared when a new period begins.
class RecentLatency {
  public:
    static constexpr std::size_t kPeriods = 10;

    void Record(std::chrono::nanoseconds latency) { periods_[current_].Record(latency); }
    // Begins a new period; the one kPeriods periods ago is forgotten.
    void NextPeriod();
    // The current period and the kPeriods - 1 before it.
    LatencyHistogram Merged() const;

  private:
    std::array<LatencyHistogram, kPeriods> periods_{};
    std::size_t current_ = 0;
};

}  // namespace nimbra
