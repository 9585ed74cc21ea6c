/*
 * Compares the per-node idle noise of two recordings. Each recording is run through
 * BuildNoiseReport, then nodes are paired by index and each pair's absolute and percentage changes
 * are stored. ChangePercent supplies the percentages for both the peak-to-peak and the RMS
 * figures. WorstChangesFirst orders the result for display without copying or reordering the
 * stored nodes.
 */
#include "tools/noise/compare_report.h"

#include <algorithm>
#include <limits>

namespace nimbra::noise {

std::optional<double> ChangePercent(double before, double after) {
    // A zero figure in A has no ratio. 0 to 0 is no change and gives no percentage, and 0 to any
    // other value gives +infinity.
    if (before == 0) {
        if (after == 0) return std::nullopt;
        return std::numeric_limits<double>::infinity();
    }
    return (after - before) / before * 100.0;
}

CompareReport BuildCompareReport(const NodeNoise& a, const NodeNoise& b) {
    const NoiseReport reportA = BuildNoiseReport(a, nullptr);
    const NoiseReport reportB = BuildNoiseReport(b, nullptr);
    CompareReport report;
    report.geometry = reportA.geometry;
    report.a = reportA.idle;
    report.b = reportB.idle;
    // Nodes pair by position, so with differing counts only the common prefix is compared. The
    // geometry and the row and column labels come from A.
    const std::size_t nodes = std::min(reportA.nodes.size(), reportB.nodes.size());
    report.nodes.resize(nodes);
    for (std::size_t node = 0; node < nodes; ++node) {
        const NodeFigures& before = reportA.nodes[node];
        const NodeFigures& after = reportB.nodes[node];
        NodeChange& change = report.nodes[node];
        change.row = before.row;
        change.column = before.column;
        change.baselineA = before.baseline;
        change.baselineB = after.baseline;
        change.noisePpA = before.noisePp;
        change.noisePpB = after.noisePp;
        change.noisePpChange = after.noisePp - before.noisePp;
        change.noisePpChangePercent =
            ChangePercent(static_cast<double>(before.noisePp), static_cast<double>(after.noisePp));
        change.noiseRmsA = before.noiseRms;
        change.noiseRmsB = after.noiseRms;
        change.noiseRmsChange = after.noiseRms - before.noiseRms;
        change.noiseRmsChangePercent = ChangePercent(before.noiseRms, after.noiseRms);
    }
    return report;
}

std::vector<const NodeChange*> WorstChangesFirst(const CompareReport& report) {
    std::vector<const NodeChange*> order;
    for (const NodeChange& node : report.nodes) order.push_back(&node);
    // The sort is stable, so nodes with equal peak-to-peak and RMS changes keep the row-major
    // order of report.nodes. The pointers stay valid only while report lives.
    std::ranges::stable_sort(order, [](const NodeChange* x, const NodeChange* y) {
        if (x->noisePpChange != y->noisePpChange) return x->noisePpChange > y->noisePpChange;
        return x->noiseRmsChange > y->noiseRmsChange;
    });
    return order;
}

}  // namespace nimbra::noise
