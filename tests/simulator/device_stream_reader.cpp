/*
 * Pulls bytes from the ProgramSide terminal through the program's FrameAssembler into a
 * FrameQueue. It copies each verified payload into payloads_, which only grows. ReadFrames runs
 * ProgramSide::ReadUntil with Take as the callback until enough payloads exist. ReadUntilFrame
 * asks for one more frame at a time and tests each new one. HasRecord walks a payload made of
 * typed, length-prefixed records.
 */
#include "tests/simulator/device_stream_reader.h"

#include <array>

namespace nimbra::sim::testing {

// Take pops frames into a fixed kMaxPayloadBytes buffer and copies only the popped length. It
// returns false once the queue runs dry short of count, which tells ReadUntil to keep reading.
bool DeviceStreamReader::Take(std::span<const std::uint8_t> chunk, std::size_t count) {
    assembler_.Feed(chunk);
    std::array<std::uint8_t, kMaxPayloadBytes> payload{};
    while (payloads_.size() < count) {
        const std::optional<std::size_t> length = queue_.TryPop(payload);
        if (!length) return false;
        payloads_.emplace_back(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(*length));
    }
    return true;
}

bool DeviceStreamReader::ReadFrames(std::size_t count) {
    while (payloads_.size() < count) {
        // An empty chunk first drains frames already queued by an earlier read, so they count
        // before any wait on the terminal.
        if (Take({}, count)) return true;
        const auto take = [&](std::span<const std::uint8_t> chunk) { return Take(chunk, count); };
        if (side_.ReadUntil(take) != ProgramSide::ReadEnd::Satisfied) return false;
    }
    return true;
}

std::optional<std::size_t> DeviceStreamReader::ReadUntilFrame(
    const std::function<bool(const std::vector<std::uint8_t>&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Starting at the first unexamined payload means wanted never sees a frame twice across calls.
    // The deadline is checked between frames, while each ReadFrames can itself wait up to
    // kPatience.
    for (std::size_t index = payloads_.size(); std::chrono::steady_clock::now() < deadline; ++index) {
        if (!ReadFrames(index + 1)) return std::nullopt;
        if (wanted(payloads_[index])) return index;
    }
    return std::nullopt;
}

bool HasRecord(const std::vector<std::uint8_t>& payload, std::uint8_t type) {
    std::size_t position = 0;
    while (position + 3 <= payload.size()) {
        if (payload[position] == type) return true;
        // Each record is a type byte, a big-endian 16-bit length and that many bytes. For example,
        // 05 00 02 aa bb puts the next type byte at position 5. The walk stops once fewer than
        // three bytes remain.
        position += 3 + static_cast<std::size_t>(payload[position + 1] << 8 | payload[position + 2]);
    }
    return false;
}

}  // namespace nimbra::sim::testing
