#include "views/screen/history_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace nimbra {

namespace {

// strerror_r rather than strerror: other threads may be reporting their own errors meanwhile.
std::string ErrorText(int error) {
    std::array<char, 256> buffer{};
    return ::strerror_r(error, buffer.data(), buffer.size());
}

// Writes all of text; the reason otherwise.
std::optional<std::string> WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

}  // namespace

std::string HistoryFileName(const std::tm& localTime, int copy) {
    std::array<char, 64> name{};
    const std::size_t length = std::strftime(name.data(), name.size(), "History[%y%m%d_%H%M%S]", &localTime);
    std::string text(name.data(), length);
    if (copy > 1) text += "-" + std::to_string(copy);
    return text + ".csv";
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
    std::lock_guard write(writeMutex_);
    FlushLocked();
    CloseLocked();
}

std::optional<std::string> HistoryFile::Open(const std::filesystem::path& folder, const std::tm& localTime) {
    std::lock_guard write(writeMutex_);
    // The last lines of the file being closed that could not be written are told by the next Flush().
    untoldFailure_ = FlushLocked();
    CloseLocked();

    std::filesystem::path path;
    int descriptor = -1;
    int error = EEXIST;
    // O_EXCL: a file of the name, whoever made it and whatever it is (a symlink too), is left alone.
    for (int copy = 1; copy <= kMostCopies && error == EEXIST; ++copy) {
        path = folder / HistoryFileName(localTime, copy);
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = descriptor < 0 ? errno : 0;
    }
    {
        std::lock_guard lock(mutex_);
        path_ = path;
    }
    if (descriptor < 0) {
        if (error == EEXIST) {
            return "The history file " + (folder / HistoryFileName(localTime)).string() +
                   " could not be created: that name and the next " + std::to_string(kMostCopies - 1) +
                   " are taken.";
        }
        return "The history file " + path.string() + " could not be created: " + ErrorText(error) + ".";
    }
    if (auto failure = WriteAll(descriptor, kHistoryFileHeader)) {
        ::close(descriptor);
        // Made a moment ago by this call and holding no record: nothing of the user's is lost.
        ::unlink(path.c_str());
        return "The history file " + path.string() + " could not be written: " + *failure + ".";
    }
    std::lock_guard lock(mutex_);
    descriptor_ = descriptor;
    return std::nullopt;
}

std::optional<std::string> HistoryFile::Close() {
    std::lock_guard write(writeMutex_);
    std::optional<std::string> failure = FlushLocked();
    CloseLocked();
    return failure;
}

bool HistoryFile::IsOpen() const {
    std::lock_guard lock(mutex_);
    return descriptor_ >= 0;
}

std::filesystem::path HistoryFile::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void HistoryFile::Append(const HistoryRecord& record) {
    std::string line = HistoryFileLine(record);
    std::lock_guard lock(mutex_);
    if (descriptor_ < 0) return;
    kept_ += line;
}

std::optional<std::string> HistoryFile::Flush() {
    std::lock_guard write(writeMutex_);
    return FlushLocked();
}

std::optional<std::string> HistoryFile::FlushLocked() {
    std::optional<std::string> failure = std::exchange(untoldFailure_, std::nullopt);
    std::string lines;
    int descriptor = -1;
    std::filesystem::path path;
    {
        std::lock_guard lock(mutex_);
        lines.swap(kept_);
        descriptor = descriptor_;
        path = path_;
    }
    if (descriptor < 0 || lines.empty()) return failure;
    // Only this thread writes, opens or closes now; Append() goes on keeping lines meanwhile.
    if (auto writeFailure = WriteAll(descriptor, lines)) {
        CloseLocked();
        return (failure ? *failure + " " : std::string()) + "Writing to the history file " + path.string() +
               " failed: " + *writeFailure + ". The file is closed.";
    }
    return failure;
}

void HistoryFile::CloseLocked() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    descriptor_ = -1;
}

}  // namespace nimbra
