// After a seek of the player, PEAK and JITTER show what playing the recording through would have shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/views/array/array_analysis_test_support.h"
#include "views/array/array_analysis.h"

namespace nimbra {
namespace {

constexpr int kColumns = 4;
constexpr int kRows = 3;
using Frame = std::vector<std::int32_t>;  // kColumns × kRows samples, row by row

enum class Mode { Plain, Peak, Jitter };

struct Case {
    const char* name;
    Mode mode;
    // Index into `frames` of the frame the player ends on; both runs stop there, so it must be
    // below `frames.size()`.
    std::int32_t offset;
    std::vector<Frame> frames;
    std::size_t shown;  // the frame the player moved to, from 0
};

// Holds the state, the analysis and the cell options of one run. The constructor sets the
// acquisition geometry to the whole 4 × 3 array with no offset, so every sample of a frame falls
// in the analysed window. It then switches on the case's mode, where Plain switches on neither,
// and sets the offset.
class Cycles {
  public:
    Cycles(const Case& c) {
        state.SetInitialValues();
        state.Modify([](AcquisitionData& data) {
            data.geometry = {.arraySampleWidth = 2,
                             .arrayColumns = kColumns,
                             .arrayRows = kRows,
                             .arrayColumnOffset = 0,
                             .arrayRowOffset = 0,
                             .arrayWindowColumns = kColumns,
                             .arrayWindowRows = kRows};
        });
        if (c.mode == Mode::Peak) analysis.SetPeakMode(true, state);
        if (c.mode == Mode::Jitter) analysis.SetJitterMode(true, state);
        analysis.SetOffset(c.offset);
        options.displayChannels = true;
    }
    // Copies only the frame's samples into the front of `rawArray`; any cells after them keep
    // whatever was there before.
    void Show(const Frame& frame) {
        state.Modify(
            [&](AcquisitionData& data) { std::copy(frame.begin(), frame.end(), data.rawArray.begin()); });
    }
    // A refresh cycle as the view's thread runs it, on the frame shown.
    void Cycle(const Frame& frame) {
        // The order matters: the frame must be in the state before ReadRawFrame takes it, and
        // UpdateGrid works from what was read.
        Show(frame);
        analysis.ReadRawFrame(state);
        analysis.UpdateGrid(options);
    }

    AcquisitionState state;
    // The analysis is opened with the same 4 × 3 size as the geometry set in the constructor.
    ArrayAnalysis analysis{ArrayAnalysis::Opening{.colorRange = 400, .columns = kColumns, .rows = kRows}};
    CellOptions options;
};

// Per-cell lowest and highest samples over frames 0 to `last`, both ends included. Until `any` is
// set, the first frame seeds both bounds. For example, quiet then swing gives cell 0 a lowest of
// 100 and a highest of 140. Cells past a frame's 12 samples stay 0 because `raw` starts zeroed.
CellExtremes ExtremesUpTo(const std::vector<Frame>& frames, std::size_t last) {
    CellExtremes extremes;
    for (std::size_t f = 0; f <= last; ++f) {
        std::array<std::int32_t, kRawArrayCells> raw{};
        std::copy(frames[f].begin(), frames[f].end(), raw.begin());
        for (std::size_t i = 0; i < kRawArrayCells; ++i) {
            extremes.lowest[i] = extremes.any ? std::min(extremes.lowest[i], raw[i]) : raw[i];
            extremes.highest[i] = extremes.any ? std::max(extremes.highest[i], raw[i]) : raw[i];
        }
        extremes.any = true;
    }
    return extremes;
}

void ExpectSameGrid(const GridModel& sought, const GridModel& played) {
    // ASSERT rather than EXPECT, so that a size mismatch ends this helper before the loop indexes
    // cells one grid lacks.
    ASSERT_EQ(sought.RowCount(), played.RowCount());
    ASSERT_EQ(sought.ColumnCount(), played.ColumnCount());
    for (int row = 0; row < played.RowCount(); ++row)
        for (int column = 0; column < played.ColumnCount(); ++column) {
            SCOPED_TRACE(::testing::Message() << "grid cell " << row << ", " << column);
            EXPECT_EQ(sought.Cell(row, column).text, played.Cell(row, column).text);
            EXPECT_EQ(sought.Cell(row, column).background, played.Cell(row, column).background);
            EXPECT_EQ(sought.Cell(row, column).textColour, played.Cell(row, column).textColour);
        }
}

TEST(ArrayExtremesTest, AfterASeekTheFiguresAreThoseOfPlayingThroughEveryFrame) {
    const Frame quiet = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};
    const Frame swing = {140, 150, 330, 380, 500, 640, 690, 830, 905, 980, 1190, 1200};
    const Frame spike = {900, 990, 300, 400, 500, 600, 2000, 800, 900, 1000, 1100, 3000};
    const Frame below = {-50, -300, 0, 5, -1, 2, -7, 0, 3, -2, 1, -9};
    const Frame high = {1500, 1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511};
    const Frame higher = {1600, 1501, 1490, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511};
    const std::vector<Case> cases = {
        {"PEAK, sought back before a spike", Mode::Peak, 0, {quiet, swing, quiet, spike, quiet}, 2},
        {"PEAK, sought forward over a spike", Mode::Peak, 0, {quiet, spike, swing, quiet}, 3},
        {"PEAK with an offset", Mode::Peak, 25, {quiet, swing, spike}, 1},
        {"PEAK with a negative offset", Mode::Peak, -120, {quiet, swing, spike}, 2},
        {"PEAK of values at and below zero", Mode::Peak, 0, {below, quiet}, 0},
        {"PEAK at the first frame", Mode::Peak, 0, {swing, spike}, 0},
        {"JITTER, sought back before a spike", Mode::Jitter, 0, {quiet, swing, quiet, spike, quiet}, 2},
        {"JITTER, sought forward over a spike", Mode::Jitter, 0, {quiet, spike, swing, quiet}, 3},
        {"JITTER of values at and below zero", Mode::Jitter, 0, {below, swing, below}, 2},
        // Ranges count from the mode's starting bounds of -1000 and 1000, whatever the samples.
        {"JITTER of samples above 1000", Mode::Jitter, 0, {high, higher, high}, 1},
        {"JITTER at the first frame", Mode::Jitter, 0, {swing, spike}, 0},
        {"neither mode", Mode::Plain, 0, {quiet, spike, swing}, 1},
    };
    // `played` steps through frames 0 to `shown` only. `sought` steps through every frame, later
    // ones included, then gets the extremes of frames 0 to `shown` handed over. Both must end with
    // the same display, figures, run maximum and grid. In the first case, the spike at index 3 has
    // been through `sought` but lies outside ExtremesUpTo(…, 2).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cycles played(c);
        for (std::size_t f = 0; f <= c.shown; ++f) played.Cycle(c.frames[f]);

        // Played through the whole recording first, then moved to the frame.
        Cycles sought(c);
        for (const Frame& frame : c.frames) sought.Cycle(frame);
        // The shown frame is read once before TakeExtremes and then once more in a full cycle, so
        // the grid is rebuilt after the handed-over extremes are in place.
        sought.Show(c.frames[c.shown]);
        sought.analysis.ReadRawFrame(sought.state);
        sought.analysis.TakeExtremes(ExtremesUpTo(c.frames, c.shown));
        sought.Cycle(c.frames[c.shown]);

        const std::span<const std::int32_t> soughtShown = sought.analysis.Display();
        const std::span<const std::int32_t> playedShown = played.analysis.Display();
        EXPECT_TRUE(std::equal(soughtShown.begin(), soughtShown.end(), playedShown.begin()));
        EXPECT_EQ(sought.analysis.Figures(), played.analysis.Figures());
        EXPECT_EQ(sought.analysis.RunMax(), played.analysis.RunMax());
        ExpectSameGrid(sought.analysis.Grid(), played.analysis.Grid());
    }
}

// Only cells 0 and 2 change between the two frames, by 40 and 60, so the ranges add up to 100.
// Over 12 cells the integer average is 100 / 12 = 8. `sought` never runs a cycle: it only shows
// the last frame and takes the extremes before the average is taken.
TEST(ArrayExtremesTest, JitterRangesAfterASeekGiveTheAverage) {
    // The case is used only for its mode and offset; its frame list is left empty.
    const Case c{"JITTER", Mode::Jitter, 0, {}, 0};
    const std::vector<Frame> frames = {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120},
                                       {50, 20, 90, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
    Cycles played(c);
    for (const Frame& frame : frames) played.Cycle(frame);
    Cycles sought(c);
    sought.Show(frames.back());
    sought.analysis.TakeExtremes(ExtremesUpTo(frames, 1));
    played.analysis.TakeJitterAverage();
    sought.analysis.TakeJitterAverage();
    EXPECT_EQ(played.analysis.JitterAverage(), 100u / 12);
    EXPECT_EQ(sought.analysis.JitterAverage(), played.analysis.JitterAverage());
    EXPECT_EQ(sought.analysis.Figures().averageText, played.analysis.Figures().averageText);
}

}  // namespace
}  // namespace nimbra
