#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/replay_source.h"
#include "palette/cell_colours.h"
#include "palette/rgb.h"
#include "views/array/grid_model.h"

namespace nimbra {

inline constexpr Rgb kRuleDefaultColour{100, 100, 100};

// One of the three colour rules: "Big" paints cells above its number, "Small" cells below it.
struct ColourRule {
    enum class Kind { None, Big, Small };
    Kind kind = Kind::None;
    std::int32_t threshold = 0;
    Rgb colour = kRuleDefaultColour;
};

// The window's choices that every grid update reads.
struct CellOptions {
    bool whiteMinus = false;
    bool invert = false;
    bool displayChannels = false;
    std::array<ColourRule, 3> rules{};
};

// Square cell size that fits `columns` + 1 by `rows` + 1 cells into the pixel area.
std::int32_t CellSize(std::int32_t gridWidth, std::int32_t gridHeight, std::int32_t columns,
                      std::int32_t rows);

// A box's text read as a signed decimal number with optional leading blanks; 0 when it starts with none.
std::int32_t LeadingDecimal(std::string_view text);

// The texts of the boxes the analysis fills.
struct ArrayFigures {
    std::string minText = "0";
    std::string maxText = "255";
    std::string jitterText;
    std::string averageText;
    std::string infoText;
    friend bool operator==(const ArrayFigures&, const ArrayFigures&) = default;
};

inline constexpr std::int32_t kArrayGridWidth = 715;
inline constexpr std::int32_t kArrayGridHeight = 440;

// What the window paints after a cycle: the grid, the boxes and what the overlay reads.
struct ArraySnapshot {
    GridModel grid;
    ArrayFigures figures;
    std::array<std::int32_t, kRawArrayCells> display{};
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t frameMax = 0;
    std::int32_t plotLeft = 0;
    std::int32_t plotTop = 0;
    std::int32_t plotWidth = kArrayGridWidth;
    std::int32_t plotHeight = kArrayGridHeight;
    // When the newest input these values come from arrived.
    InputClock::time_point newestInput{};
};

// The array view's analysis: one frame of values in, shown values, cell colours, rules and figures
// out. Not thread-safe by itself: the window serialises its refresh cycles and its handlers.
class ArrayAnalysis {
  public:
    struct Opening {
        std::int32_t colorRange = 400;
        std::int32_t columns = 21;
        std::int32_t rows = 13;
    };
    // Lays out the grid and clears the analysis; the shared state is left alone.
    explicit ArrayAnalysis(Opening opening);

    // Data steps. The raw step copies what it needs from the state in one look under its lock.
    void ReadRawFrame(const AcquisitionState& state);
    // The reply step prints the reply's data to the console, as the device sent it. The geometry
    // (the device's window of coloured cells) is the shared state's, read by the caller; `arrived` is
    // when the reply was complete.
    void ReadReplyFrame(std::string_view replyText, bool sixteenBit, const ArrayGeometry& geometry,
                        ConsoleOutput& console, InputClock::time_point arrived = {});
    // Whether the last raw step laid the grid out for a new geometry. Its information text then shows the
    // geometry, and the next cycle's shows the touch points instead, even over the same frame; any other
    // cycle leaves everything as it was when the next one reads the same frame with the same options.
    bool LaidOutByLastRead() const { return laidOutByLastRead_; }
    void UpdateGrid(const CellOptions& options);

    void ClearAnalysis(AcquisitionState& state);
    // The window's last opening steps: the analysis cleared, then touches mapped onto the whole grid area
    // of an 800 × 480 panel until the device tells its panel size or the grid is laid out again.
    void FinishOpening(AcquisitionState& state);
    void SetPeakMode(bool on, AcquisitionState& state);
    void SetJitterMode(bool on, AcquisitionState& state);
    bool PeakMode() const { return peakMode_; }
    bool JitterMode() const { return jitterMode_; }
    // After a seek of the player: PEAK's or JITTER's figures become those that every frame up to the
    // one shown would have left, played through with the mode on, from each cell's lowest and highest
    // value over those frames. The grid's cells are the ones laid out now: read the shown frame first.
    // Nothing changes with neither mode on.
    void TakeExtremes(const CellExtremes& extremes);
    // AVRAGE: the mean jitter range of all cells.
    void TakeJitterAverage();
    void SetOffset(std::int32_t offset) { offset_ = offset; }
    void SetColorRange(std::int32_t colorRange);

    // SAVE: one line per data row, each value preceded by a comma, lines ended by CR LF.
    std::string ShownValuesCsv() const;

    void CopyTo(ArraySnapshot& snapshot) const;
    const GridModel& Grid() const { return grid_; }
    const ArrayFigures& Figures() const { return figures_; }
    std::span<const std::int32_t, kRawArrayCells> Display() const { return display_; }
    std::span<const std::int32_t, kRawArrayCells> Values() const { return values_; }
    std::int32_t Columns() const { return columns_; }
    std::int32_t Rows() const { return rows_; }
    std::int32_t FrameMax() const { return frameMax_; }
    std::int32_t RunMax() const { return runMax_; }
    std::uint32_t JitterAverage() const { return jitterAverage_; }

  private:
    void LayoutGrid();
    // Everything of ClearAnalysis but the shared state's touch history.
    void ResetCells();
    // What PEAK and JITTER gather over frames, back to where a clear leaves them.
    void ResetGathered();
    // One cell's value (offset added) for PEAK, or its lowest and highest samples for JITTER.
    void GatherPeak(std::size_t cell, std::int32_t value);
    void GatherJitter(std::size_t cell, std::int32_t lowest, std::int32_t highest);

    std::array<std::int32_t, kRawArrayCells> values_{};
    std::array<std::int32_t, kRawArrayCells> display_{};
    std::array<std::int32_t, kRawArrayCells> jitterMax_{};
    std::array<std::int32_t, kRawArrayCells> jitterMin_{};
    std::array<std::int32_t, kRawArrayCells> jitterRange_{};
    std::int32_t columns_ = 21;
    std::int32_t rows_ = 13;
    std::int32_t colorRange_ = 400;
    std::int32_t offset_ = 0;
    std::int32_t frameMin_ = 65535;
    std::int32_t frameMax_ = 0;
    std::int32_t runMax_ = 0;
    bool peakMode_ = false;
    bool jitterMode_ = false;
    std::uint32_t jitterAverage_ = 0;
    bool laidOutByLastRead_ = false;
    InputClock::time_point newestInput_{};
    ArrayGeometry geometry_;
    GridModel grid_;
    ArrayFigures figures_;
    std::int32_t plotLeft_ = 0;
    std::int32_t plotTop_ = 0;
    std::int32_t plotWidth_ = kArrayGridWidth;
    std::int32_t plotHeight_ = kArrayGridHeight;
};

}  // namespace nimbra
