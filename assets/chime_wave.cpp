#include "assets/chime_wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

namespace nimbra::assets {
namespace {

// One partial of a struck bell: frequency as a multiple of the strike's pitch, loudness, and how fast it
// dies away. The 2.76 partial is what makes it sound like metal rather than an organ.
struct Partial {
    double ratio;
    double amplitude;
    double decaySeconds;
};

constexpr std::array<Partial, 4> kBellPartials{{
    {1.0, 1.0, 0.45},
    {2.0, 0.35, 0.22},
    {2.76, 0.18, 0.12},
    {4.07, 0.06, 0.06},
}};

// "Ding-dong": a high strike, then a major third lower. Both stay well below the 5512 Hz Nyquist limit
// with every partial.
struct Strike {
    double startSeconds;
    double pitchHz;
    double loudness;
};

constexpr std::array<Strike, 2> kStrikes{{
    {0.0, 1318.5, 1.0},   // E6
    {0.42, 1046.5, 0.9},  // C6
}};

constexpr double kAttackSeconds = 0.004;  // soft enough not to click, short enough to sound struck
constexpr double kFadeOutSeconds = 0.08;  // guarantees the last sample is silent
constexpr double kPeakLevel = 0.7;        // of full scale, leaving headroom for the player's mixing

double StrikeSample(const Strike& strike, double t) {
    const double local = t - strike.startSeconds;
    if (local < 0.0) return 0.0;
    const double attack = local < kAttackSeconds ? local / kAttackSeconds : 1.0;
    double sum = 0.0;
    for (const Partial& partial : kBellPartials) {
        const double phase = 2.0 * std::numbers::pi * strike.pitchHz * partial.ratio * local;
        sum += partial.amplitude * std::exp(-local / partial.decaySeconds) * std::sin(phase);
    }
    return strike.loudness * attack * sum;
}

std::vector<double> SynthesiseSamples() {
    std::vector<double> samples(kChimeSamples);
    const double fadeSamples = kFadeOutSeconds * kChimeSampleRate;
    for (int i = 0; i < kChimeSamples; ++i) {
        const double t = static_cast<double>(i) / kChimeSampleRate;
        double value = 0.0;
        for (const Strike& strike : kStrikes) value += StrikeSample(strike, t);
        const double samplesLeft = kChimeSamples - 1 - i;
        if (samplesLeft < fadeSamples) {
            value *= 0.5 - 0.5 * std::cos(std::numbers::pi * samplesLeft / fadeSamples);
        }
        samples[static_cast<std::size_t>(i)] = value;
    }
    double peak = 0.0;
    for (double value : samples) peak = std::max(peak, std::abs(value));
    for (double& value : samples) value *= kPeakLevel / peak;
    return samples;
}

class LittleEndianWriter {
  public:
    explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Tag(std::string_view fourCharacters) {
        for (char c : fourCharacters) out_.push_back(static_cast<std::uint8_t>(c));
    }
    void U16(std::uint16_t value) {
        out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value & 0xFFFF));
        U16(static_cast<std::uint16_t>(value >> 16));
    }

  private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace

std::vector<std::uint8_t> SynthesiseChimeWave() {
    constexpr std::uint16_t kPcmFormat = 1;
    constexpr std::uint32_t kFmtChunkBytes = 16;
    constexpr std::uint32_t kHeaderBytes = 44;
    constexpr std::uint16_t kBlockAlign = kChimeChannels * kChimeBitsPerSample / 8;
    constexpr std::uint32_t kDataBytes = static_cast<std::uint32_t>(kChimeSamples) * kBlockAlign;

    std::vector<std::uint8_t> wave;
    wave.reserve(kHeaderBytes + kDataBytes);
    LittleEndianWriter writer(wave);
    writer.Tag("RIFF");
    writer.U32(kHeaderBytes - 8 + kDataBytes);
    writer.Tag("WAVE");
    writer.Tag("fmt ");
    writer.U32(kFmtChunkBytes);
    writer.U16(kPcmFormat);
    writer.U16(kChimeChannels);
    writer.U32(kChimeSampleRate);
    writer.U32(static_cast<std::uint32_t>(kChimeSampleRate) * kBlockAlign);
    writer.U16(kBlockAlign);
    writer.U16(kChimeBitsPerSample);
    writer.Tag("data");
    writer.U32(kDataBytes);
    for (double value : SynthesiseSamples()) {
        const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0));
        writer.U16(static_cast<std::uint16_t>(sample));
    }
    return wave;
}

}  // namespace nimbra::assets
