/*
 * Keeps the process-wide console channel, log file and console opener behind free functions, and
 * each function forwards to one of them. OpenConsole asks the opener, if one was set, for a sink
 * and installs it. Later writes, colour changes and cursor moves all pass through the channel's
 * lock.
 */
#include "diag/console_log.h"

#include <atomic>

#include "diag/console_channel.h"
#include "diag/log_file.h"

namespace nimbra::diag {
namespace {

// Never destroyed: workers may still print while the process exits.
ConsoleChannel& Console() {
    static auto* console = new ConsoleChannel;
    return *console;
}

LogFile& Log() {
    static auto* log = new LogFile;
    return *log;
}

// An atomic function pointer, constant-initialised to null, so it is null before any dynamic
// initialiser runs and can be set and read from different threads without a lock.
constinit std::atomic<ConsoleOpener> consoleOpener{nullptr};

}  // namespace

void SetConsoleSink(ConsoleSink* sink) {
    Console().Install(sink);
}

bool HasConsoleSink() {
    return Console().Installed() != nullptr;
}

void SetConsoleOpener(ConsoleOpener opener) {
    consoleOpener.store(opener);
}

ConsoleSink* OpenConsole(int columns, int rows, std::string_view title) {
    if (const ConsoleOpener opener = consoleOpener.load()) {
        // An opener that returns nullptr leaves the earlier sink installed. The result is read
        // back from the channel, so it is whatever sink is installed at that moment.
        if (ConsoleSink* sink = opener(columns, rows, title)) Console().Install(sink);
    }
    return Console().Installed();
}

void WriteConsole(std::string_view text) {
    Console().Write(text);
}

void ApplyConsoleColour(int foreground, int keepMask) {
    Console().ApplyColour(foreground, keepMask);
}

bool MoveConsoleCursor(int column, int row) {
    return Console().MoveCursor(column, row);
}

bool OpenLogFile(const std::filesystem::path& baseFolder, std::time_t now) {
    return Log().Open(baseFolder, now);
}

void CloseLogFile() {
    Log().Close();
}

bool IsLogFileOpen() {
    return Log().IsOpen();
}

std::filesystem::path CurrentLogFilePath() {
    return Log().Path();
}

void WriteLog(std::string_view text) {
    Log().Write(text);
}

}  // namespace nimbra::diag
