#include "views/tuning/tuning_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "tools/noise/heat_map.h"

namespace nimbra::tuning {

namespace {

// Decimals beyond this say nothing about a touch panel and only make the texts longer.
constexpr int kMostDecimals = 6;
constexpr const char* kInfinity = "\u221E";

struct FiniteExtremes {
    double lowest = 0;
    double highest = 0;
    double largestMagnitude = 0;
    bool any = false;
};

// Infinite values are left out: they take the colour of the range's top or bottom end, and the rest of
// the map keeps its shades.
FiniteExtremes ExtremesOf(const std::vector<std::optional<double>>& values) {
    FiniteExtremes extremes;
    for (const std::optional<double>& value : values) {
        if (!value || !std::isfinite(*value)) continue;
        if (!extremes.any) {
            extremes.lowest = extremes.highest = *value;
            extremes.any = true;
        }
        extremes.lowest = std::min(extremes.lowest, *value);
        extremes.highest = std::max(extremes.highest, *value);
        extremes.largestMagnitude = std::max(extremes.largestMagnitude, std::abs(*value));
    }
    return extremes;
}

}  // namespace

MapRange RangeOf(const TuningMap& map) {
    const FiniteExtremes extremes = ExtremesOf(map.values);
    switch (map.scale) {
        case MapScale::Span:
            if (!extremes.any) return {};
            // All equal: the map is as calm as it can be, so every node shows the lowest, palest shade.
            if (extremes.highest == extremes.lowest) return {extremes.lowest, extremes.lowest + 1};
            return {extremes.lowest, extremes.highest};
        case MapScale::FromZero:
            return {0, extremes.highest > 0 ? extremes.highest : 1};
        case MapScale::CentredOnZero: {
            const double magnitude = extremes.largestMagnitude > 0 ? extremes.largestMagnitude : 1;
            return {-magnitude, magnitude};
        }
    }
    return {};
}

Rgb ColourOf(double value, MapScale scale, const MapRange& range) {
    if (std::isnan(value)) return kNoValueColour;
    const double width = range.high - range.low;
    switch (scale) {
        case MapScale::Span:
            return noise::HeatMapColour(width > 0 ? std::clamp((value - range.low) / width, 0.0, 1.0)
                                                  : (value > range.low ? 1.0 : 0.0));
        case MapScale::FromZero:
            return noise::HeatMapColour(range.high > 0 ? std::clamp(value / range.high, 0.0, 1.0)
                                                       : (value > 0 ? 1.0 : 0.0));
        case MapScale::CentredOnZero:
            return noise::HeatMapColour(range.high > 0 ? value / range.high : (value > 0) - (value < 0));
    }
    return kNoValueColour;
}

Rgb TextColourOn(Rgb background) {
    // Perceived brightness, weighted as the eye weighs the three primaries (ITU-R BT.601).
    const int brightness = 299 * background.red + 587 * background.green + 114 * background.blue;
    return brightness >= 128 * 1000 ? kBlack : kWhite;
}

std::vector<LegendTick> LegendTicks(const TuningMap& map, const MapRange& range) {
    std::vector<LegendTick> ticks;
    const std::string highText = CellText(range.high, map.decimals);
    for (int tick = 0; tick < noise::kHeatMapTicks; ++tick) {
        const double position = static_cast<double>(tick) / (noise::kHeatMapTicks - 1);
        const bool middle = 2 * tick == noise::kHeatMapTicks - 1;
        const double value = middle && map.scale == MapScale::CentredOnZero
                                 ? 0.0
                                 : range.low + position * (range.high - range.low);
        std::string text = CellText(value, map.decimals);
        // A narrow range rounds neighbouring ticks to the same text: the legend names each value once,
        // and always both ends.
        const bool end = tick == 0 || tick == noise::kHeatMapTicks - 1;
        if (!end && (text == ticks.back().text || text == highText)) continue;
        ticks.push_back({position, std::move(text)});
    }
    return ticks;
}

std::string CellText(double value, int decimals) {
    if (std::isnan(value)) return {};
    if (std::isinf(value)) return value > 0 ? kInfinity : std::string("-") + kInfinity;
    // Room for the largest double written out in full, its sign, point and decimals.
    char digits[std::numeric_limits<double>::max_exponent10 + kMostDecimals + 8];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                       std::clamp(decimals, 0, kMostDecimals));
    if (written.ec != std::errc()) return {};
    std::string_view text(digits, static_cast<std::size_t>(written.ptr - digits));
    // A small negative value rounds to zero, which has no sign.
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string_view::npos)
        text.remove_prefix(1);
    return std::string(text);
}

}  // namespace nimbra::tuning
