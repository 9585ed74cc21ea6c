#pragma once

#include <optional>
#include <string>

namespace nimbra {

// The bridge board's command texts. Numbers are written as at least four lower-case hexadecimal digits.
inline constexpr int kBridgeStatusRun = 7;
inline constexpr int kBridgeStatusOff = 6;

// Only the first model of the list has a device code; the others get no command.
std::optional<std::string> SetDeviceCommand(int modelIndex);
std::string SetStatusCommand(int status);
std::string DeviceAddressCommand(int address);
std::string Read10BitCommand(int address1, int address2, int address3, int address4, int address5);
std::string Read7BitCommand(int readLength);
std::string Write10BitCommand(int address, int write1, int write2);
std::string Write7BitCommand(int write1, int write2);

}  // namespace nimbra
