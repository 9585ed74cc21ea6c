#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diag/latency_histogram.h"

namespace nimbra {

// A view's paints and the latencies of the input they showed, since the program started.
struct ViewLatency {
    std::string name;
    std::uint64_t paints = 0;
    LatencyHistogram latency;
};

// The --latency-report file: for each view, its paints, paints per second over `seconds`, the
// latencies' count, p50, p90, p99 and largest in milliseconds, and the non-empty buckets of its
// histogram.
std::string LatencyReportJson(double seconds, const std::vector<ViewLatency>& views);

}  // namespace nimbra
