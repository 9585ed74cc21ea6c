#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "tools/simulator/simulator_options.h"

namespace nimbra::cli {

// nimbra-cli sim [--protocol uart|bridge] [--rate FPS] [--columns N] [--rows N] [--width 1|2] [--3d]
//                [--seed N] [--byte-rate N]
// Prints the device path on a line of its own and runs until SIGINT or SIGTERM.
int RunSim(std::span<const std::string_view> arguments);
void PrintSimHelp();

// The options the arguments ask for; none, after one line on standard error, when they are unusable.
std::optional<sim::SimulatorOptions> ParseSimArguments(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
