#include "link/frame_format.h"

#include <algorithm>
#include <cstring>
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

std::uint32_t SumOfBytes(std::span<const std::uint8_t> bytes) {
    // Eight bytes at a time, added pairwise into four 16-bit lanes. A word adds at most 2 x 255 to a lane,
    // so 128 words fit before a lane could carry into the next one; then the lanes are folded into sum.
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    constexpr std::uint64_t kEvenHalves = 0x0000FFFF0000FFFF;
    constexpr std::size_t kWordsPerRound = 128;
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    std::uint32_t sum = 0;
    while (left >= sizeof(std::uint64_t)) {
        const std::size_t words = std::min(left / sizeof(std::uint64_t), kWordsPerRound);
        std::uint64_t lanes = 0;
        for (std::size_t i = 0; i < words; ++i, next += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, next, sizeof word);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        left -= words * sizeof(std::uint64_t);
        lanes = (lanes & kEvenHalves) + ((lanes >> 16) & kEvenHalves);
        sum += static_cast<std::uint32_t>(lanes) + static_cast<std::uint32_t>(lanes >> 32);
    }
    for (; left > 0; --left) sum += *next++;
    return sum;
}

std::uint16_t FrameChecksum(std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size();
    unsigned sum = HighByte(length) + LowByte(length) + static_cast<std::uint8_t>(~HighByte(length)) +
                   static_cast<std::uint8_t>(~LowByte(length));
    sum += SumOfBytes(payload);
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
