#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tools/simulator/simulator_options.h"

namespace nimbra::cli {

// nimbra-cli sim [--protocol uart|bridge] [--rate FPS] [--columns N] [--rows N] [--width 1|2] [--3d]
//                [--seed N] [--byte-rate N]
// Prints the device path on a line of its own and runs until SIGINT or SIGTERM.
int RunSim(std::span<const std::string_view> arguments);

// The options the arguments ask for; otherwise the exit code, after the help (0) or one line on
// standard error (2).
std::variant<sim::SimulatorOptions, int> ParseSimArguments(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
