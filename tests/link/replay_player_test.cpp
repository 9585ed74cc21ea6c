/*
 * Drives a ReplayPlayer over fake sources that hold the mixed recording's payloads, and checks its
 * position, the shared acquisition state, the declared length, the run flags, the console lines
 * and the calls it makes on its view. Each expected state comes from a separate ReplayCursor over
 * a second copy of the same source, started from the same start data. That gives, for any frame,
 * what playing through to it gives, and every seek, step or run is compared with it. Tests that
 * let the playing thread run wait with WaitUntil. Tests that seek or step while paused read the
 * results right away, so they rely on those calls being finished when they return.
 */
#include "link/replay_player.h"

#include <gtest/gtest.h>

#include <future>

#include "tests/link/fake_replay_source.h"
#include "tests/link/recording_output.h"
#include "tests/link/replay_fixture.h"
#include "tests/support/occurrences.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::Difference;
using testing::FakeReplaySource;
using testing::WaitUntil;

// Index of the last frame of the mixed recording, 299, since positions count from 0.
constexpr std::size_t kLast = testing::kMixedFrames - 1;

// What the player told its window, from any thread; at each seek, the shared state the views then read.
class RecordingPlayerView final : public ReplayPlayerView {
  public:
    // Only a reference is kept, so the state must outlive the view; the fixture declares the state
    // before the view.
    explicit RecordingPlayerView(const AcquisitionState& state) : state_(state) {}

    // Atomic because the playing thread calls this while the test thread reads Ended.
    void PlaybackEnded() override { ++ended_; }
    // The snapshot is taken inside the call, so it holds what the views would read at that seek,
    // not what the state becomes later.
    void ReplaySought(const CellExtremes& extremes) override {
        std::lock_guard lock(mutex_);
        sought_.push_back({state_.Snapshot(), extremes});
    }

    int Ended() const { return ended_.load(); }
    std::size_t Seeks() const {
        std::lock_guard lock(mutex_);
        return sought_.size();
    }
    // Gives a default-built state when no seek has been reported yet, so callers never index an
    // empty vector.
    ReplayState LastSought() const {
        std::lock_guard lock(mutex_);
        return sought_.empty() ? ReplayState{} : sought_.back();
    }

  private:
    const AcquisitionState& state_;
    std::atomic<int> ended_{0};
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::vector<ReplayState> sought_;
};

// The mixed recording's frames (geometry changes, a wrapping touch history, an empty frame), `gap`
// microseconds apart with some jitter.
std::unique_ptr<FakeReplaySource> MixedSource(std::uint64_t gap = 400) {
    std::vector<std::uint64_t> times;
    // The jitter (frame % 5) * gap / 5 stays below one gap, so times rise strictly: with gap 400,
    // frame 4 is at 1920 µs and frame 5 at 2000 µs.
    for (std::uint64_t frame = 0; frame < testing::kMixedFrames; ++frame)
        times.push_back(frame * gap + (frame % 5) * gap / 5);
    // Only the payloads are taken; the recording's own times and noise bytes are not used, and
    // these times replace them.
    return std::make_unique<FakeReplaySource>(testing::MixedRecording().payloads, times);
}

class ReplayPlayerTest : public ::testing::Test {
  protected:
    // The fixture members, the player among them, are built before this body runs; start then
    // holds the initial values that expected states are played from.
    ReplayPlayerTest() {
        state.SetInitialValues();
        start = state.Snapshot();
    }

    // What a cursor of its own gives after `frame`, from the state the player started from.
    static ReplayState Expected(std::size_t frame, ReplayCursor& cursor) {
        ReplayState expected;
        std::string problem;
        EXPECT_TRUE(cursor.StateAfter(frame, expected, problem)) << problem;
        return expected;
    }
    // One cursor is built lazily and reused for every expected frame in a test, over its own
    // source so the player's source is never shared.
    ReplayState Expected(std::size_t frame) {
        if (!expectedCursor) {
            expectedSource = MixedSource();
            expectedCursor = std::make_unique<ReplayCursor>(*expectedSource, start);
            expectedCursor->BuildCheckpointsAhead();
        }
        return Expected(frame, *expectedCursor);
    }

    // The first difference between the shared state and the state after `frame`, empty when none.
    std::string DifferenceFromFrame(std::size_t frame) {
        // The shared state holds no extremes, so the expected extremes are paired with its
        // snapshot and only the data can differ.
        const ReplayState expected = Expected(frame);
        return Difference(ReplayState{state.Snapshot(), expected.extremes}, expected);
    }
    // The payloads are built once per process; the declared length after showing a frame is
    // checked against that frame's payload size.
    static std::int32_t PayloadBytes(std::size_t frame) {
        static const std::vector<std::vector<std::uint8_t>> payloads = testing::MixedRecording().payloads;
        return static_cast<std::int32_t>(payloads[frame].size());
    }

    // anyFrameShown is needed because frame 0 is also the position before anything is shown.
    bool WaitForFrame(std::size_t frame) {
        return WaitUntil([&] {
            const ReplayPosition position = player.Position();
            return position.anyFrameShown && position.frame == frame;
        });
    }

    RunFlags flags;
    SharedDeclaredLength declaredLength;
    AcquisitionState state;
    AcquisitionData start;
    testing::RecordingOutput console;
    RecordingPlayerView view{state};
    std::unique_ptr<FakeReplaySource> expectedSource;
    std::unique_ptr<ReplayCursor> expectedCursor;
    // Declared last, so the player is destroyed first, before the flags, length, state, console
    // and view it is given.
    ReplayPlayer player{flags, declaredLength, state, console, view};
};

TEST_F(ReplayPlayerTest, PlaysToTheEndIntoTheStateOfTheLastFrameAndEndsTheRunOnce) {
    // Set beforehand so the next check proves Start itself clears it.
    flags.stopped = 1;
    player.Start(MixedSource());
    EXPECT_EQ(flags.stopped.load(), 0) << "playing counts as a run";
    EXPECT_TRUE(player.IsPlaying());

    ASSERT_TRUE(WaitUntil([&] { return view.Ended() > 0; }, 20s));
    EXPECT_EQ(flags.stopped.load(), 1);
    EXPECT_FALSE(player.IsPlaying());
    const ReplayPosition position = player.Position();
    EXPECT_TRUE(position.ended);
    EXPECT_FALSE(position.playing);
    EXPECT_EQ(position.frame, kLast);
    EXPECT_EQ(position.frameCount, static_cast<std::size_t>(testing::kMixedFrames));
    EXPECT_EQ(position.microseconds, position.totalMicroseconds);
    EXPECT_EQ(DifferenceFromFrame(kLast), "");
    EXPECT_EQ(declaredLength.Get(), PayloadBytes(kLast));
    EXPECT_EQ(view.Seeks(), 0u) << "playing through seeks nowhere";

    // The frames went through the decoder that echoes them, as a live run's do; the empty one did not.
    const std::string text = console.ConsoleText();
    // One fewer than the frames because frame 140 has its encoder reset to nothing, and an empty
    // payload never reaches the decoder.
    EXPECT_EQ(testing::Occurrences(text, "config > "), static_cast<std::size_t>(testing::kMixedFrames - 1));
    // The last frame is at 299 × 400 + 4 × 80 = 119 920 µs, under a second, hence 0:00.
    EXPECT_EQ(testing::Occurrences(text, " Playback: end of the recording, 300 frames, 0:00\n"), 1u) << text;

    // Stopping after the end neither reports a second end nor changes the stopped flag.
    player.Stop();
    EXPECT_EQ(view.Ended(), 1);
    EXPECT_EQ(flags.stopped.load(), 1);
}

TEST_F(ReplayPlayerTest, TheEndLineSaysTheRecordedLengthOrOnlyTheFrames) {
    struct Case {
        std::size_t frames;
        std::uint64_t lastMicroseconds;
        bool recordedTimes;
        std::string line;
    };
    // 43 200 000 µs is 43.2 s, shown as 0:43; 3 725 999 999 µs is 62 min 5.999 s, shown as 62:05,
    // so seconds are cut, not rounded, and minutes go past 59; one frame reads "frame"; without
    // recorded times or frames the length is left out.
    const Case cases[] = {
        {3600, 43'200'000, true, " Playback: end of the recording, 3600 frames, 0:43\n"},
        {2, 3'725'999'999, true, " Playback: end of the recording, 2 frames, 62:05\n"},
        {1, 0, true, " Playback: end of the recording, 1 frame, 0:00\n"},
        {3600, 43'188'000, false, " Playback: end of the recording, 3600 frames\n"},
        {0, 0, true, " Playback: end of the recording, 0 frames\n"},
    };
    for (const Case& c : cases) {
        // Every frame at the last one's time plays at once.
        std::vector<std::uint64_t> times(c.frames, c.lastMicroseconds);
        // Only the first frame is at 0, so the recorded length is the last frame's time.
        if (!times.empty()) times.front() = 0;
        const std::vector<std::uint8_t> frame = RecordEncoder().ScreenSize(1, 2, 3).Take();
        console.Clear();
        const int endedBefore = view.Ended();
        player.SetSpeed(ReplaySpeed::Eight);
        player.Start(std::make_unique<FakeReplaySource>(
            std::vector<std::vector<std::uint8_t>>(c.frames, frame), times, c.recordedTimes));
        // At speed eight, 43.2 s would still take 5.4 s, so longer runs wait for frame 0 and seek
        // to the last one; runs of one or no frames end on their own.
        if (c.frames > 1) {
            ASSERT_TRUE(WaitForFrame(0));
            player.Seek(c.frames - 1);
        }
        ASSERT_TRUE(WaitUntil([&] { return view.Ended() > endedBefore; }, 20s)) << c.line;
        EXPECT_EQ(testing::Occurrences(console.ConsoleText(), " Playback: end"), 1u) << c.line;
        EXPECT_EQ(testing::Occurrences(console.ConsoleText(), c.line), 1u) << console.ConsoleText();
        EXPECT_EQ(player.Position().ended, true) << c.line;
    }
}

TEST_F(ReplayPlayerTest, ThePauseIsTheRunsPauseAndPlayingGoesOnFromTheShownFrame) {
    // Paused before Start, so the player starts without playing a frame.
    flags.paused = true;
    player.Start(MixedSource());
    EXPECT_EQ(flags.stopped.load(), 0);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.Position().playing);

    // The main window's PAUSE clears the flag and the player goes on.
    flags.paused = false;
    ASSERT_TRUE(WaitUntil([&] { return player.Position().frame >= 40; }, 20s));
    flags.paused = true;
    EXPECT_FALSE(player.Position().playing);
    // A seek waits for a frame being decoded; after it, nothing is decoded while paused.
    player.Seek(50);
    // At the 400 µs gap, 30 ms is 30 000 / 400 = 75 frames, which would have moved the frame had
    // anything played.
    std::this_thread::sleep_for(30ms);  // 75 frames' recorded time
    EXPECT_EQ(player.Position().frame, 50u);
    EXPECT_EQ(DifferenceFromFrame(50), "");
    EXPECT_TRUE(flags.paused.load()) << "a seek keeps the pause";

    flags.paused = false;
    ASSERT_TRUE(WaitUntil([&] { return view.Ended() > 0; }, 20s));
    EXPECT_EQ(DifferenceFromFrame(kLast), "") << "every frame after the pause was played, in order";
}

TEST_F(ReplayPlayerTest, SeeksAndStepsGiveTheStatePlayingThroughGives) {
    flags.paused = true;
    player.Start(MixedSource());
    EXPECT_FALSE(player.Position().anyFrameShown);
    // A step back with nothing shown shows nothing rather than frame 0.
    player.Step(-1);
    EXPECT_FALSE(player.Position().anyFrameShown) << "nothing before the first frame";
    player.Step(1);
    EXPECT_EQ(DifferenceFromFrame(0), "");

    struct Move {
        enum { Seek, Step } kind;
        std::int64_t amount;
        std::size_t frame;
    };
    // Seeks past the last frame and steps past either end stop at that end.
    const Move moves[] = {
        {Move::Seek, 57, 57},
        {Move::Step, 1, 58},
        {Move::Step, -1, 57},
        {Move::Step, 3, 60},
        {Move::Step, -5, 55},
        {Move::Seek, testing::kGeometryChangeFrame, testing::kGeometryChangeFrame},
        {Move::Step, -1, testing::kGeometryChangeFrame - 1},
        {Move::Step, 1, testing::kGeometryChangeFrame},
        {Move::Seek, testing::kEmptyFrame, testing::kEmptyFrame},
        {Move::Seek, 12, 12},
        {Move::Seek, kLast, kLast},
        {Move::Step, 1, kLast},
        {Move::Seek, 100'000, kLast},
        {Move::Seek, 0, 0},
        {Move::Step, -1, 0},
        {Move::Step, -100, 0},
        {Move::Seek, kLast - 1, kLast - 1},
        {Move::Step, 5, kLast},
    };
    for (const Move& move : moves) {
        const std::string name = (move.kind == Move::Seek ? "seek " : "step ") + std::to_string(move.amount);
        const std::size_t seeksBefore = view.Seeks();
        // Every seek reports to the view even when the frame does not change, as from the last
        // frame to 100 000, and so does a step back held at frame 0; otherwise the else branch
        // would fail.
        if (move.kind == Move::Seek)
            player.Seek(static_cast<std::size_t>(move.amount));
        else
            player.Step(static_cast<int>(move.amount));
        EXPECT_EQ(player.Position().frame, move.frame) << name;
        EXPECT_EQ(DifferenceFromFrame(move.frame), "") << name;
        EXPECT_EQ(declaredLength.Get(), PayloadBytes(move.frame)) << name;
        EXPECT_TRUE(flags.paused.load()) << name;
        // Seeks and steps back tell the views the extremes up to the frame; a step forward is a frame
        // played, which the views take in themselves.
        if (view.Seeks() > seeksBefore) {
            EXPECT_EQ(Difference(view.LastSought(), Expected(move.frame)), "") << name;
        } else {
            EXPECT_TRUE(move.kind == Move::Step && move.amount > 0) << name;
        }
    }

    // A seek while playing goes on from there.
    player.Seek(250);
    flags.paused = false;
    ASSERT_TRUE(WaitUntil([&] { return view.Ended() > 0; }, 20s));
    EXPECT_EQ(DifferenceFromFrame(kLast), "");
}

TEST_F(ReplayPlayerTest, StartsAtTheFrameAskedForBySeekingThere) {
    flags.paused = true;
    // Starting at a frame is one seek to it, reported to the view once.
    player.Start(MixedSource(), 200);
    const ReplayPosition position = player.Position();
    EXPECT_TRUE(position.anyFrameShown);
    EXPECT_EQ(position.frame, 200u);
    EXPECT_EQ(DifferenceFromFrame(200), "");
    EXPECT_EQ(view.Seeks(), 1u);

    // A second Start replaces the first source in the same player.
    player.Start(MixedSource(), 5000);
    EXPECT_EQ(player.Position().frame, kLast) << "beyond the last frame starts at the last";
}

TEST_F(ReplayPlayerTest, StartsFromTheSourcesOwnStartStateWhenItHasOne) {
    AcquisitionData kept = start;
    kept.deviceMessage = "kept before";
    kept.rawArray.fill(-9);
    kept.framesDecoded = 500;
    std::unique_ptr<FakeReplaySource> source = MixedSource();
    // The source's own start state takes the place of the fixture's start, so the expected state
    // is played from the kept data with a cursor of its own.
    source->SetStartState(kept);
    flags.paused = true;
    player.Start(std::move(source), 100);
    const std::unique_ptr<FakeReplaySource> keptSource = MixedSource();
    ReplayCursor keptCursor(*keptSource, kept);
    const ReplayState expected = Expected(100, keptCursor);
    EXPECT_EQ(Difference(ReplayState{state.Snapshot(), expected.extremes}, expected), "");
}

TEST_F(ReplayPlayerTest, LoopingStartsOverFromTheStateOfTheFirstFrame) {
    player.SetLoop(true);
    // A 100 µs gap lets the whole recording play in about 30 ms, so it wraps round quickly.
    player.Start(MixedSource(100));
    // Each return to the start is reported as a seek, and no end is reported while looping.
    ASSERT_TRUE(WaitUntil([&] { return view.Seeks() >= 2; }, 20s));
    EXPECT_EQ(Difference(view.LastSought(), Expected(0)), "")
        << "the views saw the state and extremes of the first frame, as playing from the start gives";
    EXPECT_EQ(view.Ended(), 0);
    EXPECT_EQ(flags.stopped.load(), 0);
    EXPECT_FALSE(player.Position().ended);

    // With the loop off, the next pass ends the run and sets the stopped flag.
    player.SetLoop(false);
    ASSERT_TRUE(WaitUntil([&] { return view.Ended() > 0; }, 20s));
    EXPECT_EQ(DifferenceFromFrame(kLast), "");
    EXPECT_EQ(flags.stopped.load(), 1);
}

TEST_F(ReplayPlayerTest, AsFastAsTheViewsPaintIsOneFramePerPaint) {
    player.SetSpeed(ReplaySpeed::AsFastAsViewsPaint);
    // Recorded a minute apart: only the paints move the player on.
    player.Start(MixedSource(60'000'000));
    // Each paint lets exactly one frame through, the first paint showing frame 0.
    for (std::size_t frame = 0; frame < 25; ++frame) {
        player.ViewsPainted();
        ASSERT_TRUE(WaitForFrame(frame)) << frame;
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(player.Position().frame, 24u) << "no frame without a paint";

    // Paints while paused are not kept for later.
    flags.paused = true;
    // These five paints are dropped; the single paint after the pause moves exactly one frame, to
    // 25.
    for (int paint = 0; paint < 5; ++paint) player.ViewsPainted();
    flags.paused = false;
    player.ViewsPainted();
    ASSERT_TRUE(WaitForFrame(25));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(player.Position().frame, 25u);
    EXPECT_EQ(DifferenceFromFrame(25), "");
}

TEST_F(ReplayPlayerTest, StopEndsPromptlyWhilePausedOrWaitingForAFrame) {
    struct Case {
        std::string name;
        bool paused;
        ReplaySpeed speed;
    };
    const Case cases[] = {
        {"paused", true, ReplaySpeed::One},
        {"waiting a minute for the next frame", false, ReplaySpeed::Quarter},
        {"waiting for the views to paint", false, ReplaySpeed::AsFastAsViewsPaint},
    };
    // The same player starts a new source for each case after the previous one was stopped.
    for (const Case& c : cases) {
        flags.paused = c.paused;
        player.SetSpeed(c.speed);
        // At Quarter speed a one-minute gap becomes a four-minute wait, far longer than the test
        // waits.
        player.Start(MixedSource(60'000'000));
        if (c.speed == ReplaySpeed::AsFastAsViewsPaint) player.ViewsPainted();
        if (!c.paused) {
            ASSERT_TRUE(WaitForFrame(0)) << c.name;
        }
        // Stop runs on another thread so that a Stop that hangs fails the wait instead of hanging
        // the test.
        auto stopped = std::async(std::launch::async, [&] { player.Stop(); });
        EXPECT_TRUE(WaitUntil([&] { return stopped.wait_for(0s) == std::future_status::ready; })) << c.name;
        stopped.get();
        EXPECT_EQ(flags.stopped.load(), 1) << c.name;
        EXPECT_FALSE(player.IsPlaying()) << c.name;
        // A stop before the end never reports an end to the view.
        EXPECT_EQ(view.Ended(), 0) << c.name;
    }
}

TEST_F(ReplayPlayerTest, StopAndSeeksGetInWhilePlayingCatchesUpOnLateFrames) {
    // Every frame is due at once, and each takes a while to read: the player never waits for one.
    constexpr std::size_t kFrames = 5000;
    const std::vector<std::uint8_t> payload = RecordEncoder().ScreenSize(1, 2, 3).Take();
    auto source = std::make_unique<FakeReplaySource>(std::vector<std::vector<std::uint8_t>>(kFrames, payload),
                                                     std::vector<std::uint64_t>(kFrames, 0));
    // 5000 frames at 200 µs each take at least a second to read, so the player is still playing
    // when the seek and stop come in.
    source->SlowDown(200us);
    player.Start(std::move(source));
    ASSERT_TRUE(WaitUntil([&] { return player.Position().frame >= 10; }));
    player.Seek(5);
    // Playing goes on from frame 5 after the seek, past frame 10 again.
    ASSERT_TRUE(WaitUntil([&] { return player.Position().frame >= 10; }));
    player.Stop();
    EXPECT_EQ(view.Ended(), 0) << "stopped before the end";
    EXPECT_LT(player.Position().frame, kFrames - 1);
    EXPECT_EQ(view.Seeks(), 1u);
}

TEST_F(ReplayPlayerTest, AFrameThatCannotBeReadEndsPlayingWithTheProblem) {
    std::unique_ptr<FakeReplaySource> source = MixedSource();
    // Frame index 100 cannot be read; the console numbers frames from 1, so it says frame 101.
    source->MakeUnreadable(100);
    player.Start(std::move(source));
    ASSERT_TRUE(WaitUntil([&] { return view.Ended() > 0; }, 20s));
    EXPECT_EQ(flags.stopped.load(), 1);
    // The position stays on the last frame read, 99.
    EXPECT_EQ(player.Position().frame, 99u);
    EXPECT_FALSE(player.Position().ended) << "not the end of the recording";
    EXPECT_EQ(DifferenceFromFrame(99), "");
    EXPECT_EQ(testing::Occurrences(console.ConsoleText(),
                                   " Playback: frame 101 cannot be read: the file ends before this frame\n"),
              1u);

    // A seek beyond it shows what the frames before it give.
    player.Seek(150);
    EXPECT_EQ(
        testing::Occurrences(console.ConsoleText(),
                             " Playback: frame 151 cannot be shown whole: the file ends before this frame"),
        1u)
        << console.ConsoleText();
    EXPECT_EQ(DifferenceFromFrame(99), "");
    EXPECT_EQ(view.Ended(), 1);
}

TEST_F(ReplayPlayerTest, BrowsingAPausedRunsFramesLeavesTheRunsFlagsAlone) {
    flags.stopped = 0;
    flags.paused = true;
    // Browsing shows the newest frame without a playing thread and without touching the stopped or
    // paused flags.
    player.Browse(MixedSource());
    EXPECT_TRUE(player.IsBrowsing());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position().frame, kLast) << "the newest frame first";
    EXPECT_EQ(DifferenceFromFrame(kLast), "");

    player.Seek(10);
    player.Step(1);
    EXPECT_EQ(DifferenceFromFrame(11), "");
    // Without a playing thread, nothing moves when the pause is lifted.
    flags.paused = false;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(player.Position().frame, 11u);
    flags.paused = true;

    // Ending browsing puts back the newest frame's state and lets the frames go, so later seeks
    // change nothing.
    player.EndBrowsing();
    EXPECT_FALSE(player.IsBrowsing());
    EXPECT_EQ(DifferenceFromFrame(kLast), "") << "the run goes on from its newest frame";
    player.Seek(3);
    EXPECT_EQ(DifferenceFromFrame(kLast), "") << "the frames are let go";

    player.Browse(MixedSource());
    player.Seek(20);
    // Stop while browsing ends browsing but leaves the run's flags as they were and reports no
    // end.
    player.Stop();
    EXPECT_FALSE(player.IsBrowsing());
    EXPECT_EQ(flags.stopped.load(), 0);
    EXPECT_TRUE(flags.paused.load());
    EXPECT_EQ(view.Ended(), 0);
}

}  // namespace
}  // namespace nimbra
