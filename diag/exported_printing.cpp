/*
 * Implements the C-named printing entry points. Each call formats into a stack buffer with
 * vsnprintf and hands the text to one writer: the main console, the main log file, or the second
 * console and log pair kept in this file. startConsoleWin opens the main console through the
 * installed opener and opens the log file in the current working folder.
 */
#include "diag/exported_printing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "diag/console_channel.h"
#include "diag/console_log.h"
#include "diag/log_file.h"

namespace {

using nimbra::diag::ConsoleChannel;
using nimbra::diag::LogFile;

constexpr std::size_t kFormatBufferSize = 65536;

using TextWriter = void (*)(std::string_view text);

// Each call formats into its own buffer, so concurrent callers share nothing until the write.
int FormatAndWrite(TextWriter write, const char* format, std::va_list arguments) {
    char buffer[kFormatBufferSize];
    // vsnprintf returns the length the full text would have had, not the number of characters
    // stored.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (length > 0) {
        // With a length of 70000, only 65535 characters are written, because the last byte of the
        // buffer holds the terminator. A zero or negative length writes nothing.
        write(std::string_view(buffer, std::min(static_cast<std::size_t>(length), sizeof buffer - 1)));
    }
    return length;
}

// The array pair is kept for modules that print through it; nothing in the program opens it.
ConsoleChannel& ArrayConsole() {
    static auto* console = new ConsoleChannel;
    return *console;
}

LogFile& ArrayLog() {
    static auto* log = new LogFile;
    return *log;
}

void WriteMainConsole(std::string_view text) {
    nimbra::diag::WriteConsole(text);
}
void WriteMainLog(std::string_view text) {
    nimbra::diag::WriteLog(text);
}
void WriteArrayConsole(std::string_view text) {
    ArrayConsole().Write(text);
}
void WriteArrayLog(std::string_view text) {
    ArrayLog().Write(text);
}

}  // namespace

extern "C" {

void* startConsoleWin(int width, int height, const char* title) {
    nimbra::diag::ConsoleSink* console = nimbra::diag::OpenConsole(width, height, title ? title : "");
    std::error_code error;
    const std::filesystem::path workingFolder = std::filesystem::current_path(error);
    // If the working folder cannot be read, any log already open is closed.
    if (error) {
        nimbra::diag::CloseLogFile();
    } else {
        // The success of opening the log is not checked; the console sink is returned either way.
        nimbra::diag::OpenLogFile(workingFolder, std::time(nullptr));
    }
    return console;
}

int orvel_printf(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int length = FormatAndWrite(WriteMainConsole, format, arguments);
    va_end(arguments);
    return length;
}

int orvel_write(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int length = FormatAndWrite(WriteMainLog, format, arguments);
    va_end(arguments);
    return length;
}

int orvel_fileclose() {
    nimbra::diag::CloseLogFile();
    // Always reports 1, whether or not a log was open.
    return 1;
}

int array_printf(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int length = FormatAndWrite(WriteArrayConsole, format, arguments);
    va_end(arguments);
    return length;
}

int array_write(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int length = FormatAndWrite(WriteArrayLog, format, arguments);
    va_end(arguments);
    return length;
}

int array_fileclose() {
    ArrayLog().Close();
    return 1;
}

void Goto_XY(int x, int y) {
    // Converts the 1-based column and row to the 0-based ones the sink takes: Goto_XY(1, 1) asks
    // for 0, 0.
    nimbra::diag::MoveConsoleCursor(x - 1, y - 1);
}

}  // extern "C"
