#pragma once

#include <cstddef>
#include <vector>

#include "tools/noise/compare_report.h"
#include "tools/noise/heat_map.h"

namespace nimbra::noise {

// Indices into report.nodes of the nodes marked: the largest increases of noise peak-to-peak, at most
// kHeatMapWorstNodes, largest first. A node whose noise did not grow is never marked.
std::vector<std::size_t> CompareHeatMapMarks(const CompareReport& report);

// Each node's change of noise peak-to-peak (B − A): red where the noise grew, blue where it fell.
RgbImage DrawCompareHeatMap(const CompareReport& report);

}  // namespace nimbra::noise
