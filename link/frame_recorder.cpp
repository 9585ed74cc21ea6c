#include "link/frame_recorder.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "link/recording_index.h"

namespace nimbra {

FrameRecorder::~FrameRecorder() {
    if (file_ != nullptr) CloseFile();
}

void FrameRecorder::Start(const std::filesystem::path& fileName) {
    {
        std::lock_guard lock(mutex_);
        fileName_ = fileName;
        progress_ = RecordingProgress{};
        progress_.file = fileName;
    }
    on_.store(true, std::memory_order_release);
}

void FrameRecorder::Stop() {
    on_.store(false, std::memory_order_release);
}

RecordingProgress FrameRecorder::Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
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
    // Taken before any write, so that a slow disk does not shift the frame's time.
    const auto arrived = std::chrono::steady_clock::now();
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
        bytesWritten_ = 0;
        began_ = arrived;
        fileFrames_ = 0;
        const std::vector<std::uint8_t> description = stream_.Frame();
        arrivedMicroseconds_ = 0;
        if (!description.empty() && !WriteFrame(description)) return;
    }
    arrivedMicroseconds_ = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(arrived - began_).count());
    if (!WriteFrame(frame)) return;
    framesWritten_.fetch_add(1, std::memory_order_relaxed);
    ++fileFrames_;
    // Made whole from the file being written: a Start that did not yet close it changed progress_.
    std::lock_guard lock(mutex_);
    progress_ = {
        .file = openName_, .begun = true, .began = began_, .frames = fileFrames_, .bytes = bytesWritten_};
}

bool FrameRecorder::WriteFrame(std::span<const std::uint8_t> frame) {
    if (!WriteBytes(frame)) return false;
    // Created once the recording holds a frame, so that a recording that cannot be written leaves
    // no index behind.
    if (bytesWritten_ == 0) OpenIndex();
    IndexFrame();
    bytesWritten_ += frame.size();
    return true;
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
    if (index_ != nullptr) std::fclose(index_);
    index_ = nullptr;
    std::fclose(file_);
    file_ = nullptr;
    fileOpen_.store(false, std::memory_order_release);
}

void FrameRecorder::OpenIndex() {
    errno = 0;
    index_ = std::fopen(RecordingIndexPath(openName_).c_str(), "wb");
    if (index_ == nullptr) {
        DropIndex(errno);
        return;
    }
    const auto header = EncodeRecordingIndexHeader();
    if (std::fwrite(header.data(), 1, header.size(), index_) != header.size() || std::fflush(index_) != 0)
        DropIndex(errno);
}

void FrameRecorder::IndexFrame() {
    if (index_ == nullptr) return;
    const auto entry = EncodeRecordingIndexEntry({bytesWritten_, arrivedMicroseconds_});
    errno = 0;
    if (std::fwrite(entry.data(), 1, entry.size(), index_) != entry.size() || std::fflush(index_) != 0)
        DropIndex(errno);
}

void FrameRecorder::DropIndex(int errorCode) {
    const std::filesystem::path indexPath = RecordingIndexPath(openName_);
    if (index_ != nullptr) {
        std::fclose(index_);
        index_ = nullptr;
        // An index that stops short of its recording would mislead a player, so none is better.
        std::error_code ignored;
        std::filesystem::remove(indexPath, ignored);
    }
    log_.Log("Recording " + openName_.string() + " goes on without its time index: cannot write " +
             indexPath.string() + ": " + (errorCode != 0 ? std::strerror(errorCode) : "the write failed") +
             "\n");
}

}  // namespace nimbra
