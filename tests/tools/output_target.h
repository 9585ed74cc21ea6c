#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace nimbra::testing {

// A character device that takes no byte (a full disk), made in the test's own folder so that a writer
// that replaced what it was given could never harm the system's /dev/full; the system's is the
// fallback where devices cannot be made (not root).
inline std::string FullDevice(const std::filesystem::path& folder) {
    const std::filesystem::path own = folder / "full";
    if (::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0) return own.string();
    return "/dev/full";
}

inline bool IsCharacterDevice(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// A FIFO whose reading end is open before the writer comes, so that the writer never waits for a
// reader. A writing end is held open too until Take, so that what the writer wrote stays readable
// after it closed its end. What is written must fit the pipe's buffer (64 KiB).
class ReadFifo {
  public:
    explicit ReadFifo(const std::filesystem::path& path) {
        ::mkfifo(path.c_str(), 0666);
        reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        holder_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~ReadFifo() {
        for (const int fd : {reader_, holder_})
            if (fd >= 0) ::close(fd);
    }
    ReadFifo(const ReadFifo&) = delete;
    ReadFifo& operator=(const ReadFifo&) = delete;

    bool Opened() const { return reader_ >= 0 && holder_ >= 0; }

    // Everything written so far; call once the writer has finished.
    std::string Take() {
        if (holder_ >= 0) ::close(holder_);
        holder_ = -1;
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(reader_, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        return bytes;
    }

  private:
    int reader_ = -1;
    int holder_ = -1;
};

inline bool IsFifo(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

inline mode_t PermissionBits(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

}  // namespace nimbra::testing
