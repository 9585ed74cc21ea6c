/*
 * Holds the array view's per-cell state and resets it in layers. ResetGathered clears what PEAK
 * and JITTER collect, ResetCells also zeroes the values and rebuilds the grid, and ClearAnalysis
 * adds the shared touch history on top of that. The constructor and FinishOpening set the touch
 * plotting area, and CopyTo copies what the window paints into a snapshot.
 */
#include "views/array/array_analysis.h"

#include <algorithm>

#include "views/array/cell_capacity.h"
#include "views/array/decimal_text.h"

namespace nimbra {

namespace {

constexpr std::int32_t kJitterMaxStart = -1000;
constexpr std::int32_t kJitterMinStart = 1000;
constexpr std::int32_t kLowestColorRange = 1;
constexpr std::int32_t kHighestColorRange = 1000;
constexpr std::int32_t kOpeningPanelWidth = 800;
constexpr std::int32_t kOpeningPanelHeight = 480;

}  // namespace

ArrayAnalysis::ArrayAnalysis(Opening opening) {
    // The value is clamped into 1..1000, so 0 becomes 1 and 5000 becomes 1000.
    SetColorRange(opening.colorRange);
    // Sizes from the settings file that no grid can have give the default grid instead.
    if (FitsCellArrays(opening.columns, opening.rows)) {
        columns_ = opening.columns;
        rows_ = opening.rows;
    }
    ResetCells();
    // Touch positions map onto the whole grid area until the next layout.
    plotWidth_ = kArrayGridWidth;
    plotHeight_ = kArrayGridHeight;
}

void ArrayAnalysis::ResetCells() {
    values_.fill(0);
    ResetGathered();
    // The grid's items are dropped before LayoutGrid lays the grid out again.
    grid_.DeleteAllItems();
    LayoutGrid();
}

void ArrayAnalysis::ResetGathered() {
    display_.fill(0);
    runMax_ = 0;
    jitterRange_.fill(0);
    // The lowest value starts at kJitterMinStart and the highest at kJitterMaxStart, so after a
    // reset each cell's lowest begins above its highest.
    jitterMin_.fill(kJitterMinStart);
    jitterMax_.fill(kJitterMaxStart);
}

void ArrayAnalysis::ClearAnalysis(AcquisitionState& state) {
    state.ClearTouchHistory();
    ResetCells();
    state.ClearTouchHistory();
}

void ArrayAnalysis::FinishOpening(AcquisitionState& state) {
    ClearAnalysis(state);
    plotWidth_ = kArrayGridWidth;
    plotHeight_ = kArrayGridHeight;
    state.Modify([](AcquisitionData& data) {
        data.screenSizeX = kOpeningPanelWidth;
        data.screenSizeY = kOpeningPanelHeight;
    });
}

void ArrayAnalysis::SetPeakMode(bool on, AcquisitionState& state) {
    peakMode_ = on;
    if (!on) return;
    // PEAK and JITTER exclude each other; switching a mode off keeps what it gathered.
    jitterMode_ = false;
    ClearAnalysis(state);
}

void ArrayAnalysis::SetJitterMode(bool on, AcquisitionState& state) {
    jitterMode_ = on;
    if (!on) return;
    ClearAnalysis(state);
    peakMode_ = false;
}

void ArrayAnalysis::SetColorRange(std::int32_t colorRange) {
    colorRange_ = std::clamp(colorRange, kLowestColorRange, kHighestColorRange);
}

void ArrayAnalysis::TakeJitterAverage() {
    // Only the columns_ × rows_ cells in use count; ranges 2, 4 and 7 give 13 / 3 = 4, truncated,
    // and no cells give 0.
    const auto cells = static_cast<std::uint32_t>(columns_ * rows_);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < cells; ++i) sum += static_cast<std::uint32_t>(jitterRange_[i]);
    jitterAverage_ = cells == 0 ? 0 : sum / cells;
    AssignDecimal(figures_.averageText, jitterAverage_);
}

void ArrayAnalysis::CopyTo(ArraySnapshot& snapshot) const {
    snapshot.grid = grid_;
    snapshot.figures = figures_;
    snapshot.display = display_;
    snapshot.columns = columns_;
    snapshot.rows = rows_;
    snapshot.frameMax = frameMax_;
    snapshot.plotLeft = plotLeft_;
    snapshot.plotTop = plotTop_;
    snapshot.plotWidth = plotWidth_;
    snapshot.plotHeight = plotHeight_;
    snapshot.newestInput = newestInput_;
}

}  // namespace nimbra
