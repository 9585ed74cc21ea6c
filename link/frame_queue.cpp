/*
 * A bounded ring of fixed-size payload slots under one mutex, between the assembler that pushes
 * verified payloads and a decoder that pops them. Push copies a payload and its arrival time into
 * the next free slot, and refuses it when the ring is full or the queue is held. The pops copy the
 * oldest slot out: TryPop at once, WaitPop after waiting on the condition variable. Hold and
 * StartAfresh both drop whatever is queued; Hold then refuses pushes until StartAfresh. Refused
 * and discarded payloads go into separate counters.
 */
#include "link/frame_queue.h"

#include <algorithm>
#include <cassert>

namespace nimbra {

FrameQueue::FrameQueue(std::size_t capacity) : slots_(std::max<std::size_t>(capacity, 1)) {}

bool FrameQueue::Push(std::span<const std::uint8_t> payload) {
    assert(payload.size() <= kMaxPayloadBytes);
    // The time is taken before the lock, so waiting for the lock does not delay the recorded
    // arrival.
    const Clock::time_point arrived = Clock::now();
    {
        std::lock_guard lock(mutex_);
        // A held queue counts refused payloads as stale, and a full one counts them as dropped; in
        // the full case the new payload is lost and the queued ones stay.
        if (held_) {
            staleDiscarded_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        if (size_ == slots_.size()) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Slot& slot = slots_[(first_ + size_) % slots_.size()];
        // The min bounds the copy to a slot even in builds where the assert is compiled out.
        slot.length = std::min(payload.size(), kMaxPayloadBytes);
        slot.arrived = arrived;
        std::copy_n(payload.begin(), slot.length, slot.bytes.begin());
        ++size_;
    }
    arrived_.notify_one();
    return true;
}

void FrameQueue::DiscardQueuedLocked() {
    staleDiscarded_.fetch_add(size_, std::memory_order_relaxed);
    // Resetting first_ to 0 is possible because no slot holds anything after the discard.
    first_ = 0;
    size_ = 0;
}

void FrameQueue::Hold() {
    std::lock_guard lock(mutex_);
    DiscardQueuedLocked();
    held_ = true;
}

void FrameQueue::StartAfresh() {
    std::lock_guard lock(mutex_);
    DiscardQueuedLocked();
    held_ = false;
}

std::size_t FrameQueue::PopLocked(std::span<std::uint8_t> destination, Clock::time_point& arrived) {
    const Slot& slot = slots_[first_];
    // A destination shorter than the payload gets a truncated copy, and the rest of the slot is
    // lost.
    const std::size_t length = std::min(slot.length, destination.size());
    std::copy_n(slot.bytes.begin(), length, destination.begin());
    arrived = slot.arrived;
    first_ = (first_ + 1) % slots_.size();
    --size_;
    return length;
}

std::optional<std::size_t> FrameQueue::TryPop(std::span<std::uint8_t> destination) {
    Clock::time_point ignored;
    return TryPop(destination, ignored);
}

std::optional<std::size_t> FrameQueue::WaitPop(std::span<std::uint8_t> destination,
                                               std::chrono::milliseconds timeout) {
    Clock::time_point ignored;
    return WaitPop(destination, timeout, ignored);
}

std::optional<std::size_t> FrameQueue::TryPop(std::span<std::uint8_t> destination,
                                              Clock::time_point& arrived) {
    std::lock_guard lock(mutex_);
    if (size_ == 0) return std::nullopt;
    return PopLocked(destination, arrived);
}

std::optional<std::size_t> FrameQueue::WaitPop(std::span<std::uint8_t> destination,
                                               std::chrono::milliseconds timeout,
                                               Clock::time_point& arrived) {
    // A zero or negative timeout turns the call into a non-blocking TryPop.
    if (timeout <= std::chrono::milliseconds::zero()) return TryPop(destination, arrived);
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns false only when the time ran out with the queue still
    // empty.
    if (!arrived_.wait_for(lock, timeout, [this] { return size_ > 0; })) return std::nullopt;
    return PopLocked(destination, arrived);
}

std::size_t FrameQueue::Size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

}  // namespace nimbra
