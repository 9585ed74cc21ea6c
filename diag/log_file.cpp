/*
 * Keeps one append-mode log file in a NIMBRA_LOG folder under the given base folder, named after
 * the local time of opening. Open builds the path, opens the file and hands both to Replace, which
 * closes any earlier file under the lock. Close and the destructor also go through Replace, so
 * Write and the getters never see a handle that another thread has closed.
 */
#include "diag/log_file.h"

#include <system_error>
#include <utility>

#include "diag/console_log.h"

namespace nimbra::diag {
namespace {

constexpr const char* kLogFolderName = "NIMBRA_LOG";

// Returns an empty path when local time cannot be worked out, the month is out of range, or the
// folder is not a directory.
std::filesystem::path LogFilePathFor(const std::filesystem::path& baseFolder, std::time_t now) {
    std::tm localTime{};
    if (localtime_r(&now, &localTime) == nullptr) return {};
    const std::string name = LogFileName(localTime);
    if (name.empty()) return {};

    const std::filesystem::path folder = baseFolder / kLogFolderName;
    std::error_code error;
    // The error is left unchecked on purpose: a folder that already exists is fine, and the
    // is_directory check below decides.
    std::filesystem::create_directory(folder, error);
    if (!std::filesystem::is_directory(folder, error)) return {};
    return folder / name;
}

}  // namespace

LogFile::~LogFile() {
    Close();
}

bool LogFile::Open(const std::filesystem::path& baseFolder, std::time_t now) {
    std::filesystem::path path = LogFilePathFor(baseFolder, now);
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    // A failed Open still goes through Replace, so the earlier file is closed and Path() becomes
    // empty.
    if (file == nullptr) path.clear();
    Replace(file, std::move(path));
    return file != nullptr;
}

void LogFile::Close() {
    Replace(nullptr, {});
}

bool LogFile::IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

std::filesystem::path LogFile::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void LogFile::Write(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    // Flushed at once so that the file holds every line up to a crash and can be followed while open.
    std::fflush(file_);
}

// Closing the old handle and storing the new one happen under the same lock that Write holds, so a
// write never reaches a closed file.
void LogFile::Replace(std::FILE* file, std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = file;
    path_ = std::move(path);
}

}  // namespace nimbra::diag
