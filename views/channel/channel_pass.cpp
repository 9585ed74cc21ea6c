#include "views/channel/channel_pass.h"

#include <cstdio>
#include <limits>

namespace nimbra {
namespace {

// The device's cells may hold any int32: the channel arithmetic is 32-bit and wraps instead of
// overflowing.
std::int32_t WrappingCombine(std::int32_t high, std::int32_t low) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) * 256u +
                                     static_cast<std::uint32_t>(low));
}

std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The bar's position is the value's magnitude. The magnitude of INT32_MIN does not fit an int32; any
// magnitude that large lies above every range the bars can have, so INT32_MAX fills the bar just the same.
std::int32_t Magnitude(std::int32_t value) {
    if (value == std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::max();
    return value < 0 ? -value : value;
}

Rgb SignColour(std::int32_t value) {
    return value > 0 ? kPositiveBar : kNonPositiveBar;
}

// Hex shows the value's 32-bit pattern, so a negative value reads as its two's complement.
void AppendValueText(std::string& text, std::int32_t value, bool hex) {
    char digits[16];
    const int length = hex ? std::snprintf(digits, sizeof digits, "0x%04X", static_cast<unsigned>(value))
                           : std::snprintf(digits, sizeof digits, "%d", value);
    text.append(digits, static_cast<std::size_t>(length));
}

void SetSigned(BarUpdate& bar, std::int32_t value) {
    bar.refreshed = true;
    bar.position = Magnitude(value);
    bar.colourSet = true;
    bar.colour = SignColour(value);
}

}  // namespace

void RunChannelPass(std::span<const std::int32_t, kRawArrayCells> cells, std::int32_t declaredLength,
                    const ChannelOptions& options, const std::array<std::string, kChannelCount>& names,
                    ChannelPassResult& result) {
    for (BarUpdate& bar : result.bars) {
        bar.refreshed = false;
        bar.colourSet = false;
    }
    result.values.fill(0);
    result.hasValue.fill(false);
    result.valueCount = 0;

    const int step = options.wide ? 2 : 1;
    int channel = 0;
    for (int cell = 0; cell < kChannelCount * step; cell += step) {
        // Cells past the latest frame's declared length are not the frame's: their channels keep their bars.
        if (cell > declaredLength) continue;
        BarUpdate& bar = result.bars[static_cast<std::size_t>(channel)];

        if (options.delta && channel >= 24) {
            bar.refreshed = true;
            bar.text.assign("0");
            bar.position = 0;
            ++channel;
            continue;
        }
        if (options.delta && channel >= 16) {
            const std::int32_t difference =
                WrappingDifference(result.values[static_cast<std::size_t>(channel - 16)],
                                   result.values[static_cast<std::size_t>(channel - 8)]);
            bar.text.clear();
            AppendValueText(bar.text, difference, options.showHex);
            SetSigned(bar, difference);
            ++channel;
            continue;
        }

        const std::int32_t value = options.wide ? WrappingCombine(cells[static_cast<std::size_t>(cell)],
                                                                  cells[static_cast<std::size_t>(cell) + 1])
                                                : cells[static_cast<std::size_t>(cell)];
        result.values[static_cast<std::size_t>(channel)] = value;
        result.hasValue[static_cast<std::size_t>(channel)] = true;
        result.valueCount = channel + 1;

        bar.text.assign(names[static_cast<std::size_t>(channel)]);
        bar.text.append(" : ");
        AppendValueText(bar.text, value, options.showHex);
        SetSigned(bar, value);
        ++channel;
    }
}

}  // namespace nimbra
