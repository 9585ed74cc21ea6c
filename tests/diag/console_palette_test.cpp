/*
 * Checks the sixteen-entry console palette and how an attribute byte splits into foreground and
 * background colours. A parameterised case runs for each index, named "Colour0" to "Colour15" by
 * the generator below. A plain test then traces two attribute bytes through ConsoleForeground and
 * ConsoleBackground.
 */
#include "diag/console_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace nimbra::diag {
namespace {

class ConsolePaletteTest : public ::testing::TestWithParam<std::tuple<int, ConsoleRgb>> {};

TEST_P(ConsolePaletteTest, GivesTheClassicConsoleColour) {
    // Takes the index and its expected colour from the tuple row.
    const auto& [index, expected] = GetParam();
    EXPECT_EQ(ConsolePaletteColour(index), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllSixteen, ConsolePaletteTest,
    ::testing::Values(std::tuple{0, ConsoleRgb{0, 0, 0}}, std::tuple{1, ConsoleRgb{0, 0, 128}},
                      std::tuple{2, ConsoleRgb{0, 128, 0}}, std::tuple{3, ConsoleRgb{0, 128, 128}},
                      std::tuple{4, ConsoleRgb{128, 0, 0}}, std::tuple{5, ConsoleRgb{128, 0, 128}},
                      std::tuple{6, ConsoleRgb{128, 128, 0}}, std::tuple{7, ConsoleRgb{192, 192, 192}},
                      std::tuple{8, ConsoleRgb{128, 128, 128}}, std::tuple{9, ConsoleRgb{0, 0, 255}},
                      std::tuple{10, ConsoleRgb{0, 255, 0}}, std::tuple{11, ConsoleRgb{0, 255, 255}},
                      std::tuple{12, ConsoleRgb{255, 0, 0}}, std::tuple{13, ConsoleRgb{255, 0, 255}},
                      std::tuple{14, ConsoleRgb{255, 255, 0}}, std::tuple{15, ConsoleRgb{255, 255, 255}}),
    [](const auto& info) { return "Colour" + std::to_string(std::get<0>(info.param)); });

TEST(ConsoleAttributesTest, ForegroundIsTheLowNibbleAndBackgroundTheNext) {
    // 0x1E has low nibble 0xE, which is 14, yellow; its next nibble is 1, dark blue. The extra
    // parentheses keep the braced commas from splitting the macro arguments.
    EXPECT_EQ(ConsoleForeground(0x1E), (ConsoleRgb{255, 255, 0}));
    EXPECT_EQ(ConsoleBackground(0x1E), (ConsoleRgb{0, 0, 128}));
    // 0x0F is foreground 15, white, on background 0, black.
    EXPECT_EQ(ConsoleForeground(0x0F), (ConsoleRgb{255, 255, 255}));
    EXPECT_EQ(ConsoleBackground(0x0F), (ConsoleRgb{0, 0, 0}));
}

}  // namespace
}  // namespace nimbra::diag
