/*
 * Tests ReplayPlayer playing a recording file back into an AcquisitionState, a console and a view,
 * and compares the result with what the same frames gave when decoded live. The fixture wires the
 * player to shared RunFlags, a SharedDeclaredLength, the played state and recording outputs. Play
 * opens a file with OpenRecording and starts the player. Tests then wait for the "playback ended"
 * view event or poll Position. flags.stopped is 0 while the player runs and 1 once it ends or is
 * stopped, and flags.paused holds it.
 */
#include "link/replay_player.h"

#include <gtest/gtest.h>

#include "link/frame_assembler.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "link/recording_source.h"
#include "tests/link/recording_output.h"
#include "tests/link/recording_run_view.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A short run: geometry, panel size, a message, raw blocks and a touch stroke with its release.
std::vector<Bytes> SampleFrames() {
    // One config payload, six raw-array payloads each with a touch report, and a release: eight
    // payloads in all.
    std::vector<Bytes> payloads;
    payloads.push_back(RecordEncoder().Message("sim").Geometry(2, 4, 3).ScreenSize(2, 800, 480).Take());
    for (std::int16_t step = 0; step < 6; ++step) {
        std::vector<std::int32_t> samples(12, 100 + step);
        // The sample at index step is set to -7, so each block differs from the one before it.
        samples[static_cast<std::size_t>(step)] = -7;
        const std::vector<TouchPoint> points = {{static_cast<std::int16_t>(10 * step), 20, 3}};
        payloads.push_back(RecordEncoder().RawArrayBlock(samples, 2).TouchReport(points, true).Take());
    }
    payloads.push_back(RecordEncoder().TouchReport(std::vector<TouchPoint>{}, false).Take());
    return payloads;
}

// Compares the parts of two snapshots that playback must rebuild, touch history entry by entry,
// with the entry index in any failure message.
void ExpectSameState(const AcquisitionData& a, const AcquisitionData& b) {
    EXPECT_EQ(a.rawArray, b.rawArray);
    EXPECT_EQ(a.historyCount, b.historyCount);
    EXPECT_EQ(a.historyWriteIndex, b.historyWriteIndex);
    EXPECT_EQ(a.screenSizeX, b.screenSizeX);
    EXPECT_EQ(a.screenSizeY, b.screenSizeY);
    EXPECT_EQ(a.geometry.arrayColumns, b.geometry.arrayColumns);
    EXPECT_EQ(a.geometry.arraySampleWidth, b.geometry.arraySampleWidth);
    EXPECT_EQ(a.deviceMessage, b.deviceMessage);
    for (int i = 0; i < kTouchHistoryEntries; ++i) {
        ASSERT_EQ(a.touchHistory[i].numPoints, b.touchHistory[i].numPoints) << i;
        ASSERT_EQ(a.touchHistory[i].points[0].x, b.touchHistory[i].points[0].x) << i;
    }
}

class PlaybackTest : public ::testing::Test {
  protected:
    // Gives the played state the same starting values the live state gets in the first test, so
    // the two snapshots are comparable.
    PlaybackTest() { played.SetInitialValues(); }

    std::filesystem::path File(const Bytes& content) {
        const auto path = folder / "run.dat";
        testing::WriteBytes(path, content);
        return path;
    }
    void Play(const std::filesystem::path& file) {
        OpenedRecording opened = OpenRecording(file);
        // An ASSERT inside a helper only returns from Play; the calling test goes on.
        ASSERT_TRUE(opened.source) << opened.problem;
        player.Start(std::move(opened.source));
    }
    // Frames shown so far: the shown frame's number from 1.
    std::size_t FramesPlayed() const {
        const ReplayPosition position = player.Position();
        // frame counts from 0, so a shown frame 4 means five frames played; nothing shown yet
        // gives 0.
        return position.anyFrameShown ? position.frame + 1 : 0;
    }

    testing::TempFolder folder;
    RunFlags flags;
    SharedDeclaredLength declaredLength;
    AcquisitionState played;
    testing::RecordingOutput console;
    testing::RecordingRunView view;
    // Declared after every member it takes by reference, so it is built after them and destroyed
    // before them.
    ReplayPlayer player{flags, declaredLength, played, console, view};
};

TEST_F(PlaybackTest, ARecordedRunPlaysBackIntoTheSameState) {
    // Record what arrives live, and decode it live, as a UART run does.
    FrameQueue frames;
    FrameRecorder recorder;
    FrameAssembler assembler(frames, &recorder);
    AcquisitionState live;
    live.SetInitialValues();
    testing::RecordingOutput liveConsole;
    FrameDecoder decoder(live, liveConsole);
    // The recorder starts before any byte is fed, so the file holds every sample frame from its
    // first byte.
    recorder.Start(folder / "run.dat");
    for (const Bytes& payload : SampleFrames()) {
        assembler.Feed(EncodeFrame(payload));
        // Each frame is decoded right after it is fed, with no wait, so the console lines come in
        // the live order.
        decoder.DecodeFrame(frames, 0ms);
    }
    recorder.Stop();
    // Fed after Stop, so it must not reach the file; FramesPlayed below must equal the sample
    // count exactly.
    assembler.Feed(Bytes{0});

    // Paused, the playback cannot end before it is seen running.
    flags.paused = true;
    Play(folder / "run.dat");
    EXPECT_EQ(flags.stopped.load(), 0) << "a playback counts as running";
    EXPECT_TRUE(player.IsPlaying());
    flags.paused = false;
    ASSERT_TRUE(view.WaitFor("playback ended", 5s));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(flags.stopped.load(), 1);
    EXPECT_EQ(FramesPlayed(), SampleFrames().size());
    ExpectSameState(live.Snapshot(), played.Snapshot());
    // The decoder's lines as the live run gave them, then the end.
    EXPECT_TRUE(console.ConsoleText().starts_with(liveConsole.ConsoleText())) << console.ConsoleText();
    EXPECT_NE(console.ConsoleText().find("end of the recording"), std::string::npos);
}

TEST_F(PlaybackTest, PublishesTheDeclaredLengthWhereTheLiveAssemblerDoes) {
    FrameQueue frames;
    // This assembler publishes into the same SharedDeclaredLength the player was given.
    FrameAssembler assembler(frames, nullptr, &declaredLength);
    assembler.Feed(EncodeFrame(Bytes(300, 0)));
    ASSERT_EQ(declaredLength.Get(), 300);

    const Bytes channels = RecordEncoder().RawArrayBlock(std::vector<std::int32_t>(12, 5), 2).Take();
    Play(File(EncodeFrame(channels)));
    ASSERT_TRUE(view.WaitFor("playback ended", 5s));
    // Playback replaces the 300 with the length of the frame it played.
    EXPECT_EQ(declaredLength.Get(), static_cast<std::int32_t>(channels.size()));
    EXPECT_EQ(assembler.DeclaredLength(), declaredLength.Get()) << "one place for both";
}

TEST_F(PlaybackTest, StopEndsItWithoutPlayingToTheEnd) {
    Bytes content;
    for (int i = 0; i < 2000; ++i) {
        const Bytes frame = EncodeFrame(RecordEncoder().ScreenSize(1, i, i).Take());
        content.insert(content.end(), frame.begin(), frame.end());
    }
    Play(File(content));
    // Stopping once the first of 2000 frames is shown leaves most of the file unplayed.
    ASSERT_TRUE(testing::WaitUntil([&] { return FramesPlayed() > 0; }));
    // Stop returns with the player ended and stopped set to 1, and the view gets no event,
    // "playback ended" included.
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(flags.stopped.load(), 1);
    EXPECT_LT(FramesPlayed(), 2000u);
    EXPECT_TRUE(view.Events().empty()) << "stopping is not the end of the file";
}

TEST_F(PlaybackTest, PauseHoldsThePositionAndRestartGoesOn) {
    Bytes content;
    for (int i = 0; i < 50; ++i) {
        const Bytes frame = EncodeFrame(RecordEncoder().ScreenSize(1, i, i).Take());
        content.insert(content.end(), frame.begin(), frame.end());
    }
    Play(File(content));
    ASSERT_TRUE(testing::WaitUntil([&] { return FramesPlayed() > 0; }));
    flags.paused = true;
    const auto heldAt = FramesPlayed();
    std::this_thread::sleep_for(60ms);  // several frames' time
    // The pause takes hold before the next frame; only a frame already in hand may still be shown.
    EXPECT_LE(FramesPlayed(), heldAt + 1) << "at most the frame in hand when paused";
    flags.paused = false;
    ASSERT_TRUE(view.WaitFor("playback ended", 5s));
    EXPECT_EQ(FramesPlayed(), 50u);
}

TEST_F(PlaybackTest, UnusableFilesAreSaidAndOversizeHeadersSkipped) {
    const OpenedRecording missing = OpenRecording(folder / "missing.dat");
    EXPECT_FALSE(missing.source);
    EXPECT_NE(missing.problem.find("Cannot open"), std::string::npos) << missing.problem;
    // A refused file leaves the run stopped.
    EXPECT_EQ(flags.stopped.load(), 1);

    // The oversize header's bytes are skipped, so only the frame behind it counts, both in
    // frameCount and in the frames played.
    Bytes content = {0x01, 0x07, 0xF9, 0xF8, 0x06};  // declares 2041 bytes
    const Bytes frame = EncodeFrame(RecordEncoder().ScreenSize(1, 2, 3).Take());
    content.insert(content.end(), frame.begin(), frame.end());
    Play(File(content));
    ASSERT_TRUE(view.WaitFor("playback ended", 5s));
    EXPECT_EQ(player.Position().frameCount, 1u);
    EXPECT_EQ(FramesPlayed(), 1u);
    // The screen size frame reaches the decoder's console output.
    EXPECT_NE(console.ConsoleText().find("config > [2,3](1);"), std::string::npos);
}

}  // namespace
}  // namespace nimbra
