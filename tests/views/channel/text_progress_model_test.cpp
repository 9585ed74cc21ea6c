/*
 * Checks TextProgressModel, which clamps positions into a range and reports whether a new position
 * changes the bar's filled pixel width. Positions and range ends are compared as unsigned 32-bit
 * numbers, so a negative value counts as larger than any non-negative one. The tests call SetRange
 * before setting positions. SetPos, StepIt and OffsetPos each return the kept position together
 * with a repaint flag, and ShownText gives the owner's text or a truncated percentage.
 */
#include "views/channel/text_progress_model.h"

#include <gtest/gtest.h>

#include <limits>

namespace nimbra {
namespace {

// With the range 0 … 1000 used below, one pixel of this width covers five position units.
constexpr int kWidth = 200;

// One row of the table: the value passed to SetPos, the position the model should keep, the
// repaint flag the call should return, and the filled pixels afterwards.
struct PositionStep {
    std::int32_t requested;
    std::int32_t position;
    bool repaint;
    int filledWidth;
};

// Range 0 … 1000 on a bar 200 pixels wide.
TEST(TextProgressModelTest, RepaintsOnlyWhenTheFilledWidthMoves) {
    TextProgressModel model;
    model.SetRange(0, 1000);
    // Filled width is position * 200 / 1000, truncated: 504 gives 100 and no repaint, 505 gives
    // 101 and a repaint. The rows depend on each other, because each repaint flag compares against
    // the width left by the previous row.
    const PositionStep steps[] = {
        {0, 0, true, 0},          // the first position always paints
        {500, 500, true, 100},    //
        {502, 502, false, 100},   // same pixel
        {504, 504, false, 100},   //
        {505, 505, true, 101},    //
        {1500, 1000, true, 200},  // clamped at the maximum
        {-5, 1000, false, 200},   // unsigned: above any maximum
        {999, 999, true, 199},
    };
    for (const PositionStep& step : steps) {
        // All rows run in one loop, so the requested value labels whichever row fails.
        SCOPED_TRACE(step.requested);
        // The width is passed on every call because the repaint decision compares the filled width
        // at this width with the one remembered from the last call.
        const auto change = model.SetPos(step.requested, kWidth);
        EXPECT_EQ(change.position, step.position);
        EXPECT_EQ(model.Position(), step.position);
        EXPECT_EQ(change.repaint, step.repaint);
        EXPECT_EQ(model.FilledWidth(kWidth), step.filledWidth);
    }
}

// A fresh model with no earlier position still treats -5 as above the maximum and clamps it to
// 1000.
TEST(TextProgressModelTest, NegativePositionFillsTheBarFromAnyPosition) {
    TextProgressModel model;
    model.SetRange(0, 1000);
    EXPECT_EQ(model.SetPos(-5, kWidth).position, 1000);
    EXPECT_EQ(model.FilledWidth(kWidth), kWidth);
}

TEST(TextProgressModelTest, AResizeMakesTheNextPositionRepaint) {
    TextProgressModel model;
    model.SetRange(0, 1000);
    model.SetPos(500, kWidth);
    // ASSERT rather than EXPECT: the check after ForgetBarWidth proves something only if an
    // unchanged position normally skips the repaint.
    ASSERT_FALSE(model.SetPos(500, kWidth).repaint);

    // With the remembered width gone, the next SetPos has nothing to compare against and repaints
    // even at the same position.
    model.ForgetBarWidth();
    EXPECT_TRUE(model.SetPos(500, kWidth).repaint);
}

struct RangeCase {
    std::int32_t lower;
    std::int32_t upper;
    bool drawsNothing;
};

class TextProgressRangeTest : public ::testing::TestWithParam<RangeCase> {};

// Compared as unsigned numbers: a negative lower end lies above every non-negative upper end.
TEST_P(TextProgressRangeTest, EmptyRangesDrawNothingAndDivideByNothing) {
    const RangeCase& test = GetParam();
    TextProgressModel model;
    model.SetRange(test.lower, test.upper);
    EXPECT_EQ(model.DrawsNothing(), test.drawsNothing);
    // -1 and both range ends are included because unsigned comparison treats them differently from
    // small positive positions.
    for (const std::int32_t position : {0, 1, 50, -1, test.lower, test.upper}) {
        model.SetPos(position, kWidth);
        const int filled = model.FilledWidth(kWidth);
        if (test.drawsNothing) {
            EXPECT_EQ(filled, 0);
        }
        EXPECT_GE(filled, 0);
        // Even an empty range gives a non-empty percentage text when the owner passes no text of
        // its own.
        EXPECT_FALSE(model.ShownText("").empty());
    }
}

// Unsigned order decides each case: -5 lies above 10, so {-5, 10} is empty; -1 is the largest
// unsigned value, so {0, -1} is not; -10 lies below -5, so {-10, -5} is not.
INSTANTIATE_TEST_SUITE_P(Ranges, TextProgressRangeTest,
                         ::testing::Values(RangeCase{0, 0, true}, RangeCase{10, 5, true},
                                           RangeCase{-5, 10, true}, RangeCase{7, 7, true},
                                           RangeCase{0, 1, false}, RangeCase{0, -1, false},
                                           RangeCase{-10, -5, false}));

TEST(TextProgressModelTest, ShownTextIsTheOwnersOrTheTruncatedPercentage) {
    TextProgressModel model;
    model.SetRange(0, 100);
    model.SetPos(33, kWidth);
    EXPECT_EQ(model.ShownText(""), "33%");
    EXPECT_EQ(model.ShownText("ch01 : 33"), "ch01 : 33");

    model.SetRange(0, 3);
    model.SetPos(2, kWidth);
    // 2 of 3 is 66.67 percent and shows as 66%, so the percentage is truncated, not rounded.
    EXPECT_EQ(model.ShownText(""), "66%");
}

// A position below the minimum is not clamped; it counts as far above the maximum and fills the bar
// without overflowing the width or the percentage.
TEST(TextProgressModelTest, PositionBelowTheMinimumSaturates) {
    TextProgressModel model;
    model.SetRange(10, 100);
    // Position 5 is below the minimum 10, but as an unsigned difference it lies far above the top,
    // so it is kept as is.
    EXPECT_EQ(model.SetPos(5, kWidth).position, 5);
    EXPECT_GE(model.FilledWidth(kWidth), kWidth);
    // The percentage saturates at the largest int32 value instead of wrapping.
    EXPECT_EQ(model.ShownText(""), "2147483647%");
}

TEST(TextProgressModelTest, StepsAndOffsetsWrapInThirtyTwoBits) {
    TextProgressModel model;
    model.SetRange(0, 100);
    // SetStep returns the step it replaces, so the first call shows the default step of 1.
    EXPECT_EQ(model.SetStep(10), 1);
    EXPECT_EQ(model.StepIt(kWidth).position, 10);
    EXPECT_EQ(model.OffsetPos(-3, kWidth).position, 7);
    // 7 + 200 lies beyond the maximum and is clamped to 100.
    EXPECT_EQ(model.OffsetPos(200, kWidth).position, 100);

    // The range 0 … -1 spans every unsigned value, so no position is clamped and the arithmetic
    // below can only wrap.
    model.SetRange(0, -1);
    model.SetPos(std::numeric_limits<std::int32_t>::max(), kWidth);
    EXPECT_EQ(model.OffsetPos(1, kWidth).position, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(model.SetStep(std::numeric_limits<std::int32_t>::max()), 10);
    // From int32 min, a step of int32 max wraps to -1.
    EXPECT_EQ(model.StepIt(kWidth).position, -1);
}

}  // namespace
}  // namespace nimbra
