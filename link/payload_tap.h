#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/dropping_ring.h"

namespace nimbra {

// A copy of one frame payload a live run decoded, with the time its last byte arrived.
struct TappedPayload {
    std::chrono::steady_clock::time_point arrived;
    std::vector<std::uint8_t> bytes;
    // Frames the tap dropped just before this one because its listener was too far behind.
    std::uint64_t droppedBefore = 0;
};

// Hands every payload a live UART run decodes to one listening thread, in order, for output that needs
// every frame (monitor --json). The run's decoder never waits for the listener: payloads wait in a ring
// of fixed size, and when the listener falls that far behind the oldest are dropped and counted.
// Neither side allocates once the ring and the listener's list have held full-size payloads.
class PayloadTap {
  public:
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit PayloadTap(std::size_t capacity = kDefaultCapacity);

    // Decoder side: copies the payload (at most kMaxPayloadBytes).
    void Publish(std::span<const std::uint8_t> payload, std::chrono::steady_clock::time_point arrived);

    // Listener side: replaces `payloads` with every payload waiting, oldest first, waiting up to `wait`
    // for the first when none is; the buffers of `payloads` are reused.
    void Take(std::vector<TappedPayload>& payloads, std::chrono::milliseconds wait);
    // Ends a Take that is waiting, for a listener that is stopping.
    void Wake() { ring_.Wake(); }

  private:
    DroppingRing<TappedPayload> ring_;
    // Dropped while no payload was waiting after them (a ring of one); only touched inside the ring's lock.
    std::uint64_t droppedBeforeNext_ = 0;
};

}  // namespace nimbra
