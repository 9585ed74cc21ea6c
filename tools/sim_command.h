#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/simulator/simulator_options.h"

namespace nimbra::cli {

// nimbra-cli sim [--protocol uart|bridge] [--rate FPS] [--columns N] [--rows N] [--width 1|2] [--3d]
//                [--seed N] [--byte-rate N]
// Prints the device path on a line of its own and runs until SIGINT or SIGTERM.
int RunSim(std::span<const std::string_view> arguments);
void PrintSimHelp();

// The options the arguments ask for; none, with the reason in error, when they are not usable.
std::optional<sim::SimulatorOptions> ParseSimArguments(std::span<const std::string_view> arguments,
                                                       std::string& error);

}  // namespace nimbra::cli
