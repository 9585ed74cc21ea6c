#pragma once

#include "tools/noise/node_limits.h"
#include "tools/noise/noise_report.h"

namespace nimbra::noise {

// What a noise report measured, for a limits check: its baseline (the idle mean) stands for both raw
// bounds, its noise is of the kind asked for, and signal and SNR (the ratio) come only with touched frames.
NodeMeasurement MeasurementOf(const NoiseReport& report, NoiseKind noiseKind);

}  // namespace nimbra::noise
