/*
 * Builds the per-node figures of a noise report from idle statistics and optional touched
 * statistics, and checks them against thresholds. BuildNoiseReport first fills each node's
 * position, baseline and noise from the idle frames. With matching touched statistics it then adds
 * signal and SNR, and it marks the nodes under the finger only once the largest signal is known.
 * CheckThresholds reads the finished report only.
 */
#include "tools/noise/noise_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nimbra::noise {

namespace {

std::string Formatted(const char* format, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

FrameCounts CountsOf(const NodeNoise& statistics) {
    return {statistics.FramesSeen(),        statistics.FramesSkipped(),
            statistics.FramesUsed(),        statistics.FramesOtherGeometry(),
            statistics.FramesBeyondLimit(), statistics.FramesBeforeGeometry(),
            statistics.FramesTouchedUsed(), statistics.FramesTouchedLeftOut()};
}

NoiseReport BuildNoiseReport(const NodeNoise& idle, const NodeNoise* touched) {
    NoiseReport report;
    report.geometry = idle.Geometry().value_or(ArrayGeometry{});
    report.idle = CountsOf(idle);
    const ArrayGeometry& g = report.geometry;
    // Clamped to 1 so that a default geometry with no columns cannot cause a division by zero
    // below.
    const std::size_t columns = static_cast<std::size_t>(std::max(g.arrayWindowColumns, 1));
    report.nodes.resize(idle.Nodes());
    for (std::size_t node = 0; node < idle.Nodes(); ++node) {
        NodeFigures& figures = report.nodes[node];
        // With 8 window columns and a row offset of 2, node 19 lands at row 2 + 2 = 4 and at
        // column offset + 3.
        figures.row = g.arrayRowOffset + static_cast<int>(node / columns);
        figures.column = g.arrayColumnOffset + static_cast<int>(node % columns);
        figures.baseline = idle.Mean(node);
        figures.noisePp = idle.PeakToPeak(node);
        figures.noiseRms = idle.Rms(node);
    }
    // Touched statistics with a different node count are ignored, which leaves the report without
    // touched figures rather than pairing nodes wrongly.
    if (!touched || touched->Nodes() != idle.Nodes()) return report;

    report.touched = CountsOf(*touched);
    double largest = 0;
    for (std::size_t node = 0; node < idle.Nodes(); ++node) {
        NodeFigures& figures = report.nodes[node];
        figures.signal = std::abs(touched->Mean(node) - figures.baseline);
        largest = std::max(largest, figures.signal);
        if (figures.noisePp > 0) {
            figures.snr = figures.signal / static_cast<double>(figures.noisePp);
        } else if (figures.signal > 0) {
            figures.snr = std::numeric_limits<double>::infinity();
        }
        // The ratio is of amplitudes, so 20·log10 applies: an SNR of 10 gives 20 dB, and an
        // infinite SNR gives infinite dB.
        if (figures.snr) figures.snrDb = 20.0 * std::log10(*figures.snr);
    }
    // This needs its own pass, because the bar is half of the largest signal over all nodes. With
    // a largest signal of 40, every node with a signal of 20 or more is marked.
    for (NodeFigures& figures : report.nodes)
        figures.underFinger = largest > 0 && figures.signal >= kUnderFingerShareOfLargestSignal * largest;
    return report;
}

std::vector<NodeFailure> CheckThresholds(const NoiseReport& report, const Thresholds& thresholds) {
    std::vector<NodeFailure> failures;
    for (const NodeFigures& figures : report.nodes) {
        std::string reason;
        if (thresholds.maxNoisePp && static_cast<double>(figures.noisePp) > *thresholds.maxNoisePp)
            reason = Formatted("noise %.0f peak-to-peak above %g", static_cast<double>(figures.noisePp),
                               *thresholds.maxNoisePp);
        if (thresholds.minSnr && report.touched && figures.underFinger && figures.snr &&
            *figures.snr < *thresholds.minSnr) {
            if (!reason.empty()) reason += "; ";
            reason += Formatted("SNR %.2f below %g", *figures.snr, *thresholds.minSnr);
        }
        if (!reason.empty()) failures.push_back({figures.row, figures.column, std::move(reason)});
    }
    return failures;
}

}  // namespace nimbra::noise
