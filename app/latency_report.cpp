/*
 * Builds the latency report as JSON indented by two spaces. It uses nlohmann's ordered_json, so
 * keys keep the order they are written here instead of being sorted. Each view becomes one object
 * in the "views" array.
 */
#include "app/latency_report.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace nimbra {

namespace {

using Json = nlohmann::ordered_json;

double Milliseconds(LatencyHistogram::Microseconds latency) {
    return static_cast<double>(latency.count()) / 1000.0;
}

Json ViewJson(double seconds, const ViewLatency& view) {
    const LatencyHistogram& latency = view.latency;
    Json histogram = Json::array();
    for (const LatencyHistogram::Bucket& bucket : latency.NonEmptyBuckets())
        histogram.push_back({{"upper_ms", Milliseconds(bucket.upper)}, {"count", bucket.count}});
    return {{"name", view.name},
            {"paints", view.paints},
            {"paints_per_second", std::round(static_cast<double>(view.paints) / seconds * 100.0) / 100.0},
            {"latency_ms",
             {{"count", latency.Count()},
              {"p50", Milliseconds(latency.Percentile(50))},
              {"p90", Milliseconds(latency.Percentile(90))},
              {"p99", Milliseconds(latency.Percentile(99))},
              {"max", Milliseconds(latency.Max())}}},
            {"histogram", std::move(histogram)}};
}

}  // namespace

std::string LatencyReportJson(double seconds, const std::vector<ViewLatency>& views) {
    Json report = {{"seconds", seconds}, {"views", Json::array()}};
    for (const ViewLatency& view : views) report["views"].push_back(ViewJson(seconds, view));
    // The trailing newline makes the file end in a complete line.
    return report.dump(2) + "\n";
}

}  // namespace nimbra
