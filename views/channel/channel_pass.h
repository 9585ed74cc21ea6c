#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "link/acquisition_state.h"
#include "palette/rgb.h"

namespace nimbra {

inline constexpr int kChannelCount = 32;

inline constexpr Rgb kPositiveBar{255, 100, 100};
inline constexpr Rgb kNonPositiveBar{100, 100, 255};

// What the channel view's check boxes say for one pass.
struct ChannelOptions {
    bool wide = true;  // 16-bit channels from two cells
    bool showHex = false;
    bool delta = false;
};

// A bar's new text, position and, when set, colour; a bar the pass did not refresh keeps what it had.
struct BarUpdate {
    bool refreshed = false;
    std::string text;
    std::int32_t position = 0;  // the magnitude, never negative
    bool colourSet = false;
    Rgb colour;
};

// One pass over the channels: the bars, and the plain channel values (not the deltas) in channel order,
// which go to the graph windows and the raw CSV row.
struct ChannelPassResult {
    std::array<BarUpdate, kChannelCount> bars;
    std::array<std::int32_t, kChannelCount> values{};
    std::array<bool, kChannelCount> hasValue{};
    // Channels with a plain value, 0 … valueCount - 1.
    int valueCount = 0;
};

// Computes one pass from the first cells of the raw array and the latest frame's declared length:
// channel ch comes from cell i = ch × (wide ? 2 : 1), while i ≤ declaredLength.
void RunChannelPass(std::span<const std::int32_t, kRawArrayCells> cells, std::int32_t declaredLength,
                    const ChannelOptions& options, const std::array<std::string, kChannelCount>& names,
                    ChannelPassResult& result);

}  // namespace nimbra
