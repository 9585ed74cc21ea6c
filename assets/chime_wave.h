#pragma once

#include <cstdint>
#include <vector>

namespace nimbra::assets {

// The countdown's chime: 16-bit mono PCM at 11025 Hz, about 1.4 s, as the sound the program plays once
// every countdown cycle.
inline constexpr int kChimeSampleRate = 11025;
inline constexpr int kChimeChannels = 1;
inline constexpr int kChimeBitsPerSample = 16;
inline constexpr int kChimeSamples = 15435;  // 1.4 s

// A complete RIFF/WAVE file (44-byte canonical header, then the samples), ready to be written to disk or
// handed to a player.
std::vector<std::uint8_t> SynthesiseChimeWave();

}  // namespace nimbra::assets
