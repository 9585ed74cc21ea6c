#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "palette/rgb.h"

namespace nimbra::tuning {

// How a map's values are coloured.
enum class MapScale {
    // Counts that only matter relative to each other (raw, baseline): white at the lowest value shown,
    // full red at the highest.
    Span,
    // Quantities that start at zero (noise, signal, SNR): white at 0, full red at the largest value.
    FromZero,
    // Deltas: full blue at minus the largest magnitude, white at 0, full red at plus it, so a finger
    // stands out from the noise around zero.
    CentredOnZero,
};

// One heat map of the array window, as the tuning window shows it.
struct TuningMap {
    int rows = 0;     // of the window
    int columns = 0;  // of the window
    // Where the window starts in the array: the headers number rows and columns as the array does.
    int firstRow = 0;
    int firstColumn = 0;
    std::vector<std::optional<double>> values;  // row-major over the window; empty: the node has none
    MapScale scale = MapScale::Span;
    int decimals = 0;     // digits after the point, in the cells and on the legend
    std::string caption;  // what the map shows and its unit, e.g. "delta = raw − baseline (counts)"
    std::vector<std::size_t> framed;  // nodes framed on the map (those failing a limit), indices into values
};

// The values the colours run between: Span the lowest and highest value shown, FromZero 0 and the
// largest, CentredOnZero minus and plus the largest magnitude. A map without values, or whose values are
// all equal, still gets a range of non-zero width.
struct MapRange {
    double low = 0;
    double high = 1;
};
MapRange RangeOf(const TuningMap& map);

// The colour of a value on the map's scale; values outside the range take the colour of its end.
Rgb ColourOf(double value, MapScale scale, const MapRange& range);
// The colour of a node without a value.
inline constexpr Rgb kNoValueColour{160, 160, 160};

// Black or white, whichever reads better on this background.
Rgb TextColourOn(Rgb background);

// A value on the legend: where it sits (0 at the low end, 1 at the high end) and its text.
struct LegendTick {
    double position = 0;
    std::string text;
};
// Both ends, the middle and the quarters between, as text with the map's decimals; a CentredOnZero
// scale always has its middle tick at 0.
std::vector<LegendTick> LegendTicks(const TuningMap& map, const MapRange& range);

// A value as its cell shows it: rounded to the map's decimals, a minus sign for negatives, "∞" for
// an infinite value.
std::string CellText(double value, int decimals);

}  // namespace nimbra::tuning
