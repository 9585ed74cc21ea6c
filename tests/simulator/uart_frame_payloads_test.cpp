/*
 * Tests SequenceNumberOf on hand-built payloads. It then feeds the output of IntroductionPayload
 * and MeasurementPayload through a real FrameDecoder and checks the acquisition state it produces.
 * The DecodedPayload fixture owns the state and a discarding output and wires the decoder to both.
 * Each test therefore decodes an introduction first, so the decoder knows the array shape before a
 * measurement arrives.
 */
#include "tools/simulator/uart_frame_payloads.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/frame_decoder.h"
#include "tests/simulator/discarding_output.h"
#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {
namespace {

TEST(SequenceNumberOf, ReadsTheFourByteRecordWhereverItStands) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::optional<std::uint32_t> number;
    };
    // A number is found only in a record of the right kind with a declared length of four whose
    // body is complete. Another record in front of it does not hide it.
    const std::vector<Case> cases = {
        {"alone", {0xA5, 0x00, 0x04, 0x12, 0x34, 0x56, 0x78}, 0x12345678u},
        {"after another record", {0x40, 0x00, 0x02, 'A', 0, 0xA5, 0x00, 0x04, 0, 0, 1, 2}, 0x0102u},
        {"absent", {0x40, 0x00, 0x02, 'A', 0}, std::nullopt},
        {"wrong length", {0xA5, 0x00, 0x02, 0x01, 0x02}, std::nullopt},
        {"cut short", {0xA5, 0x00, 0x04, 0x00, 0x01}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SequenceNumberOf(c.payload), c.number) << c.name;
}

// state_ and output_ are declared before decoder_ so that both exist when the decoder is built
// from references to them.
class DecodedPayload : public ::testing::Test {
  protected:
    void Decode(const std::vector<std::uint8_t>& payload) {
        // Refuses a payload larger than a frame can carry before the decoder sees it.
        ASSERT_LE(payload.size(), kMaxPayloadBytes);
        decoder_.DecodePayload(payload);
    }
    AcquisitionData State() const { return state_.Snapshot(); }
    const DecoderCounters& Counters() const { return decoder_.Counters(); }

  private:
    AcquisitionState state_;
    testing::DiscardingOutput output_;
    FrameDecoder decoder_{state_, output_};
};

TEST_F(DecodedPayload, TheIntroductionSetsGeometryPanelSizeAndMessage) {
    const std::vector<std::uint8_t> payload = IntroductionPayload(0, {32, 18, 1});
    EXPECT_EQ(SequenceNumberOf(payload), 0u);
    Decode(payload);
    const AcquisitionData state = State();
    EXPECT_EQ(state.geometry.arrayColumns, 32);
    EXPECT_EQ(state.geometry.arrayRows, 18);
    EXPECT_EQ(state.geometry.arraySampleWidth, 1);
    // The introduction makes the window cover the whole array.
    EXPECT_EQ(state.geometry.arrayWindowColumns, 32);
    EXPECT_EQ(state.geometry.arrayWindowRows, 18);
    EXPECT_EQ(state.screenSizeX, kPanelWidth);
    EXPECT_EQ(state.screenSizeY, kPanelHeight);
    EXPECT_EQ(state.screenSizeCode, kPanelSizeCode);
    EXPECT_EQ(state.deviceMessage, kDeviceMessageText);
}

TEST_F(DecodedPayload, AMeasurementCarriesTheWholeArrayAndTheTouchesOfTheSameInstant) {
    struct Case {
        ArrayShape shape;
        bool touch3D;
        std::size_t fingers;
    };
    // Covers 8-bit and 16-bit samples, 2D and 3D touches, and zero to three fingers.
    const std::vector<Case> cases = {{{21, 13, 2}, false, 1},
                                     {{21, 13, 1}, true, 2},
                                     {{32, 18, 2}, true, 3},
                                     {{8, 5, 1}, false, 0},
                                     {{21, 13, 2}, true, 0}};
    // Each case uses two sequence numbers, one for its introduction and the next for its
    // measurement: 100 and 101, then 102 and 103, and so on.
    std::uint32_t sequence = 100;
    for (const Case& c : cases) {
        Decode(IntroductionPayload(sequence++, c.shape));
        std::vector<std::int32_t> samples(static_cast<std::size_t>(c.shape.columns * c.shape.rows));
        for (std::size_t cell = 0; cell < samples.size(); ++cell) {
            // Spreads the values so that neighbouring cells differ. 8-bit samples stay within
            // −128..127: for cell 3, 159 % 256 − 128 = 31. 16-bit samples run from −15000 at cell
            // 0 to 575 × 53 − 15000 = 15475 on a 32 × 18 array.
            const int spread = static_cast<int>(cell) * 53;
            samples[cell] = c.shape.sampleWidth == 1 ? spread % 256 - 128 : spread - 15000;
        }
        std::vector<TouchPoint> touches;
        for (std::size_t i = 0; i < c.fingers; ++i) {
            // Finger i stands at x = 100 + 200·i and y = 50 + 100·i, so no two fingers share a
            // position.
            touches.push_back({static_cast<std::int16_t>(100 + 200 * i),
                               static_cast<std::int16_t>(50 + 100 * i), kFingerPressure});
        }
        const std::vector<std::uint8_t> payload =
            MeasurementPayload(sequence, c.shape, samples, touches, c.touch3D);
        // The size predicted from shape, finger count and touch mode must match what was actually
        // built.
        EXPECT_EQ(payload.size(), MeasurementPayloadBytes(c.shape, static_cast<int>(c.fingers), c.touch3D));
        EXPECT_EQ(SequenceNumberOf(payload), sequence);
        ++sequence;
        Decode(payload);

        const AcquisitionData state = State();
        for (std::size_t cell = 0; cell < samples.size(); ++cell) {
            ASSERT_EQ(state.rawArray[cell], samples[cell]) << "cell " << cell;
        }
        ASSERT_EQ(state.currentTouch.numPoints, static_cast<int>(c.fingers));
        for (std::size_t i = 0; i < c.fingers; ++i) {
            EXPECT_EQ(state.currentTouch.points[i].x, touches[i].x);
            EXPECT_EQ(state.currentTouch.points[i].y, touches[i].y);
            // Pressure survives only in 3D mode; a 2D report decodes it as 0.
            EXPECT_EQ(state.currentTouch.points[i].z, c.touch3D ? kFingerPressure : 0);
        }
    }
    // The counters accumulate over every case, so all of them must have decoded without a rejected
    // block or a cut record.
    EXPECT_EQ(Counters().blocksRejected, 0u);
    EXPECT_EQ(Counters().recordsTruncated, 0u);
    EXPECT_EQ(Counters().touchReportsCut, 0u);
}

}  // namespace
}  // namespace nimbra::sim
