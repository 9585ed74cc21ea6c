#pragma once

#include <string>

#include "tools/command_options.h"
#include "tools/noise/node_limits.h"

namespace nimbra::cli {

// Adds --noise-kind pp|rms (peak-to-peak or RMS) with the help given; given turns true when it is used.
void AddNoiseKindOption(CommandOptions& command, const std::string& help, noise::NoiseKind& kind,
                        bool& given);

}  // namespace nimbra::cli
