#include "settings/atomic_file_write.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

namespace {

std::string TemporaryNamePrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".tmp.";
}

// Unique within the process by the counter and among processes by the process id.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned long> counter{0};
    const std::string name =
        TemporaryNamePrefix(target) + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Exactly the names TemporaryPathBeside makes, so that nothing else a user keeps beside the file matches.
bool IsTemporaryNameOf(const std::filesystem::path& target, std::string_view name) {
    const std::string prefix = TemporaryNamePrefix(target);
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dot = name.find('.');
    return dot != std::string_view::npos && IsDigits(name.substr(0, dot)) && IsDigits(name.substr(dot + 1));
}

void RemoveTemporaryFilesBeside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code ignored;
        if (IsTemporaryNameOf(target, entry->path().filename().string()) &&
            std::filesystem::is_regular_file(entry->symlink_status(ignored))) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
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

// The flush before the rename is what keeps a power cut from leaving an empty file under the old name;
// it costs a wait for the disk on every write, which the settings, written once per control change, can
// afford.
std::optional<FileStamp> WriteFileAtomically(const FileWriteLock& lock, std::string_view contents,
                                             std::string& failure,
                                             const std::function<void(const FileStamp&)>& beforeReplacing) {
    const std::filesystem::path& target = lock.File();
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        failure = "the file " + target.string() + " cannot be written (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // Root may write any file, but a file that no one may write was made read-only on purpose.
    if (struct stat existing{}; ::stat(target.c_str(), &existing) == 0 && (existing.st_mode & 0222) == 0) {
        failure = "the file " + target.string() + " is read-only";
        return std::nullopt;
    }
    RemoveTemporaryFilesBeside(target);

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::filesystem::path temporary = TemporaryPathBeside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure = "the folder " + folder.string() + " cannot be written (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    struct stat written {};
    bool ok = WriteAll(fd, contents) && KeepPermissionsOf(target, fd) && ::fsync(fd) == 0 &&
              ::fstat(fd, &written) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        failure = "writing into the folder " + folder.string() + " failed (" + std::strerror(errno) + ")";
    } else {
        beforeReplacing(FileStamp::From(written));
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            failure = "the file " + target.string() + " cannot be replaced (" + std::strerror(errno) + ")";
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return FileStamp::From(written);
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace nimbra
