/*
 * Tests the C-named printing exports. Each printf-style export returns the formatted length even
 * when nothing is open, and output is cut at 65535 characters. orvel_printf reaches only the
 * installed console sink and orvel_write only the open log file. The array_ variants reach
 * neither, and a formatting failure writes nothing anywhere. Goto_XY and colour changes are
 * checked through a RecordingConsoleSink. The last test looks each symbol up with dlsym to show it
 * is reachable under its unmangled name.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "diag/console_log.h"
#include "diag/exported_printing.h"
#include "tests/diag/recording_console_sink.h"
#include "tests/diag/working_folder_test.h"

namespace nimbra::diag {
namespace {

namespace fs = std::filesystem;
using PrintingFunction = int (*)(const char* format, ...);

// Pairs each export with its name so one loop can cover all four, and SCOPED_TRACE can say which
// one failed.
struct NamedPrinter {
    const char* name;
    PrintingFunction print;
};

// All four exports share the variadic printf signature, so one table holds them.
constexpr NamedPrinter kPrinters[] = {
    {"orvel_printf", orvel_printf},
    {"orvel_write", orvel_write},
    {"array_printf", array_printf},
    {"array_write", array_write},
};

class ExportedPrintingTest : public WorkingFolderTest {
  protected:
    // Installs the sink before opening the log so that both destinations of a test start empty. It
    // opens the log at a fixed local time so that the file name is known, and keeps the path so
    // that later reads see exactly what the exports appended.
    void OpenConsoleAndLog() {
        SetConsoleSink(&sink_);
        ASSERT_TRUE(OpenLogFile(folder_, LocalTime(2026, 12, 12, 14, 5, 7)));
        logPath_ = CurrentLogFilePath();
    }

    RecordingConsoleSink sink_;
    fs::path logPath_;
};

// "12 apples and pears" is 2+1+6+1+3+1+5 = 19 characters. No log folder may appear, because
// nothing opened one.
TEST_F(ExportedPrintingTest, ReturnTheFormattedLengthWithNothingOpen) {
    for (const NamedPrinter& printer : kPrinters) {
        SCOPED_TRACE(printer.name);
        EXPECT_EQ(printer.print("%d apples and %s", 12, "pears"), 19);
    }
    EXPECT_FALSE(fs::exists(folder_ / "NIMBRA_LOG"));
}

TEST_F(ExportedPrintingTest, WriteTheFormattedTextVerbatim) {
    OpenConsoleAndLog();
    // The reply is passed through "%s", so its % signs are copied and not interpreted. It has 18
    // characters with the newline.
    const char* reply = "load 100% at %d%%\n";

    EXPECT_EQ(orvel_printf("%s", reply), 18);
    EXPECT_EQ(orvel_printf("no line end"), 11);
    EXPECT_EQ(orvel_write("%s", reply), 18);
    // "frame 007 " is 10 characters: the %03d pads 7 to three digits.
    EXPECT_EQ(orvel_write("frame %03d ", 7), 10);

    // The sink gets one entry per orvel_printf call, with no newline added. The log gets only the
    // orvel_write text, joined as written.
    EXPECT_EQ(sink_.Writes(), (std::vector<std::string>{reply, "no line end"}));
    EXPECT_EQ(ReadFile(logPath_), std::string(reply) + "frame 007 ");
}

// The formatted length is returned even when the text is cut to the 65535 characters that are
// written.
TEST_F(ExportedPrintingTest, CutATextLongerThanTheBufferAndStillReturnItsLength) {
    OpenConsoleAndLog();
    struct LengthCase {
        int formatted;
        std::size_t written;
    };
    for (const LengthCase& length :
         {LengthCase{65535, 65535}, LengthCase{65536, 65535}, LengthCase{100000, 65535}}) {
        SCOPED_TRACE(length.formatted);
        const std::string text(length.formatted, 'x');
        // The log grows across iterations, so each case measures only its own growth.
        const std::uintmax_t logSizeBefore = fs::file_size(logPath_);

        EXPECT_EQ(orvel_printf("%s", text.c_str()), length.formatted);
        EXPECT_EQ(orvel_write("%s", text.c_str()), length.formatted);

        // The last sink entry comes from this iteration's orvel_printf.
        EXPECT_EQ(sink_.Writes().back(), std::string(length.written, 'x'));
        EXPECT_EQ(fs::file_size(logPath_) - logSizeBefore, length.written);
    }
}

// A negative return from the formatter must leave both the sink and the log untouched.
TEST_F(ExportedPrintingTest, WriteNothingWhenFormattingFails) {
    OpenConsoleAndLog();
    // A wide character the "C" locale cannot convert makes vsnprintf fail.
    const wchar_t unconvertible[] = {static_cast<wchar_t>(0x263A), 0};

    EXPECT_LT(orvel_printf("%ls", unconvertible), 0);
    EXPECT_LT(orvel_write("%ls", unconvertible), 0);

    EXPECT_TRUE(sink_.Writes().empty());
    EXPECT_EQ(ReadFile(logPath_), "");
}

// orvel_fileclose returns 1 both when it closes the file and when none is open. Later writes still
// report their length ("dropped\n" is 8) but append nothing.
TEST_F(ExportedPrintingTest, FileCloseEndsLogWritingAndAlwaysReturnsOne) {
    OpenConsoleAndLog();
    orvel_write("kept\n");

    EXPECT_EQ(orvel_fileclose(), 1);
    EXPECT_FALSE(IsLogFileOpen());
    EXPECT_EQ(orvel_write("dropped\n"), 8);
    EXPECT_EQ(orvel_fileclose(), 1);

    EXPECT_EQ(ReadFile(logPath_), "kept\n");
}

// "array 1\n" is 8 characters. The array exports and array_fileclose touch neither the console
// sink nor the log file.
TEST_F(ExportedPrintingTest, ArrayOutputNeverReachesTheMainConsoleOrLog) {
    OpenConsoleAndLog();

    EXPECT_EQ(array_printf("array %d\n", 1), 8);
    EXPECT_EQ(array_write("array %d\n", 2), 8);
    EXPECT_EQ(array_fileclose(), 1);

    EXPECT_TRUE(sink_.Writes().empty());
    EXPECT_EQ(ReadFile(logPath_), "");
}

// Goto_XY takes 1-based coordinates and passes them on 0-based: (1,1) becomes (0,0) and (160,25)
// becomes (159,24).
TEST_F(ExportedPrintingTest, GotoXyPlacesTheCursorCountedFromOne) {
    SetConsoleSink(&sink_);
    Goto_XY(1, 1);
    Goto_XY(160, 25);
    EXPECT_EQ(sink_.CursorMoves(), (std::vector<std::pair<int, int>>{{0, 0}, {159, 24}}));
}

// This first call happens before the refusing sink exists, so the sink cannot record it.
TEST_F(ExportedPrintingTest, GotoXyReturnsWhenTheCursorCannotBePlaced) {
    Goto_XY(3, 4);

    // The sink records the move but reports failure. A single recorded move shows that Goto_XY
    // returns without trying again.
    RecordingConsoleSink refusing(false);
    SetConsoleSink(&refusing);
    Goto_XY(3, 4);

    EXPECT_EQ(refusing.CursorMoves(), (std::vector<std::pair<int, int>>{{2, 3}}));
}

// Only the call made while sink_ is installed is recorded. The calls before installing it and
// after clearing it with nullptr reach nothing.
TEST_F(ExportedPrintingTest, ColourChangesGoToTheInstalledSinkOnly) {
    ApplyConsoleColour(kConsoleWhite, kConsoleKeepBackground);
    SetConsoleSink(&sink_);
    ApplyConsoleColour(kConsoleYellow, kConsoleKeepBackground);
    SetConsoleSink(nullptr);
    ApplyConsoleColour(kConsoleWhite, kConsoleKeepBackground);

    EXPECT_EQ(sink_.Colours(), (std::vector<std::pair<int, int>>{{14, 0xF0}}));
}

// dlsym with RTLD_DEFAULT searches the global symbols by their C name. A matching address shows
// the export is reachable under that unmangled name.
TEST(ExportedPrinting, AreFoundByTheirCNames) {
    const std::pair<const char*, void*> exports[] = {
        {"startConsoleWin", reinterpret_cast<void*>(startConsoleWin)},
        {"orvel_printf", reinterpret_cast<void*>(orvel_printf)},
        {"orvel_write", reinterpret_cast<void*>(orvel_write)},
        {"orvel_fileclose", reinterpret_cast<void*>(orvel_fileclose)},
        {"array_printf", reinterpret_cast<void*>(array_printf)},
        {"array_write", reinterpret_cast<void*>(array_write)},
        {"array_fileclose", reinterpret_cast<void*>(array_fileclose)},
        {"Goto_XY", reinterpret_cast<void*>(Goto_XY)},
    };
    // A failing entry prints its name after the expectation.
    for (const auto& [name, address] : exports) {
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), address) << name;
    }
}

}  // namespace
}  // namespace nimbra::diag
