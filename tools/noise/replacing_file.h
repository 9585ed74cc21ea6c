#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace nimbra::noise {

// Writes a file beside its final name and renames it into place only when every byte was written, so a
// failure (a full disk, a crash) never leaves half a file where a script expects a whole one.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();

    // False, with the reason in Error(), when the temporary file cannot be made.
    bool Open(const std::filesystem::path& path);
    std::FILE* Stream() { return file_; }
    bool Write(const std::string& text);
    // Flushes, closes and renames into place; false, with the reason in Error(), when any step failed.
    bool Commit();
    const std::string& Error() const { return error_; }

  private:
    void Discard();

    std::filesystem::path path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

// Writes text as the whole file through a ReplacingFile; the reason when it failed.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace nimbra::noise
