#pragma once

#include <cstddef>
#include <vector>

#include "tools/noise/heat_map.h"
#include "tools/noise/noise_report.h"

namespace nimbra::noise {

// What each square shows, one per node: the noise peak-to-peak, or the SNR when the report has touched
// frames (an infinite SNR counts as the largest finite one, an SNR without signal or noise as 0).
std::vector<double> HeatMapValues(const NoiseReport& report);

// Indices into report.nodes of the nodes marked: the noisiest ones, or with touched frames those under
// the finger with the lowest SNR; at most kHeatMapWorstNodes, worst first.
std::vector<std::size_t> HeatMapWorstNodes(const NoiseReport& report);

RgbImage DrawNoiseHeatMap(const NoiseReport& report);

}  // namespace nimbra::noise
