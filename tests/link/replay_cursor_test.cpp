/*
 * Checks ReplayCursor, which gives the state after any frame of a ReplaySource, starting from a
 * given start state. It uses checkpoints taken every CheckpointInterval frames. Checkpoints are
 * made by seeks on their way to a frame, or ahead of time by the builder that
 * BuildCheckpointsAhead starts. Every seek is checked against PlayedThrough, which plays the
 * recording frame by frame from the same start, with Difference giving "" when the two match.
 * Further tests cover seeks racing the builder, a builder caught mid-checkpoint, destruction while
 * building, memory for a long recording, a source with its own start state and a frame that cannot
 * be read.
 */
#include "link/replay_cursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/recording_source.h"
#include "tests/link/replay_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using testing::Difference;
using testing::PlayedThrough;

// The views' state as a player would open the recording: something already on show.
AcquisitionData ShownBefore() {
    // A state that differs from a fresh one, so a cursor that ignored its start state would not
    // match PlayedThrough.
    AcquisitionData data;
    data.rawArray.fill(7);
    data.deviceMessage = "before";
    data.framesDecoded = 12;
    data.historyCount = 3;
    data.historyWriteIndex = 3;
    return data;
}

class ReplayCursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.Write(file_);
        opened_ = OpenRecording(file_);
        ASSERT_NE(opened_.source, nullptr) << opened_.problem;
        ASSERT_EQ(opened_.source->FrameCount(), static_cast<std::size_t>(testing::kMixedFrames));
    }

    // Builds the expected state by playing the recording from start_ up to the same frame.
    void ExpectSameAsPlayedThrough(ReplayCursor& cursor, std::size_t frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ReplayState state;
        std::string problem;
        ASSERT_TRUE(cursor.StateAfter(frame, state, problem)) << problem;
        EXPECT_EQ(Difference(state, PlayedThrough(file_, start_, frame)), "");
    }

    // The targets sit around checkpoint edges, the geometry change and the damaged and empty
    // frames, then jump back and forth. A later seek may start from checkpoints made by an earlier
    // one. interval − 2 and 2 × interval + 1 need an interval of at least 2 and three intervals
    // within the recording.
    std::vector<std::size_t> Targets(std::size_t interval) const {
        const std::size_t last = testing::kMixedFrames - 1;
        return {0,
                1,
                last / 2,
                last,
                interval - 2,  // the frame before the first checkpoint's
                interval - 1,  // the checkpoint's own frame
                interval,      // just after it
                2 * interval + 1,
                testing::kGeometryChangeFrame,
                testing::kGeometryChangeFrame + 1,
                testing::kDamagedFrame,
                testing::kDamagedFrame + 1,
                testing::kEmptyFrame,
                last - 1,
                3,  // back again, then forth
                last,
                interval - 1,
                0};
    }

    // Declared before file_, because members are set up in declaration order and file_ uses the
    // folder.
    testing::TempFolder folder_;
    std::filesystem::path file_ = folder_ / "run.dat";
    testing::RecordingFixture fixture_ = testing::MixedRecording();
    OpenedRecording opened_;
    AcquisitionData start_ = ShownBefore();
};

TEST_F(ReplayCursorTest, AnySeekLeavesTheStatePlayingThroughLeaves) {
    ReplayCursor cursor(*opened_.source, start_);
    // Keeps every target from Targets inside the recording.
    ASSERT_LT(3 * cursor.CheckpointInterval(), static_cast<std::size_t>(testing::kMixedFrames));
    for (const std::size_t frame : Targets(cursor.CheckpointInterval()))
        ExpectSameAsPlayedThrough(cursor, frame);
}

TEST_F(ReplayCursorTest, SeeksGiveThePlayedStateWhileTheCheckpointsAreBuiltAhead) {
    ReplayCursor cursor(*opened_.source, start_);
    cursor.BuildCheckpointsAhead();
    for (const std::size_t frame : Targets(cursor.CheckpointInterval()))
        ExpectSameAsPlayedThrough(cursor, frame);
}

TEST_F(ReplayCursorTest, TheBuilderReachesTheEndAndSeeksThenUseItsCheckpoints) {
    ReplayCursor cursor(*opened_.source, start_);
    // Checkpoints are wanted at every whole interval plus one more.
    ASSERT_EQ(cursor.CheckpointsWanted(), testing::kMixedFrames / cursor.CheckpointInterval() + 1);
    // Taken while only the first checkpoint exists, as the size of one checkpoint.
    const std::size_t oneCheckpoint = cursor.CheckpointBytes();
    cursor.BuildCheckpointsAhead();
    // The builder runs at the lowest priority: on a busy machine it may take a while.
    EXPECT_TRUE(testing::WaitUntil([&] { return cursor.CheckpointsBuilt() == cursor.CheckpointsWanted(); },
                                   std::chrono::seconds(120)));
    // All the wanted checkpoints must be held in memory, each allowed to be up to 1024 bytes
    // smaller than the first.
    EXPECT_GE(cursor.CheckpointBytes(), cursor.CheckpointsWanted() * (oneCheckpoint - 1024));
    for (const std::size_t frame : Targets(cursor.CheckpointInterval()))
        ExpectSameAsPlayedThrough(cursor, frame);
}

TEST_F(ReplayCursorTest, ASeekPastTheCheckpointsLeavesTheOnesOnItsWay) {
    ReplayCursor cursor(*opened_.source, start_);
    // Before any seek, one checkpoint already exists.
    ASSERT_EQ(cursor.CheckpointsBuilt(), 1u);
    ExpectSameAsPlayedThrough(cursor, 2 * cursor.CheckpointInterval() + 5);
    // Seeking to 2 × interval + 5 keeps the checkpoints it passes on its way, making three.
    EXPECT_EQ(cursor.CheckpointsBuilt(), 3u);
    ExpectSameAsPlayedThrough(cursor, testing::kMixedFrames - 1);
    EXPECT_EQ(cursor.CheckpointsBuilt(), cursor.CheckpointsWanted());
}

TEST_F(ReplayCursorTest, SeeksFromSeveralThreadsRaceTheBuilderAndAgree) {
    // The expected states are played before any cursor exists, so the seekers compare against
    // fixed results.
    const std::vector<std::size_t> frames = {299, 150, 64, 255, 10, 200, 298, 128};
    std::vector<ReplayState> expected;
    for (const std::size_t frame : frames) expected.push_back(PlayedThrough(file_, start_, frame));
    for (int round = 0; round < 3; ++round) {
        ReplayCursor cursor(*opened_.source, start_);
        cursor.BuildCheckpointsAhead();
        std::atomic<int> wrong{0};
        std::vector<std::thread> seekers;
        for (int seeker = 0; seeker < 2; ++seeker) {
            seekers.emplace_back([&, seeker] {
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    // The second seeker starts three targets later, so the two threads visit the
                    // same frames in different orders.
                    const std::size_t pick = (i + static_cast<std::size_t>(seeker) * 3) % frames.size();
                    ReplayState state;
                    std::string problem;
                    if (!cursor.StateAfter(frames[pick], state, problem) ||
                        !Difference(state, expected[pick]).empty())
                        ++wrong;
                }
            });
        }
        for (std::thread& seeker : seekers) seeker.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

// The recording's frames, with one read of a frame held until the test lets it go: the builder can be
// caught in the middle of a checkpoint.
class HeldFrames : public ReplaySource {
  public:
    // Wraps a source and holds back the first read of one chosen frame until Release. The builder
    // can then be stopped inside a checkpoint.
    explicit HeldFrames(const ReplaySource& frames) : frames_(frames) {}
    std::size_t FrameCount() const override { return frames_.FrameCount(); }
    bool HasRecordedTimes() const override { return true; }
    std::uint64_t Microseconds(std::size_t frame) const override { return frames_.Microseconds(frame); }
    bool ReadPayload(std::size_t frame, std::vector<std::uint8_t>& payload,
                     std::string& problem) const override {
        if (frame == held_) {
            std::unique_lock lock(mutex_);
            // Only the first read of the held frame waits; reached_ stays set, so later reads of
            // it go straight through.
            if (!reached_) {
                reached_ = true;
                changed_.notify_all();
                // Waits with the mutex released, so WaitUntilHeld and Release can still take it.
                changed_.wait(lock, [this] { return released_; });
            }
        }
        return frames_.ReadPayload(frame, payload, problem);
    }
    // Called before any read of the frame can start; held_ is not guarded by the mutex.
    void Hold(std::size_t frame) { held_ = frame; }
    bool WaitUntilHeld() const {
        std::unique_lock lock(mutex_);
        // Returns false if no read of the held frame began within 120 s.
        return changed_.wait_for(lock, std::chrono::seconds(120), [this] { return reached_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    const ReplaySource& frames_;
    std::size_t held_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Mutable because the const ReadPayload sets it.
    mutable bool reached_ = false;
    bool released_ = false;
};

TEST_F(ReplayCursorTest, ACheckpointTheBuilderWasMakingWhenASeekTookOverIsDropped) {
    HeldFrames frames(*opened_.source);
    ReplayCursor cursor(frames, start_);
    // The builder is held at the last frame of its first checkpoint while a seek goes past it.
    frames.Hold(cursor.CheckpointInterval() - 1);
    cursor.BuildCheckpointsAhead();
    const bool held = frames.WaitUntilHeld();
    // The seek passes the checkpoint the builder is stuck in; that checkpoint must be dropped
    // rather than finished from a state the seek has changed.
    if (held) ExpectSameAsPlayedThrough(cursor, 3 * cursor.CheckpointInterval() + 2);
    // Released before the assert, so a failed wait never leaves the builder blocked and the
    // cursor's destructor hanging.
    frames.Release();
    ASSERT_TRUE(held);
    EXPECT_TRUE(testing::WaitUntil([&] { return cursor.CheckpointsBuilt() == cursor.CheckpointsWanted(); },
                                   std::chrono::seconds(120)));
    for (const std::size_t frame : Targets(cursor.CheckpointInterval()))
        ExpectSameAsPlayedThrough(cursor, frame);
}

// Each cursor is destroyed while its builder may be mid-run; the test passes only if every
// destructor returns.
TEST_F(ReplayCursorTest, TheDestructorStopsTheBuilderPromptly) {
    for (int round = 0; round < 5; ++round) {
        ReplayCursor cursor(*opened_.source, start_);
        cursor.BuildCheckpointsAhead();
    }
}

TEST_F(ReplayCursorTest, CheckpointMemoryIsBoundedForAnHourOfFrames) {
    struct Frames : ReplaySource {
        std::size_t count;
        explicit Frames(std::size_t frames) : count(frames) {}
        std::size_t FrameCount() const override { return count; }
        bool HasRecordedTimes() const override { return false; }
        std::uint64_t Microseconds(std::size_t frame) const override { return frame * 10'000; }
        bool ReadPayload(std::size_t, std::vector<std::uint8_t>& payload, std::string&) const override {
            payload.clear();
            return true;
        }
    };
    // An hour of frames at 10 ms each is 360000 frames; empty payloads leave only the checkpoints'
    // own size to count.
    const Frames hour(360'000);
    ReplayCursor cursor(hour, {});
    // 64 MiB in all for every wanted checkpoint.
    EXPECT_LE(cursor.CheckpointsWanted() * cursor.CheckpointBytes(), 64u << 20);
    EXPECT_LE(cursor.CheckpointInterval(), 1000u);
}

TEST_F(ReplayCursorTest, TheSourcesOwnStartStateReplacesTheViews) {
    struct KeptFrames : ReplaySource {
        const ReplaySource& frames;
        AcquisitionData kept;
        KeptFrames(const ReplaySource& source, AcquisitionData start)
            : frames(source), kept(std::move(start)) {}
        std::size_t FrameCount() const override { return frames.FrameCount(); }
        bool HasRecordedTimes() const override { return true; }
        std::uint64_t Microseconds(std::size_t frame) const override { return frames.Microseconds(frame); }
        bool ReadPayload(std::size_t frame, std::vector<std::uint8_t>& payload,
                         std::string& problem) const override {
            return frames.ReadPayload(frame, payload, problem);
        }
        std::optional<AcquisitionData> StartState() const override { return kept; }
    };
    const KeptFrames kept(*opened_.source, start_);
    // The cursor is given an empty start, but the source's StartState carries start_, so the
    // states must still match PlayedThrough from start_.
    ReplayCursor cursor(kept, AcquisitionData{});
    ExpectSameAsPlayedThrough(cursor, 0);
    ExpectSameAsPlayedThrough(cursor, 150);
}

TEST_F(ReplayCursorTest, AFrameThatCannotBeReadStopsTheSeekWithTheStateBeforeIt) {
    // The index puts frame 3 one byte into its frame: the check at opening samples other entries.
    fixture_.index[2].offset += 1;
    fixture_.Write(file_);
    const OpenedRecording damaged = OpenRecording(file_);
    ASSERT_NE(damaged.source, nullptr) << damaged.problem;
    // The index was still accepted at opening; the bad entry is only found when frame 3 is read.
    ASSERT_TRUE(damaged.source->HasRecordedTimes()) << damaged.notice;
    ReplayCursor cursor(*damaged.source, start_);
    cursor.BuildCheckpointsAhead();
    ReplayState state;
    std::string problem;
    // The builder and the seek both hit the bad entry; the seek fails with the index's problem.
    EXPECT_FALSE(cursor.StateAfter(200, state, problem));
    EXPECT_EQ(problem, "the time index of run.dat puts frame 3 at byte " +
                           std::to_string(fixture_.index[2].offset) + ", where no frame starts");
    // The state returned on failure is the one after frame 1 (0-based), the last frame that could
    // be read.
    EXPECT_EQ(Difference(state, PlayedThrough(file_, start_, 1)), "");
    // A seek that stays before the damage still succeeds after the failure.
    ExpectSameAsPlayedThrough(cursor, 1);
    // kMixedFrames is one past the last frame, so the seek fails.
    EXPECT_FALSE(cursor.StateAfter(testing::kMixedFrames, state, problem));
}

}  // namespace
}  // namespace nimbra
