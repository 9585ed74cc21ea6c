#pragma once

#include <string>
#include <vector>

#include "tools/noise/noise_report.h"

namespace nimbra::noise {

inline constexpr int kWorstNodesShown = 10;

// For the terminal: frame counts, geometry, medians of the noise and the worst nodes by peak-to-peak.
std::string NoiseTable(const NoiseReport& report);

// One line per node under the header "row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db", LF
// line ends, fixed decimals. Without touched frames the last three fields are empty; an SNR without
// noise is "inf", and empty when there is no signal either.
std::string NoiseCsv(const NoiseReport& report);

std::string FailureList(const std::vector<NodeFailure>& failures);

}  // namespace nimbra::noise
