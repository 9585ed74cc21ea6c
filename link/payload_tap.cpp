/*
 * Fills and drains a dropping ring of payload copies, carrying each count of dropped payloads
 * forward so the listener learns of a gap at the payload that follows it.
 */
#include "link/payload_tap.h"

#include <algorithm>

#include "link/frame_format.h"

namespace nimbra {

PayloadTap::PayloadTap(std::size_t capacity) : ring_(capacity) {
    // Reserving full-size buffers up front means assigning a payload into a slot does not
    // allocate.
    ring_.PrepareSlots([](TappedPayload& slot) { slot.bytes.reserve(kMaxPayloadBytes); });
}

void PayloadTap::Publish(std::span<const std::uint8_t> payload,
                         std::chrono::steady_clock::time_point arrived) {
    // Longer payloads are cut short, so the reserved capacity always suffices.
    payload = payload.first(std::min(payload.size(), kMaxPayloadBytes));
    ring_.Push(
        // The oldest goes; the count of those dropped before it passes to the one after it.
        [this](const TappedPayload& oldest, TappedPayload* next) {
            // The dropped payload passes on its own earlier losses plus itself: dropping one whose
            // droppedBefore is 2 adds 3 to the next.
            const std::uint64_t lost = oldest.droppedBefore + 1;
            if (next == nullptr) {
                droppedBeforeNext_ += lost;
            } else {
                next->droppedBefore += lost;
            }
        },
        [&](TappedPayload& slot) {
            slot.arrived = arrived;
            slot.bytes.assign(payload.begin(), payload.end());
            // Losses noted while no payload waited after the dropped one are given to this new
            // payload, then reset.
            slot.droppedBefore = droppedBeforeNext_;
            droppedBeforeNext_ = 0;
        });
}

void PayloadTap::Take(std::vector<TappedPayload>& payloads, std::chrono::milliseconds wait) {
    ring_.Take(payloads, wait, [](const TappedPayload& slot, TappedPayload& payload) {
        payload.arrived = slot.arrived;
        payload.bytes.assign(slot.bytes.begin(), slot.bytes.end());
        payload.droppedBefore = slot.droppedBefore;
    });
}

}  // namespace nimbra
