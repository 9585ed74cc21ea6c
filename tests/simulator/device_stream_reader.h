#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "link/frame_assembler.h"
#include "link/frame_queue.h"
#include "tests/simulator/program_side.h"

namespace nimbra::sim::testing {

// Collects the frames a device streams, verified the way the program verifies them.
class DeviceStreamReader {
  public:
    explicit DeviceStreamReader(ProgramSide& side) : side_(side) {}

    // Reads until count frames have arrived in all; false when the stream stalls or hangs up first.
    bool ReadFrames(std::size_t count);
    // Reads until a frame arrives that wanted picks; its index in Payloads, or none when none did
    // within the patience of the tests.
    std::optional<std::size_t> ReadUntilFrame(
        const std::function<bool(const std::vector<std::uint8_t>&)>& wanted);
    const std::vector<std::vector<std::uint8_t>>& Payloads() const { return payloads_; }
    const FramingCounters& Counters() const { return assembler_.Counters(); }

  private:
    bool Take(std::span<const std::uint8_t> chunk, std::size_t count);

    ProgramSide& side_;
    FrameQueue queue_;
    FrameAssembler assembler_{queue_};
    std::vector<std::vector<std::uint8_t>> payloads_;
};

// Whether the payload holds a record of this type.
bool HasRecord(const std::vector<std::uint8_t>& payload, std::uint8_t type);

}  // namespace nimbra::sim::testing
