#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/noise/noise_report.h"

namespace nimbra::noise {

inline constexpr int kWorstNodesShown = 10;

// printf into the end of text.
void AppendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The middle value; the mean of the two middle values of an even count; 0 for none.
double Median(std::vector<double> values);
// "NAME frames: U used of S with array samples, ..." and its line end.
void AppendFrameCounts(std::string& text, const char* name, const FrameCounts& counts);
// "geometry: ..." and its line end.
void AppendGeometry(std::string& text, const ArrayGeometry& geometry);

// The warning, without a line end, when frames of the idle recording that the report used were recorded
// while the device reported a finger on the panel; none otherwise.
std::optional<std::string> TouchedIdleWarning(const NoiseReport& report);

// For the terminal: frame counts, the touched-idle warning, geometry, medians of the noise, with touched
// frames the count, median and worst signal and SNR of the nodes under the finger, and the worst nodes
// by peak-to-peak.
std::string NoiseTable(const NoiseReport& report);

// One line per node under the header "row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db", LF
// line ends, fixed decimals. Without touched frames the last three fields are empty; an SNR without
// noise is "inf", and empty when there is no signal either.
std::string NoiseCsv(const NoiseReport& report);

std::string FailureList(const std::vector<NodeFailure>& failures);

}  // namespace nimbra::noise
