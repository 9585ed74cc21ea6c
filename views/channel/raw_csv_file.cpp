/*
 * Writes the channel view's raw CSV file. Header and row texts are built without the lock, while
 * RawCsvFile's open, close, append and error calls share mutex_, so AppendRow on the update thread
 * never writes into a file being closed. A failed append closes the file and keeps its reason in
 * writeError_ until TakeWriteError takes it. Open keeps there, too, the reason an earlier file
 * failed to close.
 */
#include "views/channel/raw_csv_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "views/channel/channel_pass.h"

namespace nimbra {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// std::strerror may share one buffer between threads; the error category's message does not.
std::string SystemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string WriteFailure(const std::filesystem::path& path, int error) {
    return "Cannot write to " + path.string() + ": " + SystemReason(error);
}

}  // namespace

std::string RawCsvHeader() {
    std::string header;
    // Each "chNN," name is five characters.
    header.reserve(kChannelCount * 5 + kLineEnd.size());
    char name[16];
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const int length = std::snprintf(name, sizeof name, "ch%02d,", channel);
        header.append(name, static_cast<std::size_t>(length));
    }
    header.append(kLineEnd);
    return header;
}

std::string RawCsvRow(std::span<const std::int32_t> values) {
    std::string row;
    // An int32 with its sign and comma fits in 12 characters: "-2147483648," is exactly 12.
    row.reserve(values.size() * 12 + kLineEnd.size());
    char number[16];
    for (const std::int32_t value : values) {
        const int length = std::snprintf(number, sizeof number, "%d,", value);
        row.append(number, static_cast<std::size_t>(length));
    }
    row.append(kLineEnd);
    return row;
}

RawCsvFile::~RawCsvFile() {
    std::string ignored;
    Close(ignored);
}

bool RawCsvFile::Open(const std::filesystem::path& path, std::string& error) {
    // A file still open is closed first; should its last writes fail, TakeWriteError tells it.
    if (std::string previousError; !Close(previousError)) {
        // Close has already released the lock, so it is taken again here to store the reason.
        const std::lock_guard lock(mutex_);
        writeError_ = previousError;
    }

    // Binary, so that the line ends are written as they are.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "Cannot create " + path.string() + ": " + SystemReason(errno);
        return false;
    }
    const std::string header = RawCsvHeader();
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        error = WriteFailure(path, errno);
        // A failed header write closes the new file, so the object stays closed.
        std::fclose(file);
        return false;
    }

    const std::lock_guard lock(mutex_);
    file_ = file;
    path_ = path;
    return true;
}

bool RawCsvFile::Close(std::string& error) {
    const std::lock_guard lock(mutex_);
    if (file_ == nullptr) return true;
    const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // errno is saved right after each call, because the next call may overwrite it.
    const int flushError = errno;
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    file_ = nullptr;
    if (flushed && closed) return true;
    // The flush's error is reported when both failed, since it came first.
    error = WriteFailure(path_, flushed ? closeError : flushError);
    return false;
}

bool RawCsvFile::IsOpen() const {
    const std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void RawCsvFile::AppendRow(std::span<const std::int32_t> values) {
    // The row is formatted before the lock is taken, so the lock covers only the write.
    const std::string row = RawCsvRow(values);
    const std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    // ferror also catches an error left by an earlier buffered write.
    if (std::fwrite(row.data(), 1, row.size(), file_) == row.size() && std::ferror(file_) == 0) return;
    writeError_ = WriteFailure(path_, errno);
    std::fclose(file_);
    file_ = nullptr;
}

std::string RawCsvFile::TakeWriteError() {
    const std::lock_guard lock(mutex_);
    std::string error;
    // The swap empties writeError_, so each reason is given only once.
    error.swap(writeError_);
    return error;
}

}  // namespace nimbra
