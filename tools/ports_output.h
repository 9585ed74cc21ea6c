#pragma once

#include <span>
#include <string>

#include "tools/serial_port_list.h"

namespace nimbra::cli {

// One line per port, its columns aligned: path, USB vendor:product id, serial number, whether it is held
// and by whom, description (with the manufacturer). "-" stands for what the port does not tell.
std::string PortsText(std::span<const ListedPort> ports);

// A JSON array with one object per port: path, name, vendor_id and product_id (numbers, null unless
// USB), description, manufacturer, serial_number (empty when unknown), held, and holders, each with its
// pid (null when a lock file names none) and program.
std::string PortsJson(std::span<const ListedPort> ports);

}  // namespace nimbra::cli
