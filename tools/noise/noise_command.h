#pragma once

#include <span>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli noise IDLE.dat [--touch TOUCHED.dat] [--frames N] [--skip N] [--csv FILE] [--png FILE]
// [--max-noise N] [--min-snr X]
int RunNoise(std::span<const std::string_view> arguments);
void PrintNoiseHelp();

}  // namespace nimbra::cli
