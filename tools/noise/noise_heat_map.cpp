/*
 * Turns a noise report into the per-node values and the marked nodes that the generic heat map
 * draws over the report's array window. HeatMapValues picks each square's figure,
 * HeatMapWorstNodes ranks its candidates by those same values, and DrawNoiseHeatMap passes both,
 * with the window's size and offsets, to DrawHeatMap.
 */
#include "tools/noise/noise_heat_map.h"

#include <algorithm>
#include <cmath>

namespace nimbra::noise {

std::vector<double> HeatMapValues(const NoiseReport& report) {
    std::vector<double> values;
    values.reserve(report.nodes.size());
    if (!report.touched) {
        for (const NodeFigures& node : report.nodes) values.push_back(static_cast<double>(node.noisePp));
        return values;
    }
    // Starts at 0, so when no SNR is finite the infinite ones also show as 0. With SNRs 4,
    // infinite and 2 the squares get 4, 4 and 2.
    double largestFinite = 0;
    for (const NodeFigures& node : report.nodes)
        if (node.snr && std::isfinite(*node.snr)) largestFinite = std::max(largestFinite, *node.snr);
    for (const NodeFigures& node : report.nodes) {
        if (!node.snr)
            values.push_back(0);
        else
            values.push_back(std::isfinite(*node.snr) ? *node.snr : largestFinite);
    }
    return values;
}

std::vector<std::size_t> HeatMapWorstNodes(const NoiseReport& report) {
    std::vector<std::size_t> candidates;
    for (std::size_t node = 0; node < report.nodes.size(); ++node) {
        const NodeFigures& figures = report.nodes[node];
        // A still node is not worth a mark, and SNR is judged only where the finger was.
        const bool candidate =
            report.touched ? figures.underFinger && figures.snr.has_value() : figures.noisePp > 0;
        if (candidate) candidates.push_back(node);
    }
    const std::vector<double> values = HeatMapValues(report);
    const auto worse = [&](std::size_t a, std::size_t b) {
        // With touched frames a low SNR is worse, so the order is ascending; without them high
        // noise is worse, so it is descending. The stable sort keeps row-major order among equal
        // values.
        return report.touched ? values[a] < values[b] : values[a] > values[b];
    };
    std::stable_sort(candidates.begin(), candidates.end(), worse);
    if (candidates.size() > kHeatMapWorstNodes) candidates.resize(kHeatMapWorstNodes);
    return candidates;
}

RgbImage DrawNoiseHeatMap(const NoiseReport& report) {
    return DrawHeatMap({.columns = report.geometry.arrayWindowColumns,
                        .rows = report.geometry.arrayWindowRows,
                        .values = HeatMapValues(report),
                        .marks = HeatMapWorstNodes(report),
                        .firstRow = report.geometry.arrayRowOffset,
                        .firstColumn = report.geometry.arrayColumnOffset});
}

}  // namespace nimbra::noise
