/*
 * Turns a CompareReport into the input DrawHeatMap takes: each node's peak-to-peak change as a
 * signed value, laid over the window with its offsets as the first row and column, plus the worst
 * nodes to mark.
 */
#include "tools/noise/compare_heat_map.h"

#include <utility>

namespace nimbra::noise {

std::vector<std::size_t> CompareHeatMapMarks(const CompareReport& report) {
    std::vector<std::size_t> marks;
    for (const NodeChange* node : WorstChangesFirst(report)) {
        // Stops after kHeatMapWorstNodes marks or at the first change of 0 or less. An index is
        // the node pointer's distance from the start of report.nodes, so the pointers must point
        // into that vector.
        if (marks.size() == kHeatMapWorstNodes || node->noisePpChange <= 0) break;
        marks.push_back(static_cast<std::size_t>(node - report.nodes.data()));
    }
    return marks;
}

RgbImage DrawCompareHeatMap(const CompareReport& report) {
    std::vector<double> changes;
    changes.reserve(report.nodes.size());
    for (const NodeChange& node : report.nodes) changes.push_back(static_cast<double>(node.noisePpChange));
    return DrawHeatMap({.columns = report.geometry.arrayWindowColumns,
                        .rows = report.geometry.arrayWindowRows,
                        .values = std::move(changes),
                        .marks = CompareHeatMapMarks(report),
                        .firstRow = report.geometry.arrayRowOffset,
                        .firstColumn = report.geometry.arrayColumnOffset,
                        .signedValues = true});
}

}  // namespace nimbra::noise
