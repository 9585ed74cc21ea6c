/*
 * Formats a view's segment of the health line from its paint rate and its histogram of recent
 * latencies.
 */
#include "app/paint_health.h"

namespace nimbra {

namespace {

std::string WholeMilliseconds(LatencyHistogram::Microseconds latency) {
    // Adding 500 before dividing rounds to the nearest millisecond: 1499 µs gives 1, and 1500 µs
    // gives 2.
    return std::to_string((latency.count() + 500) / 1000);
}

}  // namespace

std::string PaintHealth(std::string_view name, std::uint64_t paintsPerSecond,
                        const LatencyHistogram& recent) {
    std::string text = " | " + std::string(name) + " " + std::to_string(paintsPerSecond) + "/s";
    if (recent.Count() != 0)
        text += " " + WholeMilliseconds(recent.Percentile(50)) + "/" +
                WholeMilliseconds(recent.Percentile(99)) + " ms";
    return text;
}

}  // namespace nimbra
