/*
 * Checks SerialLink against a fake device and backend, where bytes the device sends go either to
 * the frame assembler or to the reply assembler depending on the shared protocol mode. It also
 * covers writes that reach the device only while the port is open, Close that may be repeated and
 * may come before Open, a failing port reported once through the events, and reply overflow
 * counted and reported. Each test gets a fresh fixture, and its members are built in declaration
 * order, so the link is always built last from the others.
 */
#include "link/serial_link.h"

#include <gtest/gtest.h>

#include "link/frame_format.h"
#include "tests/link/fake_serial_port.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

// Concatenates text the given number of times, so a count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

class SerialLinkTest : public ::testing::Test {
  protected:
    // An ASSERT inside a helper returns only from the helper, so a failed open stops this call and
    // prints the backend's error text, but the calling test goes on.
    void Open() {
        std::string error;
        ASSERT_TRUE(link.Open("fake0", 115200, error)) << error;
    }

    testing::FakeDevice device;
    testing::FakeBackend backend{device};
    // Kept as an atomic int so the test can change the protocol while the link is open, by casting
    // the Protocol value it wants.
    std::atomic<int> protocolMode{static_cast<int>(Protocol::Uart)};
    FrameQueue frames;
    FrameAssembler assembler{frames};
    ReplyAssembler replies;
    // Built last because it holds references to backend, assembler, replies and protocolMode, and
    // destroyed first for the same reason.
    SerialLink link{backend, assembler, replies, protocolMode};
};

TEST_F(SerialLinkTest, HandsBytesToTheAssemblerOfTheCurrentProtocol) {
    Open();
    device.Send(EncodeFrame(std::vector<std::uint8_t>{1, 2, 3}));
    // The frame must be taken in Uart mode before the mode is switched, or its bytes could reach
    // the reply assembler instead.
    ASSERT_TRUE(WaitUntil([&] { return frames.Size() == 1; }));
    protocolMode = static_cast<int>(Protocol::I2c7Bit);
    device.Send("$QV0012#OK");
    ASSERT_TRUE(WaitUntil([&] { return replies.State() == ReplyState::Complete; }));
    EXPECT_EQ(replies.ReplyText(), "$QV0012#OK");
    // 11 bytes for a frame of 3 payload bytes plus the 10 characters of the reply, so the counter
    // covers bytes under both protocols.
    EXPECT_EQ(link.Counters().bytesReceived, 11u + 10u);
}

TEST_F(SerialLinkTest, WritesReachTheDeviceOnlyWhileOpen) {
    EXPECT_EQ(link.WriteText("r"), 0u);
    Open();
    // WriteText returns the number of bytes written, 19 for this text, and returns 0 when the link
    // is not open.
    EXPECT_EQ(link.WriteText("$set_status,0007#OK"), 19u);
    EXPECT_EQ(device.Written(), "$set_status,0007#OK");
    link.Close();
    EXPECT_EQ(link.WriteText("r"), 0u);
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(SerialLinkTest, CloseEndsTheReaderWhileItWaitsAndCanBeRepeated) {
    // Closing a link that was never opened must do nothing.
    link.Close();
    Open();
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.PortName(), "fake0");
    link.Close();
    link.Close();
    EXPECT_FALSE(link.IsConnected());
    Open();
    // Counts both openings, so the second Open after two Close calls really opens the device
    // again.
    EXPECT_EQ(device.Opens(), 2);
}

TEST_F(SerialLinkTest, APortThatFailsIsReportedOnceAndTheReaderEnds) {
    std::atomic<int> failures{0};
    std::string reason;
    link.SetEvents({.portFailed =
                        [&](const std::string& why) {
                            reason = why;
                            ++failures;
                        },
                    .queueFull = {}});
    Open();
    device.Unplug();
    // After the unplug the link drops its connection by itself; Close is still called afterwards
    // and must not report a second failure.
    ASSERT_TRUE(WaitUntil([&] { return !link.IsConnected(); }));
    link.Close();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(reason, "the device hung up");
    // Exactly one read after the failure shows the reader stops rather than retrying.
    EXPECT_EQ(device.ReadsWhileFailed(), 1);
}

TEST_F(SerialLinkTest, OpenFailureSaysWhy) {
    device.refuseOpen = true;
    std::string error;
    EXPECT_FALSE(link.Open("fake0", 9600, error));
    // The backend's error text reaches the caller unchanged through the error argument.
    EXPECT_EQ(error, "Permission error while locking the device");
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(SerialLinkTest, FramesArePumpedBeforeTheQueueRunsFull) {
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 100; ++i) {
        const auto frame = EncodeFrame(std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(i)));
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    // Each frame carries 200 payload bytes plus 8 bytes of envelope, so 100 frames make 208 × 100
    // = 20 800 bytes.
    device.Send(burst);  // 20 800 bytes waiting before the reader even starts
    Open();
    ASSERT_TRUE(WaitUntil([&] { return assembler.Counters().framesVerified == 100; }));
    // No byte may be lost even though the whole burst is already waiting when the reader starts.
    EXPECT_EQ(link.Counters().bytesLost, 0u);
}

TEST_F(SerialLinkTest, RepliesThatPileUpBeyondTheQueueAreDroppedAndReported) {
    // In this mode bytes go to the reply assembler rather than to the frame assembler.
    protocolMode = static_cast<int>(Protocol::I2c10Bit);
    std::atomic<std::size_t> reportedLost{0};
    link.SetEvents({.portFailed = {}, .queueFull = [&](std::size_t lost) { reportedLost += lost; }});
    // Each pump takes one reply only, so a long burst of replies cannot all be queued.
    device.Send(Repeat("$AB#OK", 5000));
    Open();
    // 5000 replies of 6 bytes each make the 30000 bytes waited for.
    ASSERT_TRUE(WaitUntil([&] { return link.Counters().bytesReceived == 30000u; }));
    // Closing first stops the reader, so the counters and the reported total no longer change when
    // compared.
    link.Close();
    EXPECT_GT(link.Counters().bytesLost, 0u);
    // Every lost byte must have been passed to the queueFull event, whose totals add up to the
    // counter.
    EXPECT_EQ(reportedLost, link.Counters().bytesLost);
}

}  // namespace
}  // namespace nimbra
