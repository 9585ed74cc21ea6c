/*
 * Tests the simulated device's life cycle: start, Stop, destruction, restart, refused options and
 * the program reopening its port. Each test opens the device path as the program would. HangsUp
 * checks that the program's side sees its line hang up when the device ends, as it would if an
 * adapter were unplugged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/frame_decoder.h"
#include "tests/simulator/device_stream_reader.h"
#include "tests/simulator/program_side.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/simulated_device.h"
#include "tools/simulator/uart_frame_payloads.h"

namespace nimbra::sim {
namespace {

using nimbra::testing::WaitUntil;
using testing::DeviceStreamReader;
using testing::ProgramSide;

// The callback accepts no chunk, so only a hang-up or running out of time ends the read.
bool HangsUp(ProgramSide& side) {
    const auto ignore = [](std::span<const std::uint8_t>) { return false; };
    return side.ReadUntil(ignore) == ProgramSide::ReadEnd::HungUp;
}

// Covers idle and streaming UART devices and a bridge, each ended by Stop or by its destructor,
// since both must close the terminal.
TEST(SimulatedDevice, EndingTheDeviceLooksLikeAnUnpluggedAdapterToTheProgram) {
    struct Case {
        const char* name;
        SimulatorProtocol protocol;
        bool streaming;
        bool byDestructor;
    };
    const std::vector<Case> cases = {
        {"idle UART device, Stop", SimulatorProtocol::Uart, false, false},
        {"streaming UART device, Stop", SimulatorProtocol::Uart, true, false},
        {"streaming UART device, destroyed", SimulatorProtocol::Uart, true, true},
        {"bridge, Stop", SimulatorProtocol::Bridge, false, false},
        {"bridge, destroyed", SimulatorProtocol::Bridge, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorOptions options;
        options.protocol = c.protocol;
        auto device = std::make_unique<SimulatedDevice>(options);
        std::string error;
        ASSERT_TRUE(device->Start(error)) << error;
        ProgramSide side(device->DevicePath());
        ASSERT_TRUE(side.IsOpen());
        if (c.streaming) {
            ASSERT_TRUE(side.Send("r"));
            DeviceStreamReader reader(side);
            ASSERT_TRUE(reader.ReadFrames(2));
        }
        if (c.byDestructor) {
            device.reset();
        } else {
            device->Stop();
            EXPECT_FALSE(device->Running());
            // Stop also clears the path, so a stopped device names no terminal.
            EXPECT_TRUE(device->DevicePath().empty());
        }
        EXPECT_TRUE(HangsUp(side));
    }
}

// At 2000 frames/s with nobody reading, frames back up; waiting until some are held back proves
// Stop still ends the device and hangs up in that state.
TEST(SimulatedDevice, StopsPromptlyWhileTheProgramHasStoppedReading) {
    SimulatorOptions options;
    options.framesPerSecond = 2000;
    SimulatedDevice device(options);
    std::string error;
    ASSERT_TRUE(device.Start(error)) << error;
    ProgramSide side(device.DevicePath());
    ASSERT_TRUE(side.Send("r"));
    ASSERT_TRUE(WaitUntil([&] { return device.FramesHeldBack() > 0; }));
    device.Stop();
    EXPECT_TRUE(HangsUp(side));
}

TEST(SimulatedDevice, StartsAgainOnANewTerminalAfterStop) {
    SimulatedDevice device;
    std::string error;
    ASSERT_TRUE(device.Start(error)) << error;
    EXPECT_TRUE(device.Running());
    // A second Start while running is refused and must say why.
    EXPECT_FALSE(device.Start(error));
    EXPECT_FALSE(error.empty());
    device.Stop();

    ASSERT_TRUE(device.Start(error)) << error;
    ProgramSide side(device.DevicePath());
    ASSERT_TRUE(side.Send("r"));
    DeviceStreamReader reader(side);
    ASSERT_TRUE(reader.ReadFrames(3));
    // The first frame after a restart is numbered 0 again.
    EXPECT_EQ(SequenceNumberOf(reader.Payloads().front()), 0u) << "the numbering restarts with the device";
}

// The unusable width is refused by Start, not by construction, and leaves the device stopped with
// no path.
TEST(SimulatedDevice, RefusesToStartWithUnusableOptions) {
    SimulatorOptions options;
    options.sampleWidth = 3;
    SimulatedDevice device(options);
    std::string error;
    EXPECT_FALSE(device.Start(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(device.Running());
    EXPECT_TRUE(device.DevicePath().empty());
}

TEST(SimulatedDevice, KeepsStreamingWhileTheProgramClosesAndReopensThePort) {
    SimulatorOptions options;
    options.framesPerSecond = 500;
    SimulatedDevice device(options);
    std::string error;
    ASSERT_TRUE(device.Start(error)) << error;
    const std::string path = device.DevicePath();
    {
        // The first run's port closes at the end of this block.
        ProgramSide firstRun(path);
        ASSERT_TRUE(firstRun.Send("r"));
        DeviceStreamReader reader(firstRun);
        ASSERT_TRUE(reader.ReadFrames(5));
    }
    ProgramSide secondRun(path);
    ASSERT_TRUE(secondRun.IsOpen());
    ASSERT_TRUE(secondRun.Send("r"));
    DeviceStreamReader reader(secondRun);
    // A repeated introduction with a number above 0 shows the device kept counting through the
    // reopen instead of restarting.
    const auto introducedAgain = [](const std::vector<std::uint8_t>& payload) {
        return testing::HasRecord(payload, kArrayGeometry) && SequenceNumberOf(payload) > 0u;
    };
    EXPECT_TRUE(reader.ReadUntilFrame(introducedAgain));
    EXPECT_TRUE(device.Running());
}

}  // namespace
}  // namespace nimbra::sim
