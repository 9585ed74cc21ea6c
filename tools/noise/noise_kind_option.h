#pragma once

#include "tools/noise/node_limits.h"
#include "tools/option_reader.h"

namespace nimbra::cli {

// The value of --noise-kind: "pp" (peak-to-peak) or "rms"; anything else fails the reader.
noise::NoiseKind ReadNoiseKind(OptionReader& reader);

}  // namespace nimbra::cli
