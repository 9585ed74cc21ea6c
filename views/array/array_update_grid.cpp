/*
 * Turns the analysis's per-cell values into the grid's data cells. Depending on the mode a cell
 * shows its value plus the offset, the highest value seen or the widest spread seen, and a growing
 * maximum rewrites the summary texts. Colours come from the value inside the device's window, then
 * from the user's rules in order.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "palette/int32_wrap.h"
#include "views/array/array_analysis.h"
#include "views/array/decimal_text.h"

namespace nimbra {

namespace {

// Whether the data cell lies in the part of the array the device reports colours for.
bool InsideDeviceWindow(const ArrayGeometry& geometry, std::int32_t row, std::int32_t column) {
    // 64-bit, so that an offset plus a window size cannot overflow.
    const std::int64_t firstColumn = geometry.arrayColumnOffset;
    const std::int64_t firstRow = geometry.arrayRowOffset;
    return column >= firstColumn && column < firstColumn + geometry.arrayWindowColumns && row >= firstRow &&
           row < firstRow + geometry.arrayWindowRows;
}

bool RuleMatches(const ColourRule& rule, std::int32_t shown) {
    switch (rule.kind) {
        case ColourRule::Kind::Big:
            // Comparisons are strict: a value equal to the threshold matches neither kind.
            return rule.threshold < shown;
        case ColourRule::Kind::Small:
            return shown < rule.threshold;
        case ColourRule::Kind::None:
            break;
    }
    return false;
}

std::string CellText(std::int32_t shown, bool displayChannels) {
    // Two spaces show no ink, so the mask lookup gives nothing and no text is drawn.
    if (!displayChannels) return "  ";
    // Twelve characters hold any int32; the longest, -2147483648, takes 11.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, shown).ptr;
    return std::string(digits, end);
}

// How many times the largest range exceeds the average, in whole dB.
std::int32_t JitterDecibels(std::int32_t runMax, std::uint32_t jitterAverage) {
    // The integer ratio is truncated before the logarithm: runMax 1000 over average 10 gives 20 ×
    // log10(100) = 40 dB, and a ratio of 0 returns 0 because log10(0) is undefined.
    const std::uint32_t ratio = static_cast<std::uint32_t>(runMax) / jitterAverage;
    if (ratio == 0) return 0;
    return static_cast<std::int32_t>(20.0 * std::log10(static_cast<double>(ratio)));
}

}  // namespace

void ArrayAnalysis::GatherPeak(std::size_t cell, std::int32_t value) {
    // A cell's shown value only rises, and the maximum text is rewritten only when the run's
    // maximum grows.
    if (display_[cell] < value) {
        display_[cell] = value;
        if (runMax_ < value) {
            runMax_ = value;
            AssignDecimal(figures_.maxText, runMax_);
        }
    }
}

void ArrayAnalysis::GatherJitter(std::size_t cell, std::int32_t lowest, std::int32_t highest) {
    jitterMax_[cell] = std::max(jitterMax_[cell], highest);
    jitterMin_[cell] = std::min(jitterMin_[cell], lowest);
    // The range uses wrapping arithmetic, so extremes far apart wrap rather than overflow.
    const std::int32_t range = WrappingAbs(WrappingSubtract(jitterMax_[cell], jitterMin_[cell]));
    if (jitterRange_[cell] < range) {
        display_[cell] = range;
        jitterRange_[cell] = range;
        if (runMax_ < range) {
            runMax_ = range;
            figures_.minText.assign("0");
            AssignDecimal(figures_.maxText, runMax_);
        }
    }
}

void ArrayAnalysis::TakeExtremes(const CellExtremes& extremes) {
    if (!peakMode_ && !jitterMode_) return;
    // The gathered state is reset on every call in these modes, even when no extremes arrived.
    ResetGathered();
    if (!extremes.any) return;
    const auto cells = static_cast<std::size_t>(columns_ * rows_);
    for (std::size_t i = 0; i < cells; ++i) {
        // Peak adds the offset; jitter takes the raw extremes, since an offset added to both would
        // cancel in the range.
        if (peakMode_)
            GatherPeak(i, WrappingAdd(extremes.highest[i], offset_));
        else
            GatherJitter(i, extremes.lowest[i], extremes.highest[i]);
    }
}

void ArrayAnalysis::UpdateGrid(const CellOptions& options) {
    for (std::int32_t row = 0; row < rows_; ++row) {
        for (std::int32_t column = 0; column < columns_; ++column) {
            const auto i = static_cast<std::size_t>(row * columns_ + column);
            if (peakMode_) {
                GatherPeak(i, WrappingAdd(values_[i], offset_));
            } else if (jitterMode_) {
                GatherJitter(i, values_[i], values_[i]);
            } else {
                display_[i] = WrappingAdd(values_[i], offset_);
            }

            const int gridRow = row + 1;
            const int gridColumn = column + 1;
            grid_.SetItemText(gridRow, gridColumn, CellText(display_[i], options.displayChannels));

            std::int32_t shown = display_[i];
            // Outside the device's window a cell keeps its colours; only the rules below repaint it.
            if (InsideDeviceWindow(geometry_, row, column)) {
                // Zero is raised to 1 before the colour lookup, and the raised value is also what
                // the rules below test.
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
