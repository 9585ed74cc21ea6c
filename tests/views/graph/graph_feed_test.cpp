/*
 * Tests GraphFeed, which takes 32-bit values into a shared MLineChartData series: values beyond
 * ±65535 are refused, the series keeps the newest X Max values, and offers made while paused are
 * dropped. The fixture gives each test a fresh series and a feed over it. The last test runs an
 * updater thread against pauses, clears and X Max changes from the main thread, after the test has
 * let go of its own handle on the series.
 */
#include "views/graph/graph_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace nimbra;

namespace {

// Reads every value in index order, so a whole series compares in one expectation.
std::vector<float> Values(const MLineChartData& series) {
    std::vector<float> values;
    for (int i = 0; i < series.Count(); ++i) values.push_back(series.At(i).value);
    return values;
}

// Inclusive at both ends: Range(2, 51) holds 50 values.
std::vector<float> Range(int first, int last) {
    std::vector<float> values;
    for (int v = first; v <= last; ++v) values.push_back(static_cast<float>(v));
    return values;
}

struct FeedFixture : ::testing::Test {
    std::shared_ptr<MLineChartData> series = std::make_shared<MLineChartData>();
    GraphFeed feed{series};
};

TEST_F(FeedFixture, KeepsValuesUpToTheLargestMagnitudeAndDropsTheRest) {
    struct Case {
        std::int32_t value;
        bool plotted;
    };
    // 65535 is the largest magnitude kept in either sign; INT_MIN, whose negation does not fit in
    // 32 bits, must still come back as not plotted.
    const Case cases[] = {{65535, true},   {-65535, true},   {0, true},        {65536, false},
                          {-65536, false}, {INT_MIN, false}, {INT_MAX, false}, {INT_MIN + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Cleared for each case so Count reflects only this case's value.
        series->RemoveAll();
        EXPECT_EQ(feed.AddValue(c.value), c.plotted);
        EXPECT_EQ(series->Count(), c.plotted ? 1 : 0);
        if (c.plotted) {
            // Only reached for values within ±65535, so negating here cannot overflow.
            EXPECT_EQ(series->At(0).magnitude, static_cast<float>(c.value < 0 ? -c.value : c.value));
        }
    }
}

TEST_F(FeedFixture, KeepsTheNewestXMaxValues) {
    feed.SetXMax(50);
    for (int v = 1; v <= 50; ++v) feed.AddValue(v);
    EXPECT_EQ(Values(*series), Range(1, 50));
    feed.AddValue(51);
    // The 51st value pushes out the oldest, leaving 2 … 51.
    EXPECT_EQ(Values(*series), Range(2, 51));
}

TEST_F(FeedFixture, AHugeXMaxKeepsTheLargestNumberOfValues) {
    // A value above the largest is clamped, not refused, as XMax reads back the clamp.
    feed.SetXMax(999999999);
    EXPECT_EQ(feed.XMax(), GraphFeed::kLargestXMax);
    // v % 1000 keeps every value in the plotted range, so each one is added.
    for (int v = 1; v <= GraphFeed::kLargestXMax + 10; ++v) feed.AddValue(v % 1000);
    EXPECT_EQ(series->Count(), GraphFeed::kLargestXMax);
}

TEST_F(FeedFixture, LoweredXMaxLeavesTheNewestValuesAfterTheNextOne) {
    EXPECT_EQ(feed.XMax(), GraphFeed::kInitialXMax);
    for (int v = 1; v <= 100; ++v) feed.AddValue(v);
    feed.SetXMax(50);
    // Lowering X Max trims nothing by itself; the next value leaves only the newest 50, 52 … 101.
    EXPECT_EQ(series->Count(), 100);
    feed.AddValue(101);
    EXPECT_EQ(Values(*series), Range(52, 101));
}

TEST_F(FeedFixture, OffersWhilePausedAreDropped) {
    EXPECT_TRUE(feed.Offer(1));
    // TogglePause returns the new paused state, true here; after SetPaused(true) the toggle below
    // returns false and offers are taken again.
    EXPECT_TRUE(feed.TogglePause());
    EXPECT_FALSE(feed.Offer(2));
    feed.SetPaused(false);
    EXPECT_TRUE(feed.Offer(3));
    feed.SetPaused(true);
    EXPECT_FALSE(feed.TogglePause());
    EXPECT_TRUE(feed.Offer(4));
    EXPECT_EQ(Values(*series), (std::vector<float>{1, 3, 4}));
}

// The update thread offers values while the GUI thread pauses, clears and changes X Max; the series
// never holds more than X Max points and the feed outlives the window's end of the series.
TEST(FeedThreads, OffersWhileTheWindowPausesClearsAndChangesXMax) {
    auto series = std::make_shared<MLineChartData>();
    auto feed = std::make_shared<GraphFeed>(series);
    // From here the feed holds the only handle on the series.
    series.reset();
    feed->SetXMax(20);
    std::atomic<bool> stop{false};
    std::atomic<int> tooLong{0};
    std::thread updater([&] {
        for (std::int32_t v = 0; !stop.load(); ++v) {
            feed->Offer(v % 70000);
            // 30 is the larger of the two X Max values the main loop sets.
            if (feed->Series().Count() > 30) tooLong.fetch_add(1);
        }
    });
    for (int round = 0; round < 2000; ++round) {
        feed->TogglePause();
        feed->SetXMax(round % 2 == 0 ? 10 : 30);
        if (round % 7 == 0) feed->Series().RemoveAll();
        EXPECT_LE(feed->Series().Count(), 30);
    }
    stop.store(true);
    updater.join();
    EXPECT_EQ(tooLong.load(), 0);
}

}  // namespace
