#pragma once

#include <memory>
#include <string>

#include "link/run_flags.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra {

// The built-in simulated device, offered in the port list so that the program can be tried without
// hardware. It starts when a run picks it, speaking the run's protocol.
class SimulatedPort {
  public:
    static constexpr const char* kPortName = "Simulated device";

    // The device path to open for the chosen port name: the simulator's terminal for the simulated
    // device (started or restarted for the protocol unless the port is already open), else the name.
    // Empty, with the reason, when the simulator cannot start.
    std::string Resolve(const std::string& portName, Protocol protocol, bool portOpen, std::string& error);

    bool IsRunning() const { return device_ && device_->Running(); }

  private:
    std::unique_ptr<sim::SimulatedDevice> device_;
    sim::SimulatorProtocol protocol_ = sim::SimulatorProtocol::Uart;
};

}  // namespace nimbra
