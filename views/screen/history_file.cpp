#include "views/screen/history_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace nimbra {

namespace {

// strerror_r rather than strerror: other threads may be reporting their own errors meanwhile.
std::string ErrorText(int error) {
    std::array<char, 256> buffer{};
    return ::strerror_r(error, buffer.data(), buffer.size());
}

}  // namespace

std::string HistoryFileName(const std::tm& localTime) {
    std::array<char, 64> name{};
    const std::size_t length =
        std::strftime(name.data(), name.size(), "History[%y%m%d_%H%M%S].csv", &localTime);
    return {name.data(), length};
}

std::string HistoryFileLine(const HistoryRecord& record) {
    std::string line = record.time;
    for (const std::string* field :
         {&record.touchCount, &record.x, &record.y, &record.event, &record.state}) {
        line += '\t';
        line += *field;
    }
    line += "\t\n";
    return line;
}

HistoryFile::~HistoryFile() {
    CloseLocked();
}

std::optional<std::string> HistoryFile::Open(const std::filesystem::path& folder, const std::tm& localTime) {
    std::lock_guard lock(mutex_);
    CloseLocked();
    path_ = folder / HistoryFileName(localTime);
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        return "The history file " + path_.string() + " could not be created: " + ErrorText(errno) + ".";
    }
    if (auto failure = WriteLocked(kHistoryFileHeader)) {
        CloseLocked();
        return "The history file " + path_.string() + " could not be written: " + *failure + ".";
    }
    return std::nullopt;
}

void HistoryFile::Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

bool HistoryFile::IsOpen() const {
    std::lock_guard lock(mutex_);
    return descriptor_ >= 0;
}

std::filesystem::path HistoryFile::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::optional<std::string> HistoryFile::Append(const HistoryRecord& record) {
    const std::string line = HistoryFileLine(record);
    std::lock_guard lock(mutex_);
    if (descriptor_ < 0) return std::nullopt;
    if (auto failure = WriteLocked(line)) {
        CloseLocked();
        return "Writing to the history file " + path_.string() + " failed: " + *failure +
               ". The file is closed.";
    }
    return std::nullopt;
}

void HistoryFile::CloseLocked() {
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    descriptor_ = -1;
}

std::optional<std::string> HistoryFile::WriteLocked(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

}  // namespace nimbra
