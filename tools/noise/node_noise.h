#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::noise {

bool SameGeometry(const ArrayGeometry& a, const ArrayGeometry& b);

// Streaming statistics of every node of the array window over many frames: count, mean, minimum,
// maximum and standard deviation (Welford's method, in double, so millions of frames neither lose
// precision nor need keeping). Every frame must have the geometry of the first one used; frames with
// another geometry are counted, never mixed in.
class NodeNoise {
  public:
    struct Limits {
        std::uint64_t skip = 0;                  // array frames ignored at the start
        std::optional<std::uint64_t> maxFrames;  // at most this many used
        // Frames recorded while the device reported a finger are left out: on a panel meant to be idle,
        // a finger's signal would be measured as noise.
        bool leaveOutTouched = false;
    };

    NodeNoise() = default;
    explicit NodeNoise(Limits limits) : limits_(limits) {}

    // cells holds the window row by row (window rows × window columns); touched tells that the device
    // reported a finger on the panel when it sent them.
    void Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells, bool touched = false);
    // An array frame recorded before the stream gave its geometry: its samples were read with a
    // geometry assumed, perhaps wrongly, so they are counted and never used.
    void AddWithoutGeometry() { ++beforeGeometry_; }

    std::uint64_t FramesSeen() const { return seen_; }
    std::uint64_t FramesSkipped() const { return skipped_; }
    std::uint64_t FramesUsed() const { return used_; }
    std::uint64_t FramesOtherGeometry() const { return otherGeometry_; }
    std::uint64_t FramesBeyondLimit() const { return beyondLimit_; }
    std::uint64_t FramesBeforeGeometry() const { return beforeGeometry_; }
    // Of the frames used, those recorded with a finger on the panel; and those left out for it.
    std::uint64_t FramesTouchedUsed() const { return touchedUsed_; }
    std::uint64_t FramesTouchedLeftOut() const { return touchedLeftOut_; }
    // Set once a frame has been used.
    const std::optional<ArrayGeometry>& Geometry() const { return geometry_; }

    // Per node, row-major over the window; meaningful once a frame has been used.
    std::size_t Nodes() const { return mean_.size(); }
    double Mean(std::size_t node) const { return mean_[node]; }
    std::int32_t Min(std::size_t node) const { return min_[node]; }
    std::int32_t Max(std::size_t node) const { return max_[node]; }
    std::int64_t PeakToPeak(std::size_t node) const {
        return static_cast<std::int64_t>(max_[node]) - min_[node];
    }
    // Population standard deviation: the noise of these frames, not an estimate of a wider one.
    double Rms(std::size_t node) const;

  private:
    Limits limits_;
    std::uint64_t seen_ = 0;
    std::uint64_t skipped_ = 0;
    std::uint64_t used_ = 0;
    std::uint64_t otherGeometry_ = 0;
    std::uint64_t beyondLimit_ = 0;
    std::uint64_t beforeGeometry_ = 0;
    std::uint64_t touchedUsed_ = 0;
    std::uint64_t touchedLeftOut_ = 0;
    std::optional<ArrayGeometry> geometry_;
    std::vector<double> mean_;
    std::vector<double> squares_;  // sum of squared differences from the running mean
    std::vector<std::int32_t> min_;
    std::vector<std::int32_t> max_;
};

}  // namespace nimbra::noise
