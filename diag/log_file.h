#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace nimbra::diag {

// One log file, written from any thread. Each Write is a single locked append, so texts written by
// different threads never mix within a call.
class LogFile {
  public:
    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    bool Open(const std::filesystem::path& baseFolder, std::time_t now);
    void Close();
    bool IsOpen() const;
    std::filesystem::path Path() const;
    void Write(std::string_view text);

  private:
    void Replace(std::FILE* file, std::filesystem::path path);

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace nimbra::diag
