/*
 * Checks that console output and the log file each get every line whole while several threads
 * print at once, and again while another thread keeps swapping the console sink and reopening the
 * log. Each writer thread sends the same text through orvel_printf and orvel_write. Afterwards the
 * test sorts what arrived and compares it with the sorted list of every expected line. Order
 * between threads therefore does not matter, but a lost, repeated or torn line fails the
 * comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "diag/console_log.h"
#include "diag/exported_printing.h"
#include "tests/diag/recording_console_sink.h"
#include "tests/diag/working_folder_test.h"

namespace nimbra::diag {
namespace {

// Four writers times a thousand lines gives 4000 expected lines for each destination.
constexpr int kWriters = 4;
constexpr int kLinesPerWriter = 1000;

// Long lines make a write split by another thread's write easy to see.
std::string Line(int writer, int line) {
    // The writer and line prefix makes every line unique, so the sorted comparison also catches
    // duplicates. The padding letter is 'a' plus the writer number, so writer 2 pads with 'c'.
    return "writer " + std::to_string(writer) + " line " + std::to_string(line) + " " +
           std::string(150, static_cast<char>('a' + writer)) + "\n";
}

// Sorted so it can be compared with output that arrives in any interleaving of the threads.
std::vector<std::string> AllLinesSorted() {
    std::vector<std::string> lines;
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int line = 0; line < kLinesPerWriter; ++line) lines.push_back(Line(writer, line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each piece keeps its '\n'. A tail without one becomes its own piece, so "x\ny" gives "x\n" and
// "y", and a torn last line shows as a mismatch.
std::vector<std::string> SplitAfterLineEnds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // When no line end is left, the rest of the text is taken as the final piece.
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every writer prints each of its lines to the console and to the log.
void RunWriters() {
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([writer] {
            for (int line = 0; line < kLinesPerWriter; ++line) {
                const std::string text = Line(writer, line);
                // The text goes through "%s" so it is never read as a format string.
                orvel_printf("%s", text.c_str());
                orvel_write("%s", text.c_str());
            }
        });
    }
    // All writers must finish before the sinks and the log are read.
    for (std::thread& writer : writers) writer.join();
}

class ConcurrentOutputTest : public WorkingFolderTest {
  protected:
    void OpenLog() {
        // A fixed time gives the log the same name on every opening.
        ASSERT_TRUE(OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 7)));
        // Saved while the log is open, because the file is read only after CloseLogFile.
        logPath_ = CurrentLogFilePath();
    }

    std::filesystem::path logPath_;
};

TEST_F(ConcurrentOutputTest, WritersNeverSplitEachOthersLines) {
    RecordingConsoleSink sink;
    SetConsoleSink(&sink);
    OpenLog();

    RunWriters();
    CloseLogFile();

    // Each recorded Write must hold exactly one whole line for the sorted list to equal the
    // expected one.
    std::vector<std::string> written = sink.Writes();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, AllLinesSorted());
    // The log is read only after CloseLogFile, then split and compared the same way as the console
    // writes.
    EXPECT_EQ(SplitAfterLineEnds(ReadFile(logPath_)), AllLinesSorted());
}

// The log is reopened under the same name, so every reopening extends the same file.
TEST_F(ConcurrentOutputTest, NoLineIsLostOrSplitWhileTheSinkIsSwappedAndTheLogReopened) {
    RecordingConsoleSink first;
    RecordingConsoleSink second;
    SetConsoleSink(&first);
    OpenLog();

    // Atomic because the swapper thread reads it while the main thread sets it.
    std::atomic<bool> writersDone = false;
    std::thread swapper([&] {
        while (!writersDone) {
            SetConsoleSink(&second);
            // Same folder and time as OpenLog, so each reopening uses the same file name.
            OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 7));
            SetConsoleSink(&first);
        }
    });
    RunWriters();
    writersDone = true;
    swapper.join();
    CloseLogFile();

    // A line may land in either sink, depending on which one was installed at the time, so both
    // recordings are joined before the comparison.
    std::vector<std::string> written = first.Writes();
    const std::vector<std::string> writtenToSecond = second.Writes();
    written.insert(written.end(), writtenToSecond.begin(), writtenToSecond.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, AllLinesSorted());
    EXPECT_EQ(SplitAfterLineEnds(ReadFile(logPath_)), AllLinesSorted());
}

}  // namespace
}  // namespace nimbra::diag
