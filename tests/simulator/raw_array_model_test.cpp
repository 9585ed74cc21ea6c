/*
 * Tests RawArrayModel, which renders one frame of raw samples per Render call for a grid of
 * columns by rows at one or two bytes per sample. A frame is made of a baseline, seeded noise and
 * a raised patch under each finger. The tests cover the noise bounds, a chosen amplitude, one
 * noisy node, finger placement, clamping to the sample range and seed determinism. They also cover
 * FingersAt, which picks the fingers from the options: scripted, none, or one fixed finger from a
 * landing time on.
 */
#include "tools/simulator/raw_array_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/simulator/gesture_script.h"
#include "tools/simulator/simulator_options.h"

namespace nimbra::sim {
namespace {

struct Shape {
    int columns;
    int rows;
    int sampleWidth;
};

// The shapes include a 1 x 1 grid and one-byte samples, so edge cells and the narrow range are
// exercised.
const std::vector<Shape> kShapes = {{21, 13, 2}, {21, 13, 1}, {32, 18, 2}, {8, 5, 1}, {1, 1, 2}};

TEST(RawArrayModel, WithoutFingersEveryCellStaysWithinTheNoiseOfTheBaseline) {
    for (const Shape& shape : kShapes) {
        RawArrayModel model(shape.columns, shape.rows, shape.sampleWidth, 7);
        const std::vector<std::int32_t>& samples = model.Render({});
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(shape.columns * shape.rows));
        for (std::int32_t sample : samples) {
            // The bound is inclusive: a sample may sit exactly NoiseAmplitude from the baseline.
            EXPECT_LE(std::abs(sample - model.Baseline()), model.NoiseAmplitude())
                << shape.columns << "x" << shape.rows << " width " << shape.sampleWidth;
        }
    }
}

// A chosen noise N spreads every untouched sample evenly over baseline - N … baseline + N, so that a
// noise report can be checked against it: peak-to-peak 2N.
TEST(RawArrayModel, AChosenNoiseSpansTwiceItsAmplitude) {
    for (const auto& [sampleWidth, noise] :
         std::vector<std::pair<int, int>>{{2, 40}, {2, 0}, {1, 10}, {2, 500}}) {
        // The fifth argument sets the noise amplitude, with seed 5.
        RawArrayModel model(4, 3, sampleWidth, 5, noise);
        EXPECT_EQ(model.NoiseAmplitude(), noise);
        std::int32_t lowest = INT32_MAX;
        std::int32_t highest = INT32_MIN;
        // 400 frames of 12 cells give 4800 samples, which the test counts on to reach both ends of
        // baseline ± N.
        for (int frame = 0; frame < 400; ++frame) {
            for (std::int32_t sample : model.Render({})) {
                lowest = std::min(lowest, sample);
                highest = std::max(highest, sample);
            }
        }
        // Both ends must be hit exactly, so the range includes ±N. A noise of 0 makes every sample
        // equal the baseline.
        EXPECT_EQ(lowest, model.Baseline() - noise) << "width " << sampleWidth << ", noise " << noise;
        EXPECT_EQ(highest, model.Baseline() + noise) << "width " << sampleWidth << ", noise " << noise;
    }
    // An amplitude too large for one-byte samples is cut to MaxNoiseAmplitude(1).
    EXPECT_EQ(RawArrayModel(4, 3, 1, 5, 1000).NoiseAmplitude(), MaxNoiseAmplitude(1));
}

// A panel with one faulty node: that node spans its own noise, and every other node reads exactly what
// the same panel without the faulty node reads, so a check can fail on that node alone.
TEST(RawArrayModel, ANoisyNodeSpansItsOwnNoiseAndLeavesTheOthersAsTheyWere) {
    for (const auto& [sampleWidth, noisy] : std::vector<std::pair<int, int>>{{2, 60}, {2, 0}, {1, 20}}) {
        SCOPED_TRACE("width " + std::to_string(sampleWidth) + ", noisy node " + std::to_string(noisy));
        RawArrayModel plain(4, 3, sampleWidth, 9, 2);
        RawArrayModel faulty(4, 3, sampleWidth, 9, 2, NoisyNode{.row = 1, .column = 2, .amplitude = noisy});
        // Cells run row by row, so row 1, column 2 on a 4-column grid is index 1 × 4 + 2 = 6.
        constexpr std::size_t kNoisy = 1 * 4 + 2;
        std::int32_t lowest = INT32_MAX;
        std::int32_t highest = INT32_MIN;
        for (int frame = 0; frame < 400; ++frame) {
            // The frame is copied so its noisy cell can be overwritten with the faulty model's
            // value before the whole frames are compared.
            std::vector<std::int32_t> expected = plain.Render({});
            const std::vector<std::int32_t>& samples = faulty.Render({});
            lowest = std::min(lowest, samples[kNoisy]);
            highest = std::max(highest, samples[kNoisy]);
            expected[kNoisy] = samples[kNoisy];
            // Both models share the seed and the base noise, so equality on every other cell shows
            // the noisy node leaves the rest of the frame unchanged.
            ASSERT_EQ(samples, expected) << "frame " << frame;
        }
        EXPECT_EQ(lowest, faulty.Baseline() - noisy);
        EXPECT_EQ(highest, faulty.Baseline() + noisy);
    }
}

TEST(FingersAt, FollowTheScriptRestOnOneSpotOrStayAway) {
    SimulatorOptions options;
    const std::chrono::nanoseconds time = GestureScript::LoopDuration() / 3;
    // Default options follow the gesture script finger for finger.
    EXPECT_EQ(FingersAt(options, time).size(), GestureScript::TouchesAt(time).size());
    options.fingers = FingerPlay::None;
    EXPECT_TRUE(FingersAt(options, time).empty());
    options.fingers = FingerPlay::Fixed;
    options.fixedFinger = {120, 300, 0};
    // A fixed finger stays put at any time, a whole loop later included.
    for (std::chrono::nanoseconds at : {std::chrono::nanoseconds(0), time, GestureScript::LoopDuration()}) {
        const std::vector<TouchPoint> fingers = FingersAt(options, at);
        ASSERT_EQ(fingers.size(), 1u);
        EXPECT_EQ(fingers[0].x, 120);
        EXPECT_EQ(fingers[0].y, 300);
    }
    // With a landing time set, the fixed finger is absent until that moment and present from it
    // on.
    options.fingerLands = time;
    EXPECT_TRUE(FingersAt(options, time - std::chrono::nanoseconds(1)).empty());
    EXPECT_EQ(FingersAt(options, time).size(), 1u);
}

TEST(RawArrayModel, AFingerRaisesTheCellUnderItAndLeavesDistantCellsAlone) {
    const std::vector<TouchPoint> places = {
        {0, 0, 0}, {799, 479, 0}, {400, 240, 0}, {17, 470, 0}, {650, 3, 0}};
    for (const Shape& shape : kShapes) {
        RawArrayModel model(shape.columns, shape.rows, shape.sampleWidth, 3);
        for (const TouchPoint& finger : places) {
            const std::vector<std::int32_t>& samples = model.Render(std::span(&finger, 1));
            // The cell under the finger must rise by at least half of FingerPeak above the
            // baseline.
            const int under = model.CellIndexUnder(finger);
            EXPECT_GE(samples[static_cast<std::size_t>(under)], model.Baseline() + model.FingerPeak() / 2)
                << "finger at " << finger.x << "," << finger.y;
            for (int cell = 0; cell < shape.columns * shape.rows; ++cell) {
                // Column and row distances come from the row-major index through % and /.
                const int columnsAway = std::abs(cell % shape.columns - under % shape.columns);
                const int rowsAway = std::abs(cell / shape.columns - under / shape.columns);
                // Cells within three cells in both directions may feel the finger and are skipped.
                // Farther cells may differ from the baseline by at most the noise plus one.
                if (std::max(columnsAway, rowsAway) < 4) continue;
                EXPECT_LE(std::abs(samples[static_cast<std::size_t>(cell)] - model.Baseline()),
                          model.NoiseAmplitude() + 1)
                    << "cell " << cell << ", finger at " << finger.x << "," << finger.y;
            }
        }
    }
}

TEST(RawArrayModel, FingersOnTheSameSpotStayWithinTheSampleRange) {
    // All kMaxScriptFingers fingers stack on one spot to drive the peak as high as the script
    // allows.
    const std::vector<TouchPoint> crowd(kMaxScriptFingers, TouchPoint{400, 240, 0});
    RawArrayModel narrow(21, 13, 1, 1);
    const std::vector<std::int32_t>& eightBit = narrow.Render(crowd);
    // One-byte samples must be clamped to exactly 127.
    EXPECT_EQ(*std::max_element(eightBit.begin(), eightBit.end()), 127);
    RawArrayModel wide(21, 13, 2, 1);
    const std::vector<std::int32_t>& sixteenBit = wide.Render(crowd);
    // Two-byte samples show that the peaks add up, reaching at least two FingerPeaks over the
    // baseline, yet stay at or below 32767.
    EXPECT_GE(*std::max_element(sixteenBit.begin(), sixteenBit.end()),
              wide.Baseline() + 2 * wide.FingerPeak());
    EXPECT_LE(*std::max_element(sixteenBit.begin(), sixteenBit.end()), 32767);
}

TEST(RawArrayModel, TheSeedDecidesTheNoise) {
    RawArrayModel first(21, 13, 2, 42);
    RawArrayModel second(21, 13, 2, 42);
    RawArrayModel other(21, 13, 2, 43);
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<std::int32_t> a = first.Render({});
        EXPECT_EQ(a, second.Render({}));
        EXPECT_NE(a, other.Render({}));
        // If every cell equalled the first, the frame would carry no noise at all.
        EXPECT_NE(std::count(a.begin(), a.end(), a.front()), static_cast<long>(a.size())) << "no noise";
    }
}

}  // namespace
}  // namespace nimbra::sim
