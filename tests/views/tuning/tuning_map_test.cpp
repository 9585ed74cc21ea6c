/*
 * Checks the functions behind the tuning heat map. RangeOf picks a colour range for each MapScale,
 * and ColourOf turns a value into an Rgb within that range. TextColourOn picks black or white text
 * for a cell, LegendTicks labels the legend, and CellText formats a cell's number. Each test runs
 * a table of named cases so a failure names its case. Expected shades come from
 * noise::HeatMapColour, so the map's palette is checked against the array view's.
 */
#include "views/tuning/tuning_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tools/noise/heat_map.h"

namespace nimbra::tuning {
namespace {

// Covers non-finite inputs: RangeOf skips them, and ColourOf sends the infinities to the ends and
// NaN to kNoValueColour. CellText writes the infinity sign or nothing.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kInfinityText = "\u221E";

constexpr Rgb kFullRed{255, 0, 0};
constexpr Rgb kFullBlue{0, 0, 255};
// The palest shade, the array view's colour of 0 (which it colours as 1).
const Rgb kPalest = noise::HeatMapColour(0);

// One row of nodes, enough for every case about values.
TuningMap MapOf(std::vector<std::optional<double>> values, MapScale scale, int decimals = 0) {
    TuningMap map;
    // An empty list makes a 0 × 0 map rather than one row of no columns.
    map.rows = values.empty() ? 0 : 1;
    map.columns = static_cast<int>(values.size());
    map.values = std::move(values);
    map.scale = scale;
    map.decimals = decimals;
    return map;
}

// Prints an Rgb as (r,g,b) for failure messages.
std::string Show(Rgb colour) {
    return "(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + ")";
}

struct RangeCase {
    const char* name;
    std::vector<std::optional<double>> values;
    MapScale scale;
    MapRange expected;
};

TEST(TuningMapTest, RangeOfEachScale) {
    // Span runs from min to max, FromZero from 0 to the largest value, and CentredOnZero over ±
    // the largest magnitude: {−5, 500, 3} gives ±500 and {−600, 5} gives ±600. A range of no width
    // widens by one unit, so {100, 100} gives 100 to 101, and zeros give 0 to 1 or ±1.
    const std::vector<RangeCase> cases = {
        {"span of an idle panel", {100, 88, 112}, MapScale::Span, {88, 112}},
        {"span of equal values starts at them", {100, 100, 100}, MapScale::Span, {100, 101}},
        {"span of no values", {}, MapScale::Span, {0, 1}},
        {"span of nodes without values", {std::nullopt, std::nullopt}, MapScale::Span, {0, 1}},
        {"span leaves out infinite and NaN",
         {std::nullopt, 5, kInfinity, -kInfinity, kNaN, 10},
         MapScale::Span,
         {5, 10}},
        {"span of negatives", {-7, -3}, MapScale::Span, {-7, -3}},
        {"from zero to the largest", {2, 8, 5}, MapScale::FromZero, {0, 8}},
        {"from zero of zeros", {0, 0}, MapScale::FromZero, {0, 1}},
        {"from zero of no values", {}, MapScale::FromZero, {0, 1}},
        {"from zero of negatives only", {-4, -2}, MapScale::FromZero, {0, 1}},
        {"from zero leaves out an infinite SNR", {3, kInfinity}, MapScale::FromZero, {0, 3}},
        {"centred on the largest rise", {-5, 500, 3}, MapScale::CentredOnZero, {-500, 500}},
        {"centred on the largest fall", {-600, 5}, MapScale::CentredOnZero, {-600, 600}},
        {"centred of zeros", {0, 0}, MapScale::CentredOnZero, {-1, 1}},
        {"centred of no values", {}, MapScale::CentredOnZero, {-1, 1}},
        {"centred leaves out infinite", {-kInfinity, 2, kNaN}, MapScale::CentredOnZero, {-2, 2}},
    };
    // Every case, empty and degenerate ones included, must give low < high, so a range always has
    // a width.
    for (const RangeCase& c : cases) {
        const MapRange range = RangeOf(MapOf(c.values, c.scale));
        EXPECT_EQ(range.low, c.expected.low) << c.name;
        EXPECT_EQ(range.high, c.expected.high) << c.name;
        EXPECT_LT(range.low, range.high) << c.name;
    }
}

struct ColourCase {
    const char* name;
    double value;
    MapScale scale;
    MapRange range;
    Rgb expected;
};

TEST(TuningMapTest, ColourAtTheEndsAndAtZero) {
    // A value's place in the range picks the shade: Span (100 − 88) / (112 − 88) = 0.5, FromZero 2
    // / 8 = 0.25, and CentredOnZero ±250 / 500 = ±0.5, with negatives toward blue. Values beyond
    // the range, infinities included, go to its end colours. NaN gets kNoValueColour.
    const std::vector<ColourCase> cases = {
        {"span lowest", 88, MapScale::Span, {88, 112}, kPalest},
        {"span highest", 112, MapScale::Span, {88, 112}, kFullRed},
        {"span middle", 100, MapScale::Span, {88, 112}, noise::HeatMapColour(0.5)},
        {"span below", 50, MapScale::Span, {88, 112}, kPalest},
        {"span above", 200, MapScale::Span, {88, 112}, kFullRed},
        {"span infinite", kInfinity, MapScale::Span, {88, 112}, kFullRed},
        {"span minus infinite", -kInfinity, MapScale::Span, {88, 112}, kPalest},
        {"span NaN", kNaN, MapScale::Span, {88, 112}, kNoValueColour},
        {"from zero at zero", 0, MapScale::FromZero, {0, 8}, kPalest},
        {"from zero largest", 8, MapScale::FromZero, {0, 8}, kFullRed},
        {"from zero quarter", 2, MapScale::FromZero, {0, 8}, noise::HeatMapColour(0.25)},
        {"from zero negative", -3, MapScale::FromZero, {0, 8}, kPalest},
        {"from zero infinite", kInfinity, MapScale::FromZero, {0, 8}, kFullRed},
        {"centred at zero", 0, MapScale::CentredOnZero, {-500, 500}, kPalest},
        {"centred top", 500, MapScale::CentredOnZero, {-500, 500}, kFullRed},
        {"centred bottom", -500, MapScale::CentredOnZero, {-500, 500}, kFullBlue},
        {"centred half way up", 250, MapScale::CentredOnZero, {-500, 500}, noise::HeatMapColour(0.5)},
        {"centred half way down", -250, MapScale::CentredOnZero, {-500, 500}, noise::HeatMapColour(-0.5)},
        {"centred beyond the bottom", -1000, MapScale::CentredOnZero, {-500, 500}, kFullBlue},
        {"centred minus infinite", -kInfinity, MapScale::CentredOnZero, {-500, 500}, kFullBlue},
        {"centred NaN", kNaN, MapScale::CentredOnZero, {-500, 500}, kNoValueColour},
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(ColourOf(c.value, c.scale, c.range), c.expected)
            << c.name << ": " << Show(ColourOf(c.value, c.scale, c.range));
    EXPECT_EQ(kPalest, (Rgb{255, 254, 254}));
}

// The fault users met: an idle panel (88–112) looked solid red next to a finger (441–1517).
TEST(TuningMapTest, IdlePanelIsPaleAndFingerRed) {
    // With a range of 88 to 1517, 112 sits at (112 − 88) / 1429 ≈ 0.017 of it. The idle nodes
    // therefore keep green and blue at 245 or more, while 1517 is full red.
    const TuningMap map = MapOf({88, 112, 100, 95, 441, 1517}, MapScale::Span);
    const MapRange range = RangeOf(map);
    for (const double idle : {88.0, 95.0, 100.0, 112.0}) {
        const Rgb colour = ColourOf(idle, map.scale, range);
        EXPECT_GE(colour.green, 245) << idle << ": " << Show(colour);
        EXPECT_GE(colour.blue, 245) << idle << ": " << Show(colour);
    }
    EXPECT_EQ(ColourOf(1517, map.scale, range), kFullRed);
}

TEST(TuningMapTest, TextContrastsWithItsCell) {
    // Saturated red and blue, and a strong negative shade, take white text; pale shades and the
    // no-value colour take black.
    EXPECT_EQ(TextColourOn(kFullRed), kWhite);
    EXPECT_EQ(TextColourOn(kFullBlue), kWhite);
    EXPECT_EQ(TextColourOn(noise::HeatMapColour(-0.8)), kWhite);
    EXPECT_EQ(TextColourOn(kPalest), kBlack);
    EXPECT_EQ(TextColourOn(noise::HeatMapColour(0.2)), kBlack);
    EXPECT_EQ(TextColourOn(kNoValueColour), kBlack);
}

struct TicksCase {
    const char* name;
    TuningMap map;
    MapRange range;
    std::vector<LegendTick> expected;
};

TEST(TuningMapTest, LegendTicks) {
    // Ticks fall at quarters of the range and are written with the map's decimals; with 0
    // decimals, 88 to 112 steps by 6. A range of 100 to 101 yields only its two ends, and the
    // narrow centred range still reads 0.0 in the middle.
    const std::vector<TicksCase> cases = {
        {"centred",
         MapOf({}, MapScale::CentredOnZero),
         {-500, 500},
         {{0, "-500"}, {0.25, "-250"}, {0.5, "0"}, {0.75, "250"}, {1, "500"}}},
        {"centred narrow, middle still 0",
         MapOf({}, MapScale::CentredOnZero, 1),
         {-0.4, 0.4},
         {{0, "-0.4"}, {0.25, "-0.2"}, {0.5, "0.0"}, {0.75, "0.2"}, {1, "0.4"}}},
        {"span",
         MapOf({}, MapScale::Span),
         {88, 112},
         {{0, "88"}, {0.25, "94"}, {0.5, "100"}, {0.75, "106"}, {1, "112"}}},
        {"span of equal values names each value once",
         MapOf({}, MapScale::Span),
         {100, 101},
         {{0, "100"}, {1, "101"}}},
        {"from zero with decimals",
         MapOf({}, MapScale::FromZero, 1),
         {0, 2},
         {{0, "0.0"}, {0.25, "0.5"}, {0.5, "1.0"}, {0.75, "1.5"}, {1, "2.0"}}},
    };
    for (const TicksCase& c : cases) {
        const std::vector<LegendTick> ticks = LegendTicks(c.map, c.range);
        // ASSERT_EQ ends the test on a count mismatch before ticks is indexed past its end.
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_DOUBLE_EQ(ticks[i].position, c.expected[i].position) << c.name << " tick " << i;
            EXPECT_EQ(ticks[i].text, c.expected[i].text) << c.name << " tick " << i;
        }
    }
}

struct TextCase {
    double value;
    int decimals;
    std::string expected;
};

TEST(TuningMapTest, CellText) {
    // Values are rounded to the given decimals with no minus sign on a zero result (−0.004 → 0.00,
    // −0.4 → 0). Infinities become the infinity sign and NaN an empty string. Negative decimals
    // count as 0, more than 6 are cut to 6, and large values are written in full rather than in
    // exponent form.
    const std::vector<TextCase> cases = {
        {1517, 0, "1517"},
        {-42, 0, "-42"},
        {3.14159, 2, "3.14"},
        {2.5, 1, "2.5"},
        {-12.345, 1, "-12.3"},
        {0, 2, "0.00"},
        {-0.004, 2, "0.00"},
        {-0.4, 0, "0"},
        {99.96, 1, "100.0"},
        {kInfinity, 1, kInfinityText},
        {-kInfinity, 0, "-" + kInfinityText},
        {kNaN, 0, ""},
        {7, -3, "7"},
        {1.23456789, 20, "1.234568"},
        {1e20, 0, "100000000000000000000"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(CellText(c.value, c.decimals), c.expected) << c.value;
}

}  // namespace
}  // namespace nimbra::tuning
