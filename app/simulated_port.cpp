/*
 * Maps a chosen port name to the device path to open, starting the built-in simulator when its
 * name is picked.
 */
#include "app/simulated_port.h"

namespace nimbra {

std::string SimulatedPort::Resolve(const std::string& portName, Protocol protocol, bool portOpen,
                                   std::string& error) {
    if (portName != kPortName) return portName;
    const auto wanted =
        protocol == Protocol::Uart ? sim::SimulatorProtocol::Uart : sim::SimulatorProtocol::Bridge;
    // An open port keeps the running simulator even if the protocol differs; otherwise a running
    // simulator is reused only when its protocol matches.
    if (IsRunning() && (portOpen || protocol_ == wanted)) return device_->DevicePath();
    device_.reset();
    auto device = std::make_unique<sim::SimulatedDevice>(sim::SimulatorOptions{.protocol = wanted});
    // If the start fails, device_ stays empty and the caller gets an empty path with error set.
    if (!device->Start(error)) return {};
    device_ = std::move(device);
    protocol_ = wanted;
    return device_->DevicePath();
}

}  // namespace nimbra
