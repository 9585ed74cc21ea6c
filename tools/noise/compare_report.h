#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "link/acquisition_state.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_report.h"

namespace nimbra::noise {

// How the idle noise of one node moved from recording A to recording B; row and column count in the
// whole array. A percentage is of A's figure: absent when both are 0, +infinity when the node was
// quiet in A and is noisy in B (new noise has no ratio to a silent node).
struct NodeChange {
    int row = 0;
    int column = 0;
    double baselineA = 0;
    double baselineB = 0;
    std::int64_t noisePpA = 0;
    std::int64_t noisePpB = 0;
    std::int64_t noisePpChange = 0;  // B − A
    std::optional<double> noisePpChangePercent;
    double noiseRmsA = 0;
    double noiseRmsB = 0;
    double noiseRmsChange = 0;  // B − A
    std::optional<double> noiseRmsChangePercent;
};

struct CompareReport {
    ArrayGeometry geometry;
    FrameCounts a;
    FrameCounts b;
    std::vector<NodeChange> nodes;  // row-major over the window
};

// change in % of before; see NodeChange for the cases without a ratio.
std::optional<double> ChangePercent(double before, double after);

// Both must have used at least one frame, with the same geometry.
CompareReport BuildCompareReport(const NodeNoise& a, const NodeNoise& b);

// The largest increase of peak-to-peak noise first, then of RMS noise; equal changes in row-major order.
std::vector<const NodeChange*> WorstChangesFirst(const CompareReport& report);

}  // namespace nimbra::noise
