/*
 * Lists the system's serial ports, then appends the simulated device last, so the list is never
 * empty.
 */
#include "app/port_catalogue.h"

#include "app/simulated_port.h"
#include "link/system_serial_ports.h"

namespace nimbra {

std::vector<PortEntry> SystemPortCatalogue::Ports() {
    std::vector<PortEntry> ports;
    for (const SystemSerialPort& port : SystemSerialPorts()) {
        std::string description = port.description;
        if (!port.manufacturer.empty()) description += " (" + port.manufacturer + ")";
        ports.push_back({QString::fromStdString(port.name),
                         QString::fromStdString(description.empty() ? port.path : description)});
    }
    ports.push_back({SimulatedPort::kPortName,
                     "A virtual touch controller and bridge board, for trying NIMBRA "
                     "without hardware"});
    return ports;
}

}  // namespace nimbra
