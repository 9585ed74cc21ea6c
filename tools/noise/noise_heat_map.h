#pragma once

#include <cstddef>
#include <vector>

#include "tools/noise/noise_report.h"
#include "tools/noise/png_file.h"

namespace nimbra::noise {

// The heat map: one square per node of the window, rows from the top and columns from the left as the
// array view shows them, then a colour scale from 0 to the largest value beneath.
inline constexpr int kHeatMapSquare = 24;
inline constexpr int kHeatMapMargin = 8;
inline constexpr int kHeatMapScaleHeight = 12;
inline constexpr int kHeatMapTickLength = 4;
inline constexpr int kHeatMapTicks = 5;  // 0, a quarter, half, three quarters and the largest value
inline constexpr int kHeatMapMarkWidth = 2;
inline constexpr std::size_t kHeatMapWorstNodes = 10;
// Black stands out against every shade from white to full red.
inline constexpr Rgb kHeatMapMarkColour = kBlack;

// What each square shows, one per node: the noise peak-to-peak, or the SNR when the report has touched
// frames (an infinite SNR counts as the largest finite one, an SNR without signal or noise as 0).
std::vector<double> HeatMapValues(const NoiseReport& report);

// Indices into report.nodes of the nodes marked: the noisiest ones, or with touched frames those under
// the finger with the lowest SNR; at most kHeatMapWorstNodes, worst first.
std::vector<std::size_t> HeatMapWorstNodes(const NoiseReport& report);

// Top-left pixel of the square of the node at this row and column of the window.
int HeatMapSquareLeft(int windowColumn);
int HeatMapSquareTop(int windowRow);
// Top of the colour scale.
int HeatMapScaleTop(const NoiseReport& report);

RgbImage DrawNoiseHeatMap(const NoiseReport& report);

}  // namespace nimbra::noise
