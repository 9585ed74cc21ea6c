/*
 * Tests that PacketFileReader splits a file of recorded frames into frame, noise, oversize-header
 * and truncated-frame items, and that it refuses paths it must not open. Each test writes bytes
 * into a temporary folder through the fixture and reads them back with ReadAll. It then compares
 * the tally of items by kind. ReadAll keeps calling Next until an End item, so each item the
 * reader yields before End is counted once.
 */
#include "link/packet_file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "link/frame_format.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using testing::Bytes;
using testing::Concat;
using Kind = PacketFileReader::ItemKind;

// Tally of one read: the payload of every frame item, including frames with a bad checksum or end
// byte, plus a count for each other item kind.
struct Seen {
    std::vector<Bytes> payloads;
    int noise = 0;
    int oversize = 0;
    int truncated = 0;
    int badChecksum = 0;
    int badEnd = 0;
};

Seen ReadAll(const std::filesystem::path& file) {
    PacketFileReader reader;
    EXPECT_TRUE(reader.Open(file));
    Seen seen;
    // The loop stops at the first End item; a reader that never yields End would hang the test
    // here.
    for (auto item = reader.Next(); item.kind != Kind::End; item = reader.Next()) {
        switch (item.kind) {
            case Kind::Frame:
                seen.payloads.emplace_back(item.payload.begin(), item.payload.end());
                seen.badChecksum += item.checksumOk ? 0 : 1;
                seen.badEnd += item.endByteOk ? 0 : 1;
                break;
            case Kind::Noise:
                ++seen.noise;
                break;
            case Kind::OversizeLength:
                ++seen.oversize;
                break;
            case Kind::TruncatedFrame:
                ++seen.truncated;
                break;
            case Kind::End:
                break;
        }
    }
    return seen;
}

class PacketFileReaderTest : public ::testing::Test {
  protected:
    Seen ReadBack(const Bytes& content) {
        // Each call overwrites the same file.dat, so one test may read back several contents in
        // turn.
        testing::WriteBytes(folder / "file.dat", content);
        return ReadAll(folder / "file.dat");
    }
    testing::TempFolder folder;
};

TEST_F(PacketFileReaderTest, ReadsRecordedFramesBackToBack) {
    const Bytes three = {1, 2, 3}, ten(10, 0x44);
    const Bytes file = Concat({EncodeFrame(three), EncodeFrame(Bytes{}), EncodeFrame(ten)});
    // 37 is the 13 payload bytes (3 + 0 + 10) plus the framing of three frames, the empty
    // payload's frame included.
    ASSERT_EQ(file.size(), 37u);
    const Seen seen = ReadBack(file);
    EXPECT_EQ(seen.payloads, (std::vector<Bytes>{three, {}, ten}));
    EXPECT_EQ(seen.noise, 0);
}

TEST_F(PacketFileReaderTest, SkipsNoiseAndHeadersThatDoNotAddUp) {
    const Bytes frame = EncodeFrame(Bytes{9, 9});
    // A start byte whose header does not add up is noise; the frame right behind it is still found.
    const Seen seen =
        ReadBack(Concat({{0x77, 0x04}, {0x01, 0x00}, frame, {0x01, 0x00, 0x02, 0x00, 0x00}, frame}));
    EXPECT_EQ(seen.payloads, (std::vector<Bytes>{{9, 9}, {9, 9}}));
    // Noise is counted per item, and each of the nine stray bytes comes out as its own item: the
    // first two, then the two of the header that does not add up, then the five between the
    // frames.
    EXPECT_EQ(seen.noise, 2 + 2 + 5);
}

TEST_F(PacketFileReaderTest, ReportsOversizeLengthsTruncationAndBadTrailers) {
    Bytes badChecksum = EncodeFrame(Bytes{1});
    // Flips one bit inside the encoded frame, so the frame is still found but comes back with
    // checksumOk false.
    badChecksum[6] ^= 1;
    Bytes badEnd = EncodeFrame(Bytes{2});
    // The last byte is overwritten, so the frame comes back with endByteOk false and its payload
    // intact.
    badEnd.back() = 0x05;
    const Bytes oversize = {0x01, 0x07, 0xF9, 0xF8, 0x06};  // declares 2041 bytes
    // Placed last in the file, so the file ends before the frame this header starts.
    const Bytes truncated = {0x01, 0x00, 0x04, 0xFF, 0xFB, 1};
    const Seen seen = ReadBack(Concat({badChecksum, oversize, badEnd, truncated}));
    // Frames with a bad checksum or a bad end byte still deliver their payloads.
    EXPECT_EQ(seen.payloads, (std::vector<Bytes>{{1}, {2}}));
    EXPECT_EQ(seen.badChecksum, 1);
    EXPECT_EQ(seen.badEnd, 1);
    EXPECT_EQ(seen.oversize, 1);
    EXPECT_EQ(seen.noise, 4) << "the bytes behind an oversize start byte";
    EXPECT_EQ(seen.truncated, 1);
}

TEST_F(PacketFileReaderTest, ReadsFramesAcrossItsReadBuffer) {
    Bytes file;
    std::vector<Bytes> payloads;
    for (int i = 0; i < 200; ++i) {
        // Lengths step by 10 and wrap below 2041, so over 200 frames they run from 0 to 1990,
        // giving frames of many sizes that fall across the edges of the reader's buffer.
        const Bytes payload(static_cast<std::size_t>(i * 10 % 2041), static_cast<std::uint8_t>(i));
        payloads.push_back(payload);
        const Bytes frame = EncodeFrame(payload);
        file.insert(file.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(ReadBack(file).payloads, payloads);
}

TEST_F(PacketFileReaderTest, APlayerOpensOnlyRegularFilesAndNeverBlocks) {
    const std::filesystem::path fifo = folder / "writerless.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", folder / "missing.dat", "No such file or directory"},
        {"folder", folder.Path(), "folder"},
        {"FIFO without a writer", fifo, "not a regular file"},
        {"character device", "/dev/null", "not a regular file"},
    };
    // Each path is opened with Source::RegularFile on its own thread, so a blocking open is caught
    // by the 10-second wait instead of hanging the test.
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        PacketFileReader reader;
        // An open that blocks would hang here; a writer opened after a bound frees it and fails the case.
        auto opened = std::async(std::launch::async, [&] {
            return reader.Open(refused.path, PacketFileReader::Source::RegularFile);
        });
        if (opened.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            // A non-blocking write open of a FIFO succeeds only while a reader is waiting on it,
            // and that releases the blocked open.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "opening blocked";
            // The reader is captured by reference, so the open must finish before the loop leaves
            // its scope.
            opened.wait();
            if (writer >= 0) ::close(writer);
            continue;
        }
        EXPECT_FALSE(opened.get());
        EXPECT_NE(reader.OpenError().find(refused.reason), std::string::npos) << reader.OpenError();
        // After a refused open, Next reports End at once.
        EXPECT_EQ(reader.Next().kind, Kind::End);
    }
}

TEST_F(PacketFileReaderTest, AStreamIsReadToItsEndButAFolderIsRefused) {
    PacketFileReader reader;
    // Without the RegularFile source, /dev/null is read as a stream that ends at once; a later
    // Open of a folder on the same reader is still refused.
    ASSERT_TRUE(reader.Open("/dev/null"));
    EXPECT_EQ(reader.Next().kind, Kind::End);
    EXPECT_FALSE(reader.Open(folder.Path()));
    EXPECT_NE(reader.OpenError().find("folder"), std::string::npos) << reader.OpenError();
}

}  // namespace
}  // namespace nimbra
