#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/noise/removed_on_interrupt.h"

namespace nimbra::noise {

// Writes a file beside its final name and renames it into place only when every byte was written, so a
// failure (a full disk, a crash, Ctrl-C) never leaves half a file where a script expects a whole one.
// Only regular files are replaced: a symbolic link stays a link and the file it leads to is replaced,
// and a device, FIFO or terminal is written to directly, as is the process's own standard output or
// error (/dev/stdout) whatever it is, and "-", which names standard output. A replaced file keeps its
// permissions; a new one gets the usual ones (0666 less the umask).
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();

    // False, with the reason in Error(), when the file cannot be written. Opening a FIFO waits for its
    // reader, as any program writing to it does.
    bool Open(const std::filesystem::path& path);
    bool Write(const std::string& text);
    // Flushes, closes and renames into place; false, with the reason in Error(), when any step failed.
    bool Commit();
    const std::string& Error() const { return error_; }

  private:
    // Takes a descriptor of the target itself, or -1 with errno set.
    bool WriteTo(int descriptor);
    bool OpenTemporary(const std::filesystem::path& target, const struct stat* replaced);
    void Discard();

    std::filesystem::path path_;    // as the user named it
    std::filesystem::path target_;  // the regular file replaced, path_ with its links followed
    std::string temporary_;         // empty when writing directly
    std::optional<RemovedOnInterrupt> removedOnInterrupt_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

// Writes text as the whole file through a ReplacingFile; the reason when it failed.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace nimbra::noise
