/*
 * Checks PaintHealth's status text: the name and paints per second, then the recent median and
 * 99th-percentile latency in whole milliseconds, added only once the histogram holds a sample.
 */
#include "app/paint_health.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra {
namespace {

using std::chrono::microseconds;

TEST(PaintHealthTest, ShowsPaintsAndTheRecentMedianAndP99InWholeMilliseconds) {
    struct Case {
        std::string name;
        std::uint64_t paints;
        std::vector<microseconds> latencies;
        std::string expected;
    };
    // A hundred samples: 50 at 9 ms, 49 at 14 ms and one at 40 ms, so the 99th percentile still
    // lands among the 14 ms ones and the single outlier never shows.
    std::vector<microseconds> views(50, microseconds(9000));
    views.insert(views.end(), 49, microseconds(14000));
    views.push_back(microseconds(40000));
    const Case cases[] = {
        {"array", 59, {}, " | array 59/s"},
        {"graphs", 0, {}, " | graphs 0/s"},
        // p50 is the 9 ms bucket's top (9.215 ms), p99 the 14 ms bucket's (14.335 ms).
        {"array", 59, views, " | array 59/s 9/14 ms"},
        {"screen", 60, {microseconds(400)}, " | screen 60/s 0/0 ms"},
        {"screen", 60, {microseconds(500)}, " | screen 60/s 1/1 ms"},
        {"data", 3, {microseconds(1000), microseconds(25'000'000)}, " | data 3/s 1/25000 ms"},
    };
    for (const Case& c : cases) {
        // A fresh histogram for each case, so no case's latencies leak into the next.
        LatencyHistogram recent;
        for (microseconds latency : c.latencies) recent.Record(latency);
        EXPECT_EQ(PaintHealth(c.name, c.paints, recent), c.expected);
    }
}

}  // namespace
}  // namespace nimbra
