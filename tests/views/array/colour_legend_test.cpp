#include "views/array/colour_legend.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "palette/cell_colours.h"

namespace nimbra {
namespace {

constexpr int kCycleWidth = 50;

std::vector<std::string> MarkTexts(const ColourLegend& legend) {
    std::vector<std::string> texts;
    for (const ColourLegend::Mark& mark : legend.Marks()) texts.push_back(mark.text);
    return texts;
}

struct RangeCase {
    std::int32_t colorRange;
    std::vector<std::string> marks;
    std::string caption;
};

// Where the shades start again, for the range at its ends, its default and one where a cycle is a whole
// number of values; ranges outside 1..1000 colour as their nearest end.
const RangeCase kRanges[] = {
    {400, {"-218", "-109", "0", "109", "218"}, "colours repeat every 108.6"},
    {1, {"-131", "-66", "0", "66", "131"}, "colours repeat every 65.3"},
    {1000, {"-130560", "-65280", "0", "65280", "130560"}, "colours repeat every 65280"},
    {745, {"-510", "-255", "0", "255", "510"}, "colours repeat every 255"},
    {-7, {"-131", "-66", "0", "66", "131"}, "colours repeat every 65.3"},
    {5000, {"-130560", "-65280", "0", "65280", "130560"}, "colours repeat every 65280"},
};

TEST(ColourLegend, MarksTheValuesWhereTheShadesStartAgain) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.colorRange);
        const ColourLegend legend(c.colorRange, false, false, kCycleWidth);
        EXPECT_EQ(MarkTexts(legend), c.marks);
        EXPECT_EQ(legend.Caption(), c.caption);
        ASSERT_EQ(legend.Colours().size(), std::size_t{4 * kCycleWidth});
        for (std::size_t mark = 0; mark < legend.Marks().size(); ++mark) {
            EXPECT_EQ(legend.Marks()[mark].x, static_cast<int>(mark) * kCycleWidth);
            EXPECT_TRUE(legend.Marks()[mark].tick);
        }
    }
}

// A cell showing a marked value is the palest shade, one just short of it the deepest: the bar turns
// from deep to pale exactly at each mark, red above zero and blue below.
TEST(ColourLegend, TheBarTurnsPaleExactlyAtEachMark) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.colorRange);
        const ColourLegend legend(c.colorRange, false, false, kCycleWidth);
        const std::vector<Rgb>& colours = legend.Colours();
        for (const int cycle : {1, 2}) {
            const auto above = static_cast<std::size_t>((2 + cycle) * kCycleWidth);
            if (above < colours.size()) {
                EXPECT_EQ(colours[above].red, 255);
                EXPECT_GE(colours[above].green, 250);
            }
            EXPECT_EQ(colours[above - 1].red, 255);
            EXPECT_LE(colours[above - 1].green, 10);
            const auto below = static_cast<std::size_t>((2 - cycle) * kCycleWidth);
            if (below > 0) {
                EXPECT_EQ(colours[below - 1].blue, 255);
                EXPECT_GE(colours[below - 1].red, 250);
            }
            EXPECT_EQ(colours[below].blue, 255);
            EXPECT_LE(colours[below].red, 10);
        }
        // Around zero, the palest shades of each side.
        const std::int32_t range = std::clamp(c.colorRange, 1, 1000);
        EXPECT_EQ(colours[2 * kCycleWidth], ColoursForValue(0, range, false, false).background);
        EXPECT_EQ(colours[2 * kCycleWidth - 1], ColoursForValue(-1, range, false, false).background);
    }
}

TEST(ColourLegend, ShowsTheCellsOwnColoursForEachChoiceOfTheColourBoxes) {
    struct Case {
        bool whiteMinus;
        bool invert;
        Rgb deepestBelowZero;  // just above -109
        Rgb deepestAboveZero;  // just below 109
        std::vector<std::string> marks;
    };
    const Case cases[] = {
        {false, false, {6, 6, 255}, {255, 6, 6}, {"-218", "-109", "0", "109", "218"}},
        {false, true, {0, 0, 249}, {249, 0, 0}, {"-218", "-109", "0", "109", "218"}},
        {true, false, {255, 255, 255}, {255, 6, 6}, {"< 0", "0", "109", "218"}},
        {true, true, {0, 0, 0}, {249, 0, 0}, {"< 0", "0", "109", "218"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "white-up " << c.whiteMinus << ", invert " << c.invert);
        const ColourLegend legend(400, c.whiteMinus, c.invert, kCycleWidth);
        EXPECT_EQ(legend.Colours()[kCycleWidth], c.deepestBelowZero);
        EXPECT_EQ(legend.Colours()[3 * kCycleWidth - 1], c.deepestAboveZero);
        EXPECT_EQ(MarkTexts(legend), c.marks);
        if (c.whiteMinus) {
            // Every value below zero has the one colour; its text names the half, not a point of it.
            for (int x = 0; x < 2 * kCycleWidth; ++x) EXPECT_EQ(legend.Colours()[x], c.deepestBelowZero);
            EXPECT_EQ(legend.Marks().front(), (ColourLegend::Mark{kCycleWidth, "< 0", false}));
        }
    }
}

TEST(ColourLegend, ABarTooNarrowForItsCyclesStillHasAPixelForEach) {
    EXPECT_EQ(ColourLegend(400, false, false, 0).Colours().size(), std::size_t{4});
    EXPECT_EQ(ColourLegend(400, false, false, -3).Marks().back().x, 4);
}

}  // namespace
}  // namespace nimbra
