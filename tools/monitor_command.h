#pragma once

#include <span>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli monitor --port PORT [options]: a headless run on a serial port.
int RunMonitor(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
