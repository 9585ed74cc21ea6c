/*
 * Holds a fixed byte ring in which head_ and tail_ point at the last byte read and the last byte
 * written. Equal indexes mean the ring is empty, so it counts as full one byte early.
 */
#include "link/byte_queue.h"

namespace nimbra {

bool ByteQueue::Push(std::uint8_t byte) {
    if (Count() == kSlots - 1) return false;
    // The index moves first and then the byte is written, because tail_ marks the last byte
    // written rather than the next free slot.
    tail_ = (tail_ + 1) % kSlots;
    data_[tail_] = byte;
    return true;
}

bool ByteQueue::Pop(std::uint8_t& byte) {
    if (Count() == 0) return false;
    head_ = (head_ + 1) % kSlots;
    byte = data_[head_];
    return true;
}

bool ByteQueue::PushAll(std::span<const std::uint8_t> bytes) {
    // The free room is kSlots - 1 - Count. An empty ring therefore takes 12287 bytes, because
    // 12288 <= 12287 is false, but refuses 12288.
    if (static_cast<std::size_t>(kSlots - Count()) <= bytes.size()) return false;
    for (std::uint8_t byte : bytes) Push(byte);
    return true;
}

void ByteQueue::Clear() {
    head_ = 0;
    tail_ = 0;
    // Zeroing the storage is not needed for correctness; the reset indexes alone empty the ring.
    data_.fill(0);
}

}  // namespace nimbra
