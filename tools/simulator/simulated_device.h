#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/simulator/pseudo_terminal.h"
#include "tools/simulator/simulator_options.h"

namespace nimbra::sim {

// A touch controller (UART mode) or a serial-to-I2C bridge board with its touch controller (bridge
// mode) behind a pseudo-terminal, for trying the program without hardware and for tests. One thread
// of its own reads what the program sends and writes frames or replies.
//
// Start and Stop belong to the thread that owns the device; the observers may be called from any
// thread at any time.
class SimulatedDevice {
  public:
    explicit SimulatedDevice(SimulatorOptions options = {});
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Opens a new pseudo-terminal and starts the device; false, with the reason in error, when the
    // options are unusable, the terminal cannot be opened or the device already runs.
    bool Start(std::string& error);
    // Ends the device's thread and closes its side: the program's reads then fail as they do when a
    // USB adapter is unplugged. Counters and received commands stay readable.
    void Stop();
    bool Running() const { return running_.load(); }

    // The path the program opens (/dev/pts/N); empty while the device is not running.
    std::string DevicePath() const;

    // Bridge mode: read and record commands, but answer none (a bridge that has hung).
    void SetSilent(bool silent) { silent_.store(silent); }

    // A fixed finger still waiting for its landing time lands with the next frame or reply, for
    // a test that lands it when the program asks for a touch.
    void LandFingerNow() { landFinger_.store(true); }

    // The baud rate the program set its end of the terminal to, as last seen when bytes arrived; 0
    // before. Bridge replies take as long as ten bits a byte at this rate would (the UART stream is
    // paced by its own options instead).
    int LineBaudRate() const { return lineBaudRate_.load(); }

    std::uint64_t FramesSent() const { return framesSent_.load(); }
    std::uint64_t RepliesSent() const { return repliesSent_.load(); }
    std::uint64_t BytesSent() const { return bytesSent_.load(); }
    // Frames that were due but not made because the program had stopped reading.
    std::uint64_t FramesHeldBack() const { return framesHeldBack_.load(); }
    // Number of the last frame whose last byte went out.
    std::optional<std::uint32_t> LastSequence() const;

    // Commands received, oldest first: whole command texts in bridge mode, the one-letter commands
    // in UART mode. Only the latest kKeptCommands are kept. A command is recorded before its reply
    // goes out, so whoever has the reply finds the command here; the counters above follow the
    // write, a moment after the bytes reached the terminal.
    std::vector<std::string> ReceivedCommands() const;
    static constexpr std::size_t kKeptCommands = 4096;

  private:
    void Run();
    void Record(std::vector<std::string>& commands);

    const SimulatorOptions options_;
    PseudoTerminal terminal_;
    int wakeFd_ = -1;
    std::thread thread_;

    std::atomic<bool> running_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> landFinger_{false};
    std::atomic<int> lineBaudRate_{0};
    std::atomic<std::uint64_t> framesSent_{0};
    std::atomic<std::uint64_t> repliesSent_{0};
    std::atomic<std::uint64_t> bytesSent_{0};
    std::atomic<std::uint64_t> framesHeldBack_{0};
    std::atomic<std::int64_t> lastSequence_{-1};

    mutable std::mutex mutex_;
    std::string devicePath_;
    std::vector<std::string> commands_;
};

}  // namespace nimbra::sim
