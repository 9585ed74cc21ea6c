#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nimbra {

// The ring between the serial reader and the assemblers. One slot always stays empty, so it holds at
// most kSlots - 1 bytes. Used by one thread only (the reader fills it and pumps it empty).
class ByteQueue {
  public:
    static constexpr int kSlots = 12288;

    ByteQueue() { Clear(); }

    int Count() const { return (tail_ - head_ + kSlots) % kSlots; }
    bool Push(std::uint8_t byte);
    bool Pop(std::uint8_t& byte);
    // All bytes of one read, or none of them when they would not all fit.
    bool PushAll(std::span<const std::uint8_t> bytes);
    void Clear();

  private:
    std::array<std::uint8_t, kSlots> data_;
    int tail_ = 0;  // index of the last byte written
    int head_ = 0;  // index of the last byte read
};

}  // namespace nimbra
