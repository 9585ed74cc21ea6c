#pragma once

#include <string>

#include "tools/noise/node_limits.h"

namespace nimbra::noise {

// "row R column C: QUANTITY MEASURED > LIMIT" (or "<" for a minimum), row and column in the array.
std::string FailureLine(const LimitFailure& failure, NoiseKind noiseKind);

// For the terminal: PASS, FAIL or not checked per quantity of the limits, the failing nodes with the
// limit each broke, and the verdict on the last line. The verdict must be usable.
std::string LimitsVerdictText(const LimitsVerdict& verdict);

}  // namespace nimbra::noise
