#pragma once

#include <cstdint>
#include <optional>

#include "tools/noise/noise_report.h"

namespace nimbra::noise {

// A report summed up as medians and worst values over the nodes, for the command line and the tuning
// window alike.
struct NoiseSummary {
    std::uint64_t idleFrames = 0;
    double medianNoisePp = 0;
    std::int64_t worstNoisePp = 0;
    double medianNoiseRms = 0;
    double worstNoiseRms = 0;
    // Only with touched frames; the signal and SNR figures only when a node is under the finger. The
    // worst signal and SNR are the smallest; an SNR may be infinite (no noise).
    std::optional<std::uint64_t> touchedFrames;
    std::size_t nodesUnderFinger = 0;
    std::optional<double> medianSignal;
    std::optional<double> worstSignal;
    std::optional<double> medianSnr;
    std::optional<double> worstSnr;
};

NoiseSummary SummaryOf(const NoiseReport& report);

}  // namespace nimbra::noise
