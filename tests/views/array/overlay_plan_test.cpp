/*
 * Exercises BuildOverlayPlan, which turns the array view's cell values, its grid geometry, a touch
 * history and a set of option switches into an ordered list of shapes: rectangles, lines,
 * polylines, ellipses and labels. A fixture fills OverlayInputs with a 21 × 13 grid of 31-pixel
 * cells on an 800 × 480 panel and an all-absent history. Each test switches on options, writes
 * values or records touch reports, then builds a plan and filters its shapes by kind or colour.
 * Parameterised suites tabulate worked pixel numbers for bars, guides, graphs, the cross-hair and
 * history walks. The last tests feed extreme inputs and check that every coordinate stays within
 * kOverlayPixelLimit.
 */
#include "views/array/overlay_plan.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace nimbra {

// GoogleTest finds these PrintTo overloads by argument-dependent lookup in namespace nimbra, so
// failed EXPECT_EQ messages show coordinates instead of raw bytes.
void PrintTo(const PixelPoint& point, std::ostream* out) {
    *out << "(" << point.x << "," << point.y << ")";
}

void PrintTo(const FilledRect& rect, std::ostream* out) {
    *out << "rect " << rect.left << "," << rect.top << " - " << rect.right << "," << rect.bottom;
}

void PrintTo(const Line& line, std::ostream* out) {
    *out << "line (" << line.from.x << "," << line.from.y << ") - (" << line.to.x << "," << line.to.y
         << ") width " << line.penWidth;
}

void PrintTo(const Ellipse& ellipse, std::ostream* out) {
    *out << "ellipse " << ellipse.left << "," << ellipse.top << " - " << ellipse.right << ","
         << ellipse.bottom << (ellipse.fill ? " filled" : " hollow");
}

namespace {

// Grid size and cell size of the default layout; the header row and column are also one cell
// (kCell) wide, so the data area starts at pixel 31 on both axes.
constexpr std::int32_t kColumns = 21;
constexpr std::int32_t kRows = 13;
constexpr std::int32_t kCell = 31;
// An absent finger has all three of x, y and z set to this value.
constexpr std::int16_t kAbsent = -1;

// Keeps only the alternatives of type Shape, in the order the plan emitted them, so tests can
// compare exact drawing order within one shape kind.
template <typename Shape>
std::vector<Shape> ShapesOf(const OverlayPlan& plan) {
    std::vector<Shape> found;
    for (const OverlayShape& shape : plan.shapes) {
        if (const Shape* wanted = std::get_if<Shape>(&shape)) found.push_back(*wanted);
    }
    return found;
}

// Filters rectangles by exact colour, which is how the tests tell X bars, Y bars and bar overlaps
// apart.
std::vector<FilledRect> RectsIn(const OverlayPlan& plan, Rgb colour) {
    std::vector<FilledRect> found;
    for (const FilledRect& rect : ShapesOf<FilledRect>(plan)) {
        if (rect.colour == colour) found.push_back(rect);
    }
    return found;
}

// Every finger absent, as an emptied history holds them.
TouchReport EmptyReport() {
    TouchReport report;
    for (TouchPoint& point : report.points) point = {kAbsent, kAbsent, kAbsent};
    return report;
}

// A report in which only the given finger is present; finger indexes the points array directly and
// is not range-checked here.
TouchReport ReportWith(int finger, std::int16_t x, std::int16_t y, std::int16_t z = 0) {
    TouchReport report = EmptyReport();
    report.points[static_cast<std::size_t>(finger)] = {x, y, z};
    return report;
}

// The array view right after opening: 21 × 13 cells of 31 pixels, the plot on an 800 × 480 panel.
struct OverlayPlanTest : ::testing::Test {
    // The history is first filled with empty reports, so any entry the plan reads beyond what
    // Record writes holds only absent fingers.
    OverlayPlanTest() {
        trace.history.fill(EmptyReport());
        trace.screenSizeX = 800;
        trace.screenSizeY = 480;
        inputs.columns = kColumns;
        inputs.rows = kRows;
        inputs.display = values;
        inputs.headerWidth = kCell;
        inputs.headerHeight = kCell;
        // The grid counts include the header, giving 22 × 31 = 682 and 14 × 31 = 434 as the far
        // edges the guide test expects.
        inputs.gridColumnCount = kColumns + 1;
        inputs.gridRowCount = kRows + 1;
        inputs.plotLeft = kCell;
        inputs.plotTop = kCell;
        // With plotLeft 31 and a panel width of 800, panel x maps to 31 + x·715/800, truncated;
        // for example 400 → 388 and 80 → 102, while 240 maps to 31 + 240·440/480 = 251 on the y
        // axis.
        inputs.plotWidth = 715;
        inputs.plotHeight = 440;
        inputs.trace = &trace;
    }

    // Values are stored row by row, so cell (row, column) sits at row·21 + column; tests rely on
    // the plan seeing writes made here after the constructor assigned display.
    std::int32_t& Value(int row, int column) {
        return values[static_cast<std::size_t>(row * kColumns + column)];
    }

    // Entries are written from index 0 and writeIndex is set to count, so in a partial history
    // entry 0 is the oldest and entry count − 1 the newest.
    void Record(std::vector<TouchReport> reports) {
        for (std::size_t index = 0; index < reports.size(); ++index) trace.history[index] = reports[index];
        trace.count = static_cast<std::int32_t>(reports.size());
        trace.writeIndex = trace.count;
    }

    // Builds a fresh plan from the current inputs on every call; nothing is cached between calls.
    OverlayPlan Plan() const { return BuildOverlayPlan(inputs); }

    // 273 zeros, so every bar starts at length 0 and fills nothing until a test writes a value.
    std::vector<std::int32_t> values = std::vector<std::int32_t>(kColumns * kRows, 0);
    TouchTrace trace;
    OverlayInputs inputs;
};

// Values, a guide size and a recorded history are all present, yet every option stays at its
// default, which must produce an empty plan.
TEST_F(OverlayPlanTest, NothingCheckedDrawsNothing) {
    for (std::int32_t& value : values) value = 77;
    inputs.options.guideSize = 9;
    Record({ReportWith(0, 400, 240), ReportWith(0, 410, 250)});

    EXPECT_TRUE(Plan().shapes.empty());
}

// One bar case: which kind of bar, the cell written, its value, and the single rectangle expected.
struct BarCase {
    const char* name;
    bool xBar;
    int row;
    int column;
    std::int32_t value;
    FilledRect expected;
};

class OverlayBars : public OverlayPlanTest, public ::testing::WithParamInterface<BarCase> {};

// X bars hang |value of row 0| pixels from the top of the data area in the middle third of their
// column; Y bars reach |value of column 0| pixels right of the header column in the middle third of
// their row.
TEST_P(OverlayBars, SpanTheirCellsMiddleThird) {
    const BarCase& bar = GetParam();
    Value(bar.row, bar.column) = bar.value;
    inputs.options.xBar = bar.xBar;
    inputs.options.yBar = !bar.xBar;

    const std::vector<FilledRect> rects = ShapesOf<FilledRect>(Plan());

    ASSERT_EQ(rects.size(), 1u) << "bars of length 0 fill nothing";
    EXPECT_EQ(rects[0], bar.expected);
}

// Worked numbers: column 0 spans x 31..62, so its middle third is 31 + 31/3 = 41 to 51, and column
// 2 gives 93 + 10 = 103 to 113. A bar's far end is 31 + |value|, so 100 → 131 and 7 → 38. INT_MIN
// has no positive int32 magnitude, and that bar ends at kOverlayPixelLimit.
INSTANTIATE_TEST_SUITE_P(
    DefaultLayout, OverlayBars,
    ::testing::Values(
        BarCase{"XColumn0", true, 0, 0, 100, {41, 31, 51, 131, kXBarColour}},
        BarCase{"XNegativeHangsToo", true, 0, 0, -100, {41, 31, 51, 131, kXBarColour}},
        BarCase{"XColumn2", true, 0, 2, 7, {103, 31, 113, 38, kXBarColour}},
        BarCase{"XMostNegative", true, 0, 0, INT_MIN, {41, 31, 51, kOverlayPixelLimit, kXBarColour}},
        BarCase{"YRow0", false, 0, 0, -40, {31, 41, 71, 51, kYBarColour}},
        BarCase{"YRow3", false, 3, 0, 7, {31, 134, 38, 144, kYBarColour}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each overlap is the intersection of an X bar with a Y bar, drawn in its own colour so both bars
// stay readable where they cross.
TEST_F(OverlayPlanTest, OverlapsOfCrossingBarsAreFilledAfterTheBars) {
    inputs.options.xBar = true;
    inputs.options.yBar = true;
    Value(0, 0) = 75;  // X bar of column 0 down to y 106, Y bar of row 0 out to x 106
    Value(2, 0) = 15;  // Y bar of row 2: y 103..113, out to x 46

    const OverlayPlan plan = Plan();

    // Only Value(0, 0) is non-zero in row 0, so only column 0 gets an X bar; the row 2 Y bar comes
    // from Value(2, 0).
    EXPECT_EQ(RectsIn(plan, kXBarColour), (std::vector<FilledRect>{{41, 31, 51, 106, kXBarColour}}));
    EXPECT_EQ(RectsIn(plan, kYBarColour),
              (std::vector<FilledRect>{{31, 41, 106, 51, kYBarColour}, {31, 103, 46, 113, kYBarColour}}));
    // Row 2's overlap is cut by the Y bar's end (x 46) and by the X bar's end (y 106).
    EXPECT_EQ(RectsIn(plan, kBarOverlapColour),
              (std::vector<FilledRect>{{41, 41, 51, 51, kBarOverlapColour},
                                       {41, 103, 46, 106, kBarOverlapColour}}));
    // The overlaps must be the last shapes so that they paint over both bars.
    EXPECT_EQ(std::get<FilledRect>(plan.shapes.back()).colour, kBarOverlapColour);
}

// With yBar off there is nothing to intersect, even though the same two values are set.
TEST_F(OverlayPlanTest, OneBarKindAloneHasNoOverlaps) {
    inputs.options.xBar = true;
    Value(0, 0) = 75;
    Value(2, 0) = 15;

    EXPECT_TRUE(RectsIn(Plan(), kBarOverlapColour).empty());
}

// With guide size 9 the guide is an outer frame on the header edge (31) and the far grid edge (682
// or 434), an inner frame 9 pixels inside it (40, 673, 425), and four diagonals between inner
// corners.
TEST_F(OverlayPlanTest, GuideOfSize9FramesTheDefaultGrid) {
    inputs.options.guide = true;
    inputs.options.guideSize = 9;

    const auto line = [](PixelPoint from, PixelPoint to) { return Line{from, to, kGuideColour, 1}; };
    const std::vector<Line> expected{
        line({31, 31}, {31, 434}),   line({40, 31}, {40, 434}),   line({682, 31}, {682, 434}),
        line({673, 31}, {673, 434}), line({31, 31}, {682, 31}),   line({31, 40}, {682, 40}),
        line({31, 434}, {682, 434}), line({31, 425}, {682, 425}), line({40, 31}, {682, 425}),
        line({31, 40}, {673, 434}),  line({673, 31}, {31, 425}),  line({682, 40}, {40, 434}),
    };
    const OverlayPlan plan = Plan();
    EXPECT_EQ(ShapesOf<Line>(plan), expected);
    // The size check shows the guide adds nothing beyond these twelve lines.
    EXPECT_EQ(plan.shapes.size(), expected.size());
}

struct GuideSizeCase {
    const char* name;
    std::int32_t headerWidth;
    std::int32_t guideSize;
    std::int32_t innerLeftX;  // h + g
};

class OverlayGuideSizes : public OverlayPlanTest, public ::testing::WithParamInterface<GuideSizeCase> {};

// Cell size and guide number count modulo 256 into 0..255, as 8-bit numbers would: a negative guide
// number puts the inner lines 256 − |g| pixels in, never outside the data area.
TEST_P(OverlayGuideSizes, CountModulo256) {
    inputs.options.guide = true;
    inputs.headerWidth = GetParam().headerWidth;
    inputs.options.guideSize = GetParam().guideSize;

    const std::vector<Line> lines = ShapesOf<Line>(Plan());

    // Every size case still draws the full twelve-line guide; lines[1] is the inner left edge.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[1].from.x, GetParam().innerLeftX);
}

// Worked numbers: 265 mod 256 = 9 gives 31 + 9 = 40; 256 wraps to 0, which puts the inner line on
// the outer one at 31; −9 becomes 247, giving 278; INT_MIN is a multiple of 256, giving 31; a
// header of 287 wraps to 31.
INSTANTIATE_TEST_SUITE_P(
    Numbers, OverlayGuideSizes,
    ::testing::Values(GuideSizeCase{"Plain", 31, 9, 40}, GuideSizeCase{"Above255", 31, 265, 40},
                      GuideSizeCase{"Exactly256", 31, 256, 31}, GuideSizeCase{"Negative", 31, -9, 278},
                      GuideSizeCase{"MostNegative", 31, INT_MIN, 31}, GuideSizeCase{"WideCell", 287, 9, 40}),
    [](const auto& info) { return std::string(info.param.name); });

struct GraphCase {
    const char* name;
    std::int32_t frameMax;
    std::int32_t value;
    PixelPoint xGraphFirst;  // row 0, column 0
    PixelPoint yGraphFirst;  // column 0, row 0
};

class OverlayGraphs : public OverlayPlanTest, public ::testing::WithParamInterface<GraphCase> {};

// X-Graph points rise value·cell/scale above their row's top edge, Y-Graph points lie as far right of
// their column's right edge; divisions truncate toward zero.
TEST_P(OverlayGraphs, ScaleValuesToOneCell) {
    const GraphCase& graph = GetParam();
    inputs.frameMax = graph.frameMax;
    Value(0, 0) = graph.value;
    inputs.options.xGraph = true;
    inputs.options.yGraph = true;

    const std::vector<Polyline> lines = ShapesOf<Polyline>(Plan());

    // X-Graph lines come first, one per row (13), then Y-Graph lines, one per column (21).
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows + kColumns))
        << "one line per row, then per column";
    EXPECT_EQ(lines[0].points.size(), static_cast<std::size_t>(kColumns));
    EXPECT_EQ(lines[0].points[0], graph.xGraphFirst);
    // Value(1, 0) is 0, so the second point sits on row 0's top edge at the centre of column 1: 46
    // + 31 = 77.
    EXPECT_EQ(lines[0].points[1], (PixelPoint{77, 31})) << "x grows by a cell per column";
    EXPECT_EQ(lines[kRows].points.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(lines[kRows].points[0], graph.yGraphFirst);
    EXPECT_EQ(lines[kRows].points[1], (PixelPoint{62, 77})) << "y grows by a cell per row";
    EXPECT_EQ(lines[0].colour, kTraceColours[0]);
    EXPECT_EQ(lines[0].penWidth, 2);
}

// Worked numbers: a frameMax of 0 or below scales by 50, so 25·31/50 = 15 (15.5 truncated); the X
// point is 31 − 15 = 16 and the Y point 62 + 15 = 77. With frameMax 100 the point moves a full
// cell: 31 − 31 = 0 and 62 + 31 = 93. −25 gives −15 toward zero, so 31 + 15 = 46 and 62 − 15 = 47.
INSTANTIATE_TEST_SUITE_P(DefaultLayout, OverlayGraphs,
                         ::testing::Values(GraphCase{"NoFrameMaxScales50", 0, 25, {46, 16}, {77, 46}},
                                           GraphCase{"NegativeFrameMaxScales50", -7, 25, {46, 16}, {77, 46}},
                                           GraphCase{"FrameMaxRisesOneCell", 100, 100, {46, 0}, {93, 46}},
                                           GraphCase{
                                               "NegativeTruncatesTowardZero", 0, -25, {46, 46}, {47, 46}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The empty third entry stands between two runs of finger 0, so the trace must not join entry 1 to
// entry 3.
TEST_F(OverlayPlanTest, AbsentFingerBreaksItsTrace) {
    inputs.options.drawing = true;
    // (0,0), (80,48), (400,240) map to (31,31), (102,75), (388,251).
    Record({ReportWith(0, 0, 0), ReportWith(0, 80, 48), EmptyReport(), ReportWith(0, 400, 240),
            ReportWith(0, 0, 0)});

    const OverlayPlan plan = Plan();

    const auto line = [](PixelPoint from, PixelPoint to) { return Line{from, to, kTraceColours[0], 2}; };
    // Entry 2 starts no line and entry 3 has no line leading into it, so entry 3 only begins the
    // line to entry 4.
    EXPECT_EQ(ShapesOf<Line>(plan), (std::vector<Line>{line({31, 31}, {31, 31}), line({31, 31}, {102, 75}),
                                                       line({388, 251}, {31, 31})}))
        << "the first entry is its own predecessor; nothing leads into or out of the empty entry";
    // Marks are 5-pixel squares centred on a point; here the three marks sit on the start points
    // of the three lines.
    const auto mark = [](int x, int y) { return FilledRect{x - 2, y - 2, x + 2, y + 2, kTraceColours[0]}; };
    EXPECT_EQ(ShapesOf<FilledRect>(plan),
              (std::vector<FilledRect>{mark(31, 31), mark(31, 31), mark(388, 251)}));
}

// Fingers 7 and 9 swap positions between the two entries, giving two crossing traces, each in the
// colour indexed by its finger.
TEST_F(OverlayPlanTest, EachFingerTracesInItsOwnColour) {
    inputs.options.drawing = true;
    TouchReport first = EmptyReport();
    TouchReport second = EmptyReport();
    first.points[7] = {0, 0, 0};
    second.points[7] = {80, 48, 0};
    first.points[9] = {80, 48, 0};
    second.points[9] = {0, 0, 0};
    Record({first, second});

    const auto line = [](int finger, PixelPoint from, PixelPoint to) {
        return Line{from, to, kTraceColours[static_cast<std::size_t>(finger)], 2};
    };
    // All of finger 7's lines come before any of finger 9's; within each finger the lines keep
    // history order.
    EXPECT_EQ(ShapesOf<Line>(Plan()),
              (std::vector<Line>{line(7, {31, 31}, {31, 31}), line(7, {31, 31}, {102, 75}),
                                 line(9, {102, 75}, {102, 75}), line(9, {102, 75}, {31, 31})}));
}

struct CrossHairCase {
    const char* name;
    int finger;
    std::int16_t z;
    Ellipse circle;
    const char* label;
};

class OverlayCrossHair : public OverlayPlanTest, public ::testing::WithParamInterface<CrossHairCase> {};

// Only the newest entry (400, 240), which maps to (388, 251), is marked; the older entry at (100,
// 100) adds no shape.
TEST_P(OverlayCrossHair, MarksTheNewestPointOnly) {
    const CrossHairCase& cross = GetParam();
    const Rgb colour = kTraceColours[static_cast<std::size_t>(cross.finger)];
    inputs.options.axis = true;
    Record({ReportWith(cross.finger, 100, 100), ReportWith(cross.finger, 400, 240, cross.z)});

    const OverlayPlan plan = Plan();

    // The two lines, the circle and the label are the whole plan; the cross-hair adds nothing
    // else.
    ASSERT_EQ(plan.shapes.size(), 4u);
    // The vertical line runs the full plot height, 31 to 31 + 440 − 1 = 470; the next line runs
    // the full width, 31 to 31 + 715 − 1 = 745.
    EXPECT_EQ(std::get<Line>(plan.shapes[0]), (Line{{388, 31}, {388, 470}, colour, 2}));
    EXPECT_EQ(std::get<Line>(plan.shapes[1]), (Line{{31, 251}, {745, 251}, colour, 2}));
    // The label shows raw panel coordinates, with z appended only when it is non-zero.
    EXPECT_EQ(std::get<Ellipse>(plan.shapes[2]), cross.circle);
    EXPECT_EQ(std::get<Label>(plan.shapes[3]), (Label{{400, 225}, cross.label, colour}));
}

// Worked numbers: z 0 draws a filled circle of radius 16, so 388 ± 16 = 372..404 and 251 ± 16 =
// 235..267. Any other z uses |z| as the radius and leaves the circle unfilled, so both 20 and −20
// give 368..408 by 231..271.
INSTANTIATE_TEST_SUITE_P(
    Panel800x480, OverlayCrossHair,
    ::testing::Values(
        CrossHairCase{"FlatPointFilledRadius16", 0, 0,
                      Ellipse{372, 235, 404, 267, kTraceColours[0], 2, kTraceColours[0]}, "(400,240)"},
        CrossHairCase{"PressureIsTheRadius", 3, 20,
                      Ellipse{368, 231, 408, 271, kTraceColours[3], 2, std::nullopt}, "(400,240,20)"},
        CrossHairCase{"NegativePressureHollow", 5, -20,
                      Ellipse{368, 231, 408, 271, kTraceColours[5], 2, std::nullopt}, "(400,240,-20)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The finger appears only in the older entry; the newest entry is empty, so no cross-hair is drawn
// at all.
TEST_F(OverlayPlanTest, CrossHairNeedsTheFingerInTheNewestEntry) {
    inputs.options.axis = true;
    Record({ReportWith(0, 400, 240), EmptyReport()});

    EXPECT_TRUE(Plan().shapes.empty());
}

struct HistoryCase {
    const char* name;
    std::int32_t count;
    std::int32_t writeIndex;
    int oldest;
    int newest;
    std::size_t lines;
};

class OverlayHistoryWalks : public OverlayPlanTest, public ::testing::WithParamInterface<HistoryCase> {};

// Entry i holds finger 0 at (i / 2, i % 480), and the plot maps the panel one to one, so every
// line's end names the entry it came from.
TEST_P(OverlayHistoryWalks, RunFromTheOldestToTheNewestEntry) {
    const HistoryCase& walk = GetParam();
    // 1200 distinct entries; with i / 2 and i % 480 no two entries share a point, so a line's end
    // identifies its entry.
    for (int index = 0; index < kTouchHistoryEntries; ++index) {
        trace.history[static_cast<std::size_t>(index)] =
            ReportWith(0, static_cast<std::int16_t>(index / 2), static_cast<std::int16_t>(index % 480));
    }
    trace.count = walk.count;
    trace.writeIndex = walk.writeIndex;
    inputs.plotLeft = 0;
    inputs.plotTop = 0;
    // A plot the size of the panel at offset 0 makes the panel-to-plot mapping the identity.
    inputs.plotWidth = trace.screenSizeX;
    inputs.plotHeight = trace.screenSizeY;
    inputs.options.drawing = true;
    inputs.options.axis = true;
    const auto pixel = [](int index) { return PixelPoint{index / 2, index % 480}; };

    const std::vector<Line> lines = ShapesOf<Line>(Plan());

    // The number of trace lines equals the entries walked, because the oldest entry also gets a
    // line to itself.
    ASSERT_EQ(lines.size(), walk.lines + 2) << "trace lines, then the cross-hair's two";
    EXPECT_EQ(lines[0].from, pixel(walk.oldest));
    EXPECT_EQ(lines[walk.lines - 1].to, pixel(walk.newest));
    EXPECT_EQ(lines[walk.lines].from.x, pixel(walk.newest).x) << "the cross-hair is on the newest entry";
    // The second line reaches the entry after the oldest, wrapping past the end of the 1200-entry
    // ring.
    EXPECT_EQ(lines[1].to, pixel((walk.oldest + 1) % kTouchHistoryEntries));
}

// A count of 1200 or more walks the whole ring from writeIndex reduced modulo 1200 to the entry
// before it; a smaller count walks from entry 0. Worked numbers: 1900 → 700; −500 → 700; INT_MIN
// leaves a remainder of −848, which becomes 352.
INSTANTIATE_TEST_SUITE_P(Counts, OverlayHistoryWalks,
                         ::testing::Values(HistoryCase{"FullStartsAtWriteIndex", 1200, 700, 700, 699, 1200},
                                           HistoryCase{"FullAtZero", 1200, 0, 0, 1199, 1200},
                                           HistoryCase{"PartialStartsAtZero", 5, 700, 0, 4, 5},
                                           HistoryCase{"CountBeyondHistoryIsFull", 5000, 700, 700, 699, 1200},
                                           HistoryCase{"WriteIndexBeyondWraps", 1200, 1900, 700, 699, 1200},
                                           HistoryCase{"NegativeWriteIndexWraps", 1200, -500, 700, 699, 1200},
                                           HistoryCase{"MostNegativeWriteIndex", 1200, INT_MIN, 352, 351,
                                                       1200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayPlanTest, NegativeCountDrawsNoTrace) {
    inputs.options.drawing = true;
    inputs.options.axis = true;
    Record({ReportWith(0, 400, 240)});
    // Record sets count to 1, then it is overridden; a negative count must also suppress the
    // cross-hair, not only the trace.
    trace.count = -3;

    EXPECT_TRUE(Plan().shapes.empty());
}

struct PanelSizeCase {
    const char* name;
    std::int32_t screenSizeX;
    std::int32_t screenSizeY;
};

class OverlayUnknownPanelSize : public OverlayPlanTest,
                                public ::testing::WithParamInterface<PanelSizeCase> {};

// A panel size below 1 gives nothing to map onto: neither trace nor cross-hair is drawn.
TEST_P(OverlayUnknownPanelSize, DrawsNoTrace) {
    inputs.options.drawing = true;
    inputs.options.axis = true;
    trace.screenSizeX = GetParam().screenSizeX;
    trace.screenSizeY = GetParam().screenSizeY;
    Record({ReportWith(0, 400, 240), ReportWith(0, 410, 250)});

    EXPECT_TRUE(Plan().shapes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayUnknownPanelSize,
                         ::testing::Values(PanelSizeCase{"ZeroWidth", 0, 480},
                                           PanelSizeCase{"ZeroHeight", 800, 0},
                                           PanelSizeCase{"BothZero", 0, 0},
                                           PanelSizeCase{"NegativeWidth", -800, 480},
                                           PanelSizeCase{"NegativeHeight", 800, INT_MIN}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayPlanTest, NoTraceWithoutAHistory) {
    inputs.options.drawing = true;
    inputs.options.axis = true;
    Record({ReportWith(0, 400, 240)});
    // With no history the plan has neither trace nor cross-hair, and with no other option set it
    // is empty.
    inputs.trace = nullptr;

    EXPECT_TRUE(Plan().shapes.empty());
}

struct ShownCellsCase {
    const char* name;
    std::int32_t columns;
    std::int32_t rows;
    std::size_t shownValues;
    std::size_t xBars;
    std::size_t yBars;
    std::size_t xGraphLines;
    std::size_t yGraphLines;
};

class OverlayShownCells : public OverlayPlanTest, public ::testing::WithParamInterface<ShownCellsCase> {};

// Only cells inside both the columns × rows grid and the shown values are read (AddressSanitizer
// checks the reads); a graph line needs two of them.
TEST_P(OverlayShownCells, LimitWhatIsRead) {
    const ShownCellsCase& cells = GetParam();
    std::vector<std::int32_t> shown(cells.shownValues, 5);
    inputs.display = shown;
    inputs.columns = cells.columns;
    inputs.rows = cells.rows;
    // The three true fields in the middle and front switch on both bar kinds and both graph kinds,
    // with guide size 0.
    inputs.options = {true, true, false, true, true, false, false, 0};

    const OverlayPlan plan = Plan();

    EXPECT_EQ(RectsIn(plan, kXBarColour).size(), cells.xBars);
    EXPECT_EQ(RectsIn(plan, kYBarColour).size(), cells.yBars);
    const std::vector<Polyline> lines = ShapesOf<Polyline>(plan);
    EXPECT_EQ(lines.size(), cells.xGraphLines + cells.yGraphLines);
}

// Worked numbers: 30 shown values fill row 0 (21 cells) and 9 cells of row 1. That gives 21 X
// bars, 2 Y bars from column 0, 2 X-Graph lines and 9 Y-Graph lines. With an INT_MAX-wide grid, 10
// values all fall in row 0, so each column holds one cell and draws no Y-Graph line.
INSTANTIATE_TEST_SUITE_P(
    Grids, OverlayShownCells,
    ::testing::Values(ShownCellsCase{"AllShown", 21, 13, 273, 21, 13, 13, 21},
                      // Rows 0 and 1 (9 cells) only: columns 9.. have one shown cell and no line.
                      ShownCellsCase{"GridBeyondShownValues", 21, 13, 30, 21, 2, 2, 9},
                      ShownCellsCase{"HugeGrid", INT_MAX, INT_MAX, 10, 10, 1, 1, 0},
                      ShownCellsCase{"NoColumns", 0, 13, 273, 0, 0, 0, 0},
                      ShownCellsCase{"NegativeColumns", -21, 13, 273, 0, 0, 0, 0},
                      ShownCellsCase{"NegativeRows", 21, -13, 273, 0, 0, 0, 0},
                      ShownCellsCase{"NothingShown", 21, 13, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepts coordinates from −kOverlayPixelLimit to kOverlayPixelLimit, inclusive at both ends.
bool WithinLimit(std::int32_t value) {
    return value >= -kOverlayPixelLimit && value <= kOverlayPixelLimit;
}

bool WithinLimit(PixelPoint point) {
    return WithinLimit(point.x) && WithinLimit(point.y);
}

// Extreme sizes and values from every input at once: UBSan stops on any overflow, and every shape
// stays where a drawing library can take it.
TEST_F(OverlayPlanTest, ExtremeInputsStayWithinThePixelLimit) {
    // Adjacent cells alternate between INT_MAX and INT_MIN, so bars, graph scaling and overlaps
    // all meet both extremes.
    for (std::size_t index = 0; index < values.size(); ++index) values[index] = index % 2 ? INT_MIN : INT_MAX;
    for (const std::int32_t size : {INT_MAX, INT_MIN}) {
        // Every option is on, and the same extreme also serves as the guide size and every
        // geometry field; the loop runs once with INT_MAX and once with INT_MIN.
        inputs.options = {true, true, true, true, true, true, true, size};
        inputs.frameMax = 1;
        inputs.headerWidth = size;
        inputs.headerHeight = size;
        inputs.gridColumnCount = size;
        inputs.gridRowCount = size;
        inputs.plotLeft = size;
        inputs.plotTop = size;
        inputs.plotWidth = size;
        inputs.plotHeight = size;
        trace.screenSizeX = 1;
        trace.screenSizeY = 1;
        Record({ReportWith(0, INT16_MAX, INT16_MAX, INT16_MIN), ReportWith(0, 0, INT16_MIN, INT16_MAX)});

        const OverlayPlan plan = Plan();

        ASSERT_FALSE(plan.shapes.empty());
        for (const OverlayShape& shape : plan.shapes) {
            if (const auto* rect = std::get_if<FilledRect>(&shape)) {
                EXPECT_TRUE(WithinLimit({rect->left, rect->top}) && WithinLimit({rect->right, rect->bottom}));
                // Rectangles must also keep a positive extent after limiting, so none collapses or
                // turns inside out.
                EXPECT_TRUE(rect->left < rect->right && rect->top < rect->bottom);
            } else if (const auto* line = std::get_if<Line>(&shape)) {
                EXPECT_TRUE(WithinLimit(line->from) && WithinLimit(line->to));
            } else if (const auto* polyline = std::get_if<Polyline>(&shape)) {
                for (const PixelPoint& point : polyline->points) EXPECT_TRUE(WithinLimit(point));
            } else if (const auto* ellipse = std::get_if<Ellipse>(&shape)) {
                EXPECT_TRUE(WithinLimit({ellipse->left, ellipse->top}) &&
                            WithinLimit({ellipse->right, ellipse->bottom}));
            } else {
                EXPECT_TRUE(WithinLimit(std::get<Label>(shape).topLeft));
            }
        }
    }
}

// A panel size of 1 sends a far corner of the panel 23 million pixels away; the line towards it is
// cut at the limit but keeps its slope: 440 pixels down over 23428405 across.
TEST_F(OverlayPlanTest, FarLineIsCutWhereItLeavesTheLimitKeepingItsDirection) {
    inputs.options.drawing = true;
    trace.screenSizeX = 1;
    trace.screenSizeY = 1;
    // With a 1 × 1 panel the scale is the full plot size per panel unit: x = 31 + 32767·715 =
    // 23428436 and y = 31 + 440 = 471.
    Record({ReportWith(0, 0, 0), ReportWith(0, INT16_MAX, 1)});

    const std::vector<Line> lines = ShapesOf<Line>(Plan());

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].from, (PixelPoint{31, 31}));
    // lines[0] is the oldest entry's line to itself; lines[1] keeps its start and ends where it
    // meets the limit, at y 51.
    EXPECT_EQ(lines[1].to, (PixelPoint{kOverlayPixelLimit, 51}));
}

// One far value in a row: the graph line leaves the limit and comes back, in two pieces that keep
// every near point.
TEST_F(OverlayPlanTest, FarGraphPointSplitsItsLineAtTheLimit) {
    // With frameMax 1, INT_MAX·31 puts the middle point far above the limit, while the other four
    // points stay on the row's top edge at 31.
    std::vector<std::int32_t> row{0, 0, INT_MAX, 0, 0};
    inputs.display = row;
    inputs.columns = 5;
    inputs.rows = 1;
    inputs.frameMax = 1;
    inputs.options.xGraph = true;

    const std::vector<Polyline> lines = ShapesOf<Polyline>(Plan());

    ASSERT_EQ(lines.size(), 2u);
    // Column centres run 46, 77, 108, 139, 170. The far point at 108 is dropped, and each piece
    // ends or starts where the line crosses −kOverlayPixelLimit, so both near neighbours survive.
    EXPECT_EQ(lines[0].points, (std::vector<PixelPoint>{{46, 31}, {77, 31}, {77, -kOverlayPixelLimit}}));
    EXPECT_EQ(lines[1].points, (std::vector<PixelPoint>{{139, -kOverlayPixelLimit}, {139, 31}, {170, 31}}));
}

}  // namespace
}  // namespace nimbra
