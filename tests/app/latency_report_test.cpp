/*
 * Tests LatencyReportJson, which turns a run length in seconds and, for each view, a name, a paint
 * count and a LatencyHistogram into JSON text. The text is parsed back with nlohmann::json, so the
 * tests compare structure and numbers rather than spacing or key order. Of builds a histogram by
 * recording each latency in turn.
 */
#include "app/latency_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nimbra {
namespace {

using nlohmann::json;
using std::chrono::microseconds;

LatencyHistogram Of(std::initializer_list<microseconds> latencies) {
    LatencyHistogram histogram;
    for (microseconds latency : latencies) histogram.Record(latency);
    return histogram;
}

// paints_per_second is paints divided by seconds: 295 / 2.5 = 118 and 7 / 2.5 = 2.8. The histogram
// lists only buckets that hold latencies, and an empty histogram gives zero percentiles and an
// empty list.
TEST(LatencyReportTest, EachViewsPaintsPercentilesAndNonEmptyBucketsReadBack) {
    const std::vector<ViewLatency> views = {
        {"array", 295, Of({microseconds(9000), microseconds(9000), microseconds(14000), microseconds(40)})},
        {"graphs", 7, {}},
    };
    const json report = json::parse(LatencyReportJson(2.5, views));
    const json expected = json::parse(R"({
        "seconds": 2.5,
        "views": [
            {"name": "array", "paints": 295, "paints_per_second": 118.0,
             "latency_ms": {"count": 4, "p50": 9.215, "p90": 14.0, "p99": 14.0, "max": 14.0},
             "histogram": [{"upper_ms": 0.042, "count": 1}, {"upper_ms": 9.216, "count": 2},
                           {"upper_ms": 14.336, "count": 1}]},
            {"name": "graphs", "paints": 7, "paints_per_second": 2.8,
             "latency_ms": {"count": 0, "p50": 0.0, "p90": 0.0, "p99": 0.0, "max": 0.0},
             "histogram": []}
        ]})");
    EXPECT_EQ(report, expected) << report.dump(2);
}

TEST(LatencyReportTest, PaintsPerSecondAreRoundedToHundredths) {
    const json report = json::parse(LatencyReportJson(3, {{"screen", 100, {}}}));
    // 100 / 3 = 33.333… is written as 33.33.
    EXPECT_EQ(report["views"][0]["paints_per_second"], 33.33);
    // With no views, "views" is still present as an empty array.
    EXPECT_EQ(json::parse(LatencyReportJson(3, {}))["views"], json::array());
}

}  // namespace
}  // namespace nimbra
