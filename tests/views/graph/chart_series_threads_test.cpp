#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/wait_until.h"
#include "views/graph/chart_series.h"

namespace nimbra {
namespace {

constexpr int kKeep = 50;

// The update thread adds and trims while the GUI thread paints from snapshots and clears: every snapshot
// must be a whole state of the series, never longer than the limit and never with a gap in the run of
// values the feeder added in order.
TEST(ChartSeriesThreadsTest, SnapshotsSeeWholeStatesWhileFedAndCleared) {
    MLineChartData data;
    data.SetAutoScale(1);
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    std::thread feeder([&] {
        for (int value = 1; !stop.load(); ++value) {
            data.AddPointKeeping(0, static_cast<float>(value % 60000), kKeep);
            added.store(value);
        }
    });

    int snapshots = 0;
    bool cleared = false;
    ASSERT_TRUE(testing::WaitUntil([&] {
        const ChartSnapshot snapshot = data.Snapshot();
        EXPECT_LE(snapshot.points.size(), static_cast<std::size_t>(kKeep));
        for (std::size_t i = 1; i < snapshot.points.size(); ++i) {
            const float step = snapshot.points[i].value - snapshot.points[i - 1].value;
            EXPECT_TRUE(step == 1 || step == 1 - 60000) << "gap after " << snapshot.points[i - 1].value;
        }
        if (!snapshot.points.empty()) {
            EXPECT_LE(snapshot.yMin, snapshot.yMax);
        }
        if (++snapshots % 16 == 0) {
            data.RemoveAll();
            cleared = true;
        }
        return cleared && snapshots >= 200 && added.load() > 2000;
    }));
    stop.store(true);
    feeder.join();
    EXPECT_LE(data.Count(), kKeep);
}

}  // namespace
}  // namespace nimbra
