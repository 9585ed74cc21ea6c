#include "link/frame_recorder.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace nimbra {

FrameRecorder::~FrameRecorder() {
    if (file_ != nullptr) CloseFile();
}

void FrameRecorder::Start(const std::filesystem::path& fileName) {
    {
        std::lock_guard lock(mutex_);
        fileName_ = fileName;
    }
    on_.store(true, std::memory_order_release);
}

void FrameRecorder::Stop() {
    on_.store(false, std::memory_order_release);
}

void FrameRecorder::SetWriteFailedHandler(std::function<void(const std::string& reason)> handler) {
    std::lock_guard lock(mutex_);
    writeFailed_ = std::move(handler);
}

void FrameRecorder::OnCompleteFrame(std::span<const std::uint8_t> frame) {
    if (IsOn()) Write(frame);
    // Taken after the write, so that the opening frame describes the stream before this frame.
    stream_.Note(frame);
}

void FrameRecorder::Write(std::span<const std::uint8_t> frame) {
    if (file_ == nullptr) {
        {
            std::lock_guard lock(mutex_);
            openName_ = fileName_;
        }
        file_ = std::fopen(openName_.c_str(), "wb");
        if (file_ == nullptr) {
            openFailures_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        fileOpen_.store(true, std::memory_order_release);
        const std::vector<std::uint8_t> description = stream_.Frame();
        if (!description.empty() && !WriteBytes(description)) return;
    }
    if (WriteBytes(frame)) framesWritten_.fetch_add(1, std::memory_order_relaxed);
}

bool FrameRecorder::WriteBytes(std::span<const std::uint8_t> bytes) {
    // Flushed per frame so that a file is complete on disk as soon as its last frame arrived, even
    // while it stays open until the next byte; a full disk shows at the frame that did not fit.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
        FailWrite(errno);
        return false;
    }
    return true;
}

void FrameRecorder::FailWrite(int errorCode) {
    on_.store(false, std::memory_order_release);
    CloseFile();
    const std::string reason = "Recording stopped: cannot write " + openName_.string() + ": " +
                               (errorCode != 0 ? std::strerror(errorCode) : "the write failed");
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = writeFailed_;
    }
    if (handler) handler(reason);
}

void FrameRecorder::CloseFile() {
    std::fclose(file_);
    file_ = nullptr;
    fileOpen_.store(false, std::memory_order_release);
}

}  // namespace nimbra
