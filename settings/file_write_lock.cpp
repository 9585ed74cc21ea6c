/*
 * Takes an exclusive flock on a ".lock" file beside the target, after following a symbolic link
 * and creating the folder, and returns a movable guard that owns the descriptor. Acquire blocks
 * until the lock is granted and waits again when a signal interrupts it. On each failure it fills
 * `failure`, closes any descriptor it opened and returns nothing. The guard's destructor closes
 * the descriptor, which gives the lock up.
 */
#include "settings/file_write_lock.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nimbra {

namespace {

std::filesystem::path FileBehindLink(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    // weakly_canonical resolves the link even when its target does not exist yet, so a dangling
    // link still locks beside the file it will create; on any error the given path is kept.
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

}  // namespace

std::optional<FileWriteLock> FileWriteLock::Acquire(const std::filesystem::path& path, std::string& failure) {
    std::filesystem::path file = FileBehindLink(path);
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            failure =
                "the folder " + file.parent_path().string() + " cannot be created (" + error.message() + ")";
            return std::nullopt;
        }
    }

    std::filesystem::path lockPath = file;
    lockPath += ".lock";
    // flock needs no write access, so a lock file made by another account still serves.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure = (errno == EACCES || errno == EROFS ? "the folder " + file.parent_path().string()
                                                     : "the lock file " + lockPath.string()) +
                  " cannot be written (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            failure =
                "the lock file " + lockPath.string() + " cannot be locked (" + std::strerror(errno) + ")";
            ::close(fd);
            return std::nullopt;
        }
    }
    return FileWriteLock(std::move(file), fd);
}

// The moved-from guard is left holding -1, so its destructor closes nothing and the lock stays
// with the new owner.
FileWriteLock::FileWriteLock(FileWriteLock&& other) noexcept
    : file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)) {}

// Closing the only descriptor of the lock file releases the lock.
FileWriteLock::~FileWriteLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace nimbra
