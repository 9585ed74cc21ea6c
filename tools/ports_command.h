#pragma once

#include <span>
#include <string_view>

#include "link/system_serial_ports.h"
#include "tools/serial_port_list.h"

namespace nimbra::cli {

// Writes the serial ports with whether they are held, as text or JSON, on standard output; with no port,
// empty data there and a line on standard error. Fails only when standard output cannot be written.
int ListPorts(bool json, std::span<const SystemSerialPort> ports, const PortHolderSources& sources = {});

// nimbra-cli ports [--json]
int RunPorts(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
