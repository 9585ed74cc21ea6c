/*
 * Builds frames in the wire format that FrameAssembler checks and computes the byte sums both
 * sides use. EncodeFrame lays out the start byte, the length, its complement, the payload, the
 * checksum and the end byte. FrameChecksum adds the four length bytes to the payload's SumOfBytes
 * and keeps the low 16 bits.
 */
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
    // Sixteen bytes at a time, added pairwise into eight 16-bit lanes. A step adds at most 2 x 255 to a
    // lane, so 128 steps fit before a lane could overflow; then the lanes are added into sum.
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    constexpr std::size_t kStepsPerRound = 128;
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    std::uint32_t sum = 0;
    while (left >= sizeof(Lanes)) {
        // With 4005 bytes there are 250 full steps, done as one round of 128 and one of 122; the 5
        // remaining bytes are added one at a time.
        const std::size_t steps = std::min(left / sizeof(Lanes), kStepsPerRound);
        Lanes lanes = {};
        for (std::size_t i = 0; i < steps; ++i, next += sizeof(Lanes)) {
            Lanes pairs;
            std::memcpy(&pairs, next, sizeof pairs);
            // Each lane holds two bytes, and masking plus shifting extracts both whatever the
            // host's byte order, so the total does not depend on it.
            lanes += (pairs & 0xFF) + (pairs >> 8);
        }
        left -= steps * sizeof(Lanes);
        for (std::size_t lane = 0; lane < sizeof(Lanes) / sizeof(std::uint16_t); ++lane) sum += lanes[lane];
    }
    for (; left > 0; --left) sum += *next++;
    return sum;
}

std::uint16_t FrameChecksum(std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size();
    // These are the same bytes the assembler sums from index 1: for length 10, 0x00 + 0x0A + 0xFF
    // + 0xF5 = 0x1FE.
    unsigned sum = HighByte(length) + LowByte(length) + static_cast<std::uint8_t>(~HighByte(length)) +
                   static_cast<std::uint8_t>(~LowByte(length));
    sum += SumOfBytes(payload);
    return static_cast<std::uint16_t>(sum);
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size();
    // kMaxPayloadBytes is 2048 minus the 8 overhead bytes; anything longer could not pass the
    // assembler's buffer.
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
