#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <span>

namespace nimbra {

// Copies every complete frame into a packet file while recording is on. Switched on and off from the
// user-interface thread; the file itself is opened, written and closed only by the thread that feeds
// the frame assembler: lazily by the first complete frame after Start, and by the first byte after Stop.
class FrameRecorder {
  public:
    FrameRecorder() = default;
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    ~FrameRecorder();

    void Start(const std::filesystem::path& fileName);
    void Stop();
    bool IsOn() const { return on_.load(std::memory_order_relaxed); }
    bool IsFileOpen() const { return fileOpen_.load(std::memory_order_acquire); }

    // Feeding thread only.
    void OnByte() {
        if (file_ != nullptr && !IsOn()) CloseFile();
    }
    void OnCompleteFrame(std::span<const std::uint8_t> frame);

    std::uint64_t FramesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
    std::uint64_t OpenFailures() const { return openFailures_.load(std::memory_order_relaxed); }

  private:
    void CloseFile();

    std::atomic<bool> on_{false};
    mutable std::mutex nameMutex_;
    std::filesystem::path fileName_;
    std::FILE* file_ = nullptr;
    std::atomic<bool> fileOpen_{false};
    std::atomic<std::uint64_t> framesWritten_{0};
    std::atomic<std::uint64_t> openFailures_{0};
};

}  // namespace nimbra
