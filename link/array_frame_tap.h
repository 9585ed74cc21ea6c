#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/acquisition_state.h"
#include "link/dropping_ring.h"

namespace nimbra {

// One raw-array frame as the decoder stored it.
struct TappedArrayFrame {
    std::uint64_t frameNumber = 0;  // the state's framesDecoded once this frame was decoded
    // When the frame arrived (AcquisitionData::newestInput once it was decoded).
    InputClock::time_point arrived{};
    ArrayGeometry geometry;
    std::vector<std::int32_t> cells;  // the window row by row (window rows × window columns)
};

// Hands every raw-array frame the decoder stores to one listening thread, in order, for a view that
// needs each frame rather than the latest (noise over a window of frames, a baseline, a measurement).
// The decoder never waits for the listener: frames wait in a ring of fixed size, and when the listener
// falls that far behind the oldest are dropped and counted. Publishing allocates nothing once the ring
// has held frames of the geometry.
class ArrayFrameTap {
  public:
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit ArrayFrameTap(std::size_t capacity = kDefaultCapacity);

    // Decoder side: copies the state's array window. A geometry whose window falls outside the raw
    // array is skipped, as the decoder skips its samples.
    void Publish(const AcquisitionData& data);

    // Listener side: replaces `frames` with every frame waiting, oldest first, waiting up to `wait` for
    // the first when none is; the buffers of `frames` are reused. Returns how many frames were dropped
    // since the last take because the ring was full.
    std::uint64_t Take(std::vector<TappedArrayFrame>& frames, std::chrono::milliseconds wait);
    // Ends a Take that is waiting, for a listener that is stopping.
    void Wake() { ring_.Wake(); }

  private:
    DroppingRing<TappedArrayFrame> ring_;
};

}  // namespace nimbra
