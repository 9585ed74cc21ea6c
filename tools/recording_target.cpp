/*
 * Checks whether a recording could be written at a path without creating anything: an existing
 * path is probed by opening it for writing, a missing one by checking its parent folder, and any
 * other stat failure is reported as it is.
 */
#include "tools/recording_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nimbra::cli {

namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// An existing target is opened for writing without creating or truncating it, which is what the
// recorder's open will need; non-blocking, so that a FIFO nobody reads is refused instead of hanging.
std::optional<std::string> ExistingTargetProblem(const std::string& file, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "cannot record to " + Quoted(file) + ": it is a folder";
    // There is no O_CREAT, so nothing is made, and O_NOCTTY keeps a terminal device from becoming
    // the controlling terminal; the descriptor is closed at once.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot write " + Quoted(file) + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

std::optional<std::string> NewFileProblem(const std::string& file) {
    std::string folder = std::filesystem::path(file).parent_path().string();
    // A bare name such as "out.bin" has an empty parent path, so the current folder is the one
    // checked.
    if (folder.empty()) folder = ".";
    const std::string cannot = "cannot create " + Quoted(file) + ": the folder " + Quoted(folder);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) return cannot + " does not exist";
        return cannot + " cannot be used (" + std::strerror(errno) + ")";
    }
    if (!S_ISDIR(info.st_mode)) return cannot + " is not a folder";
    // AT_EACCESS checks with the effective ids; adding an entry to a folder needs both write and
    // search permission.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return cannot + " cannot be written (" + std::strerror(errno) + ")";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RecordingTargetProblem(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) return ExistingTargetProblem(file, info);
    // Only a missing path goes on to the folder check; EACCES on a path component or ENOTDIR, for
    // example, is reported here.
    if (errno != ENOENT) return "cannot use " + Quoted(file) + ": " + std::strerror(errno);
    return NewFileProblem(file);
}

}  // namespace nimbra::cli
