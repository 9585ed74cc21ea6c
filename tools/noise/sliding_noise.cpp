/*
 * Keeps sliding-window noise figures per node over a stream of frames. Add compares each frame's
 * geometry and cell count with the previous frame, and on a mismatch Restart resizes every buffer.
 * For each node, Add then takes the leaving sample off the integer sums, adds the new one, and
 * pushes it through Push into a max queue and a min queue. Max, Min, Mean and Rms read those
 * structures without scanning the window. Order inside Add matters: the old slot is read before
 * the new frame overwrites it, and nextSlot_ advances only after both queues have seen it.
 */
#include "tools/noise/sliding_noise.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "tools/noise/node_noise.h"

namespace nimbra::noise {

SlidingNodeNoise::SlidingNodeNoise(std::size_t windowFrames) : windowFrames_(windowFrames) {
    // The upper bound keeps slot numbers representable in the uint32_t fields of QueueEntry,
    // QueueBounds and nextSlot_; zero would leave no slot to write.
    if (windowFrames == 0 || windowFrames > UINT32_MAX)
        throw std::invalid_argument("the sliding noise window needs from 1 to 2^32 - 1 frames");
}

void SlidingNodeNoise::Restart(const ArrayGeometry& geometry, std::size_t nodes) {
    geometry_ = geometry;
    nodes_ = nodes;
    frames_ = 0;
    nextSlot_ = 0;
    // The zero-filled slots are never read as leaving samples, because full only turns true after
    // windowFrames_ real frames have been written.
    samples_.assign(windowFrames_ * nodes, 0);
    sums_.assign(nodes, 0);
    squareSums_.assign(nodes, 0);
    maxQueueEntries_.assign(windowFrames_ * nodes, {});
    minQueueEntries_.assign(windowFrames_ * nodes, {});
    maxQueues_.assign(nodes, {});
    minQueues_.assign(nodes, {});
}

// The queue holds, oldest first, the samples no later sample beats (keepsBefore(earlier, later) says
// the earlier one stays ahead of the later one), so its front is the window's extreme. Once the window
// is full, the sample in nextSlot_ leaves it, and leaves the front of the queue if it is there.
template <typename KeepsBefore>
void SlidingNodeNoise::Push(std::vector<QueueEntry>& queueEntries, std::vector<QueueBounds>& bounds,
                            std::size_t node, std::int32_t value, bool full, KeepsBefore keepsBefore) {
    QueueBounds& queue = bounds[node];
    QueueEntry* ring = queueEntries.data() + node * windowFrames_;
    const auto capacity = static_cast<std::uint32_t>(windowFrames_);
    // Only the front can hold the leaving sample: it is the oldest entry still kept, and any older
    // sample was already popped from the back.
    if (full && queue.size > 0 && ring[queue.head].slot == nextSlot_) {
        queue.head = queue.head + 1 == capacity ? 0 : queue.head + 1;
        --queue.size;
    }
    // Pops every sample from the back that the new one beats; ties are popped too, since
    // std::greater(5, 5) is false, so a back of 5 followed by a new 5 keeps only the newer 5,
    // which stays in the window longer.
    while (queue.size > 0) {
        std::uint32_t back = queue.head + queue.size - 1;
        if (back >= capacity) back -= capacity;
        if (keepsBefore(ring[back].value, value)) break;
        --queue.size;
    }
    // At most windowFrames_ entries fit: every entry holds a distinct slot of the window, and the
    // leaving one is gone before the new one is added.
    std::uint32_t slot = queue.head + queue.size;
    if (slot >= capacity) slot -= capacity;
    ring[slot] = {value, nextSlot_};
    ++queue.size;
}

bool SlidingNodeNoise::Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells) {
    bool restarted = false;
    // The very first frame also restarts but returns false, so geometryRestarts_ counts only real
    // changes.
    if (!geometry_ || !SameGeometry(*geometry_, geometry) || cells.size() != nodes_) {
        restarted = geometry_.has_value();
        if (restarted) ++geometryRestarts_;
        Restart(geometry, cells.size());
    }
    std::int32_t* slot = samples_.data() + std::size_t{nextSlot_} * nodes_;
    // Taken once per frame, before frames_ grows, so slots are overwritten starting with the frame
    // after the window has filled.
    const bool full = frames_ == windowFrames_;
    for (std::size_t node = 0; node < nodes_; ++node) {
        const std::int32_t value = cells[node];
        if (full) {
            const std::int64_t leaving = slot[node];
            sums_[node] -= leaving;
            squareSums_[node] -= static_cast<__int128>(leaving * leaving);
        }
        sums_[node] += value;
        squareSums_[node] += static_cast<__int128>(static_cast<std::int64_t>(value) * value);
        Push(maxQueueEntries_, maxQueues_, node, value, full, std::greater<>());
        Push(minQueueEntries_, minQueues_, node, value, full, std::less<>());
    }
    // Written after the leaving samples were taken off the sums.
    std::copy(cells.begin(), cells.end(), slot);
    nextSlot_ = nextSlot_ + 1 == windowFrames_ ? 0 : nextSlot_ + 1;
    if (!full) ++frames_;
    return restarted;
}

std::int32_t SlidingNodeNoise::Max(std::size_t node) const {
    return maxQueueEntries_[node * windowFrames_ + maxQueues_[node].head].value;
}

std::int32_t SlidingNodeNoise::Min(std::size_t node) const {
    return minQueueEntries_[node * windowFrames_ + minQueues_[node].head].value;
}

double SlidingNodeNoise::Mean(std::size_t node) const {
    if (frames_ == 0) return 0.0;
    return static_cast<double>(sums_[node]) / static_cast<double>(frames_);
}

double SlidingNodeNoise::Rms(std::size_t node) const {
    if (frames_ == 0) return 0.0;
    // n·Σx² − (Σx)² is n² times the variance, exact in integers.
    const auto count = static_cast<__int128>(frames_);
    const __int128 sum = sums_[node];
    // Example: samples 1, 2, 3 give n = 3, Σx = 6 and Σx² = 14, so 3·14 − 36 = 6, and √6 / 3 ≈
    // 0.816, the population standard deviation.
    const __int128 scaledVariance = count * squareSums_[node] - sum * sum;
    return std::sqrt(static_cast<double>(scaledVariance)) / static_cast<double>(frames_);
}

}  // namespace nimbra::noise
