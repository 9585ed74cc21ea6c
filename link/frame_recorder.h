#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "link/console_output.h"
#include "link/stream_description.h"

namespace nimbra {

// How far the recording has come, for the user to see while it runs.
struct RecordingProgress {
    // The file named at Start.
    std::filesystem::path file;
    // Its first frame has arrived and the file is open: `began` is when that frame arrived.
    bool begun = false;
    std::chrono::steady_clock::time_point began;
    // Received frames in the file (the opening frame that describes the stream is not counted), and
    // the file's size.
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    bool operator==(const RecordingProgress&) const = default;
};

// Copies every complete frame into a packet file while recording is on. Switched on and off from the
// user-interface thread; the file itself is opened, written and closed only by the thread that feeds
// the frame assembler: lazily by the first complete frame after Start, and by the first byte after Stop.
// A write that fails (a full disk, a removed drive) ends the recording: the file is closed and the
// write-failed handler says why.
//
// The device gives the array geometry and the panel size once, when it starts streaming. A recording
// that begins later therefore starts with one frame holding the latest of those records seen on the
// stream, so that it decodes on its own as it did live; after it come the frames as received.
//
// Beside the recording goes its time index (link/recording_index.h), one entry per frame written. The
// index only adds to the recording: when it cannot be written it is removed, the log says so once, and
// the recording goes on without it.
class FrameRecorder {
  public:
    FrameRecorder() : log_(processLog_) {}
    explicit FrameRecorder(ConsoleOutput& log) : log_(log) {}
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    ~FrameRecorder();

    void Start(const std::filesystem::path& fileName);
    void Stop();
    bool IsOn() const { return on_.load(std::memory_order_relaxed); }
    bool IsFileOpen() const { return fileOpen_.load(std::memory_order_acquire); }

    // Called once per failed recording, on the feeding thread, with a sentence for the user, e.g.
    // "Recording stopped: cannot write run.dat: No space left on device". Settable from any thread.
    void SetWriteFailedHandler(std::function<void(const std::string& reason)> handler);

    // Feeding thread only.
    void OnByte() {
        if (file_ != nullptr && !IsOn()) CloseFile();
    }
    void OnCompleteFrame(std::span<const std::uint8_t> frame);

    // Received frames that reached the file (the opening frame that describes the stream is not
    // counted); a frame whose write failed is not among them.
    std::uint64_t FramesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
    std::uint64_t OpenFailures() const { return openFailures_.load(std::memory_order_relaxed); }
    // The recording begun by the latest Start; any thread.
    RecordingProgress Progress() const;

  private:
    void Write(std::span<const std::uint8_t> frame);
    bool WriteFrame(std::span<const std::uint8_t> frame);
    bool WriteBytes(std::span<const std::uint8_t> bytes);
    void CloseFile();
    void FailWrite(int errorCode);
    void OpenIndex();
    void IndexFrame();
    void DropIndex(int errorCode);

    ProcessConsoleOutput processLog_;
    ConsoleOutput& log_;

    std::atomic<bool> on_{false};
    mutable std::mutex mutex_;  // guards fileName_, writeFailed_ and progress_
    std::filesystem::path fileName_;
    RecordingProgress progress_;
    std::function<void(const std::string&)> writeFailed_;
    std::FILE* file_ = nullptr;
    std::filesystem::path openName_;  // feeding thread only: the file being written
    // Feeding thread only: the time index of the file being written, when its first frame arrived,
    // when the frame being written arrived, the file's size and the received frames in it.
    std::FILE* index_ = nullptr;
    std::chrono::steady_clock::time_point began_;
    std::uint64_t arrivedMicroseconds_ = 0;
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t fileFrames_ = 0;
    StreamDescription stream_;  // feeding thread only
    std::atomic<bool> fileOpen_{false};
    std::atomic<std::uint64_t> framesWritten_{0};
    std::atomic<std::uint64_t> openFailures_{0};
};

}  // namespace nimbra
