#include "link/frame_recorder.h"

#include <gtest/gtest.h>

#include "link/frame_assembler.h"
#include "link/frame_format.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadBytes;

class FrameRecorderTest : public ::testing::Test {
  protected:
    void Feed(const Bytes& bytes) { assembler.Feed(bytes); }

    testing::TempFolder folder;
    FrameQueue frames;
    FrameRecorder recorder;
    FrameAssembler assembler{frames, &recorder};
};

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
    EXPECT_EQ(ReadBytes(folder / "run.dat"), expected) << "the file is complete on disk while still open";
    EXPECT_EQ(recorder.FramesWritten(), 2u);
}

TEST_F(FrameRecorderTest, ClosesTheFileOnTheFirstByteAfterStop) {
    recorder.Start(folder / "a.dat");
    Feed(EncodeFrame(Bytes{1}));
    recorder.Stop();
    EXPECT_TRUE(recorder.IsFileOpen());
    Feed({0x00});
    EXPECT_FALSE(recorder.IsFileOpen());
    Feed(EncodeFrame(Bytes{2}));
    EXPECT_EQ(ReadBytes(folder / "a.dat"), EncodeFrame(Bytes{1}));
}

TEST_F(FrameRecorderTest, RestartingBeforeTheNextByteKeepsAppendingToTheFirstFile) {
    recorder.Start(folder / "first.dat");
    Feed(EncodeFrame(Bytes{1}));
    recorder.Stop();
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
    EXPECT_EQ(ReadBytes(folder / "old.dat"), EncodeFrame(Bytes{7}));
}

TEST_F(FrameRecorderTest, AFileThatCannotBeCreatedIsTriedAgainByTheNextFrame) {
    recorder.Start(folder / "missing-folder" / "run.dat");
    Feed(EncodeFrame(Bytes{1}));
    EXPECT_EQ(recorder.OpenFailures(), 1u);
    std::filesystem::create_directory(folder / "missing-folder");
    Feed(EncodeFrame(Bytes{2}));
    EXPECT_EQ(ReadBytes(folder / "missing-folder" / "run.dat"), EncodeFrame(Bytes{2}));
}

TEST_F(FrameRecorderTest, AWriteThatFailsStopsTheRecordingAndSaysWhy) {
    std::vector<std::string> reasons;
    recorder.SetWriteFailedHandler([&](const std::string& reason) { reasons.push_back(reason); });
    recorder.Start("/dev/full");  // every write finds the disk full
    Feed(EncodeFrame(Bytes{1}));
    Feed(EncodeFrame(Bytes{2}));
    EXPECT_EQ(reasons,
              std::vector<std::string>{"Recording stopped: cannot write /dev/full: No space left on device"});
    EXPECT_FALSE(recorder.IsOn());
    EXPECT_FALSE(recorder.IsFileOpen());
    EXPECT_EQ(recorder.FramesWritten(), 0u);

    recorder.Start(folder / "next.dat");
    Feed(EncodeFrame(Bytes{3}));
    EXPECT_EQ(ReadBytes(folder / "next.dat"), EncodeFrame(Bytes{3})) << "a new recording works again";
    EXPECT_EQ(recorder.FramesWritten(), 1u);
    EXPECT_EQ(reasons.size(), 1u);
}

TEST_F(FrameRecorderTest, NothingIsWrittenWhileOff) {
    Feed(EncodeFrame(Bytes{1}));
    EXPECT_FALSE(recorder.IsFileOpen());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace nimbra
