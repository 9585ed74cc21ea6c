/*
 * Tests the rules the graph window applies to its edit boxes and readouts, each a pure function of
 * text, floats or a clock. XMaxAfterEdit and BoundedXMaxText read and rewrite the X Max box.
 * FixedRangeFromEdits turns centre and limit texts into a fixed range, and ManualCentre proposes a
 * centre from the current maximum. AutoScaleTextsFor formats the auto-scale ends, and
 * AutoTextPacer limits how often those texts are refreshed. Cases reach the ends of the 32-bit
 * range and non-finite floats, which saturate instead of overflowing.
 */
#include "views/graph/graph_window_logic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace nimbra;

namespace {

// Above the largest X Max a window keeps only that many: a huge number cannot make every value rescan a
// huge series.
TEST(GraphEditRules, XMaxTakesNumbersAboveNineUpToTheLargest) {
    struct Case {
        const char* text;
        std::int32_t xMax;
        const char* shown;
    };
    // Text at or below 9, empty, non-numeric or negative keeps the previous value, 77 here, and
    // leaves the box as typed. A leading number is read past spaces before it and text after it,
    // so "  120x" gives 120. Above 4000 the value clamps and the box text becomes 4000, even when
    // the digits exceed 32 bits.
    const Case cases[] = {{"50", 50, "50"},
                          {"10", 10, "10"},
                          {"9", 77, "9"},
                          {"5", 77, "5"},
                          {"0", 77, "0"},
                          {"", 77, ""},
                          {"abc", 77, "abc"},
                          {"  120x", 120, "  120x"},
                          {"-50", 77, "-50"},
                          {"4000", 4000, "4000"},
                          {"4001", 4000, "4000"},
                          {"123456789", 4000, "4000"},
                          {"99999999999", 4000, "4000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XMaxAfterEdit(c.text, 77), c.xMax);
        EXPECT_EQ(BoundedXMaxText(c.text), c.shown);
    }
}

TEST(GraphEditRules, FixedRangeIsCentrePlusMinusLimitSaturating) {
    struct Case {
        const char* centre;
        const char* limit;
        std::int32_t fixedMin;
        std::int32_t fixedMax;
    };
    // Unreadable text counts as 0, and both ends saturate. The last case matches both texts
    // clamping to INT_MAX: INT_MAX − INT_MAX gives 0, and INT_MAX + INT_MAX saturates.
    const Case cases[] = {
        {"300", "100", 200, 400},
        {"1000", "10000", -9000, 11000},
        {"", "x", 0, 0},
        {"2147483647", "1", 2147483646, INT_MAX},
        {"-2147483648", "5", INT_MIN, -2147483643},
        {"0", "2147483647", -2147483647, 2147483647},
        {"99999999999", "99999999999", 0, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.centre) + " / " + c.limit);
        const FixedRange range = FixedRangeFromEdits(c.centre, c.limit);
        EXPECT_EQ(range.fixedMin, c.fixedMin);
        EXPECT_EQ(range.fixedMax, c.fixedMax);
    }
}

TEST(GraphEditRules, ManualCentreRaisesToTheNextHundredAboveOneHundred) {
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float yMax;
        std::int32_t centre;
    };
    // Above 100 the truncated value rises to the next multiple of 100 strictly above it, so 300
    // gives 400 and 100.9 stays 100. At or below 100, negatives included, the truncated value
    // passes through. Out-of-range and infinite values saturate, NaN gives 0, and 2147483520 gives
    // 2147483600, still under INT_MAX.
    const Case cases[] = {{250, 300},
                          {300, 400},
                          {80, 80},
                          {100, 100},
                          {100.9f, 100},
                          {101, 200},
                          {65536, 65600},
                          {-500, -500},
                          {1e30f, INT_MAX},
                          {-1e30f, INT_MIN},
                          {infinity, INT_MAX},
                          {-infinity, INT_MIN},
                          {std::nanf(""), 0},
                          {2147483520.f, 2147483600},
                          {2147483648.f, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yMax);
        EXPECT_EQ(ManualCentre(c.yMax), c.centre);
    }
}

TEST(GraphEditRules, AutoScaleShowsTruncatedEndsAndTheirDifference) {
    struct Case {
        float yMin;
        float yMax;
        const char* yMinText;
        const char* yMaxText;
        const char* readout;
    };
    // Each end is truncated toward zero and saturated to 32 bits, and the readout is the
    // difference of those ends, wide enough to show 4294967295. Swapped ends give a negative
    // readout.
    const Case cases[] = {
        {3, 9, "3", "9", "6"},
        {2.7f, 8.9f, "2", "8", "6"},
        {0, 0, "0", "0", "0"},
        {-1e30f, 1e30f, "-2147483648", "2147483647", "4294967295"},
        {1e30f, -1e30f, "2147483647", "-2147483648", "-4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readout);
        const AutoScaleTexts texts = AutoScaleTextsFor(c.yMin, c.yMax);
        EXPECT_EQ(texts.yMin, c.yMinText);
        EXPECT_EQ(texts.yMax, c.yMaxText);
        EXPECT_EQ(texts.readout, c.readout);
    }
}

// The texts follow a changing series at most every period, the first change at once, and always end on
// the newest range.
TEST(GraphEditRules, AutoTextsFollowAtMostEveryPeriodAndEndOnTheNewest) {
    using namespace std::chrono_literals;
    const AutoTextPacer::Clock::time_point start{};
    AutoTextPacer pacer;
    // Traced: the change at 5 ms shows at once; those at 20 and 200 ms wait until 255 ms, 250 ms
    // after it; the change at 300 ms waits until 505 ms; after the quiet stretch the change at 901
    // ms shows at once.
    const struct {
        std::chrono::milliseconds at;
        bool seriesChanged;
        bool shown;
    } ticks[] = {
        {0ms, false, false},   {5ms, true, true},     {20ms, true, false},  {200ms, true, false},
        {255ms, false, true},  {260ms, false, false}, {300ms, true, false}, {505ms, false, true},
        {900ms, false, false}, {901ms, true, true},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.at.count());
        if (tick.seriesChanged) pacer.SeriesChanged();
        EXPECT_EQ(pacer.TakeDue(start + tick.at), tick.shown);
        // Taking a due update consumes it, so a second call at the same instant is false.
        EXPECT_FALSE(pacer.TakeDue(start + tick.at));
    }
    EXPECT_FALSE(pacer.Pending());
}

}  // namespace
