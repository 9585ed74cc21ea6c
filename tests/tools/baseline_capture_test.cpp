/*
 * Tests BaselineCapture. Start(n) begins a capture, and each Add passes a frame with its geometry.
 * After n frames the per-node mean is held, and Delta gives a raw value's rounded difference from
 * it. Add gives no reason for a frame it takes or ignores. It gives a one-sentence reason when a
 * frame's geometry or sample count differs from the one the capture began on; it then drops
 * everything and waits for a new Start.
 */
#include "tools/noise/baseline_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nimbra::noise {
namespace {

using Frame = std::vector<std::int32_t>;

// A 16-bit array of 32 × 18 nodes with a window of the given size at column 0, row 0, as the
// reasons in the geometry test spell out.
ArrayGeometry Window(int columns, int rows) {
    return {2, 32, 18, 0, 0, columns, rows};
}

TEST(BaselineCaptureTest, TakesTheMeanOfTheNextFramesWithProgressThenHoldsIt) {
    BaselineCapture capture;
    EXPECT_EQ(capture.Current(), BaselineCapture::State::None);
    // Add before any Start takes nothing and gives no reason.
    EXPECT_FALSE(capture.Add(Window(2, 1), Frame{1000, 1000}));  // before Start: not taken
    capture.Start(4);
    EXPECT_EQ(capture.Current(), BaselineCapture::State::Capturing);
    const std::vector<Frame> frames{{100, -7}, {102, -8}, {101, -8}, {104, -8}};
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        EXPECT_EQ(capture.FramesTaken(), frame);
        EXPECT_EQ(capture.FramesWanted(), 4u);
        // Nodes stays 0 until the last wanted frame is taken.
        EXPECT_EQ(capture.Nodes(), 0u);
        EXPECT_FALSE(capture.Add(Window(2, 1), frames[frame]));
    }
    EXPECT_EQ(capture.Current(), BaselineCapture::State::Held);
    EXPECT_EQ(capture.FramesTaken(), 4u);
    ASSERT_EQ(capture.Nodes(), 2u);
    // (100 + 102 + 101 + 104) / 4 = 101.75 and (−7 − 8 − 8 − 8) / 4 = −7.75.
    EXPECT_DOUBLE_EQ(capture.Baseline(0), 101.75);
    EXPECT_DOUBLE_EQ(capture.Baseline(1), -7.75);

    // Later frames are deltas against it; the baseline stays.
    EXPECT_FALSE(capture.Add(Window(2, 1), Frame{5000, 5000}));
    EXPECT_DOUBLE_EQ(capture.Baseline(0), 101.75);
}

TEST(BaselineCaptureTest, DeltaRoundsToTheNearestCountWithHalvesAwayFromZero) {
    struct Case {
        Frame baselineFrames;  // one node
        std::int32_t raw;
        std::int64_t delta;
    };
    // With frames {100, 101} the mean is 100.5, so a raw 100 is −0.5 and rounds to −1, while a raw
    // 101 rounds to +1. Thirds round to the nearer count.
    const std::vector<Case> cases{
        {{100, 101}, 100, -1},                             // −0.5
        {{100, 101}, 101, 1},                              // +0.5
        {{100, 101, 101}, 101, 0},                         // +0.33
        {{100, 100, 101}, 101, 1},                         // +0.67
        {{100, 100, 101}, 100, 0},                         // −0.33
        {{100, 101, 101}, 100, -1},                        // −0.67
        {{100}, 1517, 1417},                               // a finger
        {{-32768, -32768}, 65535, 98303},                  // 16-bit extremes
        {{INT32_MAX, INT32_MAX}, INT32_MIN, -4294967295},  // never wraps
    };
    for (const Case& each : cases) {
        BaselineCapture capture;
        // Wants exactly as many frames as the row lists, so the last Add completes the baseline.
        capture.Start(each.baselineFrames.size());
        for (std::int32_t value : each.baselineFrames) capture.Add(Window(1, 1), Frame{value});
        ASSERT_EQ(capture.Current(), BaselineCapture::State::Held);
        EXPECT_EQ(capture.Delta(0, each.raw), each.delta) << "raw " << each.raw;
    }
}

TEST(BaselineCaptureTest, AFrameOfAnotherGeometryDropsTheBaselineAndSaysWhy) {
    struct Case {
        std::string name;
        std::size_t framesBefore;  // of 3 wanted: 3 holds the baseline
        ArrayGeometry geometry;
        std::size_t cells;
        std::string reason;
    };
    const ArrayGeometry moved{2, 32, 18, 4, 1, 21, 13};
    const ArrayGeometry eightBit{1, 32, 18, 0, 0, 21, 13};
    const ArrayGeometry widerArray{2, 40, 18, 0, 0, 21, 13};
    // framesBefore of 3 holds the baseline, while 1 or 2 is still capturing. Each row changes one
    // part of the geometry or the sample count. 21 × 13 = 273 samples.
    const std::vector<Case> cases{
        {"held, resized", 3, Window(32, 18), 32 * 18,
         "The baseline was taken on a 21 × 13 window and was dropped: the array is now 32 × 18."},
        {"capturing, resized", 1, Window(32, 18), 32 * 18,
         "The baseline being captured was started on a 21 × 13 window and was dropped: the array is now 32 × "
         "18."},
        {"held, moved", 3, moved, 21 * 13,
         "The baseline was taken on the 21 × 13 window at column 0, row 0 and was dropped: the window now "
         "starts "
         "at column 4, row 1."},
        {"held, sample width", 3, eightBit, 21 * 13,
         "The baseline was taken on 16-bit samples and was dropped: the samples are now 8-bit."},
        {"held, array size", 3, widerArray, 21 * 13,
         "The baseline was taken on an array of 32 × 18 nodes and was dropped: the array now has 40 × 18 "
         "nodes."},
        {"held, more samples than the window", 3, Window(21, 13), 21 * 13 + 1,
         "The baseline was taken on frames of 273 samples and was dropped: a frame now has 274."},
        {"capturing, fewer samples than the window", 2, Window(21, 13), 5,
         "The baseline being captured was started on frames of 273 samples and was dropped: a frame now has "
         "5."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        BaselineCapture capture;
        capture.Start(3);
        for (std::size_t frame = 0; frame < each.framesBefore; ++frame)
            EXPECT_FALSE(capture.Add(Window(21, 13), Frame(21 * 13, 100)));
        // Takes the first frame of the new geometry; that frame is not added.
        EXPECT_EQ(capture.Add(each.geometry, Frame(each.cells, 200)), each.reason);
        EXPECT_EQ(capture.Current(), BaselineCapture::State::None);
        EXPECT_EQ(capture.Nodes(), 0u);
        EXPECT_EQ(capture.FramesTaken(), 0u);
        // Nothing more to drop, and a new capture starts on the new geometry.
        EXPECT_FALSE(capture.Add(each.geometry, Frame(each.cells, 200)));
        capture.Start(1);
        // A one-frame capture of 200s makes 205 a delta of 5.
        EXPECT_FALSE(capture.Add(each.geometry, Frame(each.cells, 200)));
        ASSERT_EQ(capture.Nodes(), each.cells);
        EXPECT_EQ(capture.Delta(0, 205), 5);
    }
}

TEST(BaselineCaptureTest, StartingAgainReplacesTheHeldBaseline) {
    BaselineCapture capture;
    capture.Start(1);
    capture.Add(Window(1, 1), Frame{100});
    // Starting again discards the held baseline, so Nodes returns to 0 until the new capture
    // completes.
    capture.Start(2);
    EXPECT_EQ(capture.Current(), BaselineCapture::State::Capturing);
    EXPECT_EQ(capture.Nodes(), 0u);
    capture.Add(Window(1, 1), Frame{10});
    capture.Add(Window(1, 1), Frame{20});
    // (10 + 20) / 2 = 15; the earlier 100 plays no part.
    EXPECT_DOUBLE_EQ(capture.Baseline(0), 15.0);
    // A capture of zero frames is refused with std::invalid_argument.
    EXPECT_THROW(capture.Start(0), std::invalid_argument);
}

}  // namespace
}  // namespace nimbra::noise
