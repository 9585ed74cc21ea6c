#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "tools/simulator/raw_array_model.h"
#include "tools/simulator/simulator_options.h"

namespace nimbra::sim {

// The bridge board with its touch controller: answers each command the way the program expects,
// reading touches and the raw array from the gesture script at the time it is asked.
class BridgeResponder {
  public:
    explicit BridgeResponder(const SimulatorOptions& options);

    // The reply to one complete command text.
    std::string ReplyTo(std::string_view command, std::chrono::nanoseconds scriptTime);
    // A fixed finger waiting for its landing time lands now.
    void LandFingerNow() { options_.fingerLands = std::chrono::nanoseconds(0); }

  private:
    RawArrayModel array_;
    SimulatorOptions options_;
};

}  // namespace nimbra::sim
