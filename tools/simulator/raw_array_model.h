#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::sim {

// The largest noise that keeps an untouched sample within the sample width's range.
int MaxNoiseAmplitude(int sampleWidth);

// One node with a noise of its own, as on a panel with a faulty node or trace; row and column count
// from 0.
struct NoisyNode {
    int row = 0;
    int column = 0;
    int amplitude = 0;  // its samples are the baseline plus a whole number from -amplitude … +amplitude
};

// What the sensor array reads: a flat baseline with a little noise, and a bump under every finger.
// Values stay within the range of the sample width, so they travel unchanged in 8 or 16 bits.
class RawArrayModel {
  public:
    // A noise amplitude below 0 takes the sample width's own. The noisy node draws its noise from the
    // same sequence as the others, so every other node reads as it would without it.
    RawArrayModel(int columns, int rows, int sampleWidth, std::uint32_t seed, int noiseAmplitude = -1,
                  std::optional<NoisyNode> noisyNode = std::nullopt);

    // The array, row by row, for fingers at these panel coordinates. Each call draws fresh noise.
    const std::vector<std::int32_t>& Render(std::span<const TouchPoint> touches);

    int Baseline() const { return baseline_; }
    int NoiseAmplitude() const { return noiseAmplitude_; }
    int FingerPeak() const { return fingerPeak_; }
    // The cell a finger at these panel coordinates lies over.
    int CellIndexUnder(const TouchPoint& touch) const;

  private:
    int columns_;
    int rows_;
    int baseline_;
    int noiseAmplitude_;
    std::optional<NoisyNode> noisyNode_;
    int fingerPeak_;
    std::int32_t lowest_;
    std::int32_t highest_;
    std::mt19937 noise_;
    std::vector<std::int32_t> samples_;
};

}  // namespace nimbra::sim
