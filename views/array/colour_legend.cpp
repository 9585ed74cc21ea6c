#include "views/array/colour_legend.h"

#include <algorithm>

#include "palette/cell_colours.h"

namespace nimbra {

namespace {

// A cell's shade level is |value| × (1001 − colour range) / 255, and only its low 8 bits colour the
// cell: the shades start again from white each time that product passes a multiple of 256 × 255.
constexpr std::int64_t kCycleProduct = 256 * 255;
constexpr int kCyclesEachSide = 2;

// The smallest value whose shade is the first of cycle `cycle` (cycle 0 starts at 0).
std::int64_t CycleStart(int cycle, std::int64_t spread) {
    return (cycle * kCycleProduct + spread - 1) / spread;
}

// How many values one cycle spans, to a tenth: the cycles start at whole values, so they alternate
// between the two whole numbers around it.
std::string CycleLengthText(std::int64_t spread) {
    const std::int64_t tenths = (10 * kCycleProduct + spread / 2) / spread;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text;
}

}  // namespace

ColourLegend::ColourLegend(std::int32_t colorRange, bool whiteMinus, bool invert, int cycleWidth) {
    const std::int32_t range = std::clamp(colorRange, 1, 1000);
    const std::int64_t spread = 1001 - range;
    const int width = std::max(cycleWidth, 1);
    const int half = kCyclesEachSide * width;
    colours_.resize(static_cast<std::size_t>(2 * half));
    // Each cycle's pixels hold values from its first to just before the next one's first, so the
    // shades start again exactly at the marks; the negative half mirrors the positive one.
    for (int along = 0; along < half; ++along) {
        const int cycle = along / width;
        const std::int64_t start = CycleStart(cycle, spread);
        const std::int64_t next = CycleStart(cycle + 1, spread);
        const auto value = static_cast<std::int32_t>(start + (along % width) * (next - start) / width);
        colours_[static_cast<std::size_t>(half + along)] =
            ColoursForValue(value, range, whiteMinus, invert).background;
        // Zero is coloured as 1: its mirror is -1.
        colours_[static_cast<std::size_t>(half - 1 - along)] =
            ColoursForValue(-std::max(value, 1), range, whiteMinus, invert).background;
    }

    if (whiteMinus) {
        marks_.push_back({.x = half / 2, .text = "< 0", .tick = false});
    } else {
        for (int cycle = kCyclesEachSide; cycle >= 1; --cycle)
            marks_.push_back(
                {.x = half - cycle * width, .text = "-" + std::to_string(CycleStart(cycle, spread))});
    }
    marks_.push_back({.x = half, .text = "0"});
    for (int cycle = 1; cycle <= kCyclesEachSide; ++cycle)
        marks_.push_back({.x = half + cycle * width, .text = std::to_string(CycleStart(cycle, spread))});
    caption_ = "colours repeat every " + CycleLengthText(spread);
}

}  // namespace nimbra
