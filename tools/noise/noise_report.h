#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/acquisition_state.h"
#include "tools/noise/node_noise.h"

namespace nimbra::noise {

// The figures of one node; row and column count in the whole array, not in the window.
struct NodeFigures {
    int row = 0;
    int column = 0;
    double baseline = 0;  // mean of the idle frames
    std::int64_t noisePp = 0;
    double noiseRms = 0;
    // Only with touched frames.
    double signal = 0;  // |mean touched − baseline|
    bool underFinger = false;
    // signal / noisePp; infinite when noisePp is 0 and there is a signal, absent when both are 0.
    std::optional<double> snr;
    std::optional<double> snrDb;
};

struct FrameCounts {
    std::uint64_t seen = 0;
    std::uint64_t skipped = 0;
    std::uint64_t used = 0;
    std::uint64_t otherGeometry = 0;
    std::uint64_t beyondLimit = 0;
    std::uint64_t beforeGeometry = 0;  // not among those seen
    // Recorded while the device reported a finger on the panel: among those used, and left out.
    std::uint64_t touchedUsed = 0;
    std::uint64_t touchedLeftOut = 0;
};

struct NoiseReport {
    ArrayGeometry geometry;
    FrameCounts idle;
    std::optional<FrameCounts> touched;
    std::vector<NodeFigures> nodes;  // row-major over the window
};

FrameCounts CountsOf(const NodeNoise& statistics);

// A node is under the finger when its signal is at least half of the largest signal of the array: a
// finger moves the nodes it covers by a similar amount and its neighbours by much less, so this picks
// the covered nodes without knowing the finger's size. No node is under the finger when nothing moved.
inline constexpr double kUnderFingerShareOfLargestSignal = 0.5;

// idle must have used at least one frame; touched, when given, the same geometry as idle.
NoiseReport BuildNoiseReport(const NodeNoise& idle, const NodeNoise* touched);

struct Thresholds {
    std::optional<double> maxNoisePp;  // every node
    std::optional<double> minSnr;      // nodes under the finger
};

struct NodeFailure {
    int row = 0;
    int column = 0;
    std::string reason;
};

std::vector<NodeFailure> CheckThresholds(const NoiseReport& report, const Thresholds& thresholds);

}  // namespace nimbra::noise
