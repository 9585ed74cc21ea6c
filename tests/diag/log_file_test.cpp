/*
 * Tests the log file lifecycle. OpenLogFile creates a NIMBRA_LOG folder under the given base and
 * opens a file named by LogFileName for the given local time, appending to any existing file.
 * WriteLog appends text verbatim and CloseLogFile ends writing. Opening again closes the previous
 * file, even when the new open fails. After a failure IsLogFileOpen is false, CurrentLogFilePath
 * is empty and writes are dropped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "diag/console_log.h"
#include "tests/diag/working_folder_test.h"

namespace nimbra::diag {
namespace {

using LogFileTest = WorkingFolderTest;
namespace fs = std::filesystem;

TEST_F(LogFileTest, CreatesTheLogFolderAndNamesTheFileByLocalTime) {
    ASSERT_TRUE(OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 7)));

    const fs::path expected = folder_ / "NIMBRA_LOG" / "26Dec12_140507.txt";
    EXPECT_TRUE(IsLogFileOpen());
    EXPECT_EQ(CurrentLogFilePath(), expected);
    EXPECT_TRUE(fs::is_regular_file(expected));
}

// Writes are appended after the existing content, with no newline added and the % sign kept as is.
TEST_F(LogFileTest, ExtendsAnExistingFileVerbatim) {
    fs::create_directory(folder_ / "NIMBRA_LOG");
    const fs::path path = folder_ / "NIMBRA_LOG" / "26Dec12_140507.txt";
    WriteFile(path, "earlier\n");

    ASSERT_TRUE(OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 7)));
    WriteLog("no line end, ");
    WriteLog("50% then\n");
    CloseLogFile();

    EXPECT_EQ(ReadFile(path), "earlier\nno line end, 50% then\n");
}

// A time one second later gives a different name, so each file keeps only the text written while
// it was current.
TEST_F(LogFileTest, OpeningAnotherClosesThePreviousFile) {
    ASSERT_TRUE(OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 7)));
    WriteLog("first\n");
    ASSERT_TRUE(OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 8)));
    WriteLog("second\n");
    CloseLogFile();

    EXPECT_EQ(ReadFile(folder_ / "NIMBRA_LOG" / "26Dec12_140507.txt"), "first\n");
    EXPECT_EQ(ReadFile(folder_ / "NIMBRA_LOG" / "26Dec12_140508.txt"), "second\n");
}

// name serves both as the trace label and as the name of a per-case good folder. prepare builds an
// unusable base under the given folder and returns it.
struct UnusableBase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> prepare;
};

TEST_F(LogFileTest, StaysClosedAndDiscardsWritesWhenTheFileCannotBeCreated) {
    // The file cannot be created in any of these cases. The base is a regular file, NIMBRA_LOG
    // already exists as a regular file, or the base sits two missing folders deep, so OpenLogFile
    // must not create missing ancestors.
    const UnusableBase cases[] = {
        {"base folder is a regular file",
         [](const fs::path& folder) {
             WriteFile(folder / "plain", "");
             return folder / "plain";
         }},
        {"NIMBRA_LOG is a regular file",
         [](const fs::path& folder) {
             fs::create_directory(folder / "base");
             WriteFile(folder / "base" / "NIMBRA_LOG", "");
             return folder / "base";
         }},
        {"base folder is missing", [](const fs::path& folder) { return folder / "missing" / "deeper"; }},
    };
    const std::time_t now = LocalTime(2026, 12, 12, 14, 5, 7);
    for (const UnusableBase& unusable : cases) {
        SCOPED_TRACE(unusable.name);
        // A separate good folder per case keeps the cases' identically named files apart.
        const fs::path good = folder_ / unusable.name;
        fs::create_directory(good);
        // A file is opened first so the case can show that a failed open also closes it.
        ASSERT_TRUE(OpenLogFile(good, now));
        WriteLog("before\n");

        const fs::path base = unusable.prepare(folder_);
        EXPECT_FALSE(OpenLogFile(base, now));
        EXPECT_FALSE(IsLogFileOpen());
        EXPECT_EQ(CurrentLogFilePath(), fs::path());
        WriteLog("discarded\n");

        // Only the text written before the failed open reaches the good file.
        EXPECT_EQ(ReadFile(good / "NIMBRA_LOG" / "26Dec12_140507.txt"), "before\n");
        EXPECT_FALSE(fs::exists(base / "NIMBRA_LOG" / "26Dec12_140507.txt"));
    }
}

}  // namespace
}  // namespace nimbra::diag
