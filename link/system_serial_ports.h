#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// What the system tells about one serial port, without opening it.
struct SystemSerialPort {
    std::string name;  // the device's name, e.g. "ttyUSB0"
    std::string path;  // its device file, e.g. "/dev/ttyUSB0"
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    // Only for USB adapters.
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
};

// The serial ports the system knows, as Qt SerialPort finds them (udev, else sysfs), in its order.
std::vector<SystemSerialPort> SystemSerialPorts();

}  // namespace nimbra
