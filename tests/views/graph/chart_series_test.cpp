/*
 * Checks MLineChartData, a series of points each holding a ref, a value and a magnitude equal to
 * |value − ref|. With auto-scale on, each added point sets the range: the bottom is the smallest
 * magnitude, the top is the largest magnitude truncated, and the top goes up by one when the two
 * truncated ends sum to an odd number. The sign flag follows the newest point. Fixed ends set with
 * SetFixedRange take effect only from the next added point. Version grows only when something a
 * chart would show changes, and Snapshot copies the points, range, sign and line setting.
 */
#include "views/graph/chart_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nimbra {
namespace {

// A named case: the values added in order, the range they should leave and the sign of the newest
// one.
struct AutoRangeCase {
    const char* name;
    std::vector<float> values;
    float yMin;
    float yMax;
    bool lastNonNegative;
};

class AutoRangeTest : public ::testing::TestWithParam<AutoRangeCase> {};

TEST_P(AutoRangeTest, RangeAndSignFollowTheMagnitudes) {
    MLineChartData data;
    data.SetAutoScale(1);
    for (float value : GetParam().values) data.AddPoint(0, value);
    EXPECT_FLOAT_EQ(data.YMin(), GetParam().yMin);
    EXPECT_FLOAT_EQ(data.YMax(), GetParam().yMax);
    EXPECT_EQ(data.LastNonNegative(), GetParam().lastNonNegative);
}

// The lambda names each instance after its case, so a failure names the rule it breaks.
INSTANTIATE_TEST_SUITE_P(Magnitudes, AutoRangeTest,
                         ::testing::Values(
                             // 8 + 3 is odd: the top moves up by one so the centre is whole.
                             AutoRangeCase{"OddSumRaisesTheTop", {3, 8}, 3, 9, true},
                             AutoRangeCase{"EvenSumKeepsTheTop", {2, 8}, 2, 8, true},
                             AutoRangeCase{"SinglePointHasAnEmptyRange", {7}, 7, 7, true},
                             // The bottom is the smallest magnitude itself; only the top is truncated.
                             AutoRangeCase{"BottomIsNotTruncated", {2.5f, 8.75f}, 2.5f, 8, true},
                             AutoRangeCase{"FractionsTruncatedBeforeTheSum", {3.9f, 8.9f}, 3.9f, 9, true},
                             AutoRangeCase{"NegativeValuesCountByMagnitude", {-3, 8}, 3, 9, true},
                             AutoRangeCase{"NewestNegativeMarksTheSign", {9, -5}, 5, 9, false},
                             AutoRangeCase{"OnlyTheNewestDecidesTheSign", {-9, 5}, 5, 9, true},
                             AutoRangeCase{"LargestInputValue", {-65535, 0}, 0, 65536, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChartSeriesTest, FixedRangeIgnoresTheDataAndKeepsTheSign) {
    MLineChartData data;
    data.SetAutoScale(1);
    data.AddPoint(0, -4);
    // With auto-scale off the sign is not worked out again, so the −4 decides it even after 50
    // arrives.
    data.SetAutoScale(0);
    data.SetFixedRange(1000, 10000);
    // The fixed ends apply from the next point on.
    EXPECT_FLOAT_EQ(data.YMax(), 4);
    data.AddPoint(0, 50);
    EXPECT_FLOAT_EQ(data.YMin(), 1000);
    EXPECT_FLOAT_EQ(data.YMax(), 10000);
    EXPECT_FALSE(data.LastNonNegative());
}

TEST(ChartSeriesTest, UnrepresentableMagnitudesGiveADefinedRange) {
    const float cases[] = {std::numeric_limits<float>::infinity(), 3e38f,
                           std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
    for (float huge : cases) {
        MLineChartData data;
        data.SetAutoScale(1);
        data.AddPoint(0, 4);
        // Infinity, NaN and near-maximum floats must still leave a top of at least the finite 4
        // and the bottom at 4.
        data.AddPoint(0, huge);
        EXPECT_GE(data.YMax(), 4) << huge;
        EXPECT_FLOAT_EQ(data.YMin(), 4) << huge;
    }
}

TEST(ChartSeriesTest, RemoveAtClosesTheGapAndIgnoresIndexesOutside) {
    MLineChartData data;
    for (float value : {1.f, 2.f, 3.f}) data.AddPoint(0, value);
    // Indexes below zero or at or beyond Count are ignored.
    for (int outside : {-1, 3, 1000}) data.RemoveAt(outside);
    ASSERT_EQ(data.Count(), 3);
    data.RemoveAt(1);
    ASSERT_EQ(data.Count(), 2);
    EXPECT_FLOAT_EQ(data.At(0).value, 1);
    EXPECT_FLOAT_EQ(data.At(1).value, 3);
    // At outside the points gives a point whose value is 0.
    EXPECT_FLOAT_EQ(data.At(5).value, 0);
}

TEST(ChartSeriesTest, RemoveAllKeepsTheRangeAndTheSign) {
    MLineChartData data;
    data.SetAutoScale(1);
    data.AddPoint(0, 3);
    data.AddPoint(0, -8);
    // RemoveAll drops the points but keeps the range 3 … 9 and the negative sign they set.
    data.RemoveAll();
    EXPECT_EQ(data.Count(), 0);
    EXPECT_FLOAT_EQ(data.YMin(), 3);
    EXPECT_FLOAT_EQ(data.YMax(), 9);
    EXPECT_FALSE(data.LastNonNegative());
}

TEST(ChartSeriesTest, AddPointKeepingDropsTheOldest) {
    MLineChartData data;
    data.SetAutoScale(1);
    for (int value = 1; value <= 50; ++value)
        EXPECT_EQ(data.AddPointKeeping(0, static_cast<float>(value), 50), value);
    // The 51st call returns 51 while only 50 points remain, the oldest having been dropped.
    EXPECT_EQ(data.AddPointKeeping(0, 51, 50), 51);
    ASSERT_EQ(data.Count(), 50);
    EXPECT_FLOAT_EQ(data.At(0).value, 2);
    EXPECT_FLOAT_EQ(data.At(49).value, 51);
    // A lower limit takes effect with the next point, which leaves only the newest ones.
    data.AddPointKeeping(0, 52, 10);
    ASSERT_EQ(data.Count(), 10);
    EXPECT_FLOAT_EQ(data.At(0).value, 43);
    // The range was set before the trim, over the points then held.
    EXPECT_FLOAT_EQ(data.YMin(), 2);
}

TEST(ChartSeriesTest, SnapshotCopiesPointsRangeAndLineSetting) {
    MLineChartData data;
    data.SetAutoScale(1);
    data.SetDrawLines(1);
    data.AddPoint(2, -3);
    const ChartSnapshot snapshot = data.Snapshot();
    ASSERT_EQ(snapshot.points.size(), 1u);
    EXPECT_FLOAT_EQ(snapshot.points[0].ref, 2);
    EXPECT_FLOAT_EQ(snapshot.points[0].value, -3);
    // |−3 − 2| = 5.
    EXPECT_FLOAT_EQ(snapshot.points[0].magnitude, 5);
    EXPECT_FLOAT_EQ(snapshot.yMin, 5);
    EXPECT_FLOAT_EQ(snapshot.yMax, 5);
    EXPECT_FALSE(snapshot.lastNonNegative);
    EXPECT_TRUE(snapshot.drawLines);
}

TEST(ChartSeriesTest, EmptySeriesStartsAtZeroWithoutSign) {
    const MLineChartData data;
    const ChartSnapshot snapshot = data.Snapshot();
    EXPECT_TRUE(snapshot.points.empty());
    EXPECT_EQ(snapshot.yMin, 0);
    EXPECT_EQ(snapshot.yMax, 0);
    EXPECT_TRUE(snapshot.lastNonNegative);
    // An empty series has a zero range, counts as non-negative and draws no lines.
    EXPECT_FALSE(snapshot.drawLines);
}

TEST(ChartSeriesTest, VersionGrowsWithEveryVisibleChangeOnly) {
    MLineChartData data;
    std::uint64_t seen = data.Version();
    const auto changed = [&] {
        const std::uint64_t now = data.Version();
        const bool grew = now > seen;
        seen = now;
        return grew;
    };
    data.AddPoint(0, 1);
    EXPECT_TRUE(changed());
    data.AddPointKeeping(0, 2, 1);
    EXPECT_TRUE(changed());
    data.SetDrawLines(1);
    EXPECT_TRUE(changed());
    // Setting the line setting to the value it already has changes nothing visible.
    data.SetDrawLines(1);
    EXPECT_FALSE(changed());
    data.RemoveAt(5);
    EXPECT_FALSE(changed());
    data.RemoveAt(0);
    EXPECT_TRUE(changed());
    // RemoveAll on an empty series changes nothing visible either.
    data.RemoveAll();
    EXPECT_FALSE(changed());
    data.AddPoint(0, 1);
    data.RemoveAll();
    // Adding and then removing each count as a change, so Version grows by at least two.
    EXPECT_GT(data.Version(), seen + 1);
}

// A full series that takes one more of the magnitudes it holds shows the same picture: a stopped run
// costs its charts no repaint. Anything that moves a point, the range or the sign does count.
TEST(ChartSeriesTest, AFullSeriesOfEqualMagnitudesTakingAnotherShowsNothingNew) {
    // The points added with a limit of 3, one more value, and whether Version should change.
    struct Case {
        const char* name;
        std::vector<float> before;
        float added;
        bool changes;
    };
    const std::vector<Case> cases{
        {"same magnitude, full", {5, 5, 5}, 5, false},
        {"other sign, same magnitude", {5, 5, 5}, -5, true},
        {"not full yet", {5, 5}, 5, true},
        {"different magnitude", {5, 5, 5}, 6, true},
        {"unequal points shift", {4, 5, 5}, 5, true},
    };
    for (const Case& c : cases) {
        MLineChartData data;
        data.SetAutoScale(1);
        // A limit of 3 makes the three values before a full series.
        for (const float value : c.before) data.AddPointKeeping(0, value, 3);
        const std::uint64_t seen = data.Version();
        data.AddPointKeeping(0, c.added, 3);
        EXPECT_EQ(data.Version() != seen, c.changes) << c.name;
    }
}

// SetFixedRange alone does not bump Version. The next point applies the new top of 20 and bumps
// it, although the points stay the same.
TEST(ChartSeriesTest, AFixedRangeChangeShowsWithTheNextPointEvenWhenThePointsStay) {
    MLineChartData data;
    data.SetFixedRange(0, 10);
    for (int i = 0; i < 3; ++i) data.AddPointKeeping(0, 5, 3);
    const std::uint64_t seen = data.Version();
    data.SetFixedRange(0, 20);
    data.AddPointKeeping(0, 5, 3);
    EXPECT_GT(data.Version(), seen);
    EXPECT_EQ(data.YMax(), 20.f);
}

}  // namespace
}  // namespace nimbra
