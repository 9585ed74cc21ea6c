#include "views/array/overlay_batches.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "views/array/point_set.h"

namespace nimbra {
namespace {

constexpr Rgb kYellow = kTraceColours[0];
constexpr Rgb kGreen = kTraceColours[1];

FilledRect MarkAt(PixelPoint point, Rgb colour = kYellow) {
    return {point.x - 2, point.y - 2, point.x + 2, point.y + 2, colour};
}

Line TraceLine(PixelPoint from, PixelPoint to, Rgb colour = kYellow) {
    return {from, to, colour, kTracePenWidth};
}

const SolidBatch& BatchAt(const std::vector<OverlayStep>& steps, std::size_t index) {
    return std::get<SolidBatch>(steps.at(index));
}

// Points on both sides of the origin, far apart and side by side, well past the first table's size.
TEST(PointSet, FindsWhatWasInsertedAndNothingElse) {
    std::vector<PixelPoint> inserted;
    for (std::int32_t x = -60; x < 60; ++x) {
        for (std::int32_t y = -40; y < 40; y += 3) inserted.push_back({x * 17, y});
    }
    inserted.push_back({INT_MIN, INT_MAX});
    inserted.push_back({-1, 0});
    PointSet points;
    for (const PixelPoint& point : inserted) EXPECT_TRUE(points.Insert(point));

    for (const PixelPoint& point : inserted) {
        EXPECT_TRUE(points.Contains(point));
        EXPECT_FALSE(points.Insert(point));
        EXPECT_FALSE(points.Contains({point.x + 1, point.y}));
    }
    EXPECT_FALSE(points.Contains({INT_MAX, INT_MIN}));
    EXPECT_FALSE(PointSet().Contains({0, 0}));
}

// A label's text blends with what lies under it, so the shapes after it must not be painted before it.
TEST(OverlayBatches, KeepOneColourTogetherUntilAnotherColourOrALabel) {
    OverlayPlan plan;
    plan.shapes = {MarkAt({10, 10}),
                   TraceLine({10, 10}, {40, 10}),
                   MarkAt({40, 10}),
                   Ellipse{0, 0, 8, 8, kYellow, 2, kYellow},
                   Label{{0, 0}, "(1,2)", kYellow},
                   MarkAt({50, 50}),
                   MarkAt({60, 60}, kGreen),
                   Ellipse{0, 0, 8, 8, kGreen, 2, kYellow},
                   MarkAt({70, 70}, kGreen)};

    const std::vector<OverlayStep> steps = BatchOverlay(plan);

    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(BatchAt(steps, 0).fills, (std::vector<FilledRect>{MarkAt({10, 10}), MarkAt({40, 10})}));
    EXPECT_EQ(BatchAt(steps, 0).twoPixelLines, (std::vector<Line>{TraceLine({10, 10}, {40, 10})}));
    EXPECT_EQ(BatchAt(steps, 0).ellipses.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Label>(std::get<OverlayShape>(steps[1])));
    EXPECT_EQ(BatchAt(steps, 2).fills, (std::vector<FilledRect>{MarkAt({50, 50})}));
    EXPECT_EQ(BatchAt(steps, 3).fills, (std::vector<FilledRect>{MarkAt({60, 60}, kGreen)}));
    EXPECT_TRUE(std::holds_alternative<Ellipse>(std::get<OverlayShape>(steps[4])));
    EXPECT_EQ(BatchAt(steps, 5).fills, (std::vector<FilledRect>{MarkAt({70, 70}, kGreen)}));
}

TEST(OverlayBatches, RestingFingerIsMarkedOnce) {
    OverlayPlan plan;
    for (int entry = 0; entry < 5; ++entry) {
        plan.shapes.emplace_back(TraceLine({30, 30}, {30, 30}));
        plan.shapes.emplace_back(MarkAt({30, 30}));
    }

    const std::vector<OverlayStep> steps = BatchOverlay(plan);

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(BatchAt(steps, 0).fills, (std::vector<FilledRect>{MarkAt({30, 30})}));
    EXPECT_TRUE(BatchAt(steps, 0).twoPixelLines.empty());
}

struct Step {
    PixelPoint to;
    bool endMarked;
    bool covered;
};

class OverlayBatchesShortSteps : public ::testing::TestWithParam<Step> {};

// A trace line from (100, 100): left out only when short and marked at both ends.
TEST_P(OverlayBatchesShortSteps, LeaveOutLinesTheirMarksCover) {
    const Step step = GetParam();
    OverlayPlan plan;
    plan.shapes = {TraceLine({100, 100}, step.to), MarkAt({100, 100})};
    if (step.endMarked) plan.shapes.emplace_back(MarkAt(step.to));

    const std::vector<OverlayStep> steps = BatchOverlay(plan);

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(BatchAt(steps, 0).twoPixelLines.empty(), step.covered);
}

INSTANTIATE_TEST_SUITE_P(Steps, OverlayBatchesShortSteps,
                         ::testing::Values(Step{{100, 100}, true, true}, Step{{104, 102}, true, true},
                                           Step{{97, 97}, true, true}, Step{{100, 96}, true, true},
                                           Step{{104, 103}, true, false}, Step{{105, 100}, true, false},
                                           Step{{96, 104}, true, false}, Step{{101, 101}, false, false}));

// Round joins cover what round caps cover, so a graph's lines join the trace's; other widths stay apart.
TEST(OverlayBatches, SplitTwoPixelPolylinesIntoLines) {
    OverlayPlan plan;
    plan.shapes = {Polyline{{{0, 0}, {10, 0}, {10, 10}}, kYellow, kTracePenWidth},
                   Polyline{{{0, 0}, {5, 5}}, kYellow, 1}, Line{{0, 0}, {9, 9}, kYellow, 1}};

    const std::vector<OverlayStep> steps = BatchOverlay(plan);

    ASSERT_EQ(steps.size(), 1u);
    const SolidBatch& batch = BatchAt(steps, 0);
    EXPECT_EQ(batch.twoPixelLines,
              (std::vector<Line>{TraceLine({0, 0}, {10, 0}), TraceLine({10, 0}, {10, 10})}));
    EXPECT_EQ(batch.otherPolylines.size(), 1u);
    EXPECT_EQ(batch.otherLines, (std::vector<Line>{Line{{0, 0}, {9, 9}, kYellow, 1}}));
}

// A cap adds the 2 × 2 pixels around a line's end. Where a graph goes on almost straight, the next line
// covers them; at a sharp turn and at the graph's ends nothing does.
TEST(OverlayBatches, CapLineEndsWhereNothingElseCoversThem) {
    OverlayPlan plan;
    plan.shapes = {Polyline{{{0, 0}, {21, 2}, {42, 0}, {52, 10}, {52, 40}}, kYellow, kTracePenWidth}};

    const std::vector<OverlayStep> steps = BatchOverlay(plan);

    ASSERT_EQ(steps.size(), 1u);
    const auto cap = [](int x, int y) { return FilledRect{x - 1, y - 1, x + 1, y + 1, kYellow}; };
    EXPECT_EQ(BatchAt(steps, 0).fills,
              (std::vector<FilledRect>{cap(0, 0), cap(42, 0), cap(52, 10), cap(52, 40)}));
}

}  // namespace
}  // namespace nimbra
