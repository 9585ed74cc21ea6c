/*
 * Tests the array view's pure helpers. ColoursForValue turns a shown value, a colour range and two
 * flags into a background and its complementary text colour. CellSize fits a square cell for a
 * grid into an area. LeadingDecimal reads a signed decimal from the start of a string. Each test
 * is a table of inputs with their expected outputs, including out-of-range and overflowing values.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/views/array/array_analysis_test_support.h"
#include "views/array/array_analysis.h"

namespace nimbra {
namespace {

// One row of the colour table: the value shown in a cell, the colour range, the
// white-for-negatives and invert flags, and the expected background.
struct ColourCase {
    const char* name;
    std::int32_t shown;
    std::int32_t colorRange;
    bool whiteMinus;
    bool invert;
    Rgb background;
};

TEST(ColoursForValue, FollowsTheLevelOfTheShownValue) {
    // For a positive value the table's backgrounds keep red at 255 and set green and blue to 255
    // minus the level: level 23 gives (255, 232, 232). Negatives keep blue at 255 instead. With
    // invert, only the level remains, in red for positive values and in blue for negative ones.
    const ColourCase cases[] = {
        {"zero counts as one, level 2", 0, 400, false, false, {255, 253, 253}},
        {"level 23", 10, 400, false, false, {255, 232, 232}},
        {"level 235", 100, 400, false, false, {255, 20, 20}},
        {"level 254", 108, 400, false, false, {255, 1, 1}},
        {"level 256 wraps to 0", 109, 400, false, false, {255, 255, 255}},
        {"level 471 wraps to 215", 200, 400, false, false, {255, 40, 40}},
        {"negative towards blue, level 117", -50, 400, false, false, {138, 138, 255}},
        {"range 1000: 255 is level 1", 255, 1000, false, false, {255, 254, 254}},
        {"range 1000: 256 is level 1 too", 256, 1000, false, false, {255, 254, 254}},
        {"range 1: 65 is level 254", 65, 1, false, false, {255, 1, 1}},
        {"range 1: 66 wraps to level 2", 66, 1, false, false, {255, 253, 253}},
        {"invert: positive is dark red", 100, 400, false, true, {235, 0, 0}},
        {"invert: negative is dark blue", -50, 400, false, true, {0, 0, 117}},
        {"invert: zero counts as one", 0, 400, false, true, {2, 0, 0}},
        {"white-up: negative is white", -50, 400, true, false, {255, 255, 255}},
        {"white-up: any negative is white", -1, 400, true, false, {255, 255, 255}},
        {"white-up and invert: negative is black", -50, 400, true, true, {0, 0, 0}},
        {"white-up leaves positive values", 100, 400, true, false, {255, 20, 20}},
        {"white-up and invert leave positive values", 100, 400, true, true, {235, 0, 0}},
        // 32-bit products wrap: (2^31 - 1) x 1000 reads as -1000, level -3, low bits 253.
        {"largest value wraps", INT_MAX, 1, false, false, {255, 2, 2}},
        // |INT_MIN| x 1000 is a multiple of 2^32: level 0.
        {"smallest value wraps", INT_MIN, 1, false, false, {255, 255, 255}},
        // 1001 - INT_MIN wraps to -2147482647: level -8421500, low bits 132.
        {"colour range outside 1..1000 wraps too", 1, INT_MIN, false, false, {255, 123, 123}},
    };
    // Every row also checks that the text colour is the background's complement.
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CellColours colours = ColoursForValue(c.shown, c.colorRange, c.whiteMinus, c.invert);
        EXPECT_EQ(colours.background, c.background);
        EXPECT_EQ(colours.text, Complement(c.background));
    }
}

TEST(ColoursForValue, TextIsTheComplementOfTheBackground) {
    // The complement is 255 minus each channel: 20 becomes 235.
    EXPECT_EQ(ColoursForValue(100, 400, false, false), (CellColours{{255, 20, 20}, {0, 235, 235}}));
    EXPECT_EQ(ColoursForValue(-50, 400, true, true), (CellColours{{0, 0, 0}, {255, 255, 255}}));
}

// The size is the smaller of width ÷ (columns + 1) and height ÷ (rows + 1). An empty grid gets
// 440, the smaller of the whole width and height, while negative or overflowing counts give 0.
TEST(CellSize, FitsTheGridIntoTheArea) {
    struct Case {
        std::int32_t columns;
        std::int32_t rows;
        std::int32_t size;
    };
    const Case cases[] = {
        {21, 13, 31},  // 715 / 22 = 32 is too high for 14 rows: 440 / 14
        {10, 10, 40},  // 715 / 11 = 65 is too high: 440 / 11
        {32, 18, 21},  // 715 / 33 = 21 fits 19 rows
        {16, 10, 40},  // 715 / 17 = 42 is too high: 440 / 11
        {0, 0, 440},  {-1, 13, 0}, {21, -2, 0}, {INT_MAX, INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        EXPECT_EQ(CellSize(kArrayGridWidth, kArrayGridHeight, c.columns, c.rows), c.size);
    }
}

TEST(LeadingDecimal, ReadsTheNumberAtTheStartOfTheText) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading spaces are skipped, but the sign must touch the digits, and reading stops at the
    // first non-digit, so "0x1F" reads as 0. Values beyond 32 bits are clamped to INT_MAX or
    // INT_MIN.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  42x", 42},
        {"-17", -17},
        {"- 17", 0},
        {"12 34", 12},
        {"0x1F", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingDecimal(c.text), c.value);
    }
}

}  // namespace
}  // namespace nimbra
