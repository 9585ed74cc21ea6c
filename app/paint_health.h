#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "diag/latency_histogram.h"

namespace nimbra {

// A view's part of the health line, " | array 59/s 9/14 ms": its paints in the last second, and the
// median and 99th percentile of its recent latencies in whole milliseconds, left out while it has none.
std::string PaintHealth(std::string_view name, std::uint64_t paintsPerSecond, const LatencyHistogram& recent);

}  // namespace nimbra
