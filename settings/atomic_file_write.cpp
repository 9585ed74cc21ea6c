#include "settings/atomic_file_write.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

namespace {

std::filesystem::path ResolveLink(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

// Unique within the process by the counter and among processes by the process id.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned long> counter{0};
    const std::string name = "." + target.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                             std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

bool KeepPermissionsOf(const std::filesystem::path& target, int fd) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) return true;
    return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

}  // namespace

// There is no fsync before the rename: the file is rewritten while the user works a control, and a
// flush to the disk there would stall the window. The rename alone already protects readers and a
// crashing program; ext4 also orders a replacing rename after the file's data.
std::optional<FileStamp> WriteFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path target = ResolveLink(path);
    if (target.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) return std::nullopt;
    }

    const std::filesystem::path temporary = TemporaryPathBeside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    struct stat written {};
    bool ok = WriteAll(fd, contents) && KeepPermissionsOf(target, fd) && ::fstat(fd, &written) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return FileStamp::From(written);
}

}  // namespace nimbra
