#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::noise {

// The baseline of every node of the array window: the mean of N frames taken on request, against
// which later raw counts are shown as deltas. The baseline belongs to the geometry it was taken on;
// a frame of another geometry drops it (or the capture in progress) and says why.
class BaselineCapture {
  public:
    enum class State { None, Capturing, Held };

    // Takes the next frames (at least 1) for a new baseline, dropping any baseline held.
    void Start(std::size_t frames);
    // cells holds the window row by row (window rows × window columns). Returns, in words for the
    // user, why a baseline or capture was dropped when this frame's geometry differs from theirs.
    std::optional<std::string> Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells);

    State Current() const { return state_; }
    // Progress of a capture, and once held, how many frames the baseline is the mean of.
    std::size_t FramesTaken() const { return taken_; }
    std::size_t FramesWanted() const { return wanted_; }
    // Set once a capture has taken its first frame.
    const std::optional<ArrayGeometry>& Geometry() const { return geometry_; }

    // Per node, row-major over the window; only while a baseline is held.
    std::size_t Nodes() const { return state_ == State::Held ? sums_.size() : 0; }
    double Baseline(std::size_t node) const;
    // raw − baseline, rounded to the nearest count, halves away from zero (so +0.5 gives 1 and −0.5
    // gives −1, and a delta never leans to one side); computed exactly from the integer sum.
    std::int64_t Delta(std::size_t node, std::int32_t raw) const;

  private:
    State state_ = State::None;
    std::size_t wanted_ = 0;
    std::size_t taken_ = 0;
    std::optional<ArrayGeometry> geometry_;
    std::vector<std::int64_t> sums_;
};

}  // namespace nimbra::noise
