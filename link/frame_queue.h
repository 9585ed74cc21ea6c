#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "link/frame_format.h"

namespace nimbra {

// Verified frame payloads on their way from the reader to the decoder. Bounded and allocation-free
// after construction: a full queue refuses the new frame and counts it as dropped.
//
// While a run is paused the queue is held: frames that arrive then are out of date by the time the run
// goes on, so they are discarded rather than decoded in a burst at RESTART. Discarded frames are
// counted apart from dropped ones, as nothing went wrong with them.
class FrameQueue {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit FrameQueue(std::size_t capacity = kDefaultCapacity);

    // False (and the frame counted as dropped, or as stale while held) when the frame is not queued.
    // The frame is stamped with the time it is pushed, which is when its last byte was assembled.
    bool Push(std::span<const std::uint8_t> payload);

    // Discards the queued frames as stale and every frame that arrives until StartAfresh.
    void Hold();
    // Discards the queued frames as stale and ends a hold: frames from now on are live.
    void StartAfresh();
    std::uint64_t StaleDiscarded() const { return staleDiscarded_.load(std::memory_order_relaxed); }

    // Copies the oldest payload to destination (at least kMaxPayloadBytes long) and returns its length;
    // nothing when the queue is empty.
    std::optional<std::size_t> TryPop(std::span<std::uint8_t> destination);
    // As TryPop, waiting up to timeout for a frame to arrive.
    std::optional<std::size_t> WaitPop(std::span<std::uint8_t> destination,
                                       std::chrono::milliseconds timeout);
    // As above, also giving the time the frame was pushed.
    std::optional<std::size_t> TryPop(std::span<std::uint8_t> destination, Clock::time_point& arrived);
    std::optional<std::size_t> WaitPop(std::span<std::uint8_t> destination, std::chrono::milliseconds timeout,
                                       Clock::time_point& arrived);

    std::size_t Size() const;
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    struct Slot {
        std::size_t length = 0;
        Clock::time_point arrived;
        std::array<std::uint8_t, kMaxPayloadBytes> bytes{};
    };

    std::size_t PopLocked(std::span<std::uint8_t> destination, Clock::time_point& arrived);
    void DiscardQueuedLocked();

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Slot> slots_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    bool held_ = false;
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> staleDiscarded_{0};
};

}  // namespace nimbra
