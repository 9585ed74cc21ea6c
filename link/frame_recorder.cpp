#include "link/frame_recorder.h"

namespace nimbra {

FrameRecorder::~FrameRecorder() {
    if (file_ != nullptr) CloseFile();
}

void FrameRecorder::Start(const std::filesystem::path& fileName) {
    {
        std::lock_guard lock(nameMutex_);
        fileName_ = fileName;
    }
    on_.store(true, std::memory_order_release);
}

void FrameRecorder::Stop() {
    on_.store(false, std::memory_order_release);
}

void FrameRecorder::OnCompleteFrame(std::span<const std::uint8_t> frame) {
    if (!IsOn()) return;
    if (file_ == nullptr) {
        std::filesystem::path name;
        {
            std::lock_guard lock(nameMutex_);
            name = fileName_;
        }
        file_ = std::fopen(name.c_str(), "wb");
        if (file_ == nullptr) {
            openFailures_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        fileOpen_.store(true, std::memory_order_release);
    }
    // Flushed per frame so that a file is complete on disk as soon as its last frame arrived, even
    // while it stays open until the next byte.
    std::fwrite(frame.data(), 1, frame.size(), file_);
    std::fflush(file_);
    framesWritten_.fetch_add(1, std::memory_order_relaxed);
}

void FrameRecorder::CloseFile() {
    std::fclose(file_);
    file_ = nullptr;
    fileOpen_.store(false, std::memory_order_release);
}

}  // namespace nimbra
