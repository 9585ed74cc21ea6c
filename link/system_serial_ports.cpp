/*
 * Lists the ports Qt SerialPort reports, copying each one's names and descriptive strings into a
 * plain struct, in the same order.
 */
#include "link/system_serial_ports.h"

#include <QSerialPortInfo>

namespace nimbra {

std::vector<SystemSerialPort> SystemSerialPorts() {
    std::vector<SystemSerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Built with default values first, then filled field by field.
        SystemSerialPort& port = ports.emplace_back();
        port.name = info.portName().toStdString();
        port.path = info.systemLocation().toStdString();
        port.description = info.description().toStdString();
        port.manufacturer = info.manufacturer().toStdString();
        port.serialNumber = info.serialNumber().toStdString();
        // An identifier Qt does not report stays empty rather than zero.
        if (info.hasVendorIdentifier()) port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) port.productId = info.productIdentifier();
    }
    return ports;
}

}  // namespace nimbra
