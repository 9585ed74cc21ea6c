/*
 * Checks WriteRecording, which saves a ReplaySource as a recording file and, when the source has
 * recorded times, a time index beside it. When the source has a start state, a describing frame is
 * written ahead of the frames. Tests read the output back with PacketFileReader and
 * ReadRecordingIndex, reopen it with OpenRecording and decode it with FrameDecoder from a fresh
 * state. The failure tests check that the error names the file or folder, and that the old
 * recording, its index and the folder listing are left unchanged. Permission cases run in a forked
 * child as an ordinary user.
 */
#include "link/recording_writer.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/record_encoder.h"
#include "link/recording_index.h"
#include "link/recording_source.h"
#include "link/rewind_buffer.h"
#include "tests/link/recording_output.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Frames given as a list, for what a rewind buffer cannot be made to do: no times, a frame that
// cannot be read.
class ListedFrames final : public ReplaySource {
  public:
    // A hand-made source: it has a fixed 12 ms spacing, times that can be marked as not recorded,
    // an optional start state and one frame that fails to read.
    std::size_t FrameCount() const override { return payloads.size(); }
    bool HasRecordedTimes() const override { return timed; }
    std::uint64_t Microseconds(std::size_t frame) const override { return 12'000 * frame; }
    bool ReadPayload(std::size_t frame, Bytes& payload, std::string& problem) const override {
        // With unreadable at its default, the largest size_t, no real frame number matches and
        // every read succeeds.
        if (frame == unreadable) {
            problem = "the recording shrank";
            return false;
        }
        payload = payloads[frame];
        return true;
    }
    std::optional<AcquisitionData> StartState() const override { return start; }

    std::vector<Bytes> payloads;
    bool timed = true;
    std::optional<AcquisitionData> start;
    std::size_t unreadable = ~std::size_t{0};
};

// A start state with geometry and screen size set, for the describing frame to carry into the
// recording.
AcquisitionData StartOfAStream() {
    AcquisitionData start;
    start.geometry = {1, 10, 6, 2, 1, 5, 4};
    start.screenSizeCode = 3;
    start.screenSizeX = 1024;
    start.screenSizeY = 600;
    return start;
}

struct ReadBack {
    std::vector<Bytes> payloads;
    std::vector<std::uint64_t> offsets;
    RecordingIndex index;
};

// Walks the file frame by frame. Each item must be a whole frame with a good checksum and end
// byte. A frame's start is the running sum of the earlier payload sizes plus kFrameOverheadBytes
// each, which gives the offsets the index entries must match.
ReadBack ReadRecording(const std::filesystem::path& file) {
    ReadBack back;
    PacketFileReader reader;
    EXPECT_TRUE(reader.Open(file)) << reader.OpenError();
    std::uint64_t offset = 0;
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next()) {
        EXPECT_EQ(item.kind, PacketFileReader::ItemKind::Frame);
        EXPECT_TRUE(item.checksumOk && item.endByteOk);
        back.payloads.emplace_back(item.payload.begin(), item.payload.end());
        back.offsets.push_back(offset);
        offset += item.payload.size() + kFrameOverheadBytes;
    }
    back.index = ReadRecordingIndex(file);
    return back;
}

// The frames a live run kept: raw-array blocks and touches, none of which tells the geometry.
std::unique_ptr<ReplaySource> KeptFrames(const AcquisitionData& start, int frames) {
    // The start state is set once before any frame, so the rewind buffer keeps it as the state the
    // frames begin from.
    AcquisitionState state;
    state.Modify([&](AcquisitionData& data) { data = start; });
    RewindBuffer buffer;
    for (int frame = 0; frame < frames; ++frame) {
        const TouchPoint point{static_cast<std::int16_t>(frame), 5, 0};
        const std::vector<std::int32_t> samples(20, frame);
        // Each frame is a 20-sample raw-array block with all samples set to the frame number, plus
        // one touch. Its time is 3 s + 23 ms × frame plus frame² mod 7 µs, so the times are uneven
        // down to the microsecond.
        buffer.Keep(RecordEncoder().RawArrayBlock(samples, 1).TouchReport(std::span(&point, 1), false).Take(),
                    RewindBuffer::Clock::time_point{} + 3s + 23ms * frame + 1us * (frame * frame % 7), state);
    }
    return buffer.Freeze();
}

TEST(RecordingWriterTest, WritesTheKeptFramesAfterTheirGeometryWithTheirTimes) {
    testing::TempFolder folder;
    const std::unique_ptr<ReplaySource> kept = KeptFrames(StartOfAStream(), 100);
    std::string error;
    ASSERT_TRUE(WriteRecording(*kept, folder / "glitch.dat", error)) << error;

    const ReadBack back = ReadRecording(folder / "glitch.dat");
    // One extra payload: the describing frame written before the kept frames.
    ASSERT_EQ(back.payloads.size(), kept->FrameCount() + 1);
    EXPECT_EQ(back.payloads[0], DescribingPayload(StartOfAStream()));
    ASSERT_TRUE(back.index.Usable()) << back.index.problem;
    EXPECT_FALSE(back.index.lastEntryCutShort);
    ASSERT_EQ(back.index.entries.size(), back.payloads.size());
    // The describing frame sits at byte 0 with time 0.
    EXPECT_EQ(back.index.entries[0], (RecordingIndexEntry{0, 0})) << "the describing frame";
    Bytes payload;
    std::string problem;
    for (std::size_t frame = 0; frame < kept->FrameCount(); ++frame) {
        ASSERT_TRUE(kept->ReadPayload(frame, payload, problem));
        EXPECT_EQ(back.payloads[frame + 1], payload) << "frame " << frame;
        EXPECT_EQ(back.index.entries[frame + 1],
                  (RecordingIndexEntry{back.offsets[frame + 1], kept->Microseconds(frame)}))
            << "frame " << frame;
    }
    // The 3 s offset is gone, so times count from the first kept frame. For frame 99 that is 99 ×
    // 23000 + 9801 mod 7 = 2277000 + 1 µs.
    EXPECT_EQ(back.index.entries.back().microseconds, 99u * 23'000 + 99 * 99 % 7);
}

TEST(RecordingWriterTest, ThePlayerOpensTheSavedFramesWithTheirTimes) {
    testing::TempFolder folder;
    const std::unique_ptr<ReplaySource> kept = KeptFrames(StartOfAStream(), 40);
    std::string error;
    ASSERT_TRUE(WriteRecording(*kept, folder / "glitch.dat", error)) << error;

    const OpenedRecording opened = OpenRecording(folder / "glitch.dat");
    ASSERT_NE(opened.source, nullptr) << opened.problem;
    EXPECT_EQ(opened.notice, "");
    const ReplaySource& saved = *opened.source;
    EXPECT_TRUE(saved.HasRecordedTimes());
    ASSERT_EQ(saved.FrameCount(), kept->FrameCount() + 1);
    Bytes payload;
    Bytes savedPayload;
    std::string problem;
    ASSERT_TRUE(saved.ReadPayload(0, savedPayload, problem)) << problem;
    EXPECT_EQ(savedPayload, DescribingPayload(StartOfAStream()));
    EXPECT_EQ(saved.Microseconds(0), 0u);
    for (std::size_t frame = 0; frame < kept->FrameCount(); ++frame) {
        ASSERT_TRUE(kept->ReadPayload(frame, payload, problem));
        ASSERT_TRUE(saved.ReadPayload(frame + 1, savedPayload, problem)) << problem;
        EXPECT_EQ(savedPayload, payload) << "frame " << frame;
        EXPECT_EQ(saved.Microseconds(frame + 1), kept->Microseconds(frame)) << "frame " << frame;
    }
}

// The kept frames carry no geometry, so only the describing frame can bring the fresh state to the
// start's geometry and screen size.
TEST(RecordingWriterTest, TheWrittenRecordingDecodesFromAFreshStateToTheGeometryAndScreenSizeItStartedWith) {
    const AcquisitionData start = StartOfAStream();
    const std::unique_ptr<ReplaySource> kept = KeptFrames(start, 5);
    testing::TempFolder folder;
    std::string error;
    ASSERT_TRUE(WriteRecording(*kept, folder / "glitch.dat", error)) << error;

    AcquisitionState fresh;
    fresh.SetInitialValues();
    testing::RecordingOutput output;
    FrameDecoder decoder(fresh, output);
    for (const Bytes& payload : ReadRecording(folder / "glitch.dat").payloads) decoder.DecodePayload(payload);
    const AcquisitionData decoded = fresh.Snapshot();
    EXPECT_EQ(std::memcmp(&decoded.geometry, &start.geometry, sizeof(ArrayGeometry)), 0);
    EXPECT_EQ(decoded.screenSizeCode, start.screenSizeCode);
    EXPECT_EQ(decoded.screenSizeX, start.screenSizeX);
    EXPECT_EQ(decoded.screenSizeY, start.screenSizeY);
    // All five blocks were stored, so the geometry was in place before the first block was
    // decoded.
    EXPECT_EQ(decoder.Counters().blocksStored, 5u) << "every block fitted the geometry";
}

TEST(RecordingWriterTest, FramesWithoutRecordedTimesGetNoIndexAndTheOldIndexGoes) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder / "paced.dat";
    // An existing recording and index are put at the target to show both are replaced or removed.
    testing::WriteBytes(file, Bytes{9, 9});
    testing::WriteBytes(RecordingIndexPath(file), Bytes{8, 8});
    ListedFrames source;
    source.timed = false;
    source.payloads = {Bytes{1}, Bytes{2, 3}};
    std::string error;
    ASSERT_TRUE(WriteRecording(source, file, error)) << error;
    EXPECT_EQ(ReadRecording(file).payloads, source.payloads) << "no start state, so no describing frame";
    // A stale index left beside untimed frames would give them times they do not have.
    EXPECT_FALSE(std::filesystem::exists(RecordingIndexPath(file)));
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // The directory iterator's order is unspecified, so names are sorted before lists are
    // compared.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecordingWriterTest, AFailedWriteSaysWhyAndLeavesTheOldRecordingAsItWas) {
    struct Case {
        const char* name;
        std::string fileName;  // in the test's folder
        std::optional<rlim_t> fileSizeLimit;
        std::size_t unreadableFrame = ~std::size_t{0};
        std::size_t frames = 50;
        std::size_t payloadBytes = 100;
        std::string error;  // with FOLDER for the test's folder
    };
    constexpr std::size_t kNone = ~std::size_t{0};
    // FOLDER in an error stands for the test's folder and is replaced once before comparing. A
    // file size limit makes the write fail with "File too large".
    const Case cases[] = {
        {"a full disk", "old.dat", 1000, kNone, 50, 100, "cannot write FOLDER/old.dat: File too large"},
        // Fewer bytes than the file's buffer holds: the failure shows when they are flushed.
        {"a full disk as the last bytes go out", "old.dat", 300, kNone, 5, 100,
         "cannot write FOLDER/old.dat: File too large"},
        // Frames of one byte take 9 bytes in the recording and 16 in the index.
        {"an index that does not fit", "old.dat", 600, kNone, 50, 1,
         "cannot write FOLDER/old.dat.idx: File too large"},
        {"a frame that cannot be read", "old.dat", std::nullopt, 3, 50, 100,
         "cannot read frame 4 to save: the recording shrank"},
        {"nothing to save", "old.dat", std::nullopt, kNone, 0, 100,
         "there are no frames to save in FOLDER/old.dat"},
        {"a folder in the file's place", "folder", std::nullopt, kNone, 50, 100,
         "cannot write FOLDER/folder: Is a directory"},
        {"a folder that does not exist", "missing/new.dat", std::nullopt, kNone, 50, 100,
         "cannot write to folder FOLDER/missing: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        const Bytes old = {1, 2, 3};
        testing::WriteBytes(folder / "old.dat", old);
        testing::WriteBytes(folder / "old.dat.idx", old);
        // A folder exists under this name so that one case can aim the write at it.
        std::filesystem::create_directory(folder / "folder");
        const std::vector<std::string> before = Names(folder.Path());

        ListedFrames source;
        source.start = StartOfAStream();
        source.payloads.assign(c.frames, Bytes(c.payloadBytes, 7));
        source.unreadable = c.unreadableFrame;
        std::string error;
        bool written = false;
        {
            std::optional<testing::FileSizeLimit> limit;
            if (c.fileSizeLimit) limit.emplace(*c.fileSizeLimit);
            written = WriteRecording(source, folder / c.fileName, error);
        }
        EXPECT_FALSE(written);
        std::string expected = c.error;
        // Only the first FOLDER is replaced; every expected text holds at most one.
        if (const std::size_t at = expected.find("FOLDER"); at != std::string::npos)
            expected.replace(at, 6, folder.Path().string());
        EXPECT_EQ(error, expected);
        EXPECT_EQ(testing::ReadBytes(folder / "old.dat"), old);
        EXPECT_EQ(testing::ReadBytes(folder / "old.dat.idx"), old);
        // Compared with the listing taken before the write, so nothing new may remain, not even a
        // temporary file beside the target.
        EXPECT_EQ(Names(folder.Path()), before) << "no temporary file is left";
    }
}

// Runs the writer in a child process as an ordinary user (nobody when the test runs as root, where
// permission bits do not stop a write); what it reported, "(written)" when it succeeded.
std::string ErrorAsOrdinaryUser(const ReplaySource& source, const std::filesystem::path& file) {
    // The child sends its result through the pipe; the parent collects it.
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        // The uid and gid commonly given to nobody, used only when the test runs as root.
        constexpr uid_t kNobody = 65534;
        // Supplementary groups go first, then the gid, then the uid, since after setuid the
        // process may no longer change its groups. A failed drop exits 1, so the parent reports it
        // as a failure.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(1);
        std::string error;
        // _exit leaves the child without running the parent's exit handlers or the test
        // framework's teardown.
        const std::string text = WriteRecording(source, file, error) ? "(written)" : error;
        const bool sent = ::write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(result[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(result[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that died, could not drop root or did not send all its text is reported as a
    // failure, whatever it wrote.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return text;
}

// The folder's parent is open to all and old.dat is writable by all, so only the folder's missing
// write permission can stop the write.
TEST(RecordingWriterTest, AFolderThatCannotBeWrittenIsNamedAndItsRecordingStays) {
    testing::TempFolder folder;
    const std::filesystem::path readOnly = folder / "read-only";
    std::filesystem::create_directory(readOnly);
    testing::WriteBytes(readOnly / "old.dat", Bytes{1, 2, 3});
    ::chmod(folder.Path().c_str(), 0755);
    ::chmod((readOnly / "old.dat").c_str(), 0666);
    ::chmod(readOnly.c_str(), 0555);

    const std::unique_ptr<ReplaySource> kept = KeptFrames(StartOfAStream(), 10);
    for (const char* name : {"old.dat", "new.dat"}) {
        SCOPED_TRACE(name);
        // Replacing an existing file and creating a new one must both fail on the folder, with the
        // same message.
        EXPECT_EQ(ErrorAsOrdinaryUser(*kept, readOnly / name),
                  "cannot write to folder " + readOnly.string() + ": Permission denied");
    }
    EXPECT_EQ(testing::ReadBytes(readOnly / "old.dat"), (Bytes{1, 2, 3}));
    // Only old.dat remains in the folder: no temporary file was left.
    EXPECT_EQ(Names(readOnly), std::vector<std::string>{"old.dat"});
    ::chmod(readOnly.c_str(), 0755);
}

TEST(RecordingWriterTest, AReplacedRecordingKeepsItsPermissions) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder / "shared.dat";
    testing::WriteBytes(file, Bytes{1});
    ::chmod(file.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteRecording(*KeptFrames(StartOfAStream(), 3), file, error)) << error;
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Only the permission bits are compared; the replacement must carry the old file's 0640, not
    // the default mode for new files.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Three kept frames plus the describing frame.
    EXPECT_EQ(ReadRecording(file).payloads.size(), 4u);
}

}  // namespace
}  // namespace nimbra
