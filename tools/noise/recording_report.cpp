/*
 * Measures the idle recording and, when one is named, the touched one. It returns the report, or
 * the first reason in the user's words that stops either recording.
 */
#include "tools/noise/recording_report.h"

#include "tools/noise/recording_noise.h"

namespace nimbra::noise {

ReportOrError MeasureRecordings(const std::string& idleFile, const std::string& touchedFile,
                                const NodeNoise::Limits& limits) {
    NodeNoise idle(limits);
    if (auto reason = GatherRecording(idleFile, "idle", idle)) return {std::nullopt, std::move(*reason)};
    if (touchedFile.empty()) return {BuildNoiseReport(idle, nullptr), {}};
    NodeNoise touched(limits);
    if (auto reason = GatherRecording(touchedFile, "touched", touched))
        return {std::nullopt, std::move(*reason)};
    // Reached only when both recordings gathered without a reason; the two are combined into a
    // report only when their geometries match.
    if (!SameGeometry(*idle.Geometry(), *touched.Geometry())) {
        return {std::nullopt, "the touched recording's geometry (" + DescribeGeometry(*touched.Geometry()) +
                                  ") differs from the idle one's (" + DescribeGeometry(*idle.Geometry()) +
                                  ")"};
    }
    return {BuildNoiseReport(idle, &touched), {}};
}

}  // namespace nimbra::noise
