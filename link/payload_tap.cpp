#include "link/payload_tap.h"

#include <algorithm>

#include "link/frame_format.h"

namespace nimbra {

PayloadTap::PayloadTap(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {
    for (TappedPayload& slot : ring_) slot.bytes.reserve(kMaxPayloadBytes);
}

void PayloadTap::Publish(std::span<const std::uint8_t> payload,
                         std::chrono::steady_clock::time_point arrived) {
    payload = payload.first(std::min(payload.size(), kMaxPayloadBytes));
    {
        std::lock_guard lock(mutex_);
        if (waiting_ == ring_.size()) {
            // The oldest goes; the count of those dropped before it passes to the one after it.
            const std::uint64_t lost = ring_[first_].droppedBefore + 1;
            first_ = (first_ + 1) % ring_.size();
            --waiting_;
            if (waiting_ == 0) {
                droppedBeforeNext_ += lost;
            } else {
                ring_[first_].droppedBefore += lost;
            }
        }
        TappedPayload& slot = ring_[(first_ + waiting_) % ring_.size()];
        slot.arrived = arrived;
        slot.bytes.assign(payload.begin(), payload.end());
        slot.droppedBefore = droppedBeforeNext_;
        droppedBeforeNext_ = 0;
        ++waiting_;
    }
    arrived_.notify_one();
}

void PayloadTap::Take(std::vector<TappedPayload>& payloads, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, wait, [this] { return waiting_ > 0 || woken_; });
    woken_ = false;
    payloads.resize(waiting_);
    for (TappedPayload& payload : payloads) {
        const TappedPayload& slot = ring_[first_];
        payload.arrived = slot.arrived;
        payload.bytes.assign(slot.bytes.begin(), slot.bytes.end());
        payload.droppedBefore = slot.droppedBefore;
        first_ = (first_ + 1) % ring_.size();
    }
    waiting_ = 0;
}

void PayloadTap::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    arrived_.notify_one();
}

}  // namespace nimbra
