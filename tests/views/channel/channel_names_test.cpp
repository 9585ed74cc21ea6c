/*
 * Checks the channel keys and how a typed channel name is trimmed. A key is "ch" plus the channel
 * number in two digits. A typed name loses, from both ends, the characters of its channel's key,
 * then colons, then blanks.
 */
#include "views/channel/channel_names.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

TEST(ChannelKeyTest, TwoDigitsAfterCh) {
    EXPECT_EQ(ChannelKey(0), "ch00");
    EXPECT_EQ(ChannelKey(7), "ch07");
    EXPECT_EQ(ChannelKey(31), "ch31");
}

// One trimming case: the text as typed, the channel whose key decides which characters are
// trimmed, and the name expected back.
struct TrimCase {
    const char* typed;
    int channel;
    const char* kept;
};

class TrimChannelNameTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimChannelNameTest, TrimsKeyCharactersThenColonsThenBlanks) {
    const TrimCase& test = GetParam();
    EXPECT_EQ(TrimChannelName(test.typed, test.channel), test.kept)
        << "\"" << test.typed << "\" for channel " << test.channel;
}

// For channel 7 the key characters are c, h, 0 and 7, so "chair" loses "ch" but keeps "air", and
// "Left 7" loses the 7 and then the blank. For channel 8 the 7 is no key character, so "Left 7"
// stays whole.
INSTANTIATE_TEST_SUITE_P(
    Names, TrimChannelNameTest,
    ::testing::Values(TrimCase{"Left 7", 7, "Left"}, TrimCase{"ch07", 7, ""}, TrimCase{": Left :", 7, "Left"},
                      // Blanks outside the colons shield them: each kind is trimmed once, in order.
                      TrimCase{" : Left : ", 7, ": Left :"}, TrimCase{"Left 7 :", 7, "Left 7"},
                      TrimCase{"ch03: Right", 3, "Right"}, TrimCase{"7Left7", 7, "Left"},
                      TrimCase{"chair", 7, "air"}, TrimCase{"Left 7", 8, "Left 7"},
                      TrimCase{"\t Right \r\n", 3, "Right"}, TrimCase{"", 0, ""}, TrimCase{"::", 5, ""}));

}  // namespace
}  // namespace nimbra
