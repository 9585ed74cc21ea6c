/*
 * Drives FrameRecorder through a FrameAssembler that takes raw bytes, queues the frames it finds
 * and passes framed bytes to the recorder. The tests cover which frames reach the file and when
 * Start and Stop open and close it. The file closes only on the next byte after Stop. They also
 * cover open and write failures, and the opening frame built from the stream's latest geometry and
 * panel size when recording starts mid-stream. The remaining tests cover the time index kept in a
 * ".idx" file beside the recording, and progress read from another thread.
 */
#include "link/frame_recorder.h"

#include <gtest/gtest.h>

#include <thread>

#include "link/frame_assembler.h"
#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/record_encoder.h"
#include "link/recording_index.h"
#include "tests/link/recording_output.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadBytes;

class FrameRecorderTest : public ::testing::Test {
  protected:
    void Feed(const Bytes& bytes) { assembler.Feed(bytes); }

    testing::TempFolder folder;
    FrameQueue frames;
    testing::RecordingOutput log;
    FrameRecorder recorder{log};
    // The assembler is declared after the recorder and the queue, so both exist when it takes
    // them.
    FrameAssembler assembler{frames, &recorder};
};

// A frame is recorded when its end byte sits where its length puts it. A damaged checksum does not
// stop it, but a missing end byte or stray leading bytes do.
TEST_F(FrameRecorderTest, RecordsEveryFrameWhoseEndByteSitsWhereItsLengthSays) {
    const Bytes good = EncodeFrame(Bytes{1, 2, 3});
    Bytes badChecksum = EncodeFrame(Bytes{4});
    badChecksum[6] ^= 0xFF;
    Bytes missingEnd = EncodeFrame(Bytes{5});
    missingEnd.back() = 0x00;
    recorder.Start(folder / "run.dat");
    Feed({0x33});
    Feed(good);
    Feed(missingEnd);
    Feed(badChecksum);
    Bytes expected = good;
    expected.insert(expected.end(), badChecksum.begin(), badChecksum.end());
    // Read without Stop, so each frame must already be on disk when Feed returns.
    EXPECT_EQ(ReadBytes(folder / "run.dat"), expected) << "the file is complete on disk while still open";
    EXPECT_EQ(recorder.FramesWritten(), 2u);
}

TEST_F(FrameRecorderTest, ClosesTheFileOnTheFirstByteAfterStop) {
    recorder.Start(folder / "a.dat");
    Feed(EncodeFrame(Bytes{1}));
    recorder.Stop();
    // Stop alone leaves the file open; the next byte fed, whatever it is, closes it.
    EXPECT_TRUE(recorder.IsFileOpen());
    Feed({0x00});
    EXPECT_FALSE(recorder.IsFileOpen());
    // This frame arrives after the close, so the file still holds only the first frame.
    Feed(EncodeFrame(Bytes{2}));
    EXPECT_EQ(ReadBytes(folder / "a.dat"), EncodeFrame(Bytes{1}));
}

TEST_F(FrameRecorderTest, RestartingBeforeTheNextByteKeepsAppendingToTheFirstFile) {
    recorder.Start(folder / "first.dat");
    Feed(EncodeFrame(Bytes{1}));
    recorder.Stop();
    // Starting again before any byte closes the old file keeps writing to first.dat and never
    // creates second.dat.
    recorder.Start(folder / "second.dat");
    Feed(EncodeFrame(Bytes{2}));
    Bytes expected = EncodeFrame(Bytes{1});
    const Bytes second = EncodeFrame(Bytes{2});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(ReadBytes(folder / "first.dat"), expected);
    EXPECT_FALSE(std::filesystem::exists(folder / "second.dat"));
}

TEST_F(FrameRecorderTest, ANewRecordingOverwritesAnExistingFile) {
    testing::WriteBytes(folder / "old.dat", Bytes(100, 0xEE));
    recorder.Start(folder / "old.dat");
    Feed(EncodeFrame(Bytes{7}));
    // The 100 old bytes are gone, so Start replaces an existing file rather than appending.
    EXPECT_EQ(ReadBytes(folder / "old.dat"), EncodeFrame(Bytes{7}));
}

TEST_F(FrameRecorderTest, AFileThatCannotBeCreatedIsTriedAgainByTheNextFrame) {
    recorder.Start(folder / "missing-folder" / "run.dat");
    Feed(EncodeFrame(Bytes{1}));
    // The frame that found the folder missing is lost, but each later frame tries to open the file
    // again.
    EXPECT_EQ(recorder.OpenFailures(), 1u);
    std::filesystem::create_directory(folder / "missing-folder");
    Feed(EncodeFrame(Bytes{2}));
    EXPECT_EQ(ReadBytes(folder / "missing-folder" / "run.dat"), EncodeFrame(Bytes{2}));
}

TEST_F(FrameRecorderTest, AWriteThatFailsStopsTheRecordingAndSaysWhy) {
    std::vector<std::string> reasons;
    recorder.SetWriteFailedHandler([&](const std::string& reason) { reasons.push_back(reason); });
    // Every write to /dev/full fails with no space left, so the first frame ends the recording.
    recorder.Start("/dev/full");  // every write finds the disk full
    Feed(EncodeFrame(Bytes{1}));
    Feed(EncodeFrame(Bytes{2}));
    // One reason only: once off, the second frame does not try again.
    EXPECT_EQ(reasons,
              std::vector<std::string>{"Recording stopped: cannot write /dev/full: No space left on device"});
    EXPECT_FALSE(recorder.IsOn());
    EXPECT_FALSE(recorder.IsFileOpen());
    EXPECT_EQ(recorder.FramesWritten(), 0u);

    recorder.Start(folder / "next.dat");
    Feed(EncodeFrame(Bytes{3}));
    EXPECT_EQ(ReadBytes(folder / "next.dat"), EncodeFrame(Bytes{3})) << "a new recording works again";
    // A fresh Start after the failure records normally.
    EXPECT_EQ(recorder.FramesWritten(), 1u);
    EXPECT_EQ(reasons.size(), 1u);
}

// Concatenates byte runs in order into one buffer.
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A 4 × 3 array of 16-bit samples, read whole in every block.
Bytes SixteenBitBlockFrame(std::int32_t first) {
    // The first sample varies per call so frames differ. -2 and 300 need the signed 16-bit form,
    // and every frame has the same length.
    const std::vector<std::int32_t> samples = {first, -2, 300, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return EncodeFrame(RecordEncoder().RawArrayBlock(samples, 2).Take());
}

TEST_F(FrameRecorderTest, ARecordingBegunMidStreamOpensWithTheStreamsLatestGeometryAndPanelSize) {
    const std::vector<TouchPoint> point = {{1, 2, 0}};
    // Only the last valid geometry and panel size before Start should shape the opening frame.
    // This early geometry is replaced by the one two frames later.
    Feed(EncodeFrame(RecordEncoder().Geometry(1, 21, 13).TouchReport(point, false).Take()));
    Feed(EncodeFrame(RecordEncoder().ScreenSize(2, 800, 480).Take()));
    Feed(EncodeFrame(RecordEncoder().Message("fw").Geometry(2, 4, 3, 0, 0, 4, 3).Take()));
    Bytes wrongChecksum = EncodeFrame(RecordEncoder().Geometry(1, 9, 9).ScreenSize(7, 1, 1).Take());
    // Flipping the byte two from the end spoils the checksum, so its geometry and panel size must
    // not reach the opening frame.
    wrongChecksum[wrongChecksum.size() - 2] ^= 0x01;  // never decoded, so it describes nothing
    Feed(wrongChecksum);
    Feed(SixteenBitBlockFrame(1));

    recorder.Start(folder / "run.dat");
    // The bad-checksum frame still goes into the file as received, after the opening frame.
    const Bytes received = Joined({SixteenBitBlockFrame(100), wrongChecksum, SixteenBitBlockFrame(200)});
    Feed(received);

    // The opening frame carries only a geometry record and a panel size record; the message and
    // touch report seen before Start are left out.
    const Bytes opening = {0x01, 0x00, 0x12, 0xFF, 0xED,                          // 18 payload bytes
                           80,   0x00, 0x07, 2,    4,    3,    0,    0,    4, 3,  // geometry, 16-bit 4 × 3
                           81,   0x00, 0x05, 2,    0x03, 0x20, 0x01, 0xE0,        // panel 800 × 480, code 2
                           0x03, 0xC1, 0x04};
    EXPECT_EQ(ReadBytes(folder / "run.dat"), Joined({opening, received}));
    // Three frames: the two blocks and the bad-checksum frame received after Start.
    EXPECT_EQ(recorder.FramesWritten(), 3u) << "the opening frame is not one the device sent";
}

TEST_F(FrameRecorderTest, AnOpeningFrameThatCannotBeWrittenStopsTheRecordingOnce) {
    std::vector<std::string> reasons;
    recorder.SetWriteFailedHandler([&](const std::string& reason) { reasons.push_back(reason); });
    Feed(EncodeFrame(RecordEncoder().Geometry(2, 4, 3).Take()));
    recorder.Start("/dev/full");
    // The opening frame is written first and hits the full device, so the block never gets written
    // and the recording ends once.
    Feed(SixteenBitBlockFrame(1));
    Feed(SixteenBitBlockFrame(2));
    EXPECT_EQ(reasons,
              std::vector<std::string>{"Recording stopped: cannot write /dev/full: No space left on device"});
    EXPECT_FALSE(recorder.IsOn());
    EXPECT_FALSE(recorder.IsFileOpen());
    EXPECT_EQ(recorder.FramesWritten(), 0u);
}

TEST_F(FrameRecorderTest, ARecordingBegunBeforeTheStreamHoldsOnlyTheReceivedFrames) {
    recorder.Start(folder / "run.dat");
    const Bytes received =
        Joined({EncodeFrame(RecordEncoder().Geometry(2, 4, 3).ScreenSize(2, 800, 480).Take()),
                SixteenBitBlockFrame(1), SixteenBitBlockFrame(2)});
    Feed(received);
    // No frame preceded Start, so no opening frame is added and the file is just the received
    // bytes.
    EXPECT_EQ(ReadBytes(folder / "run.dat"), received);
}

TEST_F(FrameRecorderTest, ARecordingBegunMidStreamDecodesOnItsOwnAsTheStreamDidLive) {
    AcquisitionState live;
    live.SetInitialValues();
    testing::RecordingOutput liveOutput;
    FrameDecoder liveDecoder(live, liveOutput);
    const auto feedAndDecode = [&](const Bytes& frame) {
        Feed(frame);
        // The buffer is sized for the largest payload, and each decode takes only the length
        // WaitPop reports.
        Bytes payload(kMaxPayloadBytes);
        // A zero timeout drains what the assembler just queued and stops when the queue is empty.
        while (const auto length = frames.WaitPop(payload, std::chrono::milliseconds(0)))
            liveDecoder.DecodePayload(std::span(payload).first(*length));
    };
    feedAndDecode(EncodeFrame(RecordEncoder().Geometry(2, 4, 3).ScreenSize(2, 800, 480).Take()));
    feedAndDecode(SixteenBitBlockFrame(1));
    // The geometry and panel size arrived before Start, so only the opening frame can give the
    // replay what the live decoder had.
    recorder.Start(folder / "run.dat");
    feedAndDecode(SixteenBitBlockFrame(-300));
    recorder.Stop();

    AcquisitionState played;
    played.SetInitialValues();
    testing::RecordingOutput playedOutput;
    FrameDecoder playedDecoder(played, playedOutput);
    PacketFileReader reader;
    ASSERT_TRUE(reader.Open(folder / "run.dat"));
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next()) {
        ASSERT_EQ(item.kind, PacketFileReader::ItemKind::Frame);
        // The synthesised opening frame must pass the checksum like any device frame.
        ASSERT_TRUE(item.checksumOk);
        playedDecoder.DecodePayload(item.payload);
    }
    const AcquisitionData was = live.Snapshot();
    const AcquisitionData is = played.Snapshot();
    EXPECT_EQ(is.geometry.arraySampleWidth, 2);
    EXPECT_EQ(is.geometry.arrayColumns, 4);
    EXPECT_EQ(is.geometry.arrayWindowRows, 3);
    EXPECT_EQ(std::vector(is.rawArray.begin(), is.rawArray.begin() + 12),
              (std::vector<std::int32_t>{-300, -2, 300, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(is.rawArray, was.rawArray);
    EXPECT_EQ(is.screenSizeX, 800);
    EXPECT_EQ(is.screenSizeY, 480);
    EXPECT_EQ(is.screenSizeCode, was.screenSizeCode);
}

// Collects each index entry's byte offset in file order.
std::vector<std::uint64_t> Offsets(const RecordingIndex& index) {
    std::vector<std::uint64_t> offsets;
    for (const RecordingIndexEntry& entry : index.entries) offsets.push_back(entry.offset);
    return offsets;
}

TEST_F(FrameRecorderTest, BesideTheRecordingGoesAnIndexPointingAtEachFrameStart) {
    Feed(EncodeFrame(RecordEncoder().Geometry(2, 4, 3).Take()));
    recorder.Start(folder / "run.dat");
    Bytes checksumWrong = EncodeFrame(Bytes{4, 5});
    checksumWrong[checksumWrong.size() - 2] ^= 0x01;
    const Bytes received = Joined({SixteenBitBlockFrame(1), checksumWrong, EncodeFrame(Bytes{9})});
    Feed(received);
    const Bytes recorded = ReadBytes(folder / "run.dat");
    // Whatever precedes the received bytes is the opening frame, so its size is the file size
    // minus what was fed.
    const std::size_t opening = recorded.size() - received.size();
    EXPECT_EQ(Bytes(recorded.begin() + static_cast<std::ptrdiff_t>(opening), recorded.end()), received)
        << "the recording itself is as without an index";

    const RecordingIndex index = ReadRecordingIndex(folder / "run.dat");
    ASSERT_TRUE(index.Usable()) << index.problem;
    const std::uint64_t second = opening + SixteenBitBlockFrame(1).size();
    EXPECT_EQ(Offsets(index),
              (std::vector<std::uint64_t>{0, opening, second, second + checksumWrong.size()}));
    // Times are measured from the first frame, so it sits at 0 microseconds.
    EXPECT_EQ(index.entries.front().microseconds, 0u);
    EXPECT_FALSE(index.lastEntryCutShort);
    EXPECT_EQ(log.LogText(), "");
}

TEST_F(FrameRecorderTest, AnIndexCutShortByAKilledProgramKeepsItsWholeEntries) {
    recorder.Start(folder / "run.dat");
    const Bytes frame = EncodeFrame(Bytes{1, 2});
    // Started before any frame, so there is no opening frame and entries fall at 0, frame.size()
    // and twice that.
    Feed(Joined({frame, frame, frame}));
    recorder.Stop();
    // Stop, then a byte to close both files before the index is cut.
    Feed({0x00});
    const std::filesystem::path indexPath = folder / "run.dat.idx";
    // Cutting three bytes leaves the third entry partial; the reader keeps the two whole ones and
    // flags the cut.
    std::filesystem::resize_file(indexPath, std::filesystem::file_size(indexPath) - 3);

    const RecordingIndex index = ReadRecordingIndex(folder / "run.dat");
    ASSERT_TRUE(index.Usable()) << index.problem;
    EXPECT_EQ(Offsets(index), (std::vector<std::uint64_t>{0, frame.size()}));
    EXPECT_TRUE(index.lastEntryCutShort);
}

TEST_F(FrameRecorderTest, AnIndexThatCannotBeWrittenIsDroppedAndTheRecordingGoesOn) {
    std::vector<std::string> reasons;
    recorder.SetWriteFailedHandler([&](const std::string& reason) { reasons.push_back(reason); });
    // A folder at the index path makes opening the index fail for full.dat.
    std::filesystem::create_directory(folder / "full.dat.idx");            // never opens as a file
    // run.dat's index opens through this link but every write to it fails.
    std::filesystem::create_symlink("/dev/full", folder / "run.dat.idx");  // every write fails
    const Bytes received = Joined({EncodeFrame(Bytes{1}), EncodeFrame(Bytes{2}), EncodeFrame(Bytes{3})});
    for (const char* name : {"full.dat", "run.dat"}) {
        SCOPED_TRACE(name);
        log.Clear();
        recorder.Start(folder / name);
        Feed(received);
        recorder.Stop();
        Feed({0x00});
        EXPECT_EQ(ReadBytes(folder / name), received);
        const std::string logged = log.LogText();
        // Each recording logs its lost index exactly once and carries on.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find("goes on without its time index"), std::string::npos) << logged;
    }
    // Six frames over the two recordings show the recording itself never stopped.
    EXPECT_EQ(recorder.FramesWritten(), 6u);
    EXPECT_TRUE(reasons.empty());
    // symlink_status checks the link itself, so this asserts the failed index's link was removed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "run.dat.idx")))
        << "an index that stopped short is removed";
}

// A progress with only the file named, as expected after Start and before any frame.
RecordingProgress Waiting(const std::filesystem::path& file) {
    RecordingProgress progress;
    progress.file = file;
    return progress;
}

TEST_F(FrameRecorderTest, ProgressCountsTheFramesAndBytesOfTheFileBeingWritten) {
    // Geometry is seen before Start, so this recording opens with an opening frame.
    Feed(EncodeFrame(RecordEncoder().Geometry(2, 4, 3).Take()));
    recorder.Start(folder / "run.dat");
    EXPECT_EQ(recorder.Progress(), Waiting(folder / "run.dat")) << "before its first frame";

    const auto before = std::chrono::steady_clock::now();
    Feed(SixteenBitBlockFrame(1));
    Feed(SixteenBitBlockFrame(2));
    const auto after = std::chrono::steady_clock::now();
    const RecordingProgress progress = recorder.Progress();
    EXPECT_EQ(progress.file, folder / "run.dat");
    EXPECT_TRUE(progress.begun);
    EXPECT_EQ(progress.frames, 2u) << "the opening frame is not counted";
    // bytes matches the file size, opening frame included, while frames counts only the two
    // blocks.
    EXPECT_EQ(progress.bytes, std::filesystem::file_size(folder / "run.dat")) << "the opening frame is";
    // before is taken after Start, so began marks the first frame's write, not the call to Start.
    EXPECT_TRUE(before <= progress.began && progress.began <= after);

    // A second recording counts from nothing, whatever the first held.
    recorder.Stop();
    // The byte closes run.dat so the next Start opens a new file.
    Feed({0x00});
    recorder.Start(folder / "next.dat");
    EXPECT_EQ(recorder.Progress(), Waiting(folder / "next.dat"));
    Feed(SixteenBitBlockFrame(3));
    EXPECT_EQ(recorder.Progress().frames, 1u);
    EXPECT_EQ(recorder.Progress().bytes, std::filesystem::file_size(folder / "next.dat"));
}

TEST_F(FrameRecorderTest, ProgressNamesTheFileStillWrittenAfterARestartBeforeTheNextByte) {
    recorder.Start(folder / "first.dat");
    Feed(EncodeFrame(Bytes{1}));
    recorder.Stop();
    recorder.Start(folder / "second.dat");
    Feed(EncodeFrame(Bytes{2}));
    EXPECT_EQ(recorder.Progress().file, folder / "first.dat");
    // Both frames went to first.dat because the restart came before a closing byte.
    EXPECT_EQ(recorder.Progress().frames, 2u);
}

TEST_F(FrameRecorderTest, AFailedWriteLeavesTheProgressOfWhatReachedTheFile) {
    recorder.Start("/dev/full");
    Feed(EncodeFrame(Bytes{1}));
    EXPECT_FALSE(recorder.IsOn());
    // Progress counts only what reached the file, so a failed first write leaves both figures at
    // zero.
    EXPECT_EQ(recorder.Progress().frames, 0u);
    EXPECT_EQ(recorder.Progress().bytes, 0u);
}

// The window reads the progress while the thread that feeds the assembler writes the file.
TEST_F(FrameRecorderTest, ProgressIsReadWhileAnotherThreadRecords) {
    // Started before any stream frame, there is no opening frame, so bytes must always equal
    // frames times one block frame's size.
    constexpr std::uint64_t kFrames = 200;
    recorder.Start(folder / "run.dat");
    std::thread feeder([this] {
        for (std::uint64_t i = 0; i < kFrames; ++i) Feed(SixteenBitBlockFrame(static_cast<std::int32_t>(i)));
    });
    std::uint64_t lastFrames = 0;
    const bool allCounted = testing::WaitUntil([&] {
        const RecordingProgress progress = recorder.Progress();
        // Any read that pairs a new frame count with old bytes, or the reverse, breaks the size
        // check.
        EXPECT_GE(progress.frames, lastFrames) << "never counts backwards";
        EXPECT_EQ(progress.bytes, progress.frames * SixteenBitBlockFrame(0).size()) << "one frame's figures";
        lastFrames = progress.frames;
        return progress.frames == kFrames;
    });
    feeder.join();
    EXPECT_TRUE(allCounted) << recorder.Progress().frames;
}

TEST_F(FrameRecorderTest, NothingIsWrittenWhileOff) {
    Feed(EncodeFrame(Bytes{1}));
    EXPECT_FALSE(recorder.IsFileOpen());
    // While off, not even an empty file is created.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace nimbra
