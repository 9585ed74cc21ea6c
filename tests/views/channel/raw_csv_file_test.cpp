/*
 * Tests RawCsvFile and the functions RawCsvHeader and RawCsvRow, which build the comma-terminated,
 * CRLF-ended lines it writes. Open truncates the file and writes the header, and rows appended
 * after Close add nothing to the file. A write failure closes the file and keeps a reason that
 * TakeWriteError gives out only once, while Close reports rows that could not be written.
 * /dev/full supplies the write failures, and the last test calls AppendRow on another thread while
 * files are opened and closed.
 */
#include "views/channel/raw_csv_file.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WaitUntil;

// Thirty-two channel names, ch00 to ch31, each followed by a comma, including the last one.
constexpr char kHeader[] =
    "ch00,ch01,ch02,ch03,ch04,ch05,ch06,ch07,ch08,ch09,ch10,ch11,ch12,ch13,ch14,ch15,"
    "ch16,ch17,ch18,ch19,ch20,ch21,ch22,ch23,ch24,ch25,ch26,ch27,ch28,ch29,ch30,ch31,\r\n";

// Splits on CRLF and drops it, so "a\r\nb\r\n" gives {"a","b"} and leaves start at 6, the text
// size. Text without a final CRLF leaves start short and fails the check.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "the file ends inside a line";
    return lines;
}

TEST(RawCsvTextTest, HeaderNamesEveryChannelEachFollowedByAComma) {
    EXPECT_EQ(RawCsvHeader(), kHeader);
}

TEST(RawCsvTextTest, RowsEndEveryValueWithAComma) {
    // The int32 minimum checks that the widest negative value is printed in full.
    const std::int32_t values[] = {1, -2, 300, std::numeric_limits<std::int32_t>::min()};
    EXPECT_EQ(RawCsvRow(values), "1,-2,300,-2147483648,\r\n");
    EXPECT_EQ(RawCsvRow({}), "\r\n");
}

TEST(RawCsvFileTest, WritesTheHeaderThenTheRowsAndTruncatesAnOldFile) {
    TempFolder folder;
    const auto path = folder / "raw.csv";
    // Fills the path with 5000 bytes of old content, so the exact comparison below shows that Open
    // truncates.
    testing::WriteBytes(path, std::vector<std::uint8_t>(5000, 'x'));

    RawCsvFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    EXPECT_TRUE(file.IsOpen());
    const std::int32_t row[] = {5, -40};
    file.AppendRow(row);
    file.AppendRow({});
    ASSERT_TRUE(file.Close(error)) << error;
    EXPECT_FALSE(file.IsOpen());
    // The expected text shows that this row never reaches the file.
    file.AppendRow(row);

    EXPECT_EQ(ReadText(path), std::string(kHeader) + "5,-40,\r\n\r\n");
    EXPECT_TRUE(file.TakeWriteError().empty());
}

TEST(RawCsvFileTest, UnwritablePathTellsThePathAndTheReason) {
    TempFolder folder;
    const auto path = folder / "missing" / "raw.csv";

    RawCsvFile file;
    std::string error;
    EXPECT_FALSE(file.Open(path, error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A full disk closes the file at the first row that cannot be written, and says so once.
TEST(RawCsvFileTest, FailedWriteClosesTheFileAndIsReportedOnce) {
    // On Linux, /dev/full can be opened, but every write to it fails with ENOSPC; without it the
    // test is skipped.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    RawCsvFile file;
    std::string error;
    ASSERT_TRUE(file.Open("/dev/full", error)) << error;

    const std::array<std::int32_t, 32> row{};
    // Rows can be buffered, so the failure may only show after many of them; the cap ends the loop
    // if the file never closes.
    for (int rows = 0; rows < 100000 && file.IsOpen(); ++rows) file.AppendRow(row);

    EXPECT_FALSE(file.IsOpen());
    const std::string reason = file.TakeWriteError();
    EXPECT_NE(reason.find("/dev/full"), std::string::npos) << reason;
    EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
    EXPECT_TRUE(file.TakeWriteError().empty());
    // Close succeeds on a file that the failed write already closed.
    EXPECT_TRUE(file.Close(error));
}

TEST(RawCsvFileTest, CloseReportsTheLastRowsThatCouldNotBeWritten) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    RawCsvFile file;
    std::string error;
    ASSERT_TRUE(file.Open("/dev/full", error)) << error;
    // AppendRow reports nothing here; the failure only surfaces when Close writes the row out.
    file.AppendRow(std::array<std::int32_t, 3>{1, 2, 3});

    EXPECT_FALSE(file.Close(error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_FALSE(file.IsOpen());
}

// The update thread appends rows without pause while the GUI side opens and closes files: every line of
// every file is the header or one whole row, in the order the rows were made.
TEST(RawCsvFileTest, RowsStayWholeWhileFilesOpenAndCloseBesideThem) {
    TempFolder folder;
    RawCsvFile file;
    std::atomic<bool> stop{false};
    std::atomic<int> rowsMade{0};
    std::thread updater([&] {
        // Every value in a row equals its number, so a torn or mixed row cannot match the line
        // rebuilt below.
        std::array<std::int32_t, 32> row{};
        for (int number = 1; !stop.load(); ++number) {
            row.fill(number);
            file.AppendRow(row);
            rowsMade.store(number);
        }
    });

    constexpr int kFiles = 40;
    for (int index = 0; index < kFiles; ++index) {
        std::string error;
        ASSERT_TRUE(file.Open(folder / ("raw" + std::to_string(index) + ".csv"), error)) << error;
        const int madeAtOpen = rowsMade.load();
        // Waiting for three more rows makes sure each file receives rows while it is open.
        ASSERT_TRUE(WaitUntil([&] { return rowsMade.load() >= madeAtOpen + 3; }));
        ASSERT_TRUE(file.Close(error)) << error;
    }
    stop.store(true);
    updater.join();

    for (int index = 0; index < kFiles; ++index) {
        SCOPED_TRACE(index);
        const std::vector<std::string> lines =
            Lines(ReadText(folder / ("raw" + std::to_string(index) + ".csv")));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0] + "\r\n", kHeader);
        long previous = 0;
        for (std::size_t line = 1; line < lines.size(); ++line) {
            const long number = std::stol(lines[line]);
            std::string whole;
            for (int value = 0; value < 32; ++value) whole += std::to_string(number) + ",";
            ASSERT_EQ(lines[line], whole);
            // Numbers must rise but may skip, because rows made while no file was open go to no
            // file.
            ASSERT_GT(number, previous);
            previous = number;
        }
    }
    EXPECT_TRUE(file.TakeWriteError().empty());
}

}  // namespace
}  // namespace nimbra
