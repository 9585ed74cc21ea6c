#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace nimbra::diag {

// Where console text goes: the console window in the program, standard output in the command-line
// tool, a recorder in tests. Calls may come from any thread; an implementation serialises them itself.
// The functions below call a sink while holding the lock that guards it, so a sink must never call
// back into them (it would deadlock).
class ConsoleSink {
  public:
    virtual ~ConsoleSink() = default;
    virtual void Write(std::string_view text) = 0;
    // Console attributes as the classic 16-colour console knows them: keep the bits of the current
    // attributes selected by keepMask, add foreground.
    virtual void ApplyColour(int foreground, int keepMask) = 0;
    // Column and row counted from 0; false when the cursor cannot be placed there.
    virtual bool MoveCursor(int column, int row) = 0;
};

// Yellow while waiting or playing, white otherwise.
inline constexpr int kConsoleYellow = 14;
inline constexpr int kConsoleWhite = 15;
inline constexpr int kConsoleKeepBackground = 0xF0;

// Installs the sink that console text goes to; nullptr discards console text. The sink must outlive
// its installation; replacing or removing it waits for writes in progress to finish.
void SetConsoleSink(ConsoleSink* sink);
bool HasConsoleSink();

// Opens the console on behalf of startConsoleWin. The program installs a function that creates its
// console window and returns the sink for it; without one, startConsoleWin only opens the log file.
using ConsoleOpener = ConsoleSink* (*)(int columns, int rows, std::string_view title);
void SetConsoleOpener(ConsoleOpener opener);

// Asks the installed opener for a console and installs the sink it returns. Returns the sink installed
// afterwards (the earlier one when the opener gives none), nullptr when there is no console.
ConsoleSink* OpenConsole(int columns, int rows, std::string_view title);

void WriteConsole(std::string_view text);
void ApplyConsoleColour(int foreground, int keepMask);
// Column and row counted from 0; false without a console or when the sink cannot place the cursor.
bool MoveConsoleCursor(int column, int row);

// The log file: NIMBRA_LOG/<name> below the given folder, opened for appending. A log already open is
// closed first. Returns false (and leaves the log closed) when the folder or the file cannot be created.
bool OpenLogFile(const std::filesystem::path& baseFolder, std::time_t now);
void CloseLogFile();
bool IsLogFileOpen();
std::filesystem::path CurrentLogFilePath();
void WriteLog(std::string_view text);

// "%y%b%d_%H%M%S.txt" with the month always as its English three-letter abbreviation, whatever the
// locale; empty when the month is out of range.
std::string LogFileName(const std::tm& localTime);

}  // namespace nimbra::diag
