#include "views/screen/history_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/views/screen/history_test_support.h"

using namespace nimbra;
using nimbra::testing::FileSizeLimit;
using nimbra::testing::Lines;
using nimbra::testing::ReadText;
using nimbra::testing::TempFolder;

namespace {

std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

const std::tm kEveningTime = LocalTime(2026, 12, 11, 23, 30, 15);

}  // namespace

TEST(HistoryFileName, IsTheLocalTimeInTheNamePattern) {
    EXPECT_EQ(HistoryFileName(kEveningTime), "History[261211_233015].csv");
    EXPECT_EQ(HistoryFileName(LocalTime(2001, 1, 2, 3, 4, 5)), "History[010102_030405].csv");
}

struct LineCase {
    const char* name;
    HistoryRecord record;
    const char* line;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryFileLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(HistoryFileLineTest, IsTabSeparatedWithATabBeforeTheLineFeed) {
    EXPECT_EQ(HistoryFileLine(GetParam().record), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Records, HistoryFileLineTest,
                         ::testing::Values(LineCase{"TouchCycle",
                                                    {"10:00:00", "2", " 120, 340,", " 50, 60,", "Touch",
                                                     "Draw"},
                                                    "10:00:00\t2\t 120, 340,\t 50, 60,\tTouch\tDraw\t\n"},
                                           LineCase{"GestureWithEmptyFields",
                                                    {"10:00:01", "", "", "", "NONE", ""},
                                                    "10:00:01\t\t\t\tNONE\t\t\n"},
                                           LineCase{"AllEmpty", {}, "\t\t\t\t\t\t\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HistoryFileFixture : ::testing::Test {
    std::filesystem::path FileAt(const std::tm& time) const { return folder / HistoryFileName(time); }

    TempFolder folder;
    HistoryFile file;
};

TEST_F(HistoryFileFixture, HoldsTheHeaderAndTheRecordsInTheOrderAppended) {
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Path(), FileAt(kEveningTime));
    const std::vector<HistoryRecord> records = {{"23:30:16", "1", " 100,", " 50,", "Touch", "Draw"},
                                                {"23:30:16", "2", " 100, 200,", " 50, 60,", "Touch", "Draw"},
                                                {"23:30:17", "", "", "", "NONE", ""}};
    for (const HistoryRecord& record : records) EXPECT_EQ(file.Append(record), std::nullopt);
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    EXPECT_EQ(ReadText(FileAt(kEveningTime)),
              "TIME\tTCnt\tX\tY\tEVENT\tSTATE\t\n"
              "23:30:16\t1\t 100,\t 50,\tTouch\tDraw\t\n"
              "23:30:16\t2\t 100, 200,\t 50, 60,\tTouch\tDraw\t\n"
              "23:30:17\t\t\t\tNONE\t\t\n");
}

TEST_F(HistoryFileFixture, OpeningAgainClosesTheFirstAndTruncatesAnExistingFile) {
    const std::tm later = LocalTime(2026, 12, 11, 23, 31, 0);
    nimbra::testing::WriteBytes(FileAt(later), {'o', 'l', 'd', '\n'});
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    file.Append({"23:30:15", "1", "1", "1", "Touch", "Draw"});

    ASSERT_EQ(file.Open(folder.Path(), later), std::nullopt);
    file.Append({"23:31:00", "1", "2", "2", "Touch", "Draw"});
    file.Close();
    // Closed: nothing more goes anywhere.
    EXPECT_EQ(file.Append({"23:31:01", "1", "3", "3", "Touch", "Draw"}), std::nullopt);

    EXPECT_EQ(ReadText(FileAt(kEveningTime)),
              std::string(kHistoryFileHeader) + "23:30:15\t1\t1\t1\tTouch\tDraw\t\n");
    EXPECT_EQ(ReadText(FileAt(later)),
              std::string(kHistoryFileHeader) + "23:31:00\t1\t2\t2\tTouch\tDraw\t\n");
}

TEST_F(HistoryFileFixture, LinesFromTwoThreadsNeverMix) {
    constexpr int kPerThread = 10'000;
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    // Long fields give a writer that is not serialised plenty of room to split a line.
    const auto recordOf = [](int thread, int index) {
        return HistoryRecord{"12:00:0" + std::to_string(thread),
                             std::to_string(index),
                             std::string(200, 'x'),
                             std::string(200, 'y'),
                             "Touch",
                             "thread " + std::to_string(thread)};
    };
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 2; ++thread) {
        writers.emplace_back([&, thread] {
            for (int index = 0; index < kPerThread; ++index) file.Append(recordOf(thread, index));
        });
    }
    for (std::thread& writer : writers) writer.join();
    file.Close();

    const std::vector<std::string> lines = Lines(ReadText(FileAt(kEveningTime)));
    ASSERT_EQ(lines.size(), 1u + 2 * kPerThread);
    EXPECT_EQ(lines[0], kHistoryFileHeader);
    int next[2] = {0, 0};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int thread = lines[i].rfind("\tthread 1\t\n") != std::string::npos ? 1 : 0;
        ASSERT_EQ(lines[i], HistoryFileLine(recordOf(thread, next[thread]))) << "line " << i;
        ++next[thread];
    }
}

TEST_F(HistoryFileFixture, AFolderThatCannotHoldTheFileGivesTheReasonAndCreatesNothing) {
    nimbra::testing::WriteBytes(folder / "plain file", {'x'});
    for (const std::filesystem::path& where : {folder / "missing", folder / "plain file"}) {
        SCOPED_TRACE(where);
        const std::optional<std::string> reason = file.Open(where, kEveningTime);
        ASSERT_TRUE(reason.has_value());
        EXPECT_NE(reason->find("could not be created"), std::string::npos) << *reason;
        EXPECT_NE(reason->find(where.string()), std::string::npos) << *reason;
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Append({"23:30:15", "1", "1", "1", "Touch", "Draw"}), std::nullopt);
    }
    std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(folder.Path()), {});
    EXPECT_EQ(entries, std::vector{folder / "plain file"});
}

TEST_F(HistoryFileFixture, AHeaderThatCannotBeWrittenGivesTheReasonAndLeavesTheFileClosed) {
    std::filesystem::create_symlink("/dev/full", FileAt(kEveningTime));
    const std::optional<std::string> reason = file.Open(folder.Path(), kEveningTime);
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find("No space left on device"), std::string::npos) << *reason;
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(HistoryFileFixture, AFailedWriteIsToldOnceAndClosesTheFile) {
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    const HistoryRecord record{"23:30:15", "1", "1", "1", "Touch", "Draw"};
    const std::size_t room = kHistoryFileHeader.size() + HistoryFileLine(record).size();
    std::optional<std::string> failure;
    {
        FileSizeLimit limit(room);
        EXPECT_EQ(file.Append(record), std::nullopt);
        failure = file.Append(record);
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("failed"), std::string::npos) << *failure;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Append(record), std::nullopt);
    EXPECT_EQ(ReadText(FileAt(kEveningTime)), std::string(kHistoryFileHeader) + HistoryFileLine(record));
}
