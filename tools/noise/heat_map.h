#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/noise/bitmap_digits.h"
#include "tools/noise/png_file.h"

namespace nimbra::noise {

// One square per node of the window, rows from the top and columns from the left as the array view
// shows them, numbered above and to the left, then a colour scale beneath, in the array view's colours,
// with the values at its ticks.
inline constexpr int kHeatMapSquare = 24;
inline constexpr int kHeatMapMargin = 8;
inline constexpr int kHeatMapScaleHeight = 12;
inline constexpr int kHeatMapTickLength = 4;
inline constexpr int kHeatMapTicks = 5;  // both ends, the middle and the quarters between
inline constexpr int kHeatMapMarkWidth = 2;
inline constexpr int kHeatMapLabelGap = 3;
// Rows are numbered below 3000, the most cells a raw array holds: four digits at most.
inline constexpr int kHeatMapRowLabelWidth = 4 * kGlyphAdvance - 1;
inline constexpr std::size_t kHeatMapWorstNodes = 10;
// Black stands out against every shade of red and blue and against white.
inline constexpr Rgb kHeatMapMarkColour = kBlack;
inline constexpr Rgb kHeatMapTextColour = kBlack;

struct HeatMap {
    int columns = 0;
    int rows = 0;
    std::vector<double> values;      // row-major, one per node
    std::vector<std::size_t> marks;  // indices into values of the nodes framed
    // The array's numbers of the window's first row and column, which the labels start from.
    int firstRow = 0;
    int firstColumn = 0;
    // Unsigned: white at 0 to full red at the largest value, the scale from 0 to it. Signed: full blue
    // at minus the largest magnitude, white at 0 and full red at plus it, the scale across that range.
    bool signedValues = false;
};

// The colour of a share of the largest magnitude, in the array view's shades: -1 full blue, 0 white, 1 full
// red; shares beyond ±1 take the colour of their end, and one that is not a number is white.
Rgb HeatMapColour(double share);

// Top-left pixel of the square of the node at this row and column of the window.
int HeatMapSquareLeft(int windowColumn);
int HeatMapSquareTop(int windowRow);
// Top of the colour scale under a map of this many rows, and of the values written under its ticks.
int HeatMapScaleTop(int windowRows);
int HeatMapScaleLabelTop(int windowRows);

// The values at the scale's kHeatMapTicks ticks, lowest first, as text. The map writes both ends under
// the scale's ends, and each tick between centred under it unless it would crowd a neighbour or repeat it.
std::vector<std::string> HeatMapScaleTexts(const HeatMap& map);

// Empty when the window is empty, too large for an image, or has not one value per node.
RgbImage DrawHeatMap(const HeatMap& map);

// Writes what the user asked for, a CSV and a heat map, each only when its file is named; the reason
// of the first that fails, which leaves no file of its own behind.
std::optional<std::string> WriteReportFiles(const std::string& csvFile,
                                            const std::function<std::string()>& csv,
                                            const std::string& pngFile,
                                            const std::function<RgbImage()>& heatMap);

}  // namespace nimbra::noise
