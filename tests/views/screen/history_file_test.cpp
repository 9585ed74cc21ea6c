/*
 * Checks how history records reach disk. HistoryFileName builds a file name from a local time and
 * a copy number, and HistoryFileLine turns one record into a tab-separated line. HistoryFile opens
 * a new file in a folder, writes the header at once, keeps appended records until Flush or Close
 * writes them, and reports any failure as an optional reason string. The fixture gives each test a
 * temporary folder and a fresh HistoryFile, so a test calls Open before Append and reads the file
 * back with ReadText only after Flush or Close. FileSizeLimit scopes make writes fail at a chosen
 * size.
 */
#include "views/screen/history_file.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Fills the std::tm by its own offsets: tm_year counts from 1900 and tm_mon from zero, so a year
// of 2000 and month 1 are stored as 100 and 0; every field not set here stays zero from the
// value-initialisation.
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

// One time shared by most tests, so FileAt(kEveningTime) is the plain name that a first Open in an
// empty folder takes.
const std::tm kEveningTime = LocalTime(2026, 12, 11, 23, 30, 15);

}  // namespace

// The time is written as two-digit year, month and day, then hour, minute and second, each padded
// with a leading zero. Copy 1 and the call without a copy number give the plain name; from 2 up,
// the number follows a hyphen before .csv, with no cap on its digits.
TEST(HistoryFileName, IsTheLocalTimeInTheNamePatternAndACopysNumberBeforeTheExtension) {
    EXPECT_EQ(HistoryFileName(kEveningTime), "History[261211_233015].csv");
    EXPECT_EQ(HistoryFileName(LocalTime(2001, 1, 2, 3, 4, 5)), "History[010102_030405].csv");
    EXPECT_EQ(HistoryFileName(kEveningTime, 1), "History[261211_233015].csv");
    EXPECT_EQ(HistoryFileName(kEveningTime, 2), "History[261211_233015]-2.csv");
    EXPECT_EQ(HistoryFileName(kEveningTime, 1000), "History[261211_233015]-1000.csv");
}

// One expected rendering: name labels the case in test names and failure output, and line is the
// exact text HistoryFileLine must return for record.
struct LineCase {
    const char* name;
    HistoryRecord record;
    const char* line;
};

// googletest finds this overload to print a parameter in failure messages, so a failing case shows
// its name instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryFileLineTest : public ::testing::TestWithParam<LineCase> {};

// Every field, the last included, is followed by a tab, and the line ends in a single line feed;
// empty fields leave tabs side by side, so an all-empty record gives six tabs and the line feed.
TEST_P(HistoryFileLineTest, IsTabSeparatedWithATabBeforeTheLineFeed) {
    EXPECT_EQ(HistoryFileLine(GetParam().record), GetParam().line);
}

// The last argument turns each case's name into the test's suffix, so the names must be unique
// identifiers.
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

// Members are destroyed in reverse order, so file goes before folder, and anything HistoryFile
// does while being destroyed happens while the folder still exists. FileAt gives the plain name,
// copy 1, for a time in the test's folder.
struct HistoryFileFixture : ::testing::Test {
    std::filesystem::path FileAt(const std::tm& time) const { return folder / HistoryFileName(time); }

    TempFolder folder;
    HistoryFile file;
};

TEST_F(HistoryFileFixture, HoldsTheHeaderAndTheRecordsInTheOrderAppended) {
    // Open returns no reason on success; ASSERT stops the test here because every later check
    // needs the file open.
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Path(), FileAt(kEveningTime));
    const std::vector<HistoryRecord> records = {{"23:30:16", "1", " 100,", " 50,", "Touch", "Draw"},
                                                {"23:30:16", "2", " 100, 200,", " 50, 60,", "Touch", "Draw"},
                                                {"23:30:17", "", "", "", "NONE", ""}};
    for (const HistoryRecord& record : records) file.Append(record);
    // Open writes the header straight away, but Append only keeps the records, so before Flush the
    // file holds the header alone.
    EXPECT_EQ(ReadText(FileAt(kEveningTime)), kHistoryFileHeader) << "appending does not wait for the disk";
    EXPECT_EQ(file.Flush(), std::nullopt);
    // Flush writes every kept record after the header, in the order appended.
    EXPECT_EQ(ReadText(FileAt(kEveningTime)), std::string(kHistoryFileHeader) + HistoryFileLine(records[0]) +
                                                  HistoryFileLine(records[1]) + HistoryFileLine(records[2]));
    // This record is left kept on purpose: Close must write it before the file is shut.
    file.Append({"23:30:18", "", "", "", "CLICK", ""});
    EXPECT_EQ(file.Close(), std::nullopt);
    EXPECT_FALSE(file.IsOpen());

    // The header is spelled out here rather than taken from kHistoryFileHeader, which pins the
    // constant's text and its column order.
    EXPECT_EQ(ReadText(FileAt(kEveningTime)),
              "TIME\tTCnt\tX\tY\tEVENT\tSTATE\t\n"
              "23:30:16\t1\t 100,\t 50,\tTouch\tDraw\t\n"
              "23:30:16\t2\t 100, 200,\t 50, 60,\tTouch\tDraw\t\n"
              "23:30:17\t\t\t\tNONE\t\t\n"
              "23:30:18\t\t\t\tCLICK\t\t\n");
}

TEST_F(HistoryFileFixture, OpeningAgainClosesTheFirstAndNeverReplacesAnExistingFile) {
    const std::tm later = LocalTime(2026, 12, 11, 23, 31, 0);
    // The plain name for the later time is already taken, so the second Open must leave these
    // bytes alone and fall back to copy 2.
    nimbra::testing::WriteBytes(FileAt(later), {'o', 'l', 'd', '\n'});
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    file.Append({"23:30:15", "1", "1", "1", "Touch", "Draw"});

    // Opening while a file is open first closes it, which writes its kept line; the check of the
    // first file below shows that.
    ASSERT_EQ(file.Open(folder.Path(), later), std::nullopt);
    EXPECT_EQ(file.Path(), folder / "History[261211_233100]-2.csv");
    file.Append({"23:31:00", "1", "2", "2", "Touch", "Draw"});
    EXPECT_EQ(file.Close(), std::nullopt);
    // Closed: nothing more goes anywhere.
    file.Append({"23:31:01", "1", "3", "3", "Touch", "Draw"});
    // Flush on a closed file has nothing to write and reports no failure; the record appended
    // after Close reaches neither file.
    EXPECT_EQ(file.Flush(), std::nullopt);

    EXPECT_EQ(ReadText(FileAt(kEveningTime)),
              std::string(kHistoryFileHeader) + "23:30:15\t1\t1\t1\tTouch\tDraw\t\n");
    EXPECT_EQ(ReadText(FileAt(later)), "old\n");
    EXPECT_EQ(ReadText(folder / "History[261211_233100]-2.csv"),
              std::string(kHistoryFileHeader) + "23:31:00\t1\t2\t2\tTouch\tDraw\t\n");
}

// "to file" cleared and checked again within one second asks for the same name.
TEST_F(HistoryFileFixture, AFileOfTheSameSecondKeepsItsBytesAndTheNextTakesTheNextFreeName) {
    // taken names the files written before any Open; opened lists, round by round, the names the
    // successive Opens must get.
    struct Case {
        const char* name;
        std::vector<std::string> taken;  // besides the files this test writes
        std::vector<std::string> opened;
    };
    for (const Case& test : {
             Case{"twice", {}, {"History[261211_233015].csv", "History[261211_233015]-2.csv"}},
             Case{"three times",
                  {},
                  {"History[261211_233015].csv", "History[261211_233015]-2.csv",
                   "History[261211_233015]-3.csv"}},
             Case{"copy 2 taken by someone else",
                  {"History[261211_233015]-2.csv"},
                  {"History[261211_233015].csv", "History[261211_233015]-3.csv"}},
         }) {
        SCOPED_TRACE(test.name);
        // A fresh folder per case, so names taken by one case do not push the next case's copy
        // numbers on.
        TempFolder here;
        for (const std::string& name : test.taken)
            nimbra::testing::WriteBytes(here / name, {'k', 'e', 'e', 'p'});
        std::vector<std::string> texts;
        for (std::size_t round = 0; round < test.opened.size(); ++round) {
            // A new HistoryFile each round makes each Open a first open, so only the files already
            // on disk decide the copy number: with copy 2 taken, the second round skips to copy 3.
            HistoryFile again;
            ASSERT_EQ(again.Open(here.Path(), kEveningTime), std::nullopt);
            EXPECT_EQ(again.Path(), here / test.opened[round]);
            // The round number in the count field makes each file's text unique, so a reopen that
            // overwrote an earlier file would show.
            again.Append({"23:30:15", std::to_string(round), "1", "1", "Touch", "Draw"});
            ASSERT_EQ(again.Close(), std::nullopt);
            texts.push_back(ReadText(here / test.opened[round]));
        }
        // Reading every file again after all rounds proves that later Opens did not replace
        // earlier files, and the comparison with the expected line proves that each file holds
        // only its own round.
        for (std::size_t round = 0; round < test.opened.size(); ++round) {
            EXPECT_EQ(ReadText(here / test.opened[round]), texts[round]);
            EXPECT_EQ(texts[round], std::string(kHistoryFileHeader) + "23:30:15\t" + std::to_string(round) +
                                        "\t1\t1\tTouch\tDraw\t\n");
        }
        // Files that were there before the test keep their bytes.
        for (const std::string& name : test.taken) EXPECT_EQ(ReadText(here / name), "keep");
    }
}

TEST_F(HistoryFileFixture, LinesFromTwoThreadsNeverMix) {
    // Each writer appends this many records; the line count check below expects twice this plus
    // the header.
    constexpr int kPerThread = 10'000;
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    // Long fields give a writer that is not serialised plenty of room to split a line.
    const auto recordOf = [](int thread, int index) {
        // The TIME ends in the thread's digit, and the last field names the thread, which the
        // check below reads.
        return HistoryRecord{"12:00:0" + std::to_string(thread),
                             std::to_string(index),
                             std::string(200, 'x'),
                             std::string(200, 'y'),
                             "Touch",
                             "thread " + std::to_string(thread)};
    };
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 2; ++thread) {
        // thread is captured by value so that each writer keeps its own number while the loop
        // variable moves on; file and recordOf are shared by reference.
        writers.emplace_back([&, thread] {
            for (int index = 0; index < kPerThread; ++index) file.Append(recordOf(thread, index));
        });
    }
    // The window's thread writes what was kept meanwhile.
    std::atomic<bool> appending{true};
    // Flushes over and over while both writers append, and every one of those Flushes must
    // succeed.
    std::thread flusher([&] {
        while (appending) EXPECT_EQ(file.Flush(), std::nullopt);
    });
    for (std::thread& writer : writers) writer.join();
    // Cleared only after both writers are joined, so every record has been appended before the
    // flusher stops; Close then writes whatever is still kept.
    appending = false;
    flusher.join();
    EXPECT_EQ(file.Close(), std::nullopt);

    const std::vector<std::string> lines = Lines(ReadText(FileAt(kEveningTime)));
    // One header line plus every record from both threads: a line split or merged with another
    // would change this count or the content checked below.
    ASSERT_EQ(lines.size(), 1u + 2 * kPerThread);
    EXPECT_EQ(lines[0], kHistoryFileHeader);
    int next[2] = {0, 0};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // A line's thread is read from its last field, so a thread 1 line ends in a tab, that
        // text, a tab and the line feed.
        const int thread = lines[i].rfind("\tthread 1\t\n") != std::string::npos ? 1 : 0;
        // next holds each thread's next expected index, so each thread's lines must appear whole
        // and in the order that thread appended them, however the two threads interleave.
        ASSERT_EQ(lines[i], HistoryFileLine(recordOf(thread, next[thread]))) << "line " << i;
        ++next[thread];
    }
}

TEST_F(HistoryFileFixture, AFolderThatCannotHoldTheFileGivesTheReasonAndCreatesNothing) {
    nimbra::testing::WriteBytes(folder / "plain file", {'x'});
    // A folder that does not exist and a path that is a plain file both make Open fail, with a
    // reason that names the path.
    for (const std::filesystem::path& where : {folder / "missing", folder / "plain file"}) {
        SCOPED_TRACE(where);
        const std::optional<std::string> reason = file.Open(where, kEveningTime);
        ASSERT_TRUE(reason.has_value());
        EXPECT_NE(reason->find("could not be created"), std::string::npos) << *reason;
        EXPECT_NE(reason->find(where.string()), std::string::npos) << *reason;
        EXPECT_FALSE(file.IsOpen());
        // An unopened file drops appended records, and its Flush reports nothing.
        file.Append({"23:30:15", "1", "1", "1", "Touch", "Draw"});
        EXPECT_EQ(file.Flush(), std::nullopt);
    }
    // Listing the folder shows that neither failed Open created anything, the missing folder
    // included.
    std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(folder.Path()), {});
    EXPECT_EQ(entries, std::vector{folder / "plain file"});
}

TEST_F(HistoryFileFixture, AnythingAtTheNameIsLeftAloneEvenALink) {
    // The plain name is taken by a symbolic link rather than a regular file.
    std::filesystem::create_symlink("/dev/full", FileAt(kEveningTime));
    // Open counts the link as a taken name and moves on to copy 2, and the link still points where
    // it did.
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    EXPECT_EQ(file.Path(), folder / "History[261211_233015]-2.csv");
    EXPECT_EQ(std::filesystem::read_symlink(FileAt(kEveningTime)), "/dev/full");
}

TEST_F(HistoryFileFixture, AHeaderThatCannotBeWrittenGivesTheReasonAndLeavesNoFile) {
    std::optional<std::string> reason;
    {
        // The limit is one byte short of the header, so the header cannot be written whole; the
        // inner block ends the limit before the checks run.
        FileSizeLimit full(kHistoryFileHeader.size() - 1);
        reason = file.Open(folder.Path(), kEveningTime);
    }
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find("could not be written"), std::string::npos) << *reason;
    EXPECT_FALSE(file.IsOpen());
    // No partial file is left at the name after the failed header.
    EXPECT_FALSE(std::filesystem::exists(FileAt(kEveningTime)));
}

TEST_F(HistoryFileFixture, AFailedWriteIsToldOnceAndClosesTheFile) {
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    const HistoryRecord record{"23:30:15", "1", "1", "1", "Touch", "Draw"};
    // Room for the header and exactly one line: the first Flush fits, and the second crosses the
    // limit.
    const std::size_t room = kHistoryFileHeader.size() + HistoryFileLine(record).size();
    std::optional<std::string> failure;
    {
        FileSizeLimit limit(room);
        file.Append(record);
        EXPECT_EQ(file.Flush(), std::nullopt);
        file.Append(record);
        failure = file.Flush();
    }
    // A failed Flush returns a reason and closes the file.
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("failed"), std::string::npos) << *failure;
    EXPECT_FALSE(file.IsOpen());
    // Once the failure has closed the file, new records are dropped and Flush stays quiet, so the
    // failure is reported only once.
    file.Append(record);
    EXPECT_EQ(file.Flush(), std::nullopt);
    // The file keeps what was written before the limit was crossed: the header and the first line.
    EXPECT_EQ(ReadText(FileAt(kEveningTime)), std::string(kHistoryFileHeader) + HistoryFileLine(record));
}

TEST_F(HistoryFileFixture, LinesLostWhenOpeningTheNextFileAreToldByTheNextFlush) {
    ASSERT_EQ(file.Open(folder.Path(), kEveningTime), std::nullopt);
    file.Append({"23:30:15", "1", "1", "1", "Touch", "Draw"});
    const std::tm later = LocalTime(2026, 12, 11, 23, 31, 0);
    {
        FileSizeLimit full(kHistoryFileHeader.size());
        // The new file's header fits; the first file's kept line does not.
        ASSERT_EQ(file.Open(folder.Path(), later), std::nullopt);
    }
    // The failed close of the first file does not stop the new one from opening.
    EXPECT_TRUE(file.IsOpen());
    // The lost line is reported by the next Flush, not by Open, and the reason names the first
    // file's path.
    const std::optional<std::string> failure = file.Flush();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(FileAt(kEveningTime).string()), std::string::npos) << *failure;
    EXPECT_EQ(file.Flush(), std::nullopt) << "told once";
}
