#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "link/acquisition_state.h"
#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "link/run_controller.h"
#include "link/run_view.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra::bench {

// A run view for benchmarks: shows nothing, remembers whether an error came.
class QuietRunView final : public RunView {
  public:
    void ShowRunning(bool) override {}
    void ShowPaused(bool) override {}
    void EnableControls() override {}
    void ShowError(const std::string&) override { errorShown = true; }
    void ShowCountdown(const std::string&) override {}
    void PlayCountdownSound() override {}
    std::atomic<bool> errorShown{false};
};

// A device's first frames can take a while on a loaded machine: a bench waits longer than a test.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10)) {
    return testing::WaitUntil(condition, limit);
}

// One simulated device on a pseudo-terminal and one program side through the real serial port, set
// up afresh for every measurement; Output takes the console lines.
template <typename Output>
struct SimulatedRun {
    explicit SimulatedRun(sim::SimulatorProtocol protocol) : device({.protocol = protocol}) {
        std::string error;
        started = device.Start(error);
    }
    PortChoice Port() const { return {device.DevicePath(), 115200, 0}; }

    sim::SimulatedDevice device;
    bool started = false;
    QtSerialPortBackend backend;
    DeviceLink link{backend};
    AcquisitionState state;
    QuietRunView view;
    Output output;
    RunController controller{link, state, view, output};
};

}  // namespace nimbra::bench
