/*
 * Tests the ArrayFrameTap that AcquisitionState feeds while frames are decoded: every frame with a
 * raw array block reaches it as the window's cells, the geometry, the frame number and the arrival
 * time, and frames without an array do not. The tap holds a ring of the given capacity that drops
 * its oldest frame when full. Take moves out what is held, returns how many frames were dropped
 * since the last take, and waits up to its time-out for a frame or a Wake.
 */
#include "link/array_frame_tap.h"

#include <gtest/gtest.h>

#include <thread>

#include "link/frame_decoder.h"
#include "link/record_encoder.h"
#include "tests/link/recording_output.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;

class ArrayFrameTapTest : public ::testing::Test {
  protected:
    ArrayFrameTapTest() { state.SetInitialValues(); }

    // A 4 × 3 array whose 2 × 2 window starts at column 1, row 1; the window's cells are first, first+1, ...
    void DecodeWindowFrame(std::int16_t first, InputClock::time_point arrived = InputClock::now()) {
        RecordEncoder records;
        records.Geometry(2, 4, 3, 1, 1, 2, 2);
        const std::vector<std::int32_t> window = {first, first + 1, first + 2, first + 3};
        records.RawArrayBlock(window, 2);
        decoder.DecodePayload(records.Payload(), arrived);
    }

    AcquisitionState state;
    testing::RecordingOutput output;
    FrameDecoder decoder{state, output};
    // Capacity three, which the dropping test fills with five frames.
    std::shared_ptr<ArrayFrameTap> tap = std::make_shared<ArrayFrameTap>(3);
};

TEST_F(ArrayFrameTapTest, GetsEveryArrayFrameInOrderAsTheWindowRowByRow) {
    state.SetArrayFrameTap(tap);
    const InputClock::time_point firstArrival(std::chrono::seconds(100));
    DecodeWindowFrame(10, firstArrival);
    // Frame numbers count every decoded frame, so the array frame after this one is number 3.
    decoder.DecodePayload(RecordEncoder().ScreenSize(2, 800, 480).Payload());  // no array: not tapped
    DecodeWindowFrame(-20, firstArrival + 25ms);

    std::vector<TappedArrayFrame> frames;
    EXPECT_EQ(tap->Take(frames, 0ms), 0u);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].cells, (std::vector<std::int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(frames[0].geometry.arrayWindowColumns, 2);
    EXPECT_EQ(frames[0].frameNumber, 1u);
    EXPECT_EQ(frames[0].arrived, firstArrival);
    EXPECT_EQ(frames[1].arrived, firstArrival + 25ms) << "each frame keeps its own arrival";
    EXPECT_EQ(frames[1].cells, (std::vector<std::int32_t>{-20, -19, -18, -17}));
    EXPECT_EQ(frames[1].frameNumber, 3u);
}

TEST_F(ArrayFrameTapTest, AFullRingDropsTheOldestAndCountsThem) {
    state.SetArrayFrameTap(tap);
    // The frames starting at 0 and 10 are dropped; those starting at 20, 30 and 40 stay.
    for (std::int16_t first = 0; first < 5; ++first) DecodeWindowFrame(static_cast<std::int16_t>(first * 10));

    std::vector<TappedArrayFrame> frames;
    EXPECT_EQ(tap->Take(frames, 0ms), 2u);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.front().cells.front(), 20);
    EXPECT_EQ(frames.back().cells.front(), 40);
    EXPECT_EQ(tap->Take(frames, 0ms), 0u) << "the count starts again after each take";
    EXPECT_TRUE(frames.empty());
}

TEST_F(ArrayFrameTapTest, RemovedTapGetsNothingMore) {
    state.SetArrayFrameTap(tap);
    DecodeWindowFrame(1);
    state.SetArrayFrameTap(nullptr);
    DecodeWindowFrame(2);
    std::vector<TappedArrayFrame> frames;
    tap->Take(frames, 0ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].cells.front(), 1);
}

TEST_F(ArrayFrameTapTest, AWaitingTakeEndsOnAFrameOrAWake) {
    state.SetArrayFrameTap(tap);
    std::vector<TappedArrayFrame> frames;
    std::thread decoding([this] { DecodeWindowFrame(7); });
    while (frames.empty()) tap->Take(frames, 10s);
    decoding.join();
    EXPECT_EQ(frames.front().cells.front(), 7);

    std::thread waking([this] { tap->Wake(); });
    // The Wake ends the long wait with nothing taken, and the vector comes back empty.
    tap->Take(frames, 600s);
    waking.join();
    EXPECT_TRUE(frames.empty());
}

}  // namespace
}  // namespace nimbra
