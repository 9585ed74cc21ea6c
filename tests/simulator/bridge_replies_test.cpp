/*
 * Tests the reply texts the simulator sends in the bridge protocol and the responder that picks
 * among them. TouchLayoutReply packs two touch points, a finger count and channel flags.
 * ArrayLayoutReply writes each raw cell as four hex digits. BridgeResponder answers each command
 * with one of these or with an OK or ERR reply. Every responder reply is also run through the
 * program's own ByteQueue and ReplyAssembler, so the simulator's framing must be what the decoder
 * accepts.
 */
#include "tools/simulator/bridge_replies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/byte_queue.h"
#include "link/reply_assembler.h"
#include "tools/simulator/bridge_responder.h"
#include "tools/simulator/gesture_script.h"
#include "tools/simulator/raw_array_model.h"

namespace nimbra::sim {
namespace {

TEST(TouchLayoutReply, CarriesTwoPointsTheFingerCountAndTheChannelFlags) {
    struct Case {
        const char* name;
        std::vector<TouchPoint> touches;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"no finger", {}, "$QVFFFFFFFFFFFFFFFF000@#QV"},
        {"one finger in the first quarter", {{100, 50, 0}}, "$QV00640032FFFFFFFF010A#QV"},
        {"two fingers in the second and fourth quarters",
         {{200, 240, 0}, {600, 240, 0}},
         "$QV00C800F0025800F0020J#QV"},
        {"three fingers: the third is counted, not sent",
         {{300, 200, 0}, {400, 280, 0}, {500, 200, 0}},
         "$QV012C00C801900118030F#QV"},
        {"the panel's far corner", {{799, 479, 0}}, "$QV031F01DFFFFFFFFF010H#QV"},
    };
    for (const Case& c : cases) EXPECT_EQ(TouchLayoutReply(c.touches), c.reply) << c.name;
}

TEST(TouchLayoutReply, TheChannelCharacterSitsWhereTheScreenViewReadsItsLowBits) {
    const std::string reply = TouchLayoutReply(std::vector<TouchPoint>{{10, 10, 0}, {790, 10, 0}});
    // The first three characters are the "$QV" prefix, so the flags character sits
    // kTouchLayoutChannelOffset characters into the body.
    const char flags = reply[3 + kTouchLayoutChannelOffset];
    // Fingers at x = 10 and x = 790 fall in the first and last quarters of the panel, as in the
    // cases above. The expected low bits 0b1001 set bit 0 and bit 3 and nothing between.
    EXPECT_EQ(flags & 0x0F, 0b1001);
}

TEST(ArrayLayoutReply, WritesEveryCellAsFourHexDigitsClampedToSixteenBits) {
    // 4096 becomes 1000. The value -5 clamps to 0000 and 70000 to FFFF, so each cell is held to 0
    // to 65535.
    EXPECT_EQ(ArrayLayoutReply(std::vector<std::int32_t>{0, 255, 4096, -5, 70000}),
              "$QV000000FF10000000FFFF#OK");
    // An empty array still gets the prefix and the "#OK" suffix.
    EXPECT_EQ(ArrayLayoutReply({}), "$QV#OK");
    // ArrayLayoutReplyBytes must predict the length without building the reply. For 273 cells that
    // is 3 + 4 × 273 + 3 = 1098 bytes.
    EXPECT_EQ(ArrayLayoutReplyBytes(273), ArrayLayoutReply(std::vector<std::int32_t>(273, 1)).size());
}

// The reply as the program's reply assembler completes it.
std::string Assembled(const std::string& reply) {
    ByteQueue queue;
    for (char c : reply) queue.Push(static_cast<std::uint8_t>(c));
    ReplyAssembler assembler;
    assembler.PumpReplyBytes(queue);
    // An empty string comes back unless a single pump leaves the assembler Complete. A reply the
    // decoder cannot frame therefore fails the comparison in the responder test.
    return assembler.State() == ReplyState::Complete ? assembler.ReplyText() : std::string();
}

TEST(BridgeResponder, AnswersEachCommandWithItsReply) {
    struct Case {
        std::string command;
        std::string replyStart;
        std::string replyEnd;
    };
    const std::vector<Case> cases = {
        {"$SD,0092#O%", "$OK#OK", ""},
        {"$set_status,0007#OK", "$OK#OK", ""},
        {"$set_status,0006#OK", "$OK#OK", ""},
        {"$QVdevAddr,008e#OK", "$OK#OK", ""},
        {"$QV10wbit,008e,0005,0000#QV", "$OK#OK", ""},
        {"$QV7wbit,0012,0034#OK", "$OK#OK", ""},
        {"$QV52,008e,0080,0081,0082,0083#QV", "$QV", "#QV"},
        {"$QV7bit,0008#OK", "$QV", "#OK"},
        {"$QV99,0001#OK", "$ERR#OK", ""},
        {"$#OK", "$ERR#OK", ""},
    };
    // Only the protocol is set; the grid, sample width and seed keep their defaults.
    SimulatorOptions options;
    options.protocol = SimulatorProtocol::Bridge;
    BridgeResponder responder(options);
    for (const Case& c : cases) {
        // The time argument places the reply within the gesture script. Here replies are checked
        // only by prefix and suffix, so the time does not matter to them.
        const std::string reply = responder.ReplyTo(c.command, std::chrono::milliseconds(100));
        EXPECT_TRUE(reply.starts_with(c.replyStart)) << c.command << " -> " << reply;
        EXPECT_TRUE(reply.ends_with(c.replyEnd)) << c.command << " -> " << reply;
        // Even the ERR replies, for an unknown command and for an empty one, must come out of the
        // assembler unchanged.
        EXPECT_EQ(Assembled(reply), reply) << c.command;
    }
}

TEST(BridgeResponder, ReadsFollowTheGestureScript) {
    SimulatorOptions options;
    options.protocol = SimulatorProtocol::Bridge;
    options.columns = 10;
    options.rows = 6;
    BridgeResponder responder(options);
    const std::chrono::milliseconds swiping(100);
    EXPECT_EQ(responder.ReplyTo("$QV52,008e,0080,0081,0082,0083#QV", swiping),
              TouchLayoutReply(GestureScript::TouchesAt(swiping)));
    // This model is built from the same columns, rows, sample width and seed as the responder's
    // options. Its rendering of the same touches is what the responder's array reply must match.
    RawArrayModel sameSensor(options.columns, options.rows, options.sampleWidth, options.seed);
    EXPECT_EQ(responder.ReplyTo("$QV7bit,0008#OK", swiping),
              ArrayLayoutReply(sameSensor.Render(GestureScript::TouchesAt(swiping))));
}

}  // namespace
}  // namespace nimbra::sim
