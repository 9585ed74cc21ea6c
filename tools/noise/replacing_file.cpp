#include "tools/noise/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/temporary_name.h"

namespace nimbra::noise {

namespace {

// As the kernel gives up on a path (ELOOP).
constexpr int kMaxLinksFollowed = 40;
constexpr int kTemporaryNameAttempts = 100;

// The file a path leads to, whether or not it exists yet; a link that leads nowhere names the file
// to create, as writing through it with a shell's '>' would.
std::filesystem::path FollowLinks(std::filesystem::path path) {
    for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) break;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process's own standard output or error when the file is it (--csv /dev/stdout), so that what
// is written follows what the process printed there, even into a regular file.
std::optional<int> OwnStream(const struct stat& file) {
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat status {};
        if (::fstat(stream, &status) == 0 && SameFile(status, file)) return stream;
    }
    return std::nullopt;
}

std::string FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? "." : folder.string();
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Open(const std::filesystem::path& path) {
    Discard();
    path_ = path;
    failed_ = false;
    // "-" is standard output, as for every command-line tool; never a file of that name.
    if (path == "-") {
        std::fflush(stdout);
        return WriteTo(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) return OpenTemporary(FollowLinks(path), nullptr);
    if (const std::optional<int> stream = OwnStream(existing)) {
        std::fflush(*stream == STDOUT_FILENO ? stdout : stderr);
        return WriteTo(::fcntl(*stream, F_DUPFD_CLOEXEC, 0));
    }
    // No O_TRUNC and no O_CREAT: what exists and is not a regular file is not ours to cut short.
    if (!S_ISREG(existing.st_mode)) return WriteTo(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    const std::filesystem::path target = FollowLinks(path);
    struct stat followed {};
    // A link the kernel resolves by itself (/proc/self/fd/N of a deleted file) names no path to
    // replace; what it leads to is written as it is.
    if (::stat(target.c_str(), &followed) != 0 || !SameFile(existing, followed))
        return WriteTo(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    return OpenTemporary(target, &existing);
}

bool ReplacingFile::WriteTo(int descriptor) {
    if (descriptor >= 0) file_ = ::fdopen(descriptor, "wb");
    if (!file_) {
        error_ = "cannot write '" + path_.string() + "': " + std::strerror(errno);
        if (descriptor >= 0) ::close(descriptor);
        return false;
    }
    return true;
}

bool ReplacingFile::OpenTemporary(const std::filesystem::path& target, const struct stat* replaced) {
    target_ = target;
    int descriptor = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && descriptor < 0; ++attempt) {
        // Known to the signal handlers before it exists, so no moment leaves it behind.
        removedOnInterrupt_.reset();
        temporary_ = target.string() + "." + RandomNameSuffix();
        removedOnInterrupt_.emplace(temporary_.c_str());
        descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        const int reason = errno;
        removedOnInterrupt_.reset();
        temporary_.clear();
        if (reason == EACCES || reason == EPERM || reason == EROFS)
            error_ = "cannot write to folder '" + FolderOf(target) + "': " + std::strerror(reason);
        else
            error_ = "cannot write '" + path_.string() + "': " + std::strerror(reason);
        return false;
    }
    if (replaced) {
        if (::fchown(descriptor, replaced->st_uid, replaced->st_gid) != 0) {
            // Only root may give a file away; anyone else's replacement is theirs, as a new file is.
        }
        ::fchmod(descriptor, replaced->st_mode & 0777);
    }
    file_ = ::fdopen(descriptor, "wb");
    if (!file_) {
        error_ = "cannot write '" + path_.string() + "': " + std::strerror(errno);
        ::close(descriptor);
        Discard();
        return false;
    }
    return true;
}

bool ReplacingFile::Write(const std::string& text) {
    if (failed_ || !file_) return false;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
        error_ = "writing '" + path_.string() + "' failed: " + std::strerror(errno);
    }
    return !failed_;
}

bool ReplacingFile::Commit() {
    if (!file_ || failed_) return false;
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    const int writeError = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        error_ = "writing '" + path_.string() + "' failed: " + std::strerror(written ? errno : writeError);
        Discard();
        return false;
    }
    if (temporary_.empty()) return true;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = "cannot write '" + path_.string() + "': " + std::strerror(errno);
        Discard();
        return false;
    }
    removedOnInterrupt_.reset();
    temporary_.clear();
    return true;
}

std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, const std::string& text) {
    ReplacingFile file;
    if (!file.Open(path) || !file.Write(text) || !file.Commit()) return file.Error();
    return std::nullopt;
}

void ReplacingFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    removedOnInterrupt_.reset();
    temporary_.clear();
}

}  // namespace nimbra::noise
