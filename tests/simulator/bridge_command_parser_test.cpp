/*
 * Tests that the bridge command parser, fed one byte at a time, cuts whole commands out of a byte
 * stream. A command starts at a dollar sign, runs to a hash and ends two bytes after it.
 * CommandsIn collects whatever Feed returns over a string. Reusing one parser across several calls
 * shows that a partial command survives between chunks.
 */
#include "tools/simulator/bridge_command_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbra::sim {
namespace {

// Feed yields a command only on the byte that completes one, so the vector holds complete commands
// in arrival order. The cast keeps high-bit bytes as values 128 to 255 rather than negative chars.
std::vector<std::string> CommandsIn(BridgeCommandParser& parser, const std::string& bytes) {
    std::vector<std::string> commands;
    for (char c : bytes) {
        if (auto command = parser.Feed(static_cast<std::uint8_t>(c))) commands.push_back(*command);
    }
    return commands;
}

TEST(BridgeCommandParser, CutsCommandsOutOfTheByteStream) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> commands;
    };
    // One dollar followed by kMaxCommandBytes + 10 letters passes the limit before any hash
    // arrives. The parser must drop it and still find the command that follows.
    const std::string longGarbage = "$" + std::string(BridgeCommandParser::kMaxCommandBytes + 10, 'x');
    const std::vector<Case> cases = {
        {"set device ends in a percent sign", "$SD,0092#O%", {"$SD,0092#O%"}},
        {"back to back",
         "$set_status,0007#OK$QVdevAddr,008e#OK$QV52,008e,0080,0081,0082,0083#QV",
         {"$set_status,0007#OK", "$QVdevAddr,008e#OK", "$QV52,008e,0080,0081,0082,0083#QV"}},
        {"bytes before the dollar are skipped", "junk#OK\r\n$QV7bit,0008#OK", {"$QV7bit,0008#OK"}},
        {"a dollar before the hash starts afresh", "$QV7b$QV7wbit,0012,0034#OK", {"$QV7wbit,0012,0034#OK"}},
        {"a dollar after the hash is one of the two", "$A#O$", {"$A#O$"}},
        {"a control character throws the partial command away",
         "$QV10w\n$QV10wbit,008e,0005,0000#QV",
         {"$QV10wbit,008e,0005,0000#QV"}},
        {"a control character among the two after the hash", "$A#O\r$B#OK", {"$B#OK"}},
        {"too long to be a command", longGarbage + "#OK$set_status,0006#OK", {"$set_status,0006#OK"}},
        {"not finished", "$QV7bit,0008#O", {}},
        {"bytes with the high bit", "\xff\x80$SD,0092#O%\xfe", {"$SD,0092#O%"}},
    };
    // A fresh parser for each case keeps a partial command from one case out of the next.
    for (const Case& c : cases) {
        BridgeCommandParser parser;
        EXPECT_EQ(CommandsIn(parser, c.bytes), c.commands) << c.name;
    }
}

TEST(BridgeCommandParser, ACommandMayArriveInPieces) {
    BridgeCommandParser parser;
    EXPECT_TRUE(CommandsIn(parser, "$QV7wbit,00").empty());
    EXPECT_TRUE(CommandsIn(parser, "12,0034#").empty());
    EXPECT_TRUE(CommandsIn(parser, "O").empty());
    // "K" completes the first command, and the dollar after it starts the next. The following call
    // finishes that one, so the dollar is not lost after a completed command.
    EXPECT_EQ(CommandsIn(parser, "K$"), std::vector<std::string>{"$QV7wbit,0012,0034#OK"});
    EXPECT_EQ(CommandsIn(parser, "SD,0092#O%"), std::vector<std::string>{"$SD,0092#O%"});
}

TEST(BridgeCommandParser, TheLongestCommandStillFits) {
    BridgeCommandParser parser;
    // One dollar, kMaxCommandBytes - 4 letters and "#OK" add up to exactly kMaxCommandBytes, since
    // 1 + (limit - 4) + 3 = limit. A command of exactly that length must still be accepted.
    const std::string longest = "$" + std::string(BridgeCommandParser::kMaxCommandBytes - 4, 'a') + "#OK";
    ASSERT_EQ(longest.size(), BridgeCommandParser::kMaxCommandBytes);
    EXPECT_EQ(CommandsIn(parser, longest), std::vector<std::string>{longest});
}

}  // namespace
}  // namespace nimbra::sim
