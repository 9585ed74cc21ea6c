#include <charconv>
#include <cmath>

#include "palette/int32_wrap.h"
#include "views/array/array_analysis.h"
#include "views/array/decimal_text.h"

namespace nimbra {

namespace {

// Whether the data cell lies in the part of the array the device reports colours for.
bool InsideDeviceWindow(const ArrayGeometry& geometry, std::int32_t row, std::int32_t column) {
    const std::int64_t firstColumn = geometry.arrayColumnOffset;
    const std::int64_t firstRow = geometry.arrayRowOffset;
    return column >= firstColumn && column < firstColumn + geometry.arrayWindowColumns && row >= firstRow &&
           row < firstRow + geometry.arrayWindowRows;
}

bool RuleMatches(const ColourRule& rule, std::int32_t shown) {
    switch (rule.kind) {
        case ColourRule::Kind::Big:
            return rule.threshold < shown;
        case ColourRule::Kind::Small:
            return shown < rule.threshold;
        case ColourRule::Kind::None:
            break;
    }
    return false;
}

std::string CellText(std::int32_t shown, bool displayChannels) {
    if (!displayChannels) return "  ";
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, shown).ptr;
    return std::string(digits, end);
}

// How many times the largest range exceeds the average, in whole dB.
std::int32_t JitterDecibels(std::int32_t runMax, std::uint32_t jitterAverage) {
    const std::uint32_t ratio = static_cast<std::uint32_t>(runMax) / jitterAverage;
    if (ratio == 0) return 0;
    return static_cast<std::int32_t>(20.0 * std::log10(static_cast<double>(ratio)));
}

}  // namespace

void ArrayAnalysis::UpdateGrid(const CellOptions& options) {
    for (std::int32_t row = 0; row < rows_; ++row) {
        for (std::int32_t column = 0; column < columns_; ++column) {
            const auto i = static_cast<std::size_t>(row * columns_ + column);
            if (peakMode_) {
                const std::int32_t value = WrappingAdd(values_[i], offset_);
                if (display_[i] < value) {
                    display_[i] = value;
                    if (runMax_ < value) {
                        runMax_ = value;
                        AssignDecimal(figures_.maxText, runMax_);
                    }
                }
            } else if (jitterMode_) {
                const std::int32_t sample = values_[i];
                jitterMax_[i] = std::max(jitterMax_[i], sample);
                jitterMin_[i] = std::min(jitterMin_[i], sample);
                const std::int32_t range = WrappingAbs(WrappingSubtract(jitterMax_[i], jitterMin_[i]));
                if (jitterRange_[i] < range) {
                    display_[i] = range;
                    jitterRange_[i] = range;
                    if (runMax_ < range) {
                        runMax_ = range;
                        figures_.minText.assign("0");
                        AssignDecimal(figures_.maxText, runMax_);
                    }
                }
            } else {
                display_[i] = WrappingAdd(values_[i], offset_);
            }

            const int gridRow = row + 1;
            const int gridColumn = column + 1;
            grid_.SetItemText(gridRow, gridColumn, CellText(display_[i], options.displayChannels));

            std::int32_t shown = display_[i];
            // Outside the device's window a cell keeps its colours; only the rules below repaint it.
            if (InsideDeviceWindow(geometry_, row, column)) {
                if (shown == 0) shown = 1;
                const CellColours colours =
                    ColoursForValue(shown, colorRange_, options.whiteMinus, options.invert);
                grid_.SetCellColours(gridRow, gridColumn, colours.background, colours.text);
            }
            // Later rules override earlier ones; the text keeps its colour.
            for (const ColourRule& rule : options.rules)
                if (RuleMatches(rule, shown)) grid_.SetItemBackground(gridRow, gridColumn, rule.colour);
        }
    }

    if (jitterMode_ && jitterAverage_ != 0)
        AssignDecimal(figures_.jitterText, JitterDecibels(runMax_, jitterAverage_));
}

}  // namespace nimbra
