/*
 * Keeps a ring of period histograms: NextPeriod moves on and clears a slot, and Merged sums every
 * slot.
 */
#include "diag/recent_latency.h"

namespace nimbra {

void RecentLatency::NextPeriod() {
    current_ = (current_ + 1) % kPeriods;
    periods_[current_].Clear();
}

LatencyHistogram RecentLatency::Merged() const {
    LatencyHistogram merged;
    for (const LatencyHistogram& period : periods_) merged.Add(period);
    return merged;
}

}  // namespace nimbra
