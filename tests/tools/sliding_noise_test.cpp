/*
 * Tests SlidingNodeNoise, which keeps per-node statistics over the most recent frames, against a
 * direct recomputation over the same frames after every added frame. The sequences cover filling,
 * wrapping, peaks and dips leaving the window, steady rises and falls, repeats and 16- and 32-bit
 * extremes. Other tests check that long constant runs give exactly zero noise, that a frame of
 * another geometry or cell count restarts the window and is counted, and the default window size
 * and the refusal of a zero window.
 */
#include "tools/noise/sliding_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nimbra::noise {
namespace {

using Frame = std::vector<std::int32_t>;

// Only columns and rows vary here; the restart test's other geometries change the first field
// (named sample width) or the fourth (named moved window).
ArrayGeometry Window(int columns, int rows) {
    return {2, 32, 18, 0, 0, columns, rows};
}

struct Expected {
    std::int32_t max;
    std::int32_t min;
    double mean;
    double rms;
};

// The figures of one node over the last window frames, computed from scratch.
Expected Direct(const std::vector<Frame>& frames, std::size_t node, std::size_t window) {
    // Frames before the last window are skipped; with fewer frames than the window all are used,
    // e.g. 7 frames and a window of 10 start at 0, while 11 frames start at 1.
    const std::size_t first = frames.size() > window ? frames.size() - window : 0;
    Expected expected{INT32_MIN, INT32_MAX, 0.0, 0.0};
    // Summing in long double keeps many 32-bit values from overflowing an integer total.
    long double sum = 0;
    for (std::size_t frame = first; frame < frames.size(); ++frame) {
        expected.max = std::max(expected.max, frames[frame][node]);
        expected.min = std::min(expected.min, frames[frame][node]);
        sum += frames[frame][node];
    }
    // Never zero here, since every caller passes at least one frame.
    const auto count = static_cast<long double>(frames.size() - first);
    const long double mean = sum / count;
    long double squares = 0;
    for (std::size_t frame = first; frame < frames.size(); ++frame)
        squares += (frames[frame][node] - mean) * (frames[frame][node] - mean);
    expected.mean = static_cast<double>(mean);
    expected.rms = static_cast<double>(std::sqrt(squares / count));
    return expected;
}

struct Sequence {
    std::string name;
    std::size_t window;
    std::vector<Frame> frames;  // two nodes each
};

// valueOf(frame, node) gives the value of each of the two nodes in every frame.
std::vector<Frame> Generated(std::size_t count, auto valueOf) {
    std::vector<Frame> frames;
    for (std::size_t frame = 0; frame < count; ++frame)
        frames.push_back({valueOf(frame, 0), valueOf(frame, 1)});
    return frames;
}

std::vector<Sequence> Sequences() {
    // A fixed seed makes the random sequences the same on every run.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> noise(-40, 40);
    // From the signed 16-bit minimum up to the unsigned 16-bit maximum.
    std::uniform_int_distribution<std::int32_t> full16(-32768, 65535);
    return {
        {"filling", 10, Generated(7, [&](std::size_t, int) { return 1000 + noise(random); })},
        {"exactly the window", 10, Generated(10, [&](std::size_t, int) { return 1000 + noise(random); })},
        {"one beyond the window", 10, Generated(11, [&](std::size_t, int) { return 1000 + noise(random); })},
        {"wrapping many times", 7, Generated(500, [&](std::size_t, int) { return 1000 + noise(random); })},
        {"a peak that leaves the window", 5,
         Generated(12, [](std::size_t frame, int node) { return frame == 2 ? 900 + node : 100 - node; })},
        {"a dip that leaves the window", 5,
         Generated(12, [](std::size_t frame, int node) { return frame == 3 ? -900 - node : 100 + node; })},
        {"rising, so every sample leaves the maximum's queue", 4,
         Generated(
             20, [](std::size_t frame, int node) { return static_cast<std::int32_t>(frame) * (node + 1); })},
        {"falling, so the oldest is always the maximum", 4,
         Generated(
             20, [](std::size_t frame, int node) { return -static_cast<std::int32_t>(frame) * (node + 1); })},
        {"constant", 6, Generated(30, [](std::size_t, int node) { return 2000 + node; })},
        {"repeated extremes", 3,
         Generated(40, [](std::size_t frame, int) { return frame % 4 < 2 ? 5 : -5; })},
        {"negative and 16-bit extremes", 9, Generated(300, [&](std::size_t, int) { return full16(random); })},
        {"32-bit extremes", 5,
         Generated(40, [](std::size_t frame,
                          int node) { return frame % (2 + node) == 0 ? INT32_MAX : INT32_MIN; })},
        {"a window of one frame", 1, Generated(15, [&](std::size_t, int) { return noise(random); })},
    };
}

TEST(SlidingNodeNoiseTest, EveryFrameMatchesTheFiguresComputedFromTheLastFramesDirectly) {
    for (const Sequence& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        SlidingNodeNoise noise(sequence.window);
        std::vector<Frame> seen;
        for (const Frame& frame : sequence.frames) {
            // Add returns false for every frame of an unchanged geometry, meaning no restart.
            EXPECT_FALSE(noise.Add(Window(2, 1), frame));
            seen.push_back(frame);
            ASSERT_EQ(noise.Frames(), std::min(seen.size(), sequence.window));
            ASSERT_EQ(noise.Nodes(), 2u);
            for (std::size_t node = 0; node < 2; ++node) {
                const Expected expected = Direct(seen, node, sequence.window);
                SCOPED_TRACE("frame " + std::to_string(seen.size()) + " node " + std::to_string(node));
                ASSERT_EQ(noise.Max(node), expected.max);
                ASSERT_EQ(noise.Min(node), expected.min);
                // Compared in 64 bits: with INT32_MAX and INT32_MIN in one window the span is
                // 4294967295, beyond int32.
                ASSERT_EQ(noise.PeakToPeak(node), std::int64_t{expected.max} - expected.min);
                ASSERT_DOUBLE_EQ(noise.Mean(node), expected.mean);
                // A relative tolerance, with an absolute floor of 1e-9 when the rms is below one.
                ASSERT_NEAR(noise.Rms(node), expected.rms, 1e-9 * std::max(1.0, expected.rms));
            }
        }
        EXPECT_EQ(noise.GeometryRestarts(), 0u);
    }
}

TEST(SlidingNodeNoiseTest, ConstantNodesHaveExactlyNoNoiseAfterLongRuns) {
    SlidingNodeNoise noise(100);
    // 10000 frames through a window of 100 wrap it many times; rms must be exactly 0.0, with no
    // rounding residue left from added and removed samples.
    for (int frame = 0; frame < 10000; ++frame) noise.Add(Window(1, 1), Frame{32767});
    EXPECT_EQ(noise.Rms(0), 0.0);
    EXPECT_EQ(noise.PeakToPeak(0), 0);
}

TEST(SlidingNodeNoiseTest, AFrameOfAnotherGeometryRestartsTheWindowOnIt) {
    struct Change {
        std::string name;
        ArrayGeometry geometry;
        std::size_t cells;
    };
    // Each differs from Window(2, 1) in one field; the cell count case keeps the geometry but
    // sends three cells.
    const ArrayGeometry shifted{2, 32, 18, 1, 0, 2, 1};
    const ArrayGeometry eightBit{1, 32, 18, 0, 0, 2, 1};
    for (const Change& change :
         {Change{"larger window", Window(3, 2), 6}, Change{"moved window", shifted, 2},
          Change{"sample width", eightBit, 2}, Change{"cell count", Window(2, 1), 3}}) {
        SCOPED_TRACE(change.name);
        SlidingNodeNoise noise(4);
        // Six frames into a window of four, so it is full and has wrapped before the change.
        for (int frame = 0; frame < 6; ++frame) noise.Add(Window(2, 1), Frame{frame * 10, -frame});
        ASSERT_EQ(noise.Frames(), 4u);

        // The changed frame returns true and drops the old frames: the window holds only this
        // frame of 7s, with one node per cell.
        EXPECT_TRUE(noise.Add(change.geometry, Frame(change.cells, 7)));
        EXPECT_EQ(noise.GeometryRestarts(), 1u);
        EXPECT_EQ(noise.Frames(), 1u);
        ASSERT_EQ(noise.Nodes(), change.cells);
        EXPECT_EQ(noise.Max(0), 7);
        EXPECT_EQ(noise.Min(0), 7);
        EXPECT_EQ(noise.Rms(0), 0.0);

        Frame next(change.cells, 9);
        EXPECT_FALSE(noise.Add(change.geometry, next));
        EXPECT_EQ(noise.Frames(), 2u);
        // After 7 and then 9 in the last node: peak-to-peak 2, mean 8, deviations of -1 and +1, so
        // rms 1.0.
        EXPECT_EQ(noise.PeakToPeak(change.cells - 1), 2);
        EXPECT_DOUBLE_EQ(noise.Rms(change.cells - 1), 1.0);
    }
}

TEST(SlidingNodeNoiseTest, TheFirstFrameIsNoRestartAndAWindowNeedsAFrame) {
    // The default window is 100 frames, a first frame counts as no restart although no geometry
    // came before it, and a window of zero throws.
    SlidingNodeNoise noise;
    EXPECT_EQ(noise.WindowFrames(), 100u);
    EXPECT_EQ(noise.Frames(), 0u);
    EXPECT_FALSE(noise.Add(Window(1, 1), Frame{1}));
    EXPECT_EQ(noise.GeometryRestarts(), 0u);
    EXPECT_THROW(SlidingNodeNoise(0), std::invalid_argument);
}

}  // namespace
}  // namespace nimbra::noise
