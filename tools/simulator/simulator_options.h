#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/acquisition_state.h"
#include "tools/simulator/raw_array_model.h"

namespace nimbra::sim {

// What the simulated fingers do: the looping gesture script, nothing, or rest on one spot.
enum class FingerPlay { Script, None, Fixed };

enum class SimulatorProtocol {
    Uart,    // the touch controller streams binary frames after "r"
    Bridge,  // the serial-to-I2C bridge board answers text commands
};

struct SimulatorOptions {
    SimulatorProtocol protocol = SimulatorProtocol::Uart;
    int framesPerSecond = 100;
    int columns = 21;
    int rows = 13;
    int sampleWidth = 2;  // bytes per raw-array sample: 1 or 2
    bool touch3D = false;
    std::uint32_t seed = 1;
    // Caps the stream's byte rate (a pseudo-terminal ignores the baud rate); 0 leaves it uncapped.
    int bytesPerSecond = 0;
    // The sensor noise: every sample is the baseline plus a whole number drawn evenly from
    // -noise … +noise. Below 0: the sample width's own (3 for 8-bit samples, 12 for 16-bit).
    int noiseAmplitude = -1;
    // A node whose noise differs from the rest of the panel's.
    std::optional<NoisyNode> noisyNode{};
    FingerPlay fingers = FingerPlay::Script;
    TouchPoint fixedFinger{};  // panel coordinates, with FingerPlay::Fixed
    // With FingerPlay::Fixed: the panel stays untouched until this time after the device started, so
    // one run gives an idle stretch and then a touched one.
    std::chrono::nanoseconds fingerLands{0};
};

// The fingers on the panel at this time since the device started.
std::vector<TouchPoint> FingersAt(const SimulatorOptions& options, std::chrono::nanoseconds elapsed);

// The largest frame rate the pacing can keep to on an ordinary machine.
inline constexpr int kMaxFramesPerSecond = 2000;
// Geometry records carry the array's columns and rows in one byte each.
inline constexpr int kMaxArraySide = 255;

// Empty when a device with these options can run; otherwise what is wrong, as one line.
std::string OptionsProblem(const SimulatorOptions& options);

}  // namespace nimbra::sim
