/*
 * Records which file a path names and which version of it this is (device, inode, size and
 * modification time in nanoseconds), either from the path alone or together with the file's whole
 * contents. StampOfFile stats the path afresh. ReadStampedFile takes its stamp with fstat on the
 * descriptor it reads through, so the stamp and the text describe the same file even if the path
 * is renamed over meanwhile. Both give nothing for anything but a regular file.
 */
#include "settings/file_stamp.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

FileStamp FileStamp::From(const struct stat& status) {
    // The seconds are widened to 64 bits before scaling: tv_sec 2 and tv_nsec 500 give
    // 2'000'000'500.
    return FileStamp{
        .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedNs =
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
    };
}

std::chrono::system_clock::time_point FileStamp::Modified() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(modifiedNs)));
}

std::optional<FileStamp> StampOfFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileStamp::From(status);
}

std::optional<StampedText> ReadStampedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<StampedText> result;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        result.emplace(StampedText{.text = {}, .stamp = FileStamp::From(status)});
        char buffer[4096];
        for (;;) {
            // A read cut short by a signal is tried again; any other error drops the text read so
            // far, so no partial contents come back.
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                result->text.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0) {
                break;
            } else if (errno != EINTR) {
                result.reset();
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

}  // namespace nimbra
