#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct stat;

namespace nimbra {

// What tells one version of a file from another without reading it: a rewrite in place changes the size
// or the modification time, a replacement by rename changes the inode.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch of the system clock

    static FileStamp From(const struct stat& status);
    std::chrono::system_clock::time_point Modified() const;
    bool operator==(const FileStamp&) const = default;
};

// Nothing when the path does not name a regular file (after following links) or cannot be examined.
std::optional<FileStamp> StampOfFile(const std::filesystem::path& path);

struct StampedText {
    std::string text;
    FileStamp stamp;  // of the file that was read, taken on the open file
};

// Nothing when the file is missing or cannot be read.
std::optional<StampedText> ReadStampedFile(const std::filesystem::path& path);

}  // namespace nimbra
