#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>

namespace nimbra {

// "ch00,ch01,…,ch31," and CR LF.
std::string RawCsvHeader();
// "%d," per value, then CR LF; no values give an empty line.
std::string RawCsvRow(std::span<const std::int32_t> values);

// The channel view's raw-data file: opened and closed on the GUI thread, written a row per pass by the
// update thread. A row is written whole or not at all, never into a file being closed.
class RawCsvFile {
  public:
    ~RawCsvFile();

    // Creates or truncates the file and writes the header; false with the reason when it cannot.
    bool Open(const std::filesystem::path& path, std::string& error);
    // Writes what is buffered and closes; false with the reason when the last writes failed.
    bool Close(std::string& error);
    bool IsOpen() const;
    // Appends one row when the file is open. A failed write closes the file; TakeWriteError() tells it.
    void AppendRow(std::span<const std::int32_t> values);
    // The reason the file was closed by a failed write, once; empty when none.
    std::string TakeWriteError();

  private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::string writeError_;
};

}  // namespace nimbra
