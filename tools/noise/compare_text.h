#pragma once

#include <optional>
#include <string>

#include "tools/noise/compare_report.h"

namespace nimbra::noise {

// A change in % through format (printf, one double): "n/a" when there is none (A and B both 0), "new"
// when it is infinite (quiet in A only).
std::string PercentText(const std::optional<double>& percent, const char* format);

// For the terminal: frame counts of both recordings, geometry, the medians of A and B and their change,
// and the nodes whose noise grew most.
std::string CompareTable(const CompareReport& report);

// One line per node, row-major, under the header "row,column,baseline_a,baseline_b,noise_pp_a,
// noise_pp_b,pp_change,pp_change_pct,noise_rms_a,noise_rms_b,rms_change,rms_change_pct", LF line ends,
// fixed decimals. A percentage is "n/a" when A and B are both 0, and "new" when only A is.
std::string CompareCsv(const CompareReport& report);

}  // namespace nimbra::noise
