/*
 * Reads the bytes from SynthesiseChimeWave as a WAVE file with a 44-byte header and little-endian
 * fields. It checks the chunk tags, the sizes, the 16-bit mono format, the length, the loudness,
 * the silent ends, and a high tone followed by a lower one. The wave is synthesised once per suite
 * and shared through Wave(). Helpers turn samples into fractions of full scale, cut out time
 * windows, and measure RMS and single-frequency strength.
 */
#include "assets/chime_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace nimbra::assets {
namespace {

// 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
constexpr std::size_t kHeaderBytes = 44;
// 2^15, so the int16 value -32768 maps to -1.0 and 32767 to just under 1.0.
constexpr double kFullScale = 32768.0;

// Little-endian: the byte at offset is the lowest.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // The bytes are promoted to int before shifting; the cast then keeps the low 16 bits.
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::string ReadTag(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

// The samples as fractions of full scale.
std::vector<double> Samples(const std::vector<std::uint8_t>& wave) {
    std::vector<double> samples;
    // offset + 1 < size skips an odd trailing byte instead of reading past the end.
    for (std::size_t offset = kHeaderBytes; offset + 1 < wave.size(); offset += 2) {
        // The cast to int16 makes 0xFFFF read as -1, i.e. -1 / 32768.
        samples.push_back(static_cast<std::int16_t>(ReadU16(wave, offset)) / kFullScale);
    }
    return samples;
}

std::span<const double> Window(const std::vector<double>& samples, double fromSeconds, double toSeconds) {
    // Seconds are truncated to sample indices; for example, 0.02 s × 11025 = 220.5 becomes 220.
    const auto from = static_cast<std::size_t>(fromSeconds * kChimeSampleRate);
    const auto to = static_cast<std::size_t>(toSeconds * kChimeSampleRate);
    return std::span<const double>(samples).subspan(from, to - from);
}

double Rms(std::span<const double> samples) {
    double sum = 0.0;
    for (double sample : samples) sum += sample * sample;
    // An empty span gives 0 / 0, which is NaN.
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Strength of one frequency in a stretch of samples (Goertzel).
double Strength(std::span<const double> samples, double hz) {
    // The Goertzel recurrence uses 2·cos(2π·f / rate). It is run over every sample in the window,
    // and the magnitude is taken from its last two states.
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / kChimeSampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (double sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // The result grows with the window's length, so strengths are compared only within the same
    // window.
    return std::sqrt(previous * previous + beforePrevious * beforePrevious -
                     coefficient * previous * beforePrevious);
}

class ChimeWaveTest : public ::testing::Test {
  protected:
    // Synthesised once for the whole suite; TearDownTestSuite frees it, so Wave() is valid only
    // between the two.
    static void SetUpTestSuite() { wave_ = new std::vector<std::uint8_t>(SynthesiseChimeWave()); }
    static void TearDownTestSuite() {
        delete wave_;
        wave_ = nullptr;
    }
    static const std::vector<std::uint8_t>& Wave() { return *wave_; }

  private:
    static std::vector<std::uint8_t>* wave_;
};

std::vector<std::uint8_t>* ChimeWaveTest::wave_ = nullptr;

TEST_F(ChimeWaveTest, HeaderNamesItsChunksInOrder) {
    ASSERT_GE(Wave().size(), kHeaderBytes);
    EXPECT_EQ(ReadTag(Wave(), 0), "RIFF");
    EXPECT_EQ(ReadTag(Wave(), 8), "WAVE");
    EXPECT_EQ(ReadTag(Wave(), 12), "fmt ");
    EXPECT_EQ(ReadTag(Wave(), 36), "data");
}

TEST_F(ChimeWaveTest, SizesInTheHeaderMatchTheFile) {
    ASSERT_GE(Wave().size(), kHeaderBytes);
    // The RIFF size excludes the 8 bytes of the "RIFF" tag and the size field itself; the data
    // size excludes the whole 44-byte header.
    EXPECT_EQ(ReadU32(Wave(), 4), Wave().size() - 8);
    EXPECT_EQ(ReadU32(Wave(), 40), Wave().size() - kHeaderBytes);
    EXPECT_EQ(ReadU32(Wave(), 40) % 2, 0u) << "whole 16-bit samples";
}

TEST_F(ChimeWaveTest, FormatIsSixteenBitMonoPcmAt11025Hz) {
    ASSERT_GE(Wave().size(), kHeaderBytes);
    struct Field {
        const char* name;
        std::size_t offset;
        int bytes;
        std::uint32_t expected;
    };
    // The byte rate is 11025 samples × 1 channel × 2 bytes = 22050, and each block is 2 bytes.
    const Field fields[] = {
        {"fmt chunk size", 16, 4, 16},  {"PCM", 20, 2, 1},           {"channels", 22, 2, 1},
        {"sample rate", 24, 4, 11025},  {"byte rate", 28, 4, 22050}, {"block align", 32, 2, 2},
        {"bits per sample", 34, 2, 16},
    };
    for (const Field& field : fields) {
        const std::uint32_t value =
            field.bytes == 2 ? ReadU16(Wave(), field.offset) : ReadU32(Wave(), field.offset);
        EXPECT_EQ(value, field.expected) << field.name;
    }
}

TEST_F(ChimeWaveTest, LastsAboutOnePointFourSeconds) {
    // Data bytes / 2 bytes per sample / 11025; for example, 30870 bytes are 15435 samples, or 1.4
    // s.
    const double seconds = static_cast<double>(Wave().size() - kHeaderBytes) / 2.0 / kChimeSampleRate;
    EXPECT_GE(seconds, 1.3);
    EXPECT_LE(seconds, 1.5);
}

TEST_F(ChimeWaveTest, IsClearlyAudibleWithoutClipping) {
    const std::vector<double> samples = Samples(Wave());
    double peak = 0.0;
    for (double sample : samples) peak = std::max(peak, std::abs(sample));
    // The peak must stay under 0.95 of full scale and above 0.3.
    EXPECT_LT(peak, 0.95);
    EXPECT_GT(peak, 0.3);
    EXPECT_GT(Rms(samples), 0.05);
}

TEST_F(ChimeWaveTest, StartsAndEndsInSilenceSoItDoesNotClick) {
    const std::vector<double> samples = Samples(Wave());
    ASSERT_GT(samples.size(), 100u);
    EXPECT_LT(std::abs(samples.front()), 0.01);
    // The last 20 samples must be quieter than the first one's limit: under 0.005, against 0.01.
    for (std::size_t i = samples.size() - 20; i < samples.size(); ++i)
        EXPECT_LT(std::abs(samples[i]), 0.005) << i;
}

TEST_F(ChimeWaveTest, RingsAHighToneThenALowerOne) {
    const std::vector<double> samples = Samples(Wave());
    constexpr double kHighHz = 1318.5;
    constexpr double kLowHz = 1046.5;
    // Two windows of 0.36 s each, the first placed in the first strike and the second in the
    // second.
    const auto first = Window(samples, 0.02, 0.38);
    const auto second = Window(samples, 0.45, 0.81);
    EXPECT_GT(Strength(first, kHighHz), 5.0 * Strength(first, kLowHz));
    EXPECT_GT(Strength(second, kLowHz), Strength(second, kHighHz));
    // 0.43–0.5 s must be louder than 0.34–0.41 s, so a new strike must begin between them.
    EXPECT_GT(Rms(Window(samples, 0.43, 0.5)), Rms(Window(samples, 0.34, 0.41)))
        << "the second strike is heard over the first one's decay";
}

}  // namespace
}  // namespace nimbra::assets
