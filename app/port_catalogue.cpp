#include "app/port_catalogue.h"

#include <QSerialPortInfo>

#include "app/simulated_port.h"

namespace nimbra {

std::vector<PortEntry> SystemPortCatalogue::Ports() {
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString description = info.description();
        if (!info.manufacturer().isEmpty()) description += " (" + info.manufacturer() + ")";
        ports.push_back({info.portName(), description.isEmpty() ? info.systemLocation() : description});
    }
    ports.push_back({SimulatedPort::kPortName,
                     "A virtual touch controller and bridge board, for trying NIMBRA "
                     "without hardware"});
    return ports;
}

}  // namespace nimbra
