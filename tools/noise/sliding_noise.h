#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::noise {

// The noise of every node of the array window over the last N frames, updated as each frame arrives:
// peak-to-peak and RMS of a sliding window, for a view that shows the noise live. A frame costs
// O(nodes) whatever N is: each node keeps its last N samples in a ring, exact integer sums of the
// samples and of their squares (so the RMS never drifts however long it runs), and two monotonic
// queues whose fronts are the window's maximum and minimum. All memory is taken on the first frame of
// a geometry; later frames of that geometry allocate nothing.
class SlidingNodeNoise {
  public:
    static constexpr std::size_t kDefaultWindowFrames = 100;

    // windowFrames must be at least 1.
    explicit SlidingNodeNoise(std::size_t windowFrames = kDefaultWindowFrames);

    // cells holds the window row by row (window rows × window columns). A frame of another geometry
    // (or another number of cells) than the frames before it empties the window and starts it again
    // on the new geometry; Add then returns true and GeometryRestarts() counts it.
    bool Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells);

    std::size_t WindowFrames() const { return windowFrames_; }
    // How many frames the window holds: fewer than WindowFrames() while it fills.
    std::size_t Frames() const { return frames_; }
    std::uint64_t GeometryRestarts() const { return geometryRestarts_; }
    // Set once a frame has been added.
    const std::optional<ArrayGeometry>& Geometry() const { return geometry_; }

    // Per node, row-major over the window; meaningful once a frame has been added.
    std::size_t Nodes() const { return nodes_; }
    std::int32_t Max(std::size_t node) const;
    std::int32_t Min(std::size_t node) const;
    std::int64_t PeakToPeak(std::size_t node) const {
        return static_cast<std::int64_t>(Max(node)) - Min(node);
    }
    double Mean(std::size_t node) const;
    // Population standard deviation over the window's frames.
    double Rms(std::size_t node) const;

  private:
    // A sample kept in a monotonic queue, with the slot it holds in samples_ to tell when it leaves.
    // The value is kept here too so the queue is compared without reaching into samples_.
    struct QueueEntry {
        std::int32_t value;
        std::uint32_t slot;
    };
    // A node's monotonic queue: a ring of at most windowFrames_ entries.
    struct QueueBounds {
        std::uint32_t head = 0;
        std::uint32_t size = 0;
    };

    void Restart(const ArrayGeometry& geometry, std::size_t nodes);
    template <typename KeepsBefore>
    void Push(std::vector<QueueEntry>& queueEntries, std::vector<QueueBounds>& bounds, std::size_t node,
              std::int32_t value, bool full, KeepsBefore keepsBefore);

    std::size_t windowFrames_;
    std::size_t nodes_ = 0;
    std::size_t frames_ = 0;
    std::uint32_t nextSlot_ = 0;  // where the next frame's samples go, over the oldest ones once full
    std::uint64_t geometryRestarts_ = 0;
    std::optional<ArrayGeometry> geometry_;
    std::vector<std::int32_t> samples_;  // frame slot by frame slot, each slot row-major over the nodes
    std::vector<std::int64_t> sums_;
    std::vector<__int128> squareSums_;         // exact for any 32-bit samples and any window length
    std::vector<QueueEntry> maxQueueEntries_;  // node by node, windowFrames_ entries each
    std::vector<QueueEntry> minQueueEntries_;
    std::vector<QueueBounds> maxQueues_;
    std::vector<QueueBounds> minQueues_;
};

}  // namespace nimbra::noise
