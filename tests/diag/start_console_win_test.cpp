/*
 * Checks that startConsoleWin asks the installed opener for a console of the given columns, rows
 * and title, installs the sink it returns, and opens a log in NIMBRA_LOG under the working folder.
 * The opener is a plain function pointer, so its answer and the requests it saw live in file-level
 * globals, which the fixture resets around each test. The tests cover these cases: orvel_printf
 * reaches only the console and orvel_write only the log; with no opener the log still opens; a
 * repeat call replaces and closes the old log; and an opener that returns null keeps the console
 * already installed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "diag/console_log.h"
#include "diag/exported_printing.h"
#include "tests/diag/recording_console_sink.h"
#include "tests/diag/working_folder_test.h"

namespace nimbra::diag {
namespace {

namespace fs = std::filesystem;

// The opener is a plain function, so what it hands out and what it was asked live here.
RecordingConsoleSink* openedSink = nullptr;
// One entry per opener call, in call order; the title is copied so the entry outlives the caller's
// view.
std::vector<std::tuple<int, int, std::string>> openRequests;

// Returns whatever openedSink holds at that moment, so a test can set it to null to get an opener
// that gives no console.
ConsoleSink* OpenRecordingConsole(int columns, int rows, std::string_view title) {
    openRequests.emplace_back(columns, rows, title);
    return openedSink;
}

class StartConsoleWinTest : public WorkingFolderTest {
  protected:
    void SetUp() override {
        WorkingFolderTest::SetUp();
        openedSink = &sink_;
        openRequests.clear();
    }

    void TearDown() override {
        WorkingFolderTest::TearDown();
        openedSink = nullptr;
    }

    static std::set<fs::path> LogFiles() {
        std::set<fs::path> files;
        for (const auto& entry : fs::directory_iterator(fs::current_path() / "NIMBRA_LOG")) {
            files.insert(entry.path());
        }
        return files;
    }

    static std::size_t OpenDescriptors() {
        // Counts this process's open descriptors through /proc, so it works only on Linux; the
        // listing's own descriptor is counted the same way on each call.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    }

    RecordingConsoleSink sink_;
};

TEST_F(StartConsoleWinTest, InstallsTheOpenedConsoleAndOpensALogInTheWorkingFolder) {
    SetConsoleOpener(OpenRecordingConsole);

    EXPECT_EQ(startConsoleWin(160, 25, "NIMBRA MESSAGE"), &sink_);

    EXPECT_EQ(openRequests, (std::vector<std::tuple<int, int, std::string>>{{160, 25, "NIMBRA MESSAGE"}}));
    orvel_printf("to the console\n");
    orvel_write("to the log\n");
    EXPECT_EQ(sink_.Writes(), std::vector<std::string>{"to the console\n"});
    ASSERT_TRUE(IsLogFileOpen());
    EXPECT_EQ(CurrentLogFilePath().parent_path(), fs::current_path() / "NIMBRA_LOG");
    EXPECT_EQ(ReadFile(CurrentLogFilePath()), "to the log\n");
}

TEST_F(StartConsoleWinTest, WithoutAnOpenerOpensOnlyTheLog) {
    EXPECT_EQ(startConsoleWin(160, 25, "NIMBRA MESSAGE"), nullptr);

    EXPECT_FALSE(HasConsoleSink());
    EXPECT_TRUE(IsLogFileOpen());
}

TEST_F(StartConsoleWinTest, ASecondCallStartsANewLogAndClosesThePreviousOne) {
    SetConsoleOpener(OpenRecordingConsole);
    // Taken before the first start, so a first log left open would leave the count one higher
    // after the final close.
    const std::size_t descriptorsBefore = OpenDescriptors();

    ASSERT_EQ(startConsoleWin(160, 25, "NIMBRA MESSAGE"), &sink_);
    const fs::path firstLog = CurrentLogFilePath();
    orvel_write("first\n");
    // Log names have one-second resolution; the second log needs the next second.
    const std::time_t firstSecond = std::time(nullptr);
    // Waits at most three seconds; past that the names stay the same and the inequality check
    // fails rather than the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::time(nullptr) <= firstSecond && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(startConsoleWin(160, 25, "NIMBRA MESSAGE"), &sink_);
    const fs::path secondLog = CurrentLogFilePath();
    orvel_write("second\n");
    orvel_fileclose();

    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    EXPECT_NE(firstLog, secondLog);
    EXPECT_EQ(LogFiles(), (std::set<fs::path>{firstLog, secondLog}));
    EXPECT_EQ(ReadFile(firstLog), "first\n");
    EXPECT_EQ(ReadFile(secondLog), "second\n");
}

TEST_F(StartConsoleWinTest, KeepsTheOpenConsoleWhenTheOpenerGivesNone) {
    SetConsoleOpener(OpenRecordingConsole);
    ASSERT_EQ(startConsoleWin(160, 25, "NIMBRA MESSAGE"), &sink_);

    // From here the opener answers null, and the next start must keep the console it already has.
    openedSink = nullptr;
    EXPECT_EQ(startConsoleWin(160, 25, "NIMBRA MESSAGE"), &sink_);
    orvel_printf("still here\n");
    EXPECT_EQ(sink_.Writes(), std::vector<std::string>{"still here\n"});
}

}  // namespace
}  // namespace nimbra::diag
