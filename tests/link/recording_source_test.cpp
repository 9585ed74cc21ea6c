/*
 * Checks what OpenRecording makes of a recording file and the time index beside it. Each test
 * builds frames with RecordingFixture, writes them into a fresh temporary folder and opens them.
 * It then compares the source's frame count, frame times and payloads, and the problem and notice
 * texts, with what is expected. A missing or unusable index never stops playback: the frames are
 * paced instead and the notice says why. Damage that is only found later, such as a file that
 * shrinks or an entry that points at no frame, shows up as a problem when that frame is read.
 */
#include "link/recording_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/link/replay_fixture.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using testing::RecordingFixture;
using Bytes = std::vector<std::uint8_t>;

// Five payload bytes led by the device-message type; the letter 'a' + n makes neighbouring
// payloads differ, so a frame read from the wrong offset shows up as a payload mismatch.
Bytes Payload(int n) {
    return {static_cast<std::uint8_t>(kDeviceMessage), 0, 2, static_cast<std::uint8_t>('a' + n), 0};
}

// Five frames 10 ms apart (with the index's first time not 0), three noise bytes after the second.
RecordingFixture FiveFrames() {
    RecordingFixture fixture;
    for (int n = 0; n < 5; ++n) {
        // Recorded times are 1000, 11000, 21000, 31070 and 41000 µs. The first is not 0, so a
        // source that does not count from the first entry fails, and the extra 70 µs on frame 4
        // can only come from the index, never from pacing.
        fixture.AddFrame(Payload(n), 1000 + static_cast<std::uint64_t>(n) * 10'000 + (n == 3 ? 70 : 0));
        if (n == 1) fixture.AddNoise(3);
    }
    return fixture;
}

// Times playback paces the five frames at: 12 ms a frame, 3 ms a noise byte.
const std::vector<std::uint64_t> kPaced = {0, 12'000, 33'000, 45'000, 57'000};
// The index times less the first one: 1000 − 1000 = 0, …, 31070 − 1000 = 30070, so recorded
// playback starts at 0. In kPaced, frame 3 lands at 12000 + 12000 + 3 × 3000 = 33000 because of
// the noise bytes before it.
const std::vector<std::uint64_t> kRecorded = {0, 10'000, 20'000, 30'070, 40'000};

// Serialises any list of entries, bad ones included, by putting it in place of a fresh fixture's
// index and asking for all of it.
Bytes Entries(const std::vector<RecordingIndexEntry>& entries) {
    RecordingFixture fixture;
    fixture.index = entries;
    return fixture.IndexBytes(entries.size());
}

// One way of writing (or not writing) the index, with the times, recorded-times flag and notice
// the opened source must report for the same five frames.
struct IndexCase {
    const char* name;
    // Writes the index beside the recording, or leaves it out.
    std::function<void(const RecordingFixture&, const std::filesystem::path& index)> writeIndex;
    // Expected Microseconds for frames 0 to 4.
    std::vector<std::uint64_t> times;
    bool recordedTimes;
    std::string notice;
};

// Every case opens the same five frames. Only the index changes, so the payloads must read back
// the same every time, and only times, flag and notice differ.
TEST(RecordingSourceTest, FramesAndTimesComeFromTheIndexOrThePaceWithoutOne) {
    const RecordingFixture five = FiveFrames();
    using testing::WriteBytes;
    const std::vector<IndexCase> cases = {
        {"whole index",
         [](const RecordingFixture& f, const auto& index) { WriteBytes(index, f.IndexBytes(5)); }, kRecorded,
         true, ""},
        {"index missing", [](const RecordingFixture&, const auto&) {}, kPaced, false,
         "run.dat has no time index: it plays at 12 ms a frame"},
        {"header cut short",
         [](const RecordingFixture& f, const auto& index) {
             // Five bytes are fewer than a whole header, so the index cannot be recognised at all.
             Bytes bytes = f.IndexBytes(0);
             bytes.resize(5);
             WriteBytes(index, bytes);
         },
         kPaced, false, "run.dat plays at 12 ms a frame: run.dat.idx is not a time index of a recording"},
        {"time going back in an entry",
         [](const RecordingFixture& f, const auto& index) {
             std::vector<RecordingIndexEntry> entries = f.index;
             // Entry 4 (0-based 3) goes below entry 3's time; messages count frames from 1.
             entries[3].microseconds = 0;
             WriteBytes(index, Entries(entries));
         },
         kPaced, false, "run.dat plays at 12 ms a frame: run.dat.idx: the time goes backwards at frame 4"},
        {"header only",
         [](const RecordingFixture& f, const auto& index) { WriteBytes(index, f.IndexBytes(0)); }, kPaced,
         false, "run.dat plays at 12 ms a frame: run.dat.idx holds no frame"},
        {"index of another recording",
         [](const RecordingFixture&, const auto& index) {
             RecordingFixture other;
             // This recording's first frame has 7 payload bytes plus the 8 bytes of framing, so
             // its index puts frame 2 at byte 15. In run.dat, byte 15 falls inside a frame.
             for (int n = 0; n < 5; ++n) other.AddFrame(Bytes(7 + n, 0), static_cast<std::uint64_t>(n));
             WriteBytes(index, other.IndexBytes(5));
         },
         kPaced, false,
         "run.dat plays at 12 ms a frame: run.dat.idx is not the time index of run.dat (no frame starts at "
         "byte 15, where it puts frame 2)"},
        {"index of a longer recording with the same first frames",
         [](const RecordingFixture& f, const auto& index) {
             std::vector<RecordingIndexEntry> entries = f.index;
             // run.dat is 5 frames of 13 bytes plus 3 noise bytes = 68 bytes, so a sixth entry at
             // its size points past the end.
             entries.push_back({f.bytes.size(), 50'000});
             WriteBytes(index, Entries(entries));
         },
         kPaced, false,
         "run.dat plays at 12 ms a frame: run.dat.idx: frame 6 starts at byte 68, beyond the end of the "
         "recording (68 bytes)"},
        {"an entry pointing into the last frame",
         [](const RecordingFixture& f, const auto& index) {
             std::vector<RecordingIndexEntry> entries = f.index;
             // Four bytes before the end lies inside the last frame, so only a check of that entry
             // can catch it.
             entries[4].offset = f.bytes.size() - 4;
             WriteBytes(index, Entries(entries));
         },
         kPaced, false,
         "run.dat plays at 12 ms a frame: run.dat.idx is not the time index of run.dat (no frame starts at "
         "byte " +
             std::to_string(five.bytes.size() - 4) + ", where it puts frame 5)"},
        {"index of the first three frames",
         [](const RecordingFixture& f, const auto& index) { WriteBytes(index, f.IndexBytes(3)); },
         {0, 10'000, 20'000, 32'000, 44'000},
         true,
         "the time index of run.dat ends at frame 3 of 5: the frames after it play at 12 ms a frame"},
        {"index of the first frame, the next entry cut short",
         [](const RecordingFixture& f, const auto& index) {
             // Dropping 3 bytes leaves the header and entry 1 whole and entry 2 cut short. So only
             // frame 1 has a recorded time, and frames 2 to 5 are paced from it, noise included: 0
             // + 12000 + 12000 + 9000 = 33000 for frame 3.
             Bytes bytes = f.IndexBytes(2);
             bytes.resize(bytes.size() - 3);
             WriteBytes(index, bytes);
         },
         {0, 12'000, 33'000, 45'000, 57'000},
         true,
         "the time index of run.dat ends at frame 1 of 5: the frames after it play at 12 ms a frame"},
    };
    // Each case gets its own folder, so no index from an earlier case stays beside run.dat.
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        const std::filesystem::path file = folder / "run.dat";
        // Writes the recording without its index; the case writes its own.
        five.Write(file, false);
        c.writeIndex(five, RecordingIndexPath(file));
        const OpenedRecording opened = OpenRecording(file);
        ASSERT_NE(opened.source, nullptr) << opened.problem;
        // A bad index never leaves a problem: opening still succeeds, and only the notice reports
        // it.
        EXPECT_EQ(opened.problem, "");
        EXPECT_EQ(opened.notice, c.notice);
        EXPECT_EQ(opened.source->HasRecordedTimes(), c.recordedTimes);
        ASSERT_EQ(opened.source->FrameCount(), 5u);
        for (std::size_t n = 0; n < 5; ++n) {
            EXPECT_EQ(opened.source->Microseconds(n), c.times[n]) << "frame " << n;
            Bytes payload;
            std::string problem;
            EXPECT_TRUE(opened.source->ReadPayload(n, payload, problem)) << problem;
            EXPECT_EQ(payload, five.payloads[n]) << "frame " << n;
        }
    }
}

TEST(RecordingSourceTest, ARecordingCutInItsLastFrameLosesThatFrameAndItsEntry) {
    RecordingFixture fixture = FiveFrames();
    // Cutting 2 bytes leaves the fifth frame incomplete while the fixture's index still lists five
    // entries.
    fixture.bytes.resize(fixture.bytes.size() - 2);
    testing::TempFolder folder;
    fixture.Write(folder / "run.dat");
    const OpenedRecording opened = OpenRecording(folder / "run.dat");
    ASSERT_NE(opened.source, nullptr) << opened.problem;
    // No notice: losing an incomplete last frame together with its entry is not treated as a
    // damaged index.
    EXPECT_EQ(opened.notice, "");
    EXPECT_EQ(opened.source->FrameCount(), 4u);
    EXPECT_TRUE(opened.source->HasRecordedTimes());
}

// Each file that cannot be played gives no source, a problem in words and no notice.
TEST(RecordingSourceTest, WhatCannotBePlayedIsSaidInWords) {
    testing::TempFolder folder;
    testing::WriteBytes(folder / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    testing::WriteBytes(folder / "empty.dat", {});
    const std::filesystem::path fifo = folder / "pipe.dat";
    // A FIFO opened for reading would block, so the opener must refuse it by its type, not by
    // trying to read it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {folder / "notes.txt", NoFrameIn(folder / "notes.txt")},
        {folder / "empty.dat", NoFrameIn(folder / "empty.dat")},
        {folder / "missing.dat",
         "Cannot open " + (folder / "missing.dat").string() + ": No such file or directory"},
        {folder.Path(), "Cannot open " + folder.Path().string() + ": it is a folder, not a recording"},
        {fifo, "Cannot open " + fifo.string() +
                   ": it is not a regular file (a FIFO, a device or a socket cannot be played)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const OpenedRecording opened = OpenRecording(c.file);
        EXPECT_EQ(opened.source, nullptr);
        EXPECT_EQ(opened.problem, c.problem);
        EXPECT_EQ(opened.notice, "");
    }
}

// The same shrink must be caught whether the frame offsets came from the index or from scanning
// the file at opening.
TEST(RecordingSourceTest, ARecordingThatShrinksAfterOpeningGivesAProblemNotOldBytes) {
    for (const bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with index" : "without index");
        const RecordingFixture fixture = FiveFrames();
        testing::TempFolder folder;
        const std::filesystem::path file = folder / "run.dat";
        fixture.Write(file, withIndex);
        const OpenedRecording opened = OpenRecording(file);
        ASSERT_NE(opened.source, nullptr) << opened.problem;
        // Cuts the file 4 bytes into frame 4 (0-based 3), so frame 3 is still whole, frame 4 is
        // partial and frame 5 is gone.
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(fixture.index[3].offset + 4)), 0);
        Bytes payload;
        std::string problem;
        EXPECT_TRUE(opened.source->ReadPayload(2, payload, problem)) << problem;
        EXPECT_FALSE(opened.source->ReadPayload(3, payload, problem));
        // A read must fail rather than return bytes that no longer match the file as it was
        // opened.
        EXPECT_EQ(problem, "run.dat ends inside frame 4: the file is shorter than when it was opened");
        EXPECT_FALSE(opened.source->ReadPayload(4, payload, problem));
        EXPECT_EQ(problem, "run.dat ends inside frame 5: the file is shorter than when it was opened");
    }
}

TEST(RecordingSourceTest, AnIndexEntryThatPointsAtNoFrameIsFoundWhenItsFrameIsRead) {
    RecordingFixture fixture;
    // With 200 frames, opening does not catch the bad entry at frame 2, so the read must.
    for (int n = 0; n < 200; ++n) fixture.AddFrame(Payload(n % 20), static_cast<std::uint64_t>(n) * 10'000);
    // Two bytes into frame 2 is not a frame start.
    fixture.index[1].offset += 2;
    testing::TempFolder folder;
    fixture.Write(folder / "run.dat");
    const OpenedRecording opened = OpenRecording(folder / "run.dat");
    ASSERT_NE(opened.source, nullptr) << opened.problem;
    Bytes payload;
    std::string problem;
    EXPECT_TRUE(opened.source->ReadPayload(0, payload, problem)) << problem;
    EXPECT_FALSE(opened.source->ReadPayload(1, payload, problem));
    EXPECT_EQ(problem, "the time index of run.dat puts frame 2 at byte " +
                           std::to_string(fixture.index[1].offset) + ", where no frame starts");
    // A frame number past the end is reported as a problem, not read.
    EXPECT_FALSE(opened.source->ReadPayload(200, payload, problem));
    EXPECT_EQ(problem, "run.dat has no frame 201: it holds 200 frames");
}

}  // namespace
}  // namespace nimbra
