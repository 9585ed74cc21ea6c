#include "link/frame_format.h"

#include <stdexcept>

namespace nimbra {

namespace {
std::uint8_t HighByte(std::size_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
std::uint8_t LowByte(std::size_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
}  // namespace

std::uint16_t FrameChecksum(std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size();
    unsigned sum = HighByte(length) + LowByte(length) + static_cast<std::uint8_t>(~HighByte(length)) +
                   static_cast<std::uint8_t>(~LowByte(length));
    for (std::uint8_t byte : payload) sum += byte;
    return static_cast<std::uint16_t>(sum);
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size();
    if (length > kMaxPayloadBytes) throw std::length_error("frame payload longer than 2040 bytes");
    const std::uint16_t checksum = FrameChecksum(payload);
    std::vector<std::uint8_t> frame;
    frame.reserve(length + kFrameOverheadBytes);
    frame.push_back(kFrameStartByte);
    frame.push_back(HighByte(length));
    frame.push_back(LowByte(length));
    frame.push_back(static_cast<std::uint8_t>(~HighByte(length)));
    frame.push_back(static_cast<std::uint8_t>(~LowByte(length)));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(HighByte(checksum));
    frame.push_back(LowByte(checksum));
    frame.push_back(kFrameEndByte);
    return frame;
}

}  // namespace nimbra
