#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nimbra {

// A device frame on the wire: 01, length (2, big-endian), complement of the length (2), payload,
// checksum (2, big-endian: the sum of the length bytes, their complement and the payload), 04.
inline constexpr std::uint8_t kFrameStartByte = 0x01;
inline constexpr std::uint8_t kFrameEndByte = 0x04;
inline constexpr std::size_t kFrameHeaderBytes = 5;
inline constexpr std::size_t kFrameOverheadBytes = 8;
inline constexpr std::size_t kMaxFrameBytes = 2048;
inline constexpr std::size_t kMaxPayloadBytes = kMaxFrameBytes - kFrameOverheadBytes;

// The sum of the bytes, modulo 2^32; several bytes at a time, without a branch per byte.
std::uint32_t SumOfBytes(std::span<const std::uint8_t> bytes);

// Checksum of a frame with this payload (length bytes, their complement and the payload, modulo 65536).
std::uint16_t FrameChecksum(std::span<const std::uint8_t> payload);

// The complete frame for a payload of at most kMaxPayloadBytes bytes.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> payload);

}  // namespace nimbra
