#include "link/replay_schedule.h"

#include <gtest/gtest.h>

#include "tests/link/fake_replay_source.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using Clock = ReplaySchedule::Clock;

TEST(ReplayScheduleTest, AFrameIsDueAtTheRecordedTimeFromTheAnchorDividedByTheSpeed) {
    struct Case {
        std::uint64_t anchorMicroseconds;
        std::uint64_t frameMicroseconds;
        ReplaySpeed speed;
        Clock::duration delay;
    };
    const Case cases[] = {
        {0, 10'000, ReplaySpeed::One, 10ms},
        {0, 10'000, ReplaySpeed::Quarter, 40ms},
        {0, 10'000, ReplaySpeed::Half, 20ms},
        {0, 10'000, ReplaySpeed::Two, 5ms},
        {0, 10'000, ReplaySpeed::Four, 2500us},
        {0, 10'000, ReplaySpeed::Eight, 1250us},
        {0, 1, ReplaySpeed::Eight, 125ns},
        {0, 1, ReplaySpeed::Quarter, 4us},
        {40'000, 52'345, ReplaySpeed::One, 12'345us},
        {40'000, 52'345, ReplaySpeed::Two, 6'172'500ns},
        // Several frames at once, or a frame before the anchor: due at once, never before the anchor.
        {40'000, 40'000, ReplaySpeed::One, 0ns},
        {40'000, 10'000, ReplaySpeed::Quarter, 0ns},
        // A damaged index's far future is capped at about 11 days.
        {0, ~std::uint64_t{0}, ReplaySpeed::Quarter, 4 * 1'000'000'000'000us},
        // An hour in at one eighth of the time.
        {3'600'000'000, 3'600'010'000, ReplaySpeed::Eight, 1250us},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaySchedule::Delay(c.anchorMicroseconds, c.frameMicroseconds, c.speed), c.delay)
            << c.anchorMicroseconds << " -> " << c.frameMicroseconds << " at speed "
            << static_cast<int>(c.speed);
    }
}

TEST(ReplayScheduleTest, DeadlinesFollowTheOneAnchorSoALateFrameDoesNotDelayTheNext) {
    ReplaySchedule schedule;
    const Clock::time_point start{1s};
    schedule.Anchor(20'000, start, ReplaySpeed::One);
    // Recorded with jitter: 30.4 ms, 39.7 ms, 50.1 ms.
    EXPECT_EQ(schedule.Due(30'400), start + 10'400us);
    EXPECT_EQ(schedule.Due(39'700), start + 19'700us);
    EXPECT_EQ(schedule.Due(50'100), start + 30'100us);

    // A new anchor (a seek, a resume, a change of speed) restarts the timing there.
    const Clock::time_point resumed{5s};
    schedule.Anchor(39'700, resumed, ReplaySpeed::Four);
    EXPECT_EQ(schedule.Due(50'100), resumed + 2'600us);
    EXPECT_EQ(schedule.Due(39'700), resumed);
}

TEST(ReplayScheduleTest, StartFrameForAFrameNumberOrATime) {
    // Frames at 0, 10, 20, 20, 35 and 50 ms.
    const testing::FakeReplaySource source(std::vector<std::vector<std::uint8_t>>(6),
                                           {0, 10'000, 20'000, 20'000, 35'000, 50'000});
    struct Case {
        bool isTime;
        std::uint64_t value;
        std::size_t frame;
    };
    const Case cases[] = {
        // Frame numbers count from 1 and stop at the last frame.
        {false, 1, 0},
        {false, 2, 1},
        {false, 6, 5},
        {false, 7, 5},
        {false, ~std::uint64_t{0}, 5},
        {false, 0, 0},
        // A time picks the last frame at or before it.
        {true, 0, 0},
        {true, 9'999, 0},
        {true, 10'000, 1},
        {true, 19'999, 1},
        {true, 20'000, 3},
        {true, 34'999, 3},
        {true, 35'000, 4},
        {true, 50'000, 5},
        {true, 3'600'000'000, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartFrameFor(c.isTime, c.value, source), c.frame)
            << (c.isTime ? "time " : "frame ") << c.value;

    const testing::FakeReplaySource empty({}, {});
    EXPECT_EQ(StartFrameFor(false, 5, empty), 0u);
    EXPECT_EQ(StartFrameFor(true, 5, empty), 0u);
    // The first frame is the earliest there is, even when its time is not 0.
    const testing::FakeReplaySource late(std::vector<std::vector<std::uint8_t>>(2), {500, 900});
    EXPECT_EQ(StartFrameFor(true, 100, late), 0u);
}

}  // namespace
}  // namespace nimbra
