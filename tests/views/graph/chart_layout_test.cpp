/*
 * Checks LayoutChart, which turns a ChartStyle, a client size and a ChartSnapshot into a plot
 * rectangle, a pixel for each point, grid line heights and axis labels. The default style leaves
 * 65 pixels on the left, 10 on the right and 20 above and below. An optional LabelWidth function
 * widens the left margin so the widest label fits. Pixel coordinates are limited to ±2^20, and an
 * empty range or a client too small for the margins gives defined positions.
 */
#include "views/graph/chart_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nimbra {
namespace {

constexpr int kWidth = 475;   // a plot 400 pixels wide
constexpr int kHeight = 240;  // and 200 high, from 20 to 220

// Each point has ref 0 and a value equal to its magnitude, so the values are all positive and only
// lastNonNegative sets the sign the labels show.
ChartSnapshot SeriesOf(const std::vector<float>& magnitudes, float yMin, float yMax,
                       bool lastNonNegative = true) {
    ChartSnapshot series;
    for (float magnitude : magnitudes) series.points.push_back({0, magnitude, magnitude});
    series.yMin = yMin;
    series.yMax = yMax;
    series.lastNonNegative = lastNonNegative;
    return series;
}

TEST(ChartLayoutTest, PlotIsTheClientLessTheMargins) {
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({}, 0, 0));
    EXPECT_EQ(layout.plot.left, 65);
    EXPECT_EQ(layout.plot.top, 20);
    EXPECT_EQ(layout.plot.right, 465);
    EXPECT_EQ(layout.plot.bottom, 220);
}

struct XRangeCase {
    int pointCount;
    double xRange;
};

class XRangeTest : public ::testing::TestWithParam<XRangeCase> {};

// Point i sits i + 1 steps right of the axis; the plot holds at least the minimum of 10 steps, and
// beyond that exactly as many steps as points, so the newest point is on the right edge.
TEST_P(XRangeTest, PointsStepAcrossThePlot) {
    const int count = GetParam().pointCount;
    const ChartLayout layout =
        LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf(std::vector<float>(count, 5.f), 0, 10));
    EXPECT_DOUBLE_EQ(layout.xRange, GetParam().xRange);
    EXPECT_DOUBLE_EQ(layout.xScale, 400 / GetParam().xRange);
    ASSERT_EQ(layout.points.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(layout.points[i].x, static_cast<int>(65 + (i + 1) * 400 / GetParam().xRange)) << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, XRangeTest,
                         ::testing::Values(XRangeCase{0, 10}, XRangeCase{5, 10}, XRangeCase{10, 10},
                                           XRangeCase{11, 11}, XRangeCase{37, 37}, XRangeCase{100, 100}));

TEST(ChartLayoutTest, FivePointsFillHalfTheMinimumRange) {
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({1, 2, 3, 4, 5}, 0, 10));
    // Ten steps over 400 pixels make 40 pixels a step, so the points lie at 65 + 40, 65 + 80 and
    // so on.
    const std::vector<int> expectedX{105, 145, 185, 225, 265};
    for (std::size_t i = 0; i < expectedX.size(); ++i) EXPECT_EQ(layout.points[i].x, expectedX[i]);
}

TEST(ChartLayoutTest, ThirtySevenPointsEndOnTheRightEdge) {
    const ChartLayout layout =
        LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf(std::vector<float>(37, 1.f), 0, 10));
    EXPECT_EQ(layout.points.back().x, layout.plot.right);
}

TEST(ChartLayoutTest, MagnitudesRunFromTheBottomEdgeToTheTopEdge) {
    // The range 2 … 10 gives a centre of 6 and a range of 8, which is 25 pixels a unit over the
    // 200-pixel plot.
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({2, 6, 10, 4}, 2, 10));
    EXPECT_DOUBLE_EQ(layout.yCentre, 6);
    EXPECT_DOUBLE_EQ(layout.yRange, 8);
    EXPECT_EQ(layout.points[0].y, 220);
    EXPECT_EQ(layout.points[1].y, 120);
    EXPECT_EQ(layout.points[2].y, 20);
    // Magnitude 4 lies 2 units above the bottom: 220 − 2 × 25 = 170.
    EXPECT_EQ(layout.points[3].y, 170);
}

TEST(ChartLayoutTest, GridLinesInDrawingOrder) {
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({}, 0, 0));
    // Top, centre, bottom; the upper quarter with the eighths around it; the lower quarter likewise.
    EXPECT_EQ(layout.gridLineYs, (std::vector<int>{20, 120, 220, 70, 45, 95, 170, 195, 145}));
}

TEST(ChartLayoutTest, LabelsShowTheValuesAtTheirLines) {
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({3, 8}, 3, 9));
    // Only six of the nine grid lines get a label, in this order. With 3 … 9 the quarter line at
    // 70 reads 7.50 and the eighth at 195 reads 3.75.
    const std::vector<std::pair<std::string, int>> expected{{"9.00", 20}, {"6.00", 120}, {"3.00", 220},
                                                            {"7.50", 70}, {"3.75", 195}, {"4.50", 170}};
    ASSERT_EQ(layout.labels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layout.labels[i].text, expected[i].first) << i;
        EXPECT_EQ(layout.labels[i].lineY, expected[i].second) << i;
    }
}

TEST(ChartLayoutTest, NegativeNewestValuePutsAMinusOnEveryLabel) {
    // The values are positive; the minus on every label comes from the snapshot's sign flag alone.
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({9, 5}, 5, 9, false));
    EXPECT_EQ(layout.labels[0].text, "-9.00");
    for (const ChartLabel& label : layout.labels) EXPECT_EQ(label.text.front(), '-') << label.text;
}

TEST(ChartLayoutTest, EmptyRangePutsThePointsOnTheCentre) {
    for (float magnitude :
         {7.f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        // When yMin equals yMax the scale is zero, so every point, even infinity or NaN, sits on
        // the centre line at 120.
        const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({magnitude, 7}, 7, 7));
        EXPECT_EQ(layout.yScale, 0);
        for (const ChartPixel& point : layout.points) EXPECT_EQ(point.y, 120) << magnitude;
    }
}

TEST(ChartLayoutTest, TinyClientsGiveAnEmptyPlotAtTheMargins) {
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{0, 0}, {10, 10}, {-5, -5}, {75, 40}}) {
        // 75 × 40 is exactly the margins, so this and every smaller or negative size leave a plot
        // of zero size, with all points at its corner (65, 20).
        const ChartLayout layout = LayoutChart(ChartStyle{}, width, height, SeriesOf({1, 5, 9}, 1, 9));
        EXPECT_EQ(layout.plot.Width(), 0);
        EXPECT_EQ(layout.plot.Height(), 0);
        for (const ChartPixel& point : layout.points) {
            EXPECT_EQ(point.x, 65);
            EXPECT_EQ(point.y, 20);
        }
    }
}

// With the labels' widths known, the plot starts where the widest label fits whole left of it.
TEST(ChartLayoutTest, ThePlotMakesRoomForTheWidestLabel) {
    // Stands in for font metrics: each character is 8 pixels wide.
    const LabelWidth eightPixelsACharacter = [](const std::string& text) {
        return static_cast<int>(text.size()) * 8;
    };
    struct Case {
        const char* name;
        ChartSnapshot series;
        int plotLeft;
    };
    const Case cases[] = {
        {"short labels keep the margin", SeriesOf({3, 8}, 3, 9), 65},
        {"seven characters fit the margin", SeriesOf({3, 8}, 1000, 9999), 65},
        {"five digits", SeriesOf({22000, 28772}, 22000, 28772), 8 * 8 + 6},
        {"five digits and a sign", SeriesOf({65535}, 0, 65535, false), 9 * 8 + 6},
        {"ten digits", SeriesOf({1}, 0, 2147483647.f), 13 * 8 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartLayout layout =
            LayoutChart(ChartStyle{}, kWidth, kHeight, c.series, eightPixelsACharacter);
        EXPECT_EQ(layout.plot.left, c.plotLeft);
        EXPECT_EQ(layout.plot.right, kWidth - 10);
        for (const ChartLabel& label : layout.labels)
            EXPECT_GE(layout.plot.left - kLabelGap - eightPixelsACharacter(label.text), 0) << label.text;
    }
    // Without a width function the margin stays at 65, even for labels wider than it.
    EXPECT_EQ(LayoutChart(ChartStyle{}, kWidth, kHeight, cases[2].series).plot.left, 65)
        << "without widths, the style's margin";
}

TEST(ChartLayoutTest, HugeValuesStayWithinAPixelRangeThatCannotOverflow) {
    const float huge = std::numeric_limits<float>::max();
    const ChartLayout layout = LayoutChart(ChartStyle{}, kWidth, kHeight, SeriesOf({huge, 0, -huge}, 0, 1));
    for (const ChartPixel& point : layout.points) {
        EXPECT_LE(std::abs(point.y), 1 << 20);
        EXPECT_LE(std::abs(point.x), 1 << 20);
    }
    // The largest float magnitude lands above the plot, and its pixel is clamped at −2^20.
    EXPECT_EQ(layout.points[0].y, -(1 << 20));
}

}  // namespace
}  // namespace nimbra
