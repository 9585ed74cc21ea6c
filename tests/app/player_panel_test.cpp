/*
 * Table checks of the player panel's helpers: frame and time labels, the slider range, speed
 * choices, key-to-action and action-to-move mapping, rewind texts and limits, the save message,
 * and the throttle a dragged slider seeks through. Each takes a ReplayPosition or plain values and
 * returns text or a small value, so none needs a window.
 */
#include "app/player_panel.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra {
namespace {

// Builds a position with a frame shown; its times default to zero and count as recorded, so cases
// about frames alone can leave them out.
ReplayPosition At(std::size_t frame, std::size_t frameCount, std::uint64_t microseconds = 0,
                  std::uint64_t totalMicroseconds = 0, bool hasRecordedTimes = true) {
    ReplayPosition position;
    position.frame = frame;
    position.frameCount = frameCount;
    position.anyFrameShown = true;
    position.microseconds = microseconds;
    position.totalMicroseconds = totalMicroseconds;
    position.hasRecordedTimes = hasRecordedTimes;
    return position;
}

TEST(PlayerPanel, FrameAndTimeTexts) {
    struct Case {
        ReplayPosition position;
        const char* frame;
        const char* time;
    };
    // Milliseconds are cut, not rounded: 1'250'999 µs reads 0:01.250, while the length 125'400'000
    // µs goes up to 126 s, shown as 2:06.
    const std::vector<Case> cases = {
        // The length rounds up to a whole second, so that the last frame's time never passes it.
        {At(0, 250, 0, 2'988'000), "frame 1 of 250", "0:00.000 of 0:03"},
        {At(249, 250, 2'988'000, 2'988'000), "frame 250 of 250", "0:02.988 of 0:03"},
        {At(11, 3456, 1'250'999, 125'400'000), "frame 12 of 3456", "0:01.250 of 2:06"},
        {At(99, 100, 3'000'000, 3'000'000), "frame 100 of 100", "0:03.000 of 0:03"},
        {At(0, 1), "frame 1 of 1", "0:00.000 of 0:00"},
        // An hour and more counts on in minutes.
        {At(359'999, 360'000, 3'661'007'000, 3'662'000'000), "frame 360000 of 360000", "61:01.007 of 61:02"},
        // Without recorded times the steady pace says nothing of when frames came.
        {At(4, 10, 48'000, 108'000, false), "frame 5 of 10", ""},
        {At(0, 0), "no frames", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameText(c.position), c.frame) << c.frame;
        EXPECT_EQ(TimeText(c.position), c.time) << c.frame;
    }
}

TEST(PlayerPanel, TheSliderHasOneStepPerFrame) {
    struct Case {
        ReplayPosition position;
        SliderState expected;
    };
    // The first value is the slider's maximum, frameCount - 1, and the second the handle, the
    // frame clamped to that maximum; an empty recording gives 0 and 0.
    const std::vector<Case> cases = {
        {At(0, 250), {249, 0}},
        {At(249, 250), {249, 249}},
        {At(0, 1), {0, 0}},
        {At(0, 0), {0, 0}},
        // A position past the last frame never puts the handle past the slider's end.
        {At(7, 5), {4, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderFor(c.position), c.expected) << c.position.frame << " of " << c.position.frameCount;
}

TEST(PlayerPanel, SpeedChoicesMapBothWays) {
    const std::vector<std::pair<ReplaySpeed, std::string_view>> expected = {
        {ReplaySpeed::Quarter, "× 0.25"},
        {ReplaySpeed::Half, "× 0.5"},
        {ReplaySpeed::One, "× 1"},
        {ReplaySpeed::Two, "× 2"},
        {ReplaySpeed::Four, "× 4"},
        {ReplaySpeed::Eight, "× 8"},
        {ReplaySpeed::AsFastAsViewsPaint, "as fast as the views paint"},
    };
    // The order of kSpeedChoices is the list's index order, and SpeedIndex and SpeedAt must invert
    // each other over it.
    ASSERT_EQ(kSpeedChoices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kSpeedChoices[i].speed, expected[i].first) << i;
        EXPECT_EQ(kSpeedChoices[i].label, expected[i].second) << i;
        EXPECT_EQ(SpeedIndex(expected[i].first), static_cast<int>(i)) << i;
        EXPECT_EQ(SpeedAt(static_cast<int>(i)), expected[i].first) << i;
    }
    // An index outside the seven choices falls back to normal speed.
    for (int outside : {-1, 7, 100}) EXPECT_EQ(SpeedAt(outside), ReplaySpeed::One) << outside;
}

TEST(PlayerPanel, KeysAndButtonsMoveThePlayer) {
    struct Case {
        PlayerKey key;
        PlayerAction action;
        PlayerMove move;  // in a recording of 250 frames, at frame 100
    };
    // Steps carry a relative move and no seek; Home and End seek to frames 0 and 249, the last of
    // 250; Space and other keys give an empty move.
    const std::vector<Case> cases = {
        {PlayerKey::Left, PlayerAction::StepBack, {.seekTo = std::nullopt, .step = -1}},
        {PlayerKey::Right, PlayerAction::StepForward, {.seekTo = std::nullopt, .step = 1}},
        {PlayerKey::Home, PlayerAction::ToStart, {.seekTo = 0}},
        {PlayerKey::End, PlayerAction::ToEnd, {.seekTo = 249}},
        {PlayerKey::Space, PlayerAction::PlayPause, {}},
        {PlayerKey::Other, PlayerAction::None, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionForKey(c.key), c.action) << static_cast<int>(c.key);
        EXPECT_EQ(MoveFor(c.action, At(100, 250)), c.move) << static_cast<int>(c.key);
    }
    // An empty source has no last frame to go to.
    EXPECT_EQ(MoveFor(PlayerAction::ToEnd, At(0, 0)), PlayerMove{});
}

// The end text stays empty until the position has ended; ended alone does not make the button read
// Pause, and with the second argument true the not-playing label is Live.
TEST(PlayerPanel, TheEndAndThePlayButtonFollowThePlayer) {
    ReplayPosition position = At(249, 250);
    EXPECT_EQ(EndText(position), "");
    EXPECT_EQ(PlayPauseText(position, false), "Play");
    position.playing = true;
    EXPECT_EQ(PlayPauseText(position, false), "Pause");
    position.playing = false;
    position.ended = true;
    EXPECT_EQ(EndText(position), "End of the recording");
    EXPECT_EQ(PlayPauseText(position, false), "Play");
    EXPECT_EQ(PlayPauseText(position, true), "Live");
}

TEST(PlayerPanel, RewindStatesWhatItHolds) {
    struct Case {
        RewindHolding holding;
        const char* text;
    };
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    // 3'250'586 bytes over 1'048'576 is about 3.1 MB; 41'990'000 µs shows as 0:41; a zero first
    // field gives nothing kept yet.
    const std::vector<Case> cases = {
        {{6000, 60'000'000, 3'250'586, 64 * kMegabyte}, "last 1:00 kept, 3.1 MB of 64 MB"},
        {{4200, 41'990'000, 64 * kMegabyte, 64 * kMegabyte}, "last 0:41 kept, 64.0 MB of 64 MB"},
        {{1, 0, 1300, 8 * kMegabyte}, "last 0:00 kept, 0.0 MB of 8 MB"},
        {{0, 0, 0, 64 * kMegabyte}, "nothing kept yet"},
    };
    for (const Case& c : cases) EXPECT_EQ(RewindText(c.holding), c.text) << c.text;
}

TEST(PlayerPanel, TheRewindSettingsGiveItsLimits) {
    struct Case {
        int seconds;
        int megabytes;
        std::optional<RewindLimits> limits;
    };
    // Megabytes become bytes by a shift of 20; zero in either setting, or negative seconds, gives
    // no limits.
    const std::vector<Case> cases = {
        {60, 64, RewindLimits{std::chrono::seconds(60), std::size_t{64} << 20}},
        {5, 1, RewindLimits{std::chrono::seconds(5), std::size_t{1} << 20}},
        {600, 2048, RewindLimits{std::chrono::seconds(600), std::size_t{2048} << 20}},
        {0, 64, std::nullopt},
        {60, 0, std::nullopt},
        {-1, 64, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewindLimitsFrom(c.seconds, c.megabytes), c.limits) << c.seconds << " s, " << c.megabytes;
}

TEST(PlayerPanel, SavedSaysHowManyFramesAndWhere) {
    // The noun follows the count: frame for one, frames otherwise.
    EXPECT_EQ(SavedText(1234, "/tmp/glitch.dat"), "Saved 1234 frames to /tmp/glitch.dat");
    EXPECT_EQ(SavedText(1, "a.dat"), "Saved 1 frame to a.dat");
}

TEST(PlayerPanel, ADraggedSliderSeeksOnlyItsLatestFrameOnceATick) {
    // Request keeps only the latest frame; TakeDue hands it out once and then nothing until the
    // next request, and frame 0 counts as a real request.
    SeekThrottle throttle;
    EXPECT_EQ(throttle.TakeDue(), std::nullopt);
    for (std::size_t frame : {3u, 9u, 40u}) throttle.Request(frame);
    EXPECT_EQ(throttle.TakeDue(), std::optional<std::size_t>(40));
    EXPECT_EQ(throttle.TakeDue(), std::nullopt);
    throttle.Request(0);
    EXPECT_EQ(throttle.TakeDue(), std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace nimbra
