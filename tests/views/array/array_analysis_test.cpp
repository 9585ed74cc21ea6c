/*
 * Tests ArrayAnalysis, which turns raw frames from a shared AcquisitionState into a coloured grid
 * of cell values, the figure texts and a snapshot for painting. A fixture drives each cycle the
 * way the refresh thread does: ReadRawFrame takes the geometry, touches and raw values, then
 * UpdateGrid applies display options and colour rules. The tests cover the plain, PEAK and JITTER
 * modes, the offset, colour range limits, the device window, rule order, geometry changes and
 * 32-bit wrap-around. They also check the CSV export, and that another cycle over a settled frame
 * leaves every observable result unchanged.
 */
#include "views/array/array_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/link/recording_output.h"
#include "tests/views/array/array_analysis_test_support.h"

namespace nimbra {
namespace {

// Background and text colours the tests expect from the analysis; the three rule colours differ
// from each other so a test can tell which rule coloured a cell.
constexpr Rgb kHeaderGrey{100, 100, 100};
constexpr Rgb kRuleGreen{10, 200, 30};
constexpr Rgb kRuleBlue{40, 50, 250};
constexpr Rgb kRuleYellow{250, 240, 20};
// Number of data cells in the default 21-column, 13-row grid; raw cells from this index on lie
// beyond the grid.
constexpr int kDefaultCells = 21 * 13;

// Background ColoursForValue gives a shown value at colour range 400 with both flags off; the
// tests compare against it wherever no colour rule applies to a cell.
Rgb ValueColour(std::int32_t shown) {
    return ColoursForValue(shown, 400, false, false).background;
}

// Cycles run the way the refresh thread runs them: a raw frame from the shared state, then the grid.
class ArrayAnalysisTest : public ::testing::Test {
  protected:
    // The fixture's setters change only the shared state; nothing reaches the analysis until the
    // next ReadRawFrame.
    void SetValue(int cell, std::int32_t value) {
        state.Modify([&](AcquisitionData& data) { data.rawArray[static_cast<std::size_t>(cell)] = value; });
    }
    void SetAll(std::int32_t value) {
        state.Modify([&](AcquisitionData& data) { data.rawArray.fill(value); });
    }
    void SetGeometry(const ArrayGeometry& geometry) {
        state.Modify([&](AcquisitionData& data) { data.geometry = geometry; });
    }
    void SetTouch(std::int8_t numPoints, std::initializer_list<TouchPoint> points) {
        state.Modify([&](AcquisitionData& data) {
            data.currentTouch.numPoints = numPoints;
            std::copy(points.begin(), points.end(), data.currentTouch.points.begin());
        });
    }
    // ReadRawFrame must come before UpdateGrid: the grid is built from the frame the read took, so
    // swapping the calls would colour the previous frame.
    void Cycle() {
        analysis.ReadRawFrame(state);
        analysis.UpdateGrid(options);
    }
    // The grid cell that shows data cell (row, column).
    const GridCell& DataCell(int row, int column) const { return analysis.Grid().Cell(row + 1, column + 1); }
    // Index into the flat display array, which runs row by row across the columns.
    std::int32_t Shown(int cell) const { return analysis.Display()[static_cast<std::size_t>(cell)]; }
    ArraySnapshot Snapshot() const {
        ArraySnapshot snapshot;
        analysis.CopyTo(snapshot);
        return snapshot;
    }

    AcquisitionState state;
    // Opening is the layout the window gives at start-up: a 21 × 13 grid with 31-pixel cells.
    ArrayAnalysis analysis{ArrayAnalysis::Opening{}};
    CellOptions options;
};

// Checks a just-laid-out grid: one header row and one header column more than the data, two-digit
// numbers on grey headers, blank white data cells with black text, and every row and column the
// same cell size.
void ExpectFreshGrid(const GridModel& grid, int columns, int rows, int cellSize) {
    ASSERT_EQ(grid.ColumnCount(), columns + 1);
    ASSERT_EQ(grid.RowCount(), rows + 1);
    EXPECT_EQ(grid.Cell(0, 0).text, "");
    EXPECT_EQ(grid.Cell(0, 0).background, kWhite);
    for (int column = 1; column <= columns; ++column) {
        // Header numbers are padded to two digits, so column 7 reads "07" and column 12 reads
        // "12".
        EXPECT_EQ(grid.Cell(0, column).text, (column < 10 ? "0" : "") + std::to_string(column));
        EXPECT_EQ(grid.Cell(0, column).background, kHeaderGrey);
        EXPECT_EQ(grid.Cell(0, column).textColour, kWhite);
    }
    for (int row = 1; row <= rows; ++row) {
        EXPECT_EQ(grid.Cell(row, 0).text, (row < 10 ? "0" : "") + std::to_string(row));
        EXPECT_EQ(grid.Cell(row, 0).background, kHeaderGrey);
        EXPECT_EQ(grid.Cell(row, 0).textColour, kWhite);
    }
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            EXPECT_EQ(grid.Cell(row, column).text, "");
            EXPECT_EQ(grid.Cell(row, column).background, kWhite);
            EXPECT_EQ(grid.Cell(row, column).textColour, kBlack);
        }
    for (int column = 0; column <= columns; ++column) EXPECT_EQ(grid.ColumnWidth(column), cellSize);
    for (int row = 0; row <= rows; ++row) EXPECT_EQ(grid.RowHeight(row), cellSize);
}

// The plot starts one cell in from the top left, past the headers, and the figures start with the
// minimum and maximum texts set to "0" and "255" and the other three empty.
TEST_F(ArrayAnalysisTest, OpeningLaysOutTheGridOverTheWholeArea) {
    ExpectFreshGrid(analysis.Grid(), 21, 13, 31);
    const ArraySnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.plotLeft, 31);
    EXPECT_EQ(snapshot.plotTop, 31);
    EXPECT_EQ(snapshot.plotWidth, 715);
    EXPECT_EQ(snapshot.plotHeight, 440);
    EXPECT_EQ(snapshot.figures, (ArrayFigures{"0", "255", "", "", ""}));
}

// The window's last opening steps clear the analysis, whose layout maps touches onto the cells alone
// (651 × 403), and only then map them onto the whole area of an 800 × 480 panel.
TEST_F(ArrayAnalysisTest, FinishingTheOpeningMapsTouchesOntoTheWholeAreaAfterTheClear) {
    SetAll(7);
    Cycle();
    state.Modify([](AcquisitionData& data) {
        data.screenSizeX = 1024;
        data.screenSizeY = 600;
        data.touchHistory[2].numPoints = 2;
    });
    analysis.FinishOpening(state);
    EXPECT_EQ(Shown(0), 0);
    ExpectFreshGrid(analysis.Grid(), 21, 13, 31);
    const ArraySnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.plotLeft, 31);
    EXPECT_EQ(snapshot.plotTop, 31);
    EXPECT_EQ(snapshot.plotWidth, 715);
    EXPECT_EQ(snapshot.plotHeight, 440);
    const AcquisitionData data = state.Snapshot();
    EXPECT_EQ(data.screenSizeX, 800);
    EXPECT_EQ(data.screenSizeY, 480);
    EXPECT_EQ(data.touchHistory[2].numPoints, 0);
}

// Columns and rows the arrays can hold are used as given; a zero or negative count, or a size the
// arrays cannot hold such as 100 × 31, falls back to the 21 × 13 default. The cell size shrinks as
// the grid grows.
TEST(ArrayAnalysisOpening, TakesTheSizeFromTheSettingsWhenTheArraysHoldIt) {
    struct Case {
        std::int32_t columns;
        std::int32_t rows;
        int shownColumns;
        int shownRows;
        int cellSize;
    };
    const Case cases[] = {
        {10, 10, 10, 10, 40}, {32, 18, 32, 18, 21},  {0, 13, 21, 13, 31},
        {21, -1, 21, 13, 31}, {100, 31, 21, 13, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        const ArrayAnalysis analysis({.colorRange = 400, .columns = c.columns, .rows = c.rows});
        EXPECT_EQ(analysis.Columns(), c.shownColumns);
        EXPECT_EQ(analysis.Rows(), c.shownRows);
        ExpectFreshGrid(analysis.Grid(), c.shownColumns, c.shownRows, c.cellSize);
    }
}

// The colour range is clamped: 5000 acts as 1000, while 0 and INT_MIN act as 1, so each case shows
// the colour of a clamped range and not a division by zero.
TEST(ArrayAnalysisOpening, ColourRangeIsLimitedToOneToAThousand) {
    AcquisitionState state;
    struct Case {
        std::int32_t colorRange;
        std::int32_t value;
        Rgb background;
    };
    const Case cases[] = {{5000, 256, {255, 254, 254}}, {0, 65, {255, 1, 1}}, {INT_MIN, 66, {255, 253, 253}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorRange);
        ArrayAnalysis analysis({.colorRange = c.colorRange});
        state.Modify([&](AcquisitionData& data) { data.rawArray[0] = c.value; });
        analysis.ReadRawFrame(state);
        analysis.UpdateGrid({});
        EXPECT_EQ(analysis.Grid().Cell(1, 1).background, c.background);
    }
}

// With an offset of -3 a raw 103 shows as 103 - 3 = 100. The untouched cell next to it reads 0 and
// so shows the offset alone, -3.
TEST_F(ArrayAnalysisTest, NormalModeShowsValuePlusOffset) {
    options.displayChannels = true;
    analysis.SetOffset(-3);
    SetValue(0, 103);
    Cycle();
    EXPECT_EQ(Shown(0), 100);
    EXPECT_EQ(DataCell(0, 0).text, "100");
    EXPECT_EQ(DataCell(0, 0).background, (Rgb{255, 20, 20}));
    EXPECT_EQ(DataCell(0, 0).textColour, (Rgb{0, 235, 235}));
    EXPECT_EQ(DataCell(0, 1).text, "-3");
    EXPECT_EQ(DataCell(0, 1).background, ValueColour(-3));

    options.displayChannels = false;
    // With channel numbers hidden the cell text becomes two spaces, and invert changes the
    // background the value gets.
    options.invert = true;
    Cycle();
    EXPECT_EQ(DataCell(0, 0).text, "  ");
    EXPECT_EQ(DataCell(0, 0).background, (Rgb{235, 0, 0}));

    // After the range is widened to 1000, a raw 259 shows 259 - 3 = 256 and is coloured against
    // the new range.
    analysis.SetColorRange(1000);
    SetValue(0, 259);
    options.invert = false;
    Cycle();
    EXPECT_EQ(DataCell(0, 0).background, (Rgb{255, 254, 254}));
}

// The device window starts two columns and one row in, three columns wide and two rows high, so it
// covers data rows 1 to 2 and columns 2 to 4. Cells outside it keep a white background and black
// text, but their text still shows the value.
TEST_F(ArrayAnalysisTest, ColoursOnlyCellsInsideTheDevicesWindow) {
    options.displayChannels = true;
    SetGeometry({.arrayColumnOffset = 2, .arrayRowOffset = 1, .arrayWindowColumns = 3, .arrayWindowRows = 2});
    SetAll(100);
    Cycle();
    const Rgb red{255, 20, 20};
    EXPECT_EQ(DataCell(1, 2).background, red);
    EXPECT_EQ(DataCell(2, 4).background, red);
    for (const auto& [row, column] : {std::pair{0, 0}, {1, 1}, {1, 5}, {3, 2}, {0, 3}}) {
        SCOPED_TRACE(::testing::Message() << row << ", " << column);
        EXPECT_EQ(DataCell(row, column).background, kWhite);
        EXPECT_EQ(DataCell(row, column).textColour, kBlack);
        EXPECT_EQ(DataCell(row, column).text, "100");
    }

    // Cells that leave the window keep the colours they had; only their text follows the value.
    SetGeometry({.arrayWindowColumns = 0, .arrayWindowRows = 0});
    SetAll(-50);
    Cycle();
    EXPECT_EQ(DataCell(1, 2).background, red);
    EXPECT_EQ(DataCell(1, 2).text, "-50");
}

// With a Small rule of threshold 1, a 0 inside the one-cell window is treated as 1 and so takes
// the value colour. The zeros outside stay 0, are below 1 and get the rule's green, with black
// text.
TEST_F(ArrayAnalysisTest, ZeroCountsAsOneOnlyInsideTheWindow) {
    options.rules[0] = {ColourRule::Kind::Small, 1, kRuleGreen};
    SetGeometry({.arrayWindowColumns = 1, .arrayWindowRows = 1});
    SetAll(0);
    Cycle();
    EXPECT_EQ(DataCell(0, 0).background, (Rgb{255, 253, 253}));
    EXPECT_EQ(DataCell(0, 1).background, kRuleGreen);
    EXPECT_EQ(DataCell(0, 1).textColour, kBlack);
    EXPECT_EQ(DataCell(1, 0).background, kRuleGreen);
}

// Small matches values below its threshold, Big values above it, and None never matches. When
// several rules match, the one later in the array sets the background. The text colour stays the
// complement of the value colour whatever the rule.
TEST_F(ArrayAnalysisTest, LaterRulesOverrideEarlierOnesAndLeaveTheText) {
    struct Case {
        const char* name;
        std::array<ColourRule, 3> rules;
        std::array<Rgb, 4> backgrounds;  // of the values below
    };
    const std::array<std::int32_t, 4> values = {400, 550, 700, -20};
    const ColourRule bigOver500{ColourRule::Kind::Big, 500, kRuleGreen};
    const ColourRule smallUnder600{ColourRule::Kind::Small, 600, kRuleBlue};
    const ColourRule bigOver650{ColourRule::Kind::Big, 650, kRuleYellow};
    const ColourRule bigOverMinus30{ColourRule::Kind::Big, -30, kRuleGreen};
    const ColourRule unselected{ColourRule::Kind::None, 0, kRuleGreen};
    // Worked case, with Big 500 then Small 600: 400 and -20 match only Small (blue), 700 matches
    // only Big (green), and 550 matches both, so the later Small rule makes it blue.
    const Case cases[] = {
        {"no rules", {}, {ValueColour(400), ValueColour(550), ValueColour(700), ValueColour(-20)}},
        {"both match 550: the second wins",
         {bigOver500, smallUnder600, {}},
         {kRuleBlue, kRuleBlue, kRuleGreen, kRuleBlue}},
        {"order swapped", {smallUnder600, bigOver500, {}}, {kRuleBlue, kRuleGreen, kRuleGreen, kRuleBlue}},
        {"third rule over the others",
         {bigOver500, smallUnder600, bigOver650},
         {kRuleBlue, kRuleBlue, kRuleYellow, kRuleBlue}},
        {"negative threshold", {bigOverMinus30, {}, {}}, {kRuleGreen, kRuleGreen, kRuleGreen, kRuleGreen}},
        {"an unselected rule does nothing",
         {unselected, {}, {}},
         {ValueColour(400), ValueColour(550), ValueColour(700), ValueColour(-20)}},
    };
    for (std::size_t cell = 0; cell < values.size(); ++cell) SetValue(static_cast<int>(cell), values[cell]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.rules = c.rules;
        Cycle();
        for (std::size_t cell = 0; cell < values.size(); ++cell) {
            SCOPED_TRACE(values[cell]);
            EXPECT_EQ(DataCell(0, static_cast<int>(cell)).background, c.backgrounds[cell]);
            EXPECT_EQ(DataCell(0, static_cast<int>(cell)).textColour, Complement(ValueColour(values[cell])));
        }
    }
}

// A cycle of -8 comes before PEAK so that the minimum figure has something to keep. SetPeakMode
// then clears the display. Cell 0 reads 5, 9, 3 and shows 5, 9, 9.
TEST_F(ArrayAnalysisTest, PeakModeKeepsTheLargestValueOfEachCell) {
    SetValue(0, -8);
    Cycle();
    analysis.SetPeakMode(true, state);
    SetValue(1, 7);
    SetValue(2, -5);
    const std::int32_t reads[] = {5, 9, 3};
    const std::int32_t shows[] = {5, 9, 9};
    for (int step = 0; step < 3; ++step) {
        SetValue(0, reads[step]);
        Cycle();
        EXPECT_EQ(Shown(0), shows[step]);
    }
    EXPECT_EQ(Shown(1), 7);
    // PEAK starts each cell at 0, so a -5 never rises above it and the cell shows 0.
    EXPECT_EQ(Shown(2), 0);
    EXPECT_EQ(analysis.RunMax(), 9);
    EXPECT_EQ(analysis.Figures().maxText, "9");

    // The offset applies to the current value before it is compared with the peak: cell 0's 3 + 10
    // = 13 beats 9, cell 2's -5 + 10 = 5 beats 0, and cell 1's 7 + 10 = 17 becomes the maximum
    // figure.
    analysis.SetOffset(10);
    Cycle();
    EXPECT_EQ(Shown(0), 13);
    EXPECT_EQ(Shown(2), 5);
    EXPECT_EQ(analysis.Figures().maxText, "17");
    // The frame's own range no longer reaches the boxes; the overlay still scales by it.
    EXPECT_EQ(analysis.Figures().minText, "-8");
    EXPECT_EQ(analysis.FrameMax(), 7);
}

// JITTER shows, for each cell, the largest difference seen between its highest and lowest value.
// For reads 100, 104, 98, 101 the spans are 0, 4, 6 and 6. The minimum and maximum figures follow
// these ranges, so min reads "0" and not the earlier "-8".
TEST_F(ArrayAnalysisTest, JitterModeShowsTheLargestRangeOfEachCell) {
    SetValue(5, -8);
    Cycle();
    ASSERT_EQ(analysis.Figures().minText, "-8");
    analysis.SetJitterMode(true, state);
    analysis.SetOffset(1000);  // the offset is for normal and PEAK values only
    const std::int32_t reads[] = {100, 104, 98, 101};
    const std::int32_t shows[] = {0, 4, 6, 6};
    for (int step = 0; step < 4; ++step) {
        SetValue(0, reads[step]);
        Cycle();
        EXPECT_EQ(Shown(0), shows[step]);
    }
    EXPECT_EQ(analysis.RunMax(), 6);
    EXPECT_EQ(analysis.Figures().minText, "0");
    EXPECT_EQ(analysis.Figures().maxText, "6");
}

// Each cell's lowest value starts at +1000 and its highest at -1000. So a 1200 shows 1200 - 1000 =
// 200, a -1200 shows -1000 - (-1200) = 200, and a 1000 shows 0.
TEST_F(ArrayAnalysisTest, JitterRangeStartsFromMinusAndPlusAThousand) {
    analysis.SetJitterMode(true, state);
    SetValue(0, 1200);
    SetValue(1, -1200);
    SetValue(2, 1000);
    Cycle();
    EXPECT_EQ(Shown(0), 200);
    EXPECT_EQ(Shown(1), 200);
    EXPECT_EQ(Shown(2), 0);
}

// The frames give cell 0 a range of 6 and the other 272 cells a range of 1. TakeJitterAverage
// divides the sum over all 273 default cells by the cell count, in whole numbers.
TEST_F(ArrayAnalysisTest, AverageOverAllCellsAndTheJitterFigure) {
    analysis.SetJitterMode(true, state);
    SetAll(100);
    Cycle();
    SetAll(101);
    SetValue(0, 106);
    Cycle();
    EXPECT_EQ(analysis.Figures().jitterText, "");  // no average taken yet
    analysis.TakeJitterAverage();
    EXPECT_EQ(analysis.JitterAverage(), 1u);  // 278 / 273
    EXPECT_EQ(analysis.Figures().averageText, "1");
    Cycle();
    EXPECT_EQ(analysis.Figures().jitterText, "15");  // 20 log10 6 = 15.56
}

// The decibel figure is 20 log10 of largest range divided by the average, with the ratio taken in
// whole numbers before the log and the result truncated. So 19 / 10 = 1 gives "0", 30 / 10 = 3
// gives 9.54 and shows "9", and 1000 / 10 = 100 gives "40".
TEST(ArrayAnalysisJitter, FigureComparesTheLargestRangeWithTheAverage) {
    struct Case {
        std::int32_t largestRange;
        const char* decibels;
    };
    // The average is 10 in every case.
    const Case cases[] = {{10, "0"}, {19, "0"}, {20, "6"}, {30, "9"}, {40, "12"}, {1000, "40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largestRange);
        AcquisitionState state;
        ArrayAnalysis analysis({});
        analysis.SetJitterMode(true, state);
        const auto frame = [&](std::int32_t all, std::int32_t first) {
            state.Modify([&](AcquisitionData& data) {
                data.rawArray.fill(all);
                data.rawArray[0] = first;
            });
            analysis.ReadRawFrame(state);
            analysis.UpdateGrid({});
        };
        // The first frame sets each cell's lowest and highest value to 0; the second raises them
        // to 10, so every range, and the average, is 10.
        frame(0, 0);
        frame(10, 10);
        analysis.TakeJitterAverage();
        ASSERT_EQ(analysis.JitterAverage(), 10u);
        // Only cell 0 changes here: its highest becomes the case's value and its lowest stays 0,
        // so its range equals that value.
        frame(10, c.largestRange);
        EXPECT_EQ(analysis.Figures().jitterText, c.decibels);
    }
}

// ClearAnalysis resets the run maximum, display, values and grid, and the touch history in the
// shared state. JITTER mode and the jitter average are kept. The plot then covers the cells alone,
// 31 × 21 by 31 × 13 pixels.
TEST_F(ArrayAnalysisTest, ClearInJitterModeStartsAgainButKeepsTheAverage) {
    options.displayChannels = true;
    analysis.SetJitterMode(true, state);
    SetAll(100);
    Cycle();
    SetAll(101);
    SetValue(0, 106);
    Cycle();
    analysis.TakeJitterAverage();
    Cycle();
    ASSERT_EQ(analysis.Figures().jitterText, "15");
    state.Modify([](AcquisitionData& data) { data.touchHistory[5].numPoints = 2; });

    // The touch history slot set to two points above must come back with no points and its first
    // point at x = -1.
    analysis.ClearAnalysis(state);
    EXPECT_EQ(analysis.RunMax(), 0);
    EXPECT_EQ(analysis.JitterAverage(), 1u);
    EXPECT_TRUE(analysis.JitterMode());
    for (int cell = 0; cell < kRawArrayCells; ++cell) {
        EXPECT_EQ(analysis.Display()[static_cast<std::size_t>(cell)], 0);
        EXPECT_EQ(analysis.Values()[static_cast<std::size_t>(cell)], 0);
    }
    ExpectFreshGrid(analysis.Grid(), 21, 13, 31);
    const AcquisitionData data = state.Snapshot();
    EXPECT_EQ(data.touchHistory[5].numPoints, 0);
    EXPECT_EQ(data.touchHistory[5].points[0].x, -1);
    const ArraySnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.plotWidth, 31 * 21);
    EXPECT_EQ(snapshot.plotHeight, 31 * 13);

    // The same frames again: every range starts from nothing, so the figure reads 0.
    Cycle();
    EXPECT_EQ(analysis.Figures().jitterText, "0");
    EXPECT_EQ(Shown(0), 0);
}

// Turning one mode on turns the other off and clears the display and run maximum. So PEAK then
// shows the raw 1200 and not the jitter 200, and JITTER's range restarts from ±1000.
TEST_F(ArrayAnalysisTest, SwitchingAModeOnClearsAndSwitchesTheOtherOff) {
    analysis.SetJitterMode(true, state);
    SetValue(0, 1200);
    Cycle();
    ASSERT_EQ(Shown(0), 200);

    analysis.SetPeakMode(true, state);
    EXPECT_TRUE(analysis.PeakMode());
    EXPECT_FALSE(analysis.JitterMode());
    EXPECT_EQ(Shown(0), 0);
    EXPECT_EQ(analysis.RunMax(), 0);
    Cycle();
    ASSERT_EQ(Shown(0), 1200);

    analysis.SetJitterMode(true, state);
    EXPECT_TRUE(analysis.JitterMode());
    EXPECT_FALSE(analysis.PeakMode());
    EXPECT_EQ(Shown(0), 0);
    Cycle();
    EXPECT_EQ(Shown(0), 200);
}

// Turning a mode off keeps the values it showed until the next cycle, which shows plain values
// again.
TEST_F(ArrayAnalysisTest, SwitchingAModeOffKeepsWhatItShows) {
    analysis.SetPeakMode(true, state);
    SetValue(0, 9);
    Cycle();
    analysis.SetPeakMode(false, state);
    EXPECT_FALSE(analysis.PeakMode());
    EXPECT_EQ(Shown(0), 9);
    EXPECT_EQ(analysis.RunMax(), 9);
    SetValue(0, 3);
    Cycle();
    EXPECT_EQ(Shown(0), 3);

    analysis.SetJitterMode(true, state);
    SetValue(0, 1200);
    Cycle();
    analysis.SetJitterMode(false, state);
    EXPECT_FALSE(analysis.JitterMode());
    EXPECT_EQ(Shown(0), 200);
    EXPECT_EQ(analysis.RunMax(), 200);
}

// Only cells inside the grid feed the minimum and maximum figures, so the 9999 just past the last
// default cell is ignored.
TEST_F(ArrayAnalysisTest, RawFrameGivesTheBoxesItsRange) {
    SetValue(0, 500);
    SetValue(kDefaultCells - 1, -7);
    SetValue(kDefaultCells, 9999);  // beyond the grid's cells
    Cycle();
    EXPECT_EQ(analysis.Figures().minText, "-7");
    EXPECT_EQ(analysis.Figures().maxText, "500");
    EXPECT_EQ(analysis.FrameMax(), 500);

    // The frame minimum starts at 65535 and the maximum at 0. A frame of 70000 everywhere reads
    // min "65535" and max "70000"; a frame of -4 reads min "-4" and max "0".
    SetAll(70000);
    Cycle();
    EXPECT_EQ(analysis.Figures().minText, "65535");
    EXPECT_EQ(analysis.Figures().maxText, "70000");

    SetAll(-4);
    Cycle();
    EXPECT_EQ(analysis.Figures().minText, "-4");
    EXPECT_EQ(analysis.Figures().maxText, "0");

    // Samples of other widths have no range.
    SetGeometry({.arraySampleWidth = 3});
    // With a sample width of 3 the figures keep their starting values 65535 and 0, and FrameMax
    // stays 0.
    Cycle();
    EXPECT_EQ(analysis.Figures().minText, "65535");
    EXPECT_EQ(analysis.Figures().maxText, "0");
    EXPECT_EQ(analysis.FrameMax(), 0);
}

TEST_F(ArrayAnalysisTest, InformationBoxShowsTheCurrentTouchPoints) {
    struct Case {
        std::int8_t numPoints;
        std::string text;
    };
    // The count is clamped to kMaxTouchPoints, and the slots past the two set points print as (0,
    // 0, 0).
    const std::string tenPoints = [] {
        std::string text = "(1, 2, 3),(-4, 5, 0),";
        for (int point = 2; point < kMaxTouchPoints; ++point) text += "(0, 0, 0),";
        return text;
    }();
    // Each touch point prints as "(a, b, c)," in a row; a count of zero or below prints nothing.
    const Case cases[] = {
        {0, ""}, {1, "(1, 2, 3),"}, {2, "(1, 2, 3),(-4, 5, 0),"}, {-3, ""}, {100, tenPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.numPoints});
        SetTouch(c.numPoints, {{1, 2, 3}, {-4, 5, 0}});
        analysis.ReadRawFrame(state);
        EXPECT_EQ(analysis.Figures().infoText, c.text);
    }
}

// A new geometry lays the grid out afresh during ReadRawFrame, 16 × 10 with 40-pixel cells and a
// 640 × 400 plot. For that one read the information box shows the geometry instead of the touches.
TEST_F(ArrayAnalysisTest, NewGeometryLaysTheGridOutAgainForOneCycle) {
    SetGeometry({.arraySampleWidth = 2,
                 .arrayColumns = 16,
                 .arrayRows = 10,
                 .arrayWindowColumns = 16,
                 .arrayWindowRows = 10});
    SetTouch(1, {{1, 2, 3}});
    analysis.ReadRawFrame(state);
    EXPECT_EQ(analysis.Columns(), 16);
    EXPECT_EQ(analysis.Rows(), 10);
    EXPECT_EQ(analysis.Figures().infoText, "W=16,H=10,P(0,0)-W(16,10);");
    ExpectFreshGrid(analysis.Grid(), 16, 10, 40);
    const ArraySnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.plotLeft, 40);
    EXPECT_EQ(snapshot.plotTop, 40);
    EXPECT_EQ(snapshot.plotWidth, 640);
    EXPECT_EQ(snapshot.plotHeight, 400);

    // The geometry is unchanged on the next read, so the box goes back to showing touch points.
    analysis.ReadRawFrame(state);
    EXPECT_EQ(analysis.Figures().infoText, "(1, 2, 3),");
}

// The relayout blanks the colours but keeps the text of a cell that still exists at the same
// position.
TEST_F(ArrayAnalysisTest, NewGeometryKeepsTheTextsOfCellsThatRemain) {
    options.displayChannels = true;
    SetValue(0, 42);
    Cycle();
    SetGeometry({.arrayColumns = 16, .arrayRows = 10, .arrayWindowColumns = 16, .arrayWindowRows = 10});
    analysis.ReadRawFrame(state);
    EXPECT_EQ(DataCell(0, 0).text, "42");
    EXPECT_EQ(DataCell(0, 0).background, kWhite);
}

// Each size here is rejected, so the 21 × 13 grid stays. The information box still reports the
// rejected geometry on every cycle, whatever its offsets and window.
TEST_F(ArrayAnalysisTest, GeometryTheArraysCannotHoldKeepsTheGrid) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {0, 10}, {10, 0}, {-5, 3}, {-5, -3}, {100, 31}, {3001, 1}, {INT_MAX, INT_MAX}, {INT_MIN, -1}};
    options.displayChannels = true;
    SetAll(77);
    for (const auto& [columns, rows] : sizes) {
        SCOPED_TRACE(::testing::Message() << columns << " x " << rows);
        SetGeometry({.arraySampleWidth = 2,
                     .arrayColumns = columns,
                     .arrayRows = rows,
                     .arrayColumnOffset = INT_MAX,
                     .arrayRowOffset = INT_MIN,
                     .arrayWindowColumns = INT_MAX,
                     .arrayWindowRows = INT_MAX});
        // Two cycles check that a rejected geometry does not lay the grid out on the first cycle
        // and then change it on the second.
        for (int cycle = 0; cycle < 2; ++cycle) {
            Cycle();
            EXPECT_EQ(analysis.Columns(), 21);
            EXPECT_EQ(analysis.Rows(), 13);
            EXPECT_EQ(analysis.Grid().ColumnCount(), 22);
            EXPECT_EQ(analysis.Figures().infoText,
                      "W=" + std::to_string(columns) + ",H=" + std::to_string(rows) + ",P(" +
                          std::to_string(INT_MAX) + "," + std::to_string(INT_MIN) + ")-W(" +
                          std::to_string(INT_MAX) + "," + std::to_string(INT_MAX) + ");");
        }
        EXPECT_EQ(DataCell(12, 20).text, "77");
        analysis.TakeJitterAverage();
        // The CSV keeps the 21 × 13 grid: each row is 21 cells of ",77", 3 characters each, plus
        // "\r\n", so 13 × (63 + 2) characters.
        EXPECT_EQ(analysis.ShownValuesCsv().size(), 13 * (21 * 3 + 2));
    }

    // 60 × 50 is accepted where 100 × 31 and 3001 × 1 are not, and the texts of the old values
    // reach the new cells after one cycle.
    SetGeometry({.arrayColumns = 60, .arrayRows = 50});
    Cycle();
    EXPECT_EQ(analysis.Grid().ColumnCount(), 61);
    EXPECT_EQ(analysis.Grid().RowCount(), 51);
    EXPECT_EQ(DataCell(49, 59).text, "77");
}

// Compares every observable result of two analyses: grid text, colours and sizes, figures, display
// and value arrays, counts, maxima, the jitter average and the plot rectangle.
void ExpectSameResult(const ArrayAnalysis& before, const ArrayAnalysis& after) {
    const GridModel& a = before.Grid();
    const GridModel& b = after.Grid();
    ASSERT_EQ(a.RowCount(), b.RowCount());
    ASSERT_EQ(a.ColumnCount(), b.ColumnCount());
    for (int row = 0; row < a.RowCount(); ++row) {
        EXPECT_EQ(a.RowHeight(row), b.RowHeight(row));
        for (int column = 0; column < a.ColumnCount(); ++column) {
            SCOPED_TRACE(::testing::Message() << "cell " << row << ", " << column);
            EXPECT_EQ(a.Cell(row, column).text, b.Cell(row, column).text);
            EXPECT_EQ(a.Cell(row, column).background, b.Cell(row, column).background);
            EXPECT_EQ(a.Cell(row, column).textColour, b.Cell(row, column).textColour);
        }
    }
    for (int column = 0; column < a.ColumnCount(); ++column)
        EXPECT_EQ(a.ColumnWidth(column), b.ColumnWidth(column));
    EXPECT_EQ(before.Figures(), after.Figures());
    EXPECT_TRUE(std::ranges::equal(before.Display(), after.Display()));
    EXPECT_TRUE(std::ranges::equal(before.Values(), after.Values()));
    EXPECT_EQ(before.Columns(), after.Columns());
    EXPECT_EQ(before.Rows(), after.Rows());
    EXPECT_EQ(before.FrameMax(), after.FrameMax());
    EXPECT_EQ(before.RunMax(), after.RunMax());
    EXPECT_EQ(before.JitterAverage(), after.JitterAverage());
    ArraySnapshot beforeSnapshot;
    ArraySnapshot afterSnapshot;
    before.CopyTo(beforeSnapshot);
    after.CopyTo(afterSnapshot);
    EXPECT_EQ(beforeSnapshot.plotLeft, afterSnapshot.plotLeft);
    EXPECT_EQ(beforeSnapshot.plotTop, afterSnapshot.plotTop);
    EXPECT_EQ(beforeSnapshot.plotWidth, afterSnapshot.plotWidth);
    EXPECT_EQ(beforeSnapshot.plotHeight, afterSnapshot.plotHeight);
}

// The refresher sleeps once a cycle did not lay the grid out anew, until the input or the options
// change: another cycle over the same frame must leave everything as it was, in every mode.
struct SettlingCase {
    // laysOut is whether the read after switching to this geometry is expected to lay the grid out
    // again.
    const char* name;
    enum class Mode { Plain, Peak, Jitter } mode;
    ArrayGeometry geometry;
    bool laysOut;
};

// The corner window and the geometry no grid can have keep the 21 × 13 grid, so they must not lay
// it out. The two size changes must lay it out once.
const SettlingCase kSettlingCases[] = {
    {"plain, same geometry", SettlingCase::Mode::Plain, {}, false},
    {"peak, same geometry", SettlingCase::Mode::Peak, {}, false},
    {"jitter, same geometry", SettlingCase::Mode::Jitter, {}, false},
    {"plain, device window in a corner",
     SettlingCase::Mode::Plain,
     {.arraySampleWidth = 2,
      .arrayColumns = 21,
      .arrayRows = 13,
      .arrayColumnOffset = 3,
      .arrayRowOffset = 2,
      .arrayWindowColumns = 4,
      .arrayWindowRows = 5},
     false},
    {"plain, new geometry",
     SettlingCase::Mode::Plain,
     {.arraySampleWidth = 2,
      .arrayColumns = 16,
      .arrayRows = 10,
      .arrayWindowColumns = 16,
      .arrayWindowRows = 10},
     true},
    {"jitter, new geometry",
     SettlingCase::Mode::Jitter,
     {.arraySampleWidth = 1,
      .arrayColumns = 5,
      .arrayRows = 4,
      .arrayWindowColumns = 2,
      .arrayWindowRows = 2},
     true},
    {"peak, a geometry no grid can have",
     SettlingCase::Mode::Peak,
     {.arraySampleWidth = 2,
      .arrayColumns = 100,
      .arrayRows = 31,
      .arrayWindowColumns = 9,
      .arrayWindowRows = 9},
     false},
};

// After the geometry switch, one more cycle runs if that read laid the grid out, so the copy is
// taken from a settled state. A further cycle over the same frame must then match the copy
// exactly.
TEST_F(ArrayAnalysisTest, ACycleOverTheFrameASettledCycleReadChangesNothing) {
    for (const SettlingCase& c : kSettlingCases) {
        SCOPED_TRACE(c.name);
        AcquisitionState frames;
        ArrayAnalysis cycled{ArrayAnalysis::Opening{}};
        const CellOptions choices{
            .displayChannels = true,
            .rules = {{{.kind = ColourRule::Kind::Big, .threshold = 300, .colour = kRuleGreen},
                       {.kind = ColourRule::Kind::Small, .threshold = 50, .colour = kRuleBlue},
                       {}}}};
        if (c.mode == SettlingCase::Mode::Peak) cycled.SetPeakMode(true, frames);
        if (c.mode == SettlingCase::Mode::Jitter) cycled.SetJitterMode(true, frames);
        const auto cycle = [&] {
            cycled.ReadRawFrame(frames);
            cycled.UpdateGrid(choices);
        };
        // An earlier frame leaves PEAK's and JITTER's figures something to keep.
        frames.Modify([](AcquisitionData& data) {
            for (int i = 0; i < kRawArrayCells; ++i)
                data.rawArray[static_cast<std::size_t>(i)] = (i * 37) % 500;
        });
        cycle();
        frames.Modify([&c](AcquisitionData& data) {
            data.geometry = c.geometry;
            for (int i = 0; i < kRawArrayCells; ++i)
                data.rawArray[static_cast<std::size_t>(i)] = (i * 53) % 400;
            data.currentTouch.numPoints = 1;
            data.currentTouch.points[0] = {5, 6, 7};
        });
        cycle();
        // The geometry and the new values arrive in the same frame, so this read alone decides
        // whether the grid is laid out.
        EXPECT_EQ(cycled.LaidOutByLastRead(), c.laysOut);
        if (cycled.LaidOutByLastRead()) cycle();
        ASSERT_FALSE(cycled.LaidOutByLastRead());
        const ArrayAnalysis settled = cycled;
        cycle();
        ExpectSameResult(settled, cycled);
    }
}

// Sums and differences wrap at 32 bits. INT_MAX offset plus 1 shows INT_MIN, plus INT_MAX shows
// -2, and plus INT_MIN shows -1. A Big rule at INT_MIN still matches -2.
TEST_F(ArrayAnalysisTest, ArithmeticWrapsAt32Bits) {
    options.displayChannels = true;
    options.rules[0] = {ColourRule::Kind::Big, INT_MIN, kRuleGreen};
    analysis.SetOffset(INT_MAX);
    SetValue(0, 1);
    SetValue(1, INT_MAX);
    SetValue(2, INT_MIN);
    Cycle();
    EXPECT_EQ(Shown(0), INT_MIN);
    EXPECT_EQ(Shown(1), -2);
    EXPECT_EQ(Shown(2), -1);
    EXPECT_EQ(DataCell(0, 0).text, std::to_string(INT_MIN));
    EXPECT_EQ(DataCell(0, 1).background, kRuleGreen);

    analysis.SetPeakMode(true, state);
    Cycle();
    EXPECT_EQ(Shown(1), 0);  // INT_MAX + INT_MAX wraps below where PEAK starts
    // Cell 3 holds 0, so with the INT_MAX offset it shows INT_MAX, which becomes the PEAK maximum.
    EXPECT_EQ(Shown(3), INT_MAX);
    EXPECT_EQ(analysis.Figures().maxText, std::to_string(INT_MAX));

    analysis.SetJitterMode(true, state);
    SetValue(0, INT_MAX);
    Cycle();
    // JITTER ignores the offset. Cell 0's first INT_MAX against the starting lowest of 1000 gives
    // a range of INT_MAX - 1000.
    EXPECT_EQ(Shown(0), INT_MAX - 1000);
    // INT_MAX - INT_MIN wraps to -1: a range of 1, below the one recorded.
    SetValue(0, INT_MIN);
    Cycle();
    EXPECT_EQ(Shown(0), INT_MAX - 1000);
    analysis.TakeJitterAverage();
    SetAll(INT_MIN);
    Cycle();
    // A frame of INT_MIN in every cell gives ranges near the INT_MAX limit, and the decibel figure
    // must still produce some text.
    EXPECT_FALSE(analysis.Figures().jitterText.empty());
}

// In the 3 × 2 geometry the first six raw values fill the grid row by row. Each row of the CSV
// starts with a comma and ends with "\r\n".
TEST_F(ArrayAnalysisTest, CsvHoldsTheShownValuesRowByRow) {
    SetGeometry({.arrayColumns = 3, .arrayRows = 2, .arrayWindowColumns = 3, .arrayWindowRows = 2});
    state.Modify([](AcquisitionData& data) {
        const std::int32_t values[] = {1, -2, 3, 40, 50, 60};
        std::copy(std::begin(values), std::end(values), data.rawArray.begin());
    });
    Cycle();
    EXPECT_EQ(analysis.ShownValuesCsv(), ",1,-2,3\r\n,40,50,60\r\n");
}

// CopyTo hands the window everything it paints: the grid, the figures, the display values, the
// grid size and the frame maximum, here the single 300.
TEST_F(ArrayAnalysisTest, SnapshotCarriesWhatTheWindowPaints) {
    options.displayChannels = true;
    SetValue(0, 300);
    SetTouch(1, {{7, 8, 9}});
    Cycle();
    const ArraySnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.grid.Cell(1, 1).text, "300");
    EXPECT_EQ(snapshot.figures, analysis.Figures());
    EXPECT_EQ(snapshot.display[0], 300);
    EXPECT_EQ(snapshot.columns, 21);
    EXPECT_EQ(snapshot.rows, 13);
    EXPECT_EQ(snapshot.frameMax, 300);
}

}  // namespace
}  // namespace nimbra
