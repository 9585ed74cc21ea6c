#pragma once

#include <string>

#include "link/run_flags.h"
#include "tools/option_reader.h"

namespace nimbra::cli {

// Which port, and how to talk to the device there: the same options for every command that opens one.
struct PortSettings {
    std::string port;
    int baudRate = 115200;
    Protocol protocol = Protocol::Uart;
    int model = 0;
};

// Reads --port, --baud, --protocol and --model; false when the reader's option is none of them.
bool ReadPortOption(OptionReader& reader, PortSettings& settings);

// The help lines of those options.
inline constexpr const char* kPortOptionsHelp =
    "  --port PORT        the serial device, e.g. /dev/ttyUSB0 or ttyUSB0, or the path that\n"
    "                     'nimbra-cli sim' prints\n"
    "  --baud RATE        line speed (default 115200)\n"
    "  --protocol NAME    uart (default), i2c10 or i2c7 (bridge board, 10- or 7-bit addressing)\n"
    "  --model N          model list index for the bridge's set-device command (default 0)\n";

}  // namespace nimbra::cli
