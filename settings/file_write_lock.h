#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace nimbra {

// Keeps every other writer of one file out, in this process or in another, for as long as it lives: an
// exclusive flock on "<name>.lock" beside the file. Hold it from reading the file to renaming its
// replacement into place, and for nothing slower. Readers need no lock, since a rename is atomic.
//
// The lock file stays in place for good. Removing it would let a writer that has just opened the old one
// lock a file that the next writer no longer looks at.
class FileWriteLock {
  public:
    // Waits until the lock is held. Follows a symbolic link, so that writers through the link and writers
    // of the file itself share one lock, and creates the folder when it is missing. Nothing when the
    // folder or the lock file cannot be made or opened, and then `failure` says why, in words for the user.
    static std::optional<FileWriteLock> Acquire(const std::filesystem::path& path, std::string& failure);

    FileWriteLock(FileWriteLock&& other) noexcept;
    FileWriteLock& operator=(FileWriteLock&&) = delete;
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;
    ~FileWriteLock();

    // The file the lock guards: the path given, or the file a symbolic link there points to.
    const std::filesystem::path& File() const { return file_; }

  private:
    FileWriteLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}

    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace nimbra
