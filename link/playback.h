#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_decoder.h"
#include "link/packet_file_reader.h"
#include "link/run_flags.h"
#include "link/shared_declared_length.h"

namespace nimbra {

class PlaybackView {
  public:
    virtual ~PlaybackView() = default;
    // The file has played to its end; called on the playback thread.
    virtual void PlaybackEnded() = 0;
};

// Replays a packet file through the decoder at a steady pace: a pass every 3 ms takes one byte, and a
// frame with its checksum and end byte takes four passes, so the recording's own timing is not kept.
class Playback {
  public:
    static constexpr std::chrono::milliseconds kPass{3};
    static constexpr int kPassesPerFrame = 4;

    // Publishes each played frame's declared length to declaredLength, as the live assembler does.
    Playback(RunFlags& flags, SharedDeclaredLength& declaredLength, AcquisitionState& state,
             ConsoleOutput& console, PlaybackView& view);
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback();

    // False, with the reason, when the file cannot be opened; nothing is started then.
    bool Start(const std::filesystem::path& file, std::string& error);
    // Ends the playback after its current pass, marks the run stopped and waits for the thread.
    void Stop();
    bool IsPlaying() const { return playing_.load(); }

    std::uint64_t FramesPlayed() const { return framesPlayed_.load(); }
    std::uint64_t OversizeSkipped() const { return oversizeSkipped_.load(); }

  private:
    void Run();
    // Waits the given number of passes; false when the playback was stopped meanwhile.
    bool WaitPasses(int passes);
    void Join();

    RunFlags& flags_;
    SharedDeclaredLength& declaredLength_;
    ConsoleOutput& console_;
    PlaybackView& view_;
    FrameDecoder decoder_;
    PacketFileReader reader_;
    std::atomic<bool> playing_{false};
    std::mutex passMutex_;
    std::condition_variable stopRequested_;
    std::atomic<std::uint64_t> framesPlayed_{0};
    std::atomic<std::uint64_t> oversizeSkipped_{0};
    std::thread thread_;
};

}  // namespace nimbra
