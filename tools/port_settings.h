#pragma once

#include <string>

#include "link/run_flags.h"
#include "tools/command_options.h"

namespace nimbra::cli {

// Which port, and how to talk to the device there: the same options for every command that opens one.
struct PortSettings {
    std::string port;
    int baudRate = 115200;
    Protocol protocol = Protocol::Uart;
    int model = 0;
};

// Adds --port, --baud, --protocol and --model, read into settings.
void AddPortOptions(CommandOptions& options, PortSettings& settings);

}  // namespace nimbra::cli
