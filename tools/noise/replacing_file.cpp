#include "tools/noise/replacing_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nimbra::noise {

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Open(const std::filesystem::path& path) {
    Discard();
    path_ = path;
    temporary_ = path.string() + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary_.data());
    if (descriptor < 0) {
        error_ = "cannot write '" + path.string() + "': " + std::strerror(errno);
        temporary_.clear();
        return false;
    }
    file_ = ::fdopen(descriptor, "wb");
    if (!file_) {
        error_ = "cannot write '" + path.string() + "': " + std::strerror(errno);
        ::close(descriptor);
        Discard();
        return false;
    }
    failed_ = false;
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
    // mkstemp makes the file readable by its owner only; a report is an ordinary file.
    std::error_code ignored;
    std::filesystem::permissions(temporary_,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ignored);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = "cannot write '" + path_.string() + "': " + std::strerror(errno);
        Discard();
        return false;
    }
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
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
}

}  // namespace nimbra::noise
