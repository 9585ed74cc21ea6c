/*
 * Tests the simulated device in bridge mode from the program's side of its terminal. BridgeDevice
 * starts the device with the protocol forced to Bridge and sends one text command per Exchange. It
 * pushes whatever comes back into a ByteQueue and pumps a ReplyAssembler until a reply completes.
 * ParseTouchLayout and ParseArrayLayout check the two data-carrying replies against the fixed
 * layouts the views read, and other commands must get the plain acknowledgement. The tests cover
 * the whole command set, baud-rate learning, array size per geometry, script-driven touches,
 * resynchronising after garbage, silence and a flood of noise.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/byte_queue.h"
#include "link/reply_assembler.h"
#include "tests/simulator/program_side.h"
#include "tests/simulator/started_device.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/gesture_script.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra::sim {
namespace {

using nimbra::testing::WaitUntil;
using testing::ProgramSide;

// The program's side of bridge exchanges: one command, then the reply as the program's reply
// assembler completes it.
class BridgeDevice : public testing::StartedDevice {
  public:
    // WithBridge runs before the base is built, so any options passed in run as a bridge.
    // lineSpeed is the speed the program's side opens its line with.
    explicit BridgeDevice(SimulatorOptions options = {}, speed_t lineSpeed = B115200)
        : StartedDevice(WithBridge(options), lineSpeed) {}

    // The reply that completes first after the command went out; none when none came in time.
    std::optional<std::string> Exchange(const std::string& command) {
        // Clears assembler state left from an earlier exchange so it cannot mix into this
        // command's reply.
        assembler_.Reset();
        if (!Side().Send(command)) return std::nullopt;
        return Reply();
    }
    // Bytes already in the queue are pumped first, since an earlier read may have pushed bytes
    // past the previous reply; only then is more read from the line.
    std::optional<std::string> Reply() {
        assembler_.PumpReplyBytes(queue_);
        if (assembler_.State() == ReplyState::Complete) return assembler_.ReplyText();
        // Each chunk read is queued and pumped; returning true on a complete reply ends ReadUntil
        // as Satisfied.
        const auto take = [&](std::span<const std::uint8_t> chunk) {
            // A chunk that cannot all be queued fails the test.
            EXPECT_TRUE(queue_.PushAll(chunk));
            assembler_.PumpReplyBytes(queue_);
            return assembler_.State() == ReplyState::Complete;
        };
        if (Side().ReadUntil(take) != ProgramSide::ReadEnd::Satisfied) return std::nullopt;
        return assembler_.ReplyText();
    }

  private:
    static SimulatorOptions WithBridge(SimulatorOptions options) {
        options.protocol = SimulatorProtocol::Bridge;
        return options;
    }

    ByteQueue queue_;
    ReplyAssembler assembler_;
};

// An empty string counts as hex.
bool IsHex(const std::string& text) {
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// presentPoints counts point slots not filled with FFFFFFFF, fingers is the reported finger count,
// and channelFlags is the low nibble of the flag byte.
struct TouchLayout {
    int presentPoints = 0;
    int fingers = 0;
    int channelFlags = 0;
};

// Reads a 10-bit read reply the way the screen view does; fails the test when its layout is off.
TouchLayout ParseTouchLayout(const std::string& reply) {
    // Layout after the "$QV" prefix: two 8-hex-digit point slots (4 digits of x, then 4 of y), 2
    // hex digits of finger count, one unread character, one raw flag byte and "#QV". That gives
    // 3+16+2+1+1+3 = 26 characters.
    TouchLayout layout;
    EXPECT_EQ(reply.size(), 26u) << reply;
    EXPECT_TRUE(reply.starts_with("$QV")) << reply;
    EXPECT_TRUE(reply.ends_with("#QV")) << reply;
    // A reply of the wrong length returns early so the substrings below cannot run past its end.
    if (reply.size() != 26u) return layout;
    const std::string payload = reply.substr(3);
    for (int point = 0; point < 2; ++point) {
        const std::string digits = payload.substr(static_cast<std::size_t>(8 * point), 8);
        EXPECT_TRUE(IsHex(digits)) << reply;
        if (digits == "FFFFFFFF") continue;
        ++layout.presentPoints;
        EXPECT_LT(std::stoi(digits.substr(0, 4), nullptr, 16), kPanelWidth) << reply;
        EXPECT_LT(std::stoi(digits.substr(4, 4), nullptr, 16), kPanelHeight) << reply;
    }
    EXPECT_TRUE(IsHex(payload.substr(16, 2))) << reply;
    layout.fingers = std::stoi(payload.substr(16, 2), nullptr, 16);
    // Only two slots exist, so three fingers still show two points.
    EXPECT_EQ(layout.presentPoints, std::min(layout.fingers, 2)) << reply;
    // The flag is a raw character, not a hex digit: its high nibble must be 4 (characters 0x40 to
    // 0x4F), and its low nibble is non-zero exactly when fingers are down.
    const auto flags = static_cast<unsigned char>(payload[19]);
    EXPECT_EQ(flags & 0xF0, 0x40) << reply;
    layout.channelFlags = flags & 0x0F;
    EXPECT_EQ(layout.channelFlags != 0, layout.fingers > 0) << reply;
    return layout;
}

// Reads a 7-bit read reply the way the array view does (16-bit values); fails the test when its
// layout is off.
std::vector<int> ParseArrayLayout(const std::string& reply) {
    EXPECT_TRUE(reply.starts_with("$QV")) << reply;
    EXPECT_TRUE(reply.ends_with("#OK")) << reply;
    EXPECT_LT(reply.size(), ReplyAssembler::kMaxTextBytes);
    std::vector<int> values;
    // A reply shorter than its two 3-character markers would make the length below underflow.
    if (reply.size() < 6) return values;
    // Four hex digits per cell: 21 x 13 = 273 cells take 1092 digits, 1098 characters with the
    // markers.
    const std::string cells = reply.substr(3, reply.size() - 6);
    EXPECT_EQ(cells.size() % 4, 0u);
    EXPECT_TRUE(IsHex(cells));
    for (std::size_t i = 0; i + 4 <= cells.size(); i += 4)
        values.push_back(std::stoi(cells.substr(i, 4), nullptr, 16));
    return values;
}

TEST(SimulatedBridgeDevice, AnswersEveryCommandThePanelSends) {
    BridgeDevice bridge;
    ASSERT_TRUE(bridge.Ready());
    const std::vector<std::string> commands = {
        "$set_status,0006#OK",
        "$SD,0092#O%",
        "$set_status,0007#OK",
        "$QVdevAddr,008e#OK",
        "$QV7wbit,0012,0034#OK",
        "$QV10wbit,008e,0005,0000#QV",
        "$QV52,008e,0080,0081,0082,0083#QV",
        "$QV7bit,0008#OK",
    };
    for (const std::string& command : commands) {
        const std::optional<std::string> reply = bridge.Exchange(command);
        ASSERT_TRUE(reply) << "no reply to " << command;
        if (command.starts_with("$QV52")) {
            ParseTouchLayout(*reply);
        } else if (command.starts_with("$QV7bit")) {
            EXPECT_EQ(ParseArrayLayout(*reply).size(), 21u * 13u);
        } else {
            EXPECT_EQ(*reply, "$OK#OK") << command;
        }
    }
    // The device records each command's full text, in the order received.
    EXPECT_EQ(bridge.Device().ReceivedCommands(), commands);
    // The reply counter may lag behind the reply the program has already read, so it is waited
    // for.
    EXPECT_TRUE(WaitUntil([&] { return bridge.Device().RepliesSent() == commands.size(); }));
}

TEST(SimulatedBridgeDevice, LearnsTheBaudRateTheProgramOpenedItsLineWith) {
    struct Case {
        speed_t lineSpeed;
        int baudRate;
    };
    for (const Case& c : std::vector<Case>{{B9600, 9600}, {B115200, 115200}, {B500000, 500000}}) {
        BridgeDevice bridge({}, c.lineSpeed);
        ASSERT_TRUE(bridge.Ready());
        // Before any byte arrives the device has no rate to report and gives 0.
        EXPECT_EQ(bridge.Device().LineBaudRate(), 0) << "nothing received yet";
        ASSERT_EQ(bridge.Exchange("$QVdevAddr,008e#OK"), "$OK#OK");
        EXPECT_EQ(bridge.Device().LineBaudRate(), c.baudRate) << "its replies are paced at this rate";
    }
}

TEST(SimulatedBridgeDevice, TheArrayReplyHasOneValueForEveryCell) {
    struct Case {
        int columns;
        int rows;
        int sampleWidth;
    };
    // 4 x 187 = 748 cells, each still four hex digits whatever the sample width.
    for (const Case& c : std::vector<Case>{{10, 6, 1}, {32, 18, 2}, {4, 187, 2}}) {
        SimulatorOptions options;
        options.columns = c.columns;
        options.rows = c.rows;
        options.sampleWidth = c.sampleWidth;
        BridgeDevice bridge(options);
        ASSERT_TRUE(bridge.Ready());
        const std::optional<std::string> reply = bridge.Exchange("$QV7bit,0008#OK");
        ASSERT_TRUE(reply);
        const std::vector<int> values = ParseArrayLayout(*reply);
        EXPECT_EQ(values.size(), static_cast<std::size_t>(c.columns * c.rows));
        // The largest signed value at each width: 127 for 8 bits, 32767 for 16.
        const int largestSample = c.sampleWidth == 1 ? 127 : 32767;
        for (int value : values) EXPECT_LE(value, largestSample);
    }
}

TEST(SimulatedBridgeDevice, TouchRepliesFollowTheScriptAsTimePasses) {
    BridgeDevice bridge;
    ASSERT_TRUE(bridge.Ready());
    bool sawFinger = false;
    bool sawNone = false;
    const bool both = WaitUntil([&] {
        const std::optional<std::string> reply = bridge.Exchange("$QV52,008e,0080,0081,0082,0083#QV");
        // A missing reply ends the wait at once, so the test fails on the flags instead of waiting
        // out its patience.
        if (!reply) return true;
        const TouchLayout layout = ParseTouchLayout(*reply);
        sawFinger = sawFinger || layout.presentPoints > 0;
        sawNone = sawNone || layout.fingers == 0;
        return sawFinger && sawNone;
    });
    EXPECT_TRUE(both);
    EXPECT_TRUE(sawFinger);
    EXPECT_TRUE(sawNone);
}

TEST(SimulatedBridgeDevice, SkipsGarbageAndJoinsACommandSentInPieces) {
    BridgeDevice bridge;
    ASSERT_TRUE(bridge.Ready());
    // The device must drop "\r\nxx#zz", which holds no "$" before its "#", and keep "$QV7w" as the
    // start of a command the next send completes.
    ASSERT_TRUE(bridge.Side().Send("\r\nxx#zz$QV7w"));
    const std::optional<std::string> reply = bridge.Exchange("bit,0012,0034#OK");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "$OK#OK");
    EXPECT_EQ(bridge.Device().ReceivedCommands(), std::vector<std::string>{"$QV7wbit,0012,0034#OK"});
    // An unknown command gets the error reply instead of silence.
    EXPECT_EQ(bridge.Exchange("$QV99#OK"), "$ERR#OK");
}

TEST(SimulatedBridgeDevice, ASilentBridgeRecordsCommandsButAnswersNone) {
    BridgeDevice bridge;
    ASSERT_TRUE(bridge.Ready());
    bridge.Device().SetSilent(true);
    ASSERT_TRUE(bridge.Side().Send("$SD,0092#O%"));
    ASSERT_TRUE(WaitUntil([&] { return bridge.Device().ReceivedCommands().size() == 1; }));
    // A silent bridge records the command but writes no byte.
    EXPECT_EQ(bridge.Device().BytesSent(), 0u);

    // Were the first command answered after all, its reply would arrive before this one's.
    bridge.Device().SetSilent(false);
    const std::optional<std::string> reply = bridge.Exchange("$QV7bit,0008#OK");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->starts_with("$QV")) << *reply;
    EXPECT_TRUE(WaitUntil([&] { return bridge.Device().RepliesSent() >= 1; }));
    // Exactly one reply: the silenced command stays unanswered after silence ends.
    EXPECT_EQ(bridge.Device().RepliesSent(), 1u);
}

TEST(SimulatedBridgeDevice, AFloodOfNoiseLeavesItAnswering) {
    BridgeDevice bridge;
    ASSERT_TRUE(bridge.Ready());
    std::string noise;
    std::uint32_t state = 99;
    for (int i = 0; i < 50000; ++i) {
        // A fixed linear congruential generator, so the noise is the same on every run.
        state = state * 1103515245u + 12345u;
        const char byte = static_cast<char>(state >> 16);
        noise += byte == '#' ? '$' : byte;  // without '#' no command can complete inside the noise
    }
    ASSERT_TRUE(bridge.Side().Send(noise));
    const std::optional<std::string> reply = bridge.Exchange("$QVdevAddr,008e#OK");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "$OK#OK");
    // Only the real command is recorded; nothing inside the noise counted as one.
    EXPECT_EQ(bridge.Device().ReceivedCommands(), std::vector<std::string>{"$QVdevAddr,008e#OK"});
}

}  // namespace
}  // namespace nimbra::sim
