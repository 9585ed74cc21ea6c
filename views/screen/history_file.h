#pragma once

#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "views/screen/history_record.h"

namespace nimbra {

// The history file's first line: the six headings, each followed by a tab.
inline constexpr std::string_view kHistoryFileHeader = "TIME\tTCnt\tX\tY\tEVENT\tSTATE\t\n";

// "History[%y%m%d_%H%M%S].csv" of the local time the file was asked for; from the second copy on, the
// copy's number before the extension: "History[%y%m%d_%H%M%S]-2.csv".
std::string HistoryFileName(const std::tm& localTime, int copy = 1);

// One record as a line of the file: TIME, a tab before each of the five other fields, and a tab before
// the line feed.
std::string HistoryFileLine(const HistoryRecord& record);

// The tab-separated file the History window writes its records to. Appending only keeps the line: the
// lines reach the file at the next Flush(), so that whoever hands over a record (the screen view's
// updater, under the lock its window waits on) never waits for the disk. Any thread may call any member;
// lines keep the order of the Append() calls and never mix.
class HistoryFile {
  public:
    // Names tried after the time's own one, when files of those names exist already.
    static constexpr int kMostCopies = 1000;

    HistoryFile() = default;
    // Writes what is kept, then closes.
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Closes the open file as Close() does (a failure to write its kept lines is told by the next
    // Flush() or Close()), then creates a new file named after localTime
    // in folder and writes the header. An existing file is never replaced: when the name is taken (a
    // file opened within the same second), the next free copy's name is used. On failure nothing stays
    // open, a file made for it is removed, and the reason comes back, worded for the user.
    std::optional<std::string> Open(const std::filesystem::path& folder, const std::tm& localTime);
    // Writes the kept lines and closes; the reason comes back when lines could not be written.
    std::optional<std::string> Close();
    bool IsOpen() const;
    // The file open now, or the last one opened.
    std::filesystem::path Path() const;

    // Keeps the record's line for the file when one is open.
    void Append(const HistoryRecord& record);
    // Writes the kept lines. A line that could not be written closes the file, so one failure is told
    // once; the reason comes back, worded for the user.
    std::optional<std::string> Flush();

  private:
    // Both with writeMutex_ held.
    std::optional<std::string> FlushLocked();
    void CloseLocked();

    // Held while the descriptor is written, opened or closed: flushes follow each other whole.
    mutable std::mutex writeMutex_;
    // The kept lines and the open state, held only for a moment.
    mutable std::mutex mutex_;
    int descriptor_ = -1;
    std::filesystem::path path_;
    std::string kept_;
    // With writeMutex_ held.
    std::optional<std::string> untoldFailure_;
};

}  // namespace nimbra
