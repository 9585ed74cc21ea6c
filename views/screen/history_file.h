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

// "History[%y%m%d_%H%M%S].csv" of the local time the file was asked for.
std::string HistoryFileName(const std::tm& localTime);

// One record as a line of the file: TIME, a tab before each of the five other fields, and a tab before
// the line feed.
std::string HistoryFileLine(const HistoryRecord& record);

// The tab-separated file the History window writes its records to. Any thread may call any member: each
// call holds the file for its whole line, so lines from different threads never mix.
class HistoryFile {
  public:
    HistoryFile() = default;
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Closes the open file, then creates (or truncates) the file named after localTime in folder and
    // writes the header. On failure nothing stays open and the reason comes back, worded for the user.
    std::optional<std::string> Open(const std::filesystem::path& folder, const std::tm& localTime);
    void Close();
    bool IsOpen() const;
    // The file open now, or the last one opened.
    std::filesystem::path Path() const;

    // Writes the record's line when a file is open. A line that could not be written closes the file,
    // so one failure is told once; the reason comes back, worded for the user.
    std::optional<std::string> Append(const HistoryRecord& record);

  private:
    void CloseLocked();
    // Writes all of text; the reason otherwise.
    std::optional<std::string> WriteLocked(std::string_view text);

    mutable std::mutex mutex_;
    int descriptor_ = -1;
    std::filesystem::path path_;
};

}  // namespace nimbra
