/*
 * StartedDevice starts a SimulatedDevice and, only when that succeeds, opens the program's side of
 * its terminal at the given line speed. A test should check Ready before using Side.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/simulator/program_side.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra::sim::testing {

// A started device with the program's end of its terminal open.
class StartedDevice {
  public:
    explicit StartedDevice(const SimulatorOptions& options, speed_t lineSpeed = B115200) : device_(options) {
        std::string error;
        started_ = device_.Start(error);
        EXPECT_TRUE(started_) << error;
        // If Start fails, side_ stays null and the start error is reported through the failed
        // expectation.
        if (started_) side_ = std::make_unique<ProgramSide>(device_.DevicePath(), lineSpeed);
    }
    // Tests started_ first, so side_ is never dereferenced when it is null.
    bool Ready() const { return started_ && side_->IsOpen(); }
    SimulatedDevice& Device() { return device_; }
    // Dereferences side_ unchecked, so it is usable only after the device has started.
    ProgramSide& Side() { return *side_; }

  private:
    SimulatedDevice device_;
    bool started_ = false;
    std::unique_ptr<ProgramSide> side_;
};

}  // namespace nimbra::sim::testing
