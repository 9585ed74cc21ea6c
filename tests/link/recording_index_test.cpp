/*
 * Tests the time index that sits beside a recording: its byte layout, the checks
 * ParseRecordingIndex makes against the recording's size, and how ReadRecordingIndex reads the
 * .idx file named after the recording. Each entry pairs a frame's byte offset in the recording
 * with a time. A parsed index is usable when its problem text is empty, and only then are its
 * entries and lastEntryCutShort checked.
 */
#include "link/recording_index.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The encoded header followed by each entry in order; an empty list gives the header alone.
Bytes IndexBytes(const std::vector<RecordingIndexEntry>& entries) {
    const auto header = EncodeRecordingIndexHeader();
    Bytes bytes(header.begin(), header.end());
    for (const RecordingIndexEntry& entry : entries) {
        const auto encoded = EncodeRecordingIndexEntry(entry);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

Bytes WithVersion(std::uint8_t version) {
    Bytes bytes = IndexBytes({{0, 0}});
    // Byte 8 is the version, right after the eight-byte magic laid out in the expected bytes
    // below.
    bytes[8] = version;
    return bytes;
}

// Drops the last by bytes; by must not exceed the size.
Bytes CutShort(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

TEST(RecordingIndexTest, TheFormatIsLittleEndianBehindAVersionedHeader) {
    // A 12-byte header, then each entry as two 8-byte little-endian values, offset first, then
    // time.
    const Bytes expected = {'N',  'I',  'M', 'B', 'R', 'I', 'D', 'X', 1,    0,    0, 0,  //
                            0x34, 0x12, 0,   0,   0,   0,   0,   0,   0x78, 0x56, 0, 0, 0, 0, 0, 0x01};
    EXPECT_EQ(IndexBytes({{0x1234, 0x0100'0000'0000'5678}}), expected);
    EXPECT_EQ(RecordingIndexPath("/tmp/run.dat"), "/tmp/run.dat.idx");
}

struct Case {
    const char* name;
    Bytes bytes;
    std::string problem;  // empty: usable
    std::size_t entries;
    bool cutShort;
};

// Checked against a recording of 100 bytes.
TEST(RecordingIndexTest, SaysWhyAHostileShortOrDamagedIndexCannotBeUsed) {
    // A trailing part of an entry is not an error: it is dropped and flagged, as when 15 bytes are
    // cut from a single 16-byte entry. Offsets must start at 0, rise strictly and stay below the
    // recording's 100 bytes. Times may repeat but not fall. Frame numbers in the messages count
    // from 1.
    const std::vector<Case> cases = {
        {"empty file", {}, "run.dat.idx is not a time index of a recording", 0, false},
        {"header cut short", CutShort(IndexBytes({}), 1), "run.dat.idx is not a time index of a recording", 0,
         false},
        {"bad magic", Bytes(40, 'N'), "run.dat.idx is not a time index of a recording", 0, false},
        {"unknown version", WithVersion(2), "run.dat.idx has version 2; this program reads version 1", 0,
         false},
        {"version 0", WithVersion(0), "run.dat.idx has version 0; this program reads version 1", 0, false},
        {"header only", IndexBytes({}), "", 0, false},
        {"whole entries", IndexBytes({{0, 0}, {10, 12000}, {20, 12000}}), "", 3, false},
        {"last entry cut short", CutShort(IndexBytes({{0, 0}, {10, 5}, {20, 9}}), 1), "", 2, true},
        {"only a part of the first entry", CutShort(IndexBytes({{0, 0}}), 15), "", 0, true},
        {"first frame not at the start", IndexBytes({{6, 0}}),
         "run.dat.idx: the first frame does not start at the beginning of the recording", 0, false},
        {"offset repeated", IndexBytes({{0, 0}, {10, 1}, {10, 2}}),
         "run.dat.idx: frame 3 does not start after the frame before it", 0, false},
        {"offset going back", IndexBytes({{0, 0}, {50, 1}, {40, 2}}),
         "run.dat.idx: frame 3 does not start after the frame before it", 0, false},
        {"offset at the end of the recording", IndexBytes({{0, 0}, {100, 1}}),
         "run.dat.idx: frame 2 starts at byte 100, beyond the end of the recording (100 bytes)", 0, false},
        {"largest offset", IndexBytes({{0, 0}, {~0ull, 1}}),
         "run.dat.idx: frame 2 starts at byte 18446744073709551615, beyond the end of the recording (100 "
         "bytes)",
         0, false},
        {"time going backwards", IndexBytes({{0, 0}, {10, 500}, {20, 499}}),
         "run.dat.idx: the time goes backwards at frame 3", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingIndex index = ParseRecordingIndex(c.bytes, 100, "run.dat.idx");
        EXPECT_EQ(index.problem, c.problem);
        EXPECT_EQ(index.Usable(), c.problem.empty());
        // The entry count and the cut-short flag are only checked for a usable index.
        if (!index.Usable()) continue;
        EXPECT_EQ(index.entries.size(), c.entries);
        EXPECT_EQ(index.lastEntryCutShort, c.cutShort);
    }
}

TEST(RecordingIndexTest, KeepsTheEntriesAsWritten) {
    const std::vector<RecordingIndexEntry> entries = {{0, 0}, {17, 10'000}, {99, 3'600'000'000}};
    // Values as large as 3,600,000,000 come back unchanged.
    EXPECT_EQ(ParseRecordingIndex(IndexBytes(entries), 100, "i").entries, entries);
}

TEST(RecordingIndexTest, ReadsTheIndexBesideARecordingAndSaysWhenThereIsNone) {
    testing::TempFolder folder;
    testing::WriteBytes(folder / "run.dat", Bytes(30, 0));
    // Without the .idx file the problem names the missing index, not the recording.
    EXPECT_EQ(ReadRecordingIndex(folder / "run.dat").problem, "run.dat.idx is missing");

    testing::WriteBytes(folder / "run.dat.idx", IndexBytes({{0, 0}, {12, 40}}));
    const RecordingIndex index = ReadRecordingIndex(folder / "run.dat");
    EXPECT_TRUE(index.Usable()) << index.problem;
    EXPECT_EQ(index.entries, (std::vector<RecordingIndexEntry>{{0, 0}, {12, 40}}));

    // rfind from position 0 checks only that the text starts with this prefix; the rest carries
    // the system's reason.
    EXPECT_EQ(ReadRecordingIndex(folder / "gone.dat").problem.rfind("cannot read gone.dat: ", 0), 0u);
}

TEST(RecordingIndexTest, AnIndexLargerThanItsRecordingAllowsIsNotReadWhole) {
    testing::TempFolder folder;
    testing::WriteBytes(folder / "run.dat", Bytes(2, 0));
    testing::WriteBytes(folder / "run.dat.idx", Bytes(200'000, 0));
    // 200,000 bytes hold about 12,499 16-byte entries, far more than a 2-byte recording can start,
    // so the sizes alone refuse it.
    EXPECT_EQ(ReadRecordingIndex(folder / "run.dat").problem,
              "run.dat.idx holds more frames than the recording has bytes");
}

}  // namespace
}  // namespace nimbra
