#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace nimbra {

// A ring of fixed size between a thread that must never wait (a decoder) and one listener that takes
// everything waiting. When the listener falls a whole ring behind, the oldest entries are dropped and
// counted. Entries are filled and copied in place, so their buffers are reused and neither side
// allocates once the slots have held entries of full size.
template <typename Entry>
class DroppingRing {
  public:
    explicit DroppingRing(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

    // Runs `prepare` on every slot once, for a ring that reserves its buffers up front.
    template <typename Prepare>
    void PrepareSlots(Prepare&& prepare) {
        std::lock_guard lock(mutex_);
        for (Entry& slot : ring_) prepare(slot);
    }

    // `fill(slot)` writes the new entry into its slot. When the ring is full the oldest entry goes first,
    // after `dropOldest(oldest, next)` has seen it (next is the entry after it, nullptr when none waits).
    template <typename DropOldest, typename Fill>
    void Push(DropOldest&& dropOldest, Fill&& fill) {
        {
            std::lock_guard lock(mutex_);
            if (waiting_ == ring_.size()) {
                Entry& oldest = ring_[first_];
                first_ = (first_ + 1) % ring_.size();
                --waiting_;
                dropOldest(oldest, waiting_ == 0 ? nullptr : &ring_[first_]);
                ++dropped_;
            }
            fill(ring_[(first_ + waiting_) % ring_.size()]);
            ++waiting_;
        }
        arrived_.notify_one();
    }
    template <typename Fill>
    void Push(Fill&& fill) {
        Push([](const Entry&, const Entry*) {}, std::forward<Fill>(fill));
    }

    // Replaces `entries` with every entry waiting, oldest first, through `copy(slot, entry)`, waiting up
    // to `wait` for the first when none is. Returns how many were dropped since the last take.
    template <typename Copy>
    std::uint64_t Take(std::vector<Entry>& entries, std::chrono::milliseconds wait, Copy&& copy) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, wait, [this] { return waiting_ > 0 || woken_; });
        woken_ = false;
        entries.resize(waiting_);
        for (Entry& entry : entries) {
            copy(static_cast<const Entry&>(ring_[first_]), entry);
            first_ = (first_ + 1) % ring_.size();
        }
        waiting_ = 0;
        const std::uint64_t dropped = dropped_;
        dropped_ = 0;
        return dropped;
    }

    // Ends a Take that is waiting, for a listener that is stopping.
    void Wake() {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        arrived_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Entry> ring_;
    std::size_t first_ = 0;
    std::size_t waiting_ = 0;
    std::uint64_t dropped_ = 0;
    bool woken_ = false;
};

}  // namespace nimbra
