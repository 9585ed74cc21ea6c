#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/simulator/raw_array_model.h"
#include "tools/simulator/simulator_options.h"
#include "tools/simulator/uart_frame_payloads.h"

namespace nimbra::sim {

// The touch controller in UART mode: idle until "r", then a stream of frames that opens with an
// introduction and goes on with measurements of the gesture script. Another "r" keeps the stream
// going and repeats the introduction, so a program that starts a new run learns the geometry again.
class UartStream {
  public:
    explicit UartStream(const SimulatorOptions& options);

    // Takes one received byte; the command letter when it was one.
    std::optional<char> Receive(std::uint8_t byte);

    bool Streaming() const { return streaming_; }

    // The next complete frame to send, scriptTime into the gesture script.
    std::vector<std::uint8_t> NextFrame(std::chrono::nanoseconds scriptTime);
    std::uint32_t NextSequence() const { return nextSequence_; }
    // A fixed finger waiting for its landing time lands now.
    void LandFingerNow() { options_.fingerLands = std::chrono::nanoseconds(0); }

  private:
    ArrayShape shape_;
    bool touch3D_;
    RawArrayModel array_;
    SimulatorOptions options_;
    bool streaming_ = false;
    bool introductionDue_ = false;
    std::uint32_t nextSequence_ = 0;
};

}  // namespace nimbra::sim
