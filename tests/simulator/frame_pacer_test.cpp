/*
 * Tests FramePacer, which schedules frame sends from a start time. Nothing is due before Start.
 * Each sent frame moves the next due time on by the longer of the frame interval and the line time
 * of its bytes. The schedule stays anchored to the start, not to when frames actually went out,
 * until the lag passes kMaxLag.
 */
#include "tools/simulator/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra::sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = FramePacer::Clock;

// Placed an hour past the clock's epoch, so times before the start are still representable.
const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

TEST(FramePacer, NothingIsDueBeforeTheStart) {
    FramePacer pacer(100, 0);
    EXPECT_FALSE(pacer.Started());
    EXPECT_FALSE(pacer.Due(kStart));
    pacer.Start(kStart);
    EXPECT_TRUE(pacer.Due(kStart));
}

TEST(FramePacer, SpacesFramesByTheFrameRateOrTheLineTimeWhicheverIsLonger) {
    struct Case {
        const char* name;
        int framesPerSecond;
        int bytesPerSecond;
        std::size_t frameBytes;
        microseconds spacing;
    };
    // Line time is bytes / bytesPerSecond. 1000 bytes at 50000/s take 20 ms, longer than the 10 ms
    // interval at 100 fps. 400 bytes take 8 ms, so the rate wins. 580 bytes take 11.6 ms against 1
    // ms at 1000 fps. A rate of 0 sets no line limit.
    const std::vector<Case> cases = {
        {"frame rate only", 100, 0, 1200, microseconds(10000)},
        {"line fast enough for the rate", 100, 50000, 400, microseconds(10000)},
        {"line slower than the rate", 100, 50000, 1000, microseconds(20000)},
        {"500000 baud, a 21 x 13 16-bit frame", 1000, 50000, 580, microseconds(11600)},
    };
    for (const Case& c : cases) {
        FramePacer pacer(c.framesPerSecond, c.bytesPerSecond);
        pacer.Start(kStart);
        for (int frame = 1; frame <= 5; ++frame) {
            // Each frame goes out a little late; the schedule does not move with it.
            const Clock::time_point sentAt = pacer.NextDue() + microseconds(300);
            pacer.FrameSent(c.frameBytes, sentAt);
            // Spacing is added to the previous due time, not to sentAt, so after frame n NextDue
            // is kStart + n × spacing despite every 300 µs delay.
            EXPECT_EQ(pacer.NextDue(), kStart + frame * c.spacing) << c.name << ", frame " << frame;
            EXPECT_FALSE(pacer.Due(pacer.NextDue() - microseconds(1))) << c.name;
            EXPECT_TRUE(pacer.Due(pacer.NextDue())) << c.name;
        }
    }
}

TEST(FramePacer, CatchesUpAfterAShortStallButNotAfterALongOne) {
    FramePacer shortStall(100, 0);
    shortStall.Start(kStart);
    const Clock::time_point late = kStart + milliseconds(50);
    shortStall.FrameSent(100, late);
    // Even when sent 50 ms late, the next frame stays due 10 ms after the start. That time has
    // already passed, so following frames go out at once to catch up.
    EXPECT_EQ(shortStall.NextDue(), kStart + milliseconds(10));

    FramePacer longStall(100, 0);
    longStall.Start(kStart);
    const Clock::time_point muchLater = kStart + FramePacer::kMaxLag + milliseconds(500);
    longStall.FrameSent(100, muchLater);
    // Past kMaxLag the schedule restarts from the send time instead of keeping a backlog. The
    // frame after that then waits a full spacing, so it is not due at muchLater.
    EXPECT_EQ(longStall.NextDue(), muchLater);
    longStall.FrameSent(100, muchLater);
    EXPECT_FALSE(longStall.Due(muchLater));
}

}  // namespace
}  // namespace nimbra::sim
