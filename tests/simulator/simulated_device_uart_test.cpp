/*
 * Tests the simulated device's UART streaming mode. After "r" the device streams framed payloads,
 * which DeviceStreamReader collects and FrameDecoder decodes into an AcquisitionState.
 * SequenceBreaks checks that frame numbers run on without gaps. The first payload must carry the
 * introduction records, and later ones must carry touch reports for the script's opening finger,
 * with a bump in the raw array under it. Other tests cover staying quiet before "r", a repeated
 * introduction, high rates, a slow line, held-back frames and random input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_decoder.h"
#include "tests/simulator/device_stream_reader.h"
#include "tests/simulator/discarding_output.h"
#include "tests/simulator/program_side.h"
#include "tests/simulator/started_device.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/gesture_script.h"
#include "tools/simulator/raw_array_model.h"
#include "tools/simulator/simulated_device.h"
#include "tools/simulator/uart_frame_payloads.h"

namespace nimbra::sim {
namespace {

using nimbra::testing::WaitUntil;
using testing::DeviceStreamReader;
using testing::HasRecord;
using testing::ProgramSide;

// Every other option keeps its default.
SimulatorOptions UartOptions(int framesPerSecond) {
    SimulatorOptions options;
    options.framesPerSecond = framesPerSecond;
    return options;
}

using UartDevice = testing::StartedDevice;

// Numbers of the payloads that do not follow their predecessor; empty when none was lost.
std::vector<std::string> SequenceBreaks(const std::vector<std::vector<std::uint8_t>>& payloads,
                                        std::uint32_t first) {
    // A missing number counts as the expected one, so 0, none, 2 gives a single break "expected 1,
    // got none". After a real gap, counting resumes from the number seen: 0, 1, 3, 4 gives only
    // "expected 2, got 3".
    std::vector<std::string> breaks;
    std::uint32_t expected = first;
    for (const std::vector<std::uint8_t>& payload : payloads) {
        const std::optional<std::uint32_t> number = SequenceNumberOf(payload);
        if (number != expected) {
            breaks.push_back("expected " + std::to_string(expected) + ", got " +
                             (number ? std::to_string(*number) : std::string("none")));
        }
        expected = number.value_or(expected) + 1;
    }
    return breaks;
}

TEST(SimulatedUartDevice, StreamsWhatTheDecoderNeedsAfterR) {
    struct Case {
        const char* name;
        int columns;
        int rows;
        int sampleWidth;
        bool touch3D;
    };
    const std::vector<Case> cases = {
        {"21 x 13, 16-bit, 2D", 21, 13, 2, false},
        {"21 x 13, 8-bit, 2D", 21, 13, 1, false},
        {"32 x 18, 16-bit, 3D", 32, 18, 2, true},
        {"8 x 5, 8-bit, 3D", 8, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorOptions options = UartOptions(1000);
        options.columns = c.columns;
        options.rows = c.rows;
        options.sampleWidth = c.sampleWidth;
        options.touch3D = c.touch3D;
        UartDevice uart(options);
        ASSERT_TRUE(uart.Ready());
        ASSERT_TRUE(uart.Side().Send("r"));
        DeviceStreamReader reader(uart.Side());
        ASSERT_TRUE(reader.ReadFrames(30));
        EXPECT_TRUE(SequenceBreaks(reader.Payloads(), 0).empty());
        EXPECT_EQ(reader.Counters().badChecksum, 0u);
        EXPECT_EQ(reader.Counters().overflows, 0u);

        // Initial values must be set before decoding, so the snapshot starts from known state.
        AcquisitionState state;
        state.SetInitialValues();
        testing::DiscardingOutput output;
        FrameDecoder decoder(state, output);
        // Only the first payload is decoded here, so the snapshot reflects the introduction alone.
        decoder.DecodePayload(reader.Payloads().front());
        const AcquisitionData introduced = state.Snapshot();
        EXPECT_EQ(introduced.geometry.arrayColumns, c.columns);
        EXPECT_EQ(introduced.geometry.arrayRows, c.rows);
        EXPECT_EQ(introduced.geometry.arraySampleWidth, c.sampleWidth);
        EXPECT_EQ(introduced.screenSizeX, kPanelWidth);
        EXPECT_EQ(introduced.screenSizeY, kPanelHeight);
        EXPECT_EQ(introduced.screenSizeCode, kPanelSizeCode);
        EXPECT_EQ(introduced.deviceMessage, kDeviceMessageText);

        // The script opens with a finger down: every measurement shows it, with its bump in the array.
        const RawArrayModel sensor(c.columns, c.rows, c.sampleWidth, options.seed);
        for (std::size_t i = 1; i < reader.Payloads().size(); ++i) {
            ASSERT_TRUE(HasRecord(reader.Payloads()[i], c.touch3D ? kTouchReport3D : kTouchReport2D));
            decoder.DecodePayload(reader.Payloads()[i]);
            const AcquisitionData measured = state.Snapshot();
            ASSERT_EQ(measured.currentTouch.numPoints, 1) << "frame " << i;
            const TouchPoint& finger = measured.currentTouch.points[0];
            EXPECT_EQ(finger.z, c.touch3D ? kFingerPressure : 0);
            // The cell under the finger must reach at least the baseline plus half the peak.
            EXPECT_GE(measured.rawArray[static_cast<std::size_t>(sensor.CellIndexUnder(finger))],
                      sensor.Baseline() + sensor.FingerPeak() / 2)
                << "frame " << i << ", finger at " << finger.x << "," << finger.y;
        }
        EXPECT_GT(state.Snapshot().historyCount, 0);
        EXPECT_EQ(decoder.Counters().blocksRejected, 0u);
        EXPECT_EQ(decoder.Counters().recordsTruncated, 0u);
        // Thirty frames numbered from 0 end at 29.
        EXPECT_TRUE(WaitUntil([&] { return uart.Device().LastSequence() >= 29u; }));
        EXPECT_GE(uart.Device().FramesSent(), 30u);
    }
}

TEST(SimulatedUartDevice, StaysQuietUntilRAndAnotherRRepeatsTheIntroductionWithoutRestarting) {
    UartDevice uart(UartOptions(500));
    ASSERT_TRUE(uart.Ready());
    ASSERT_TRUE(uart.Side().Send("m"));
    ASSERT_TRUE(uart.Side().Send("n"));
    ASSERT_TRUE(WaitUntil([&] { return uart.Device().ReceivedCommands().size() == 2; }));
    // Commands other than "r" are recorded, but no byte goes out.
    EXPECT_EQ(uart.Device().BytesSent(), 0u);

    ASSERT_TRUE(uart.Side().Send("r"));
    DeviceStreamReader reader(uart.Side());
    ASSERT_TRUE(reader.ReadFrames(10));
    EXPECT_TRUE(HasRecord(reader.Payloads().front(), kArrayGeometry));
    EXPECT_EQ(SequenceNumberOf(reader.Payloads().front()), 0u);

    ASSERT_TRUE(uart.Side().Send("r"));
    const std::optional<std::size_t> repeated =
        reader.ReadUntilFrame([](const auto& payload) { return HasRecord(payload, kArrayGeometry); });
    ASSERT_TRUE(repeated) << "no second introduction";
    EXPECT_TRUE(HasRecord(reader.Payloads()[*repeated], kDeviceMessage));
    EXPECT_TRUE(HasRecord(reader.Payloads()[*repeated], kScreenSize));
    // The second introduction keeps the numbering running, so checking from 0 still finds no gap.
    EXPECT_TRUE(SequenceBreaks(reader.Payloads(), 0).empty());
    EXPECT_EQ(uart.Device().ReceivedCommands(), (std::vector<std::string>{"m", "n", "r", "r"}));
}

TEST(SimulatedUartDevice, LosesNoFrameAtHighRatesOrOnASlowLine) {
    struct Case {
        const char* name;
        int framesPerSecond;
        int bytesPerSecond;
        int columns;
        int rows;
        std::size_t frames;
    };
    const std::vector<Case> cases = {
        {"2000 frames/s of 32 x 18 16-bit samples", 2000, 0, 32, 18, 400},
        {"as fast as a 500000-baud line carries 21 x 13", 1000, 50000, 21, 13, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorOptions options = UartOptions(c.framesPerSecond);
        options.bytesPerSecond = c.bytesPerSecond;
        options.columns = c.columns;
        options.rows = c.rows;
        UartDevice uart(options);
        ASSERT_TRUE(uart.Ready());
        ASSERT_TRUE(uart.Side().Send("r"));
        DeviceStreamReader reader(uart.Side());
        ASSERT_TRUE(reader.ReadFrames(c.frames));
        EXPECT_TRUE(SequenceBreaks(reader.Payloads(), 0).empty());
        EXPECT_EQ(reader.Counters().badChecksum, 0u);
    }
}

TEST(SimulatedUartDevice, HoldsFramesBackWhileTheProgramDoesNotReadAndResumesWithoutAGap) {
    SimulatorOptions options = UartOptions(2000);
    options.columns = 32;
    options.rows = 18;
    UartDevice uart(options);
    ASSERT_TRUE(uart.Ready());
    ASSERT_TRUE(uart.Side().Send("r"));
    // Reading starts only after frames are held back, so the gap check covers the resume.
    ASSERT_TRUE(WaitUntil([&] { return uart.Device().FramesHeldBack() > 0; }));
    DeviceStreamReader reader(uart.Side());
    ASSERT_TRUE(reader.ReadFrames(300));
    EXPECT_TRUE(SequenceBreaks(reader.Payloads(), 0).empty());
}

TEST(SimulatedUartDevice, TakesAnyBytesAndStillStartsOnR) {
    UartDevice uart(UartOptions(500));
    ASSERT_TRUE(uart.Ready());
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        const char byte = static_cast<char>(state >> 16);
        // Every "r" is replaced so only the one sent after the noise can start streaming.
        noise += byte == 'r' ? 'q' : byte;
    }
    ASSERT_TRUE(uart.Side().Send(noise));
    ASSERT_TRUE(uart.Side().Send("r"));
    DeviceStreamReader reader(uart.Side());
    ASSERT_TRUE(reader.ReadFrames(5));
    // Frame 0 comes first, so nothing in the noise started a stream.
    EXPECT_EQ(SequenceNumberOf(reader.Payloads().front()), 0u);
    EXPECT_EQ(uart.Device().ReceivedCommands().back(), "r");
}

}  // namespace
}  // namespace nimbra::sim
