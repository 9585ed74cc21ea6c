/*
 * Drives RunChannelPass directly with a heap array of raw cells, a declared frame length and the
 * display options, then reads the per-channel values and bar updates it leaves in a
 * ChannelPassResult. Each test fills cells, runs one or more passes into the same fixture result,
 * and checks how cells become 8- or 16-bit values, which channels a declared length lets through,
 * and how delta, hex and negative values show. The result is kept across runs, so the last test
 * can check what a shorter pass clears from a longer one.
 */
#include "views/channel/channel_pass.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "views/channel/channel_names.h"

namespace nimbra {
namespace {

// Larger than any cell index, so every channel falls within the frame.
constexpr std::int32_t kWholeFrame = 1000;
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

class ChannelPassTest : public ::testing::Test {
  protected:
    // Each channel is named by its own key, so bar texts read as "chNN : value".
    ChannelPassTest() {
        for (int channel = 0; channel < kChannelCount; ++channel)
            names_[static_cast<std::size_t>(channel)] = ChannelKey(channel);
    }

    // Runs one pass into the fixture's result and returns it. Successive calls reuse the same
    // result object.
    const ChannelPassResult& Run(std::int32_t declaredLength, const ChannelOptions& options) {
        RunChannelPass(*cells_, declaredLength, options, names_, result_);
        return result_;
    }
    std::int32_t& Cell(int index) { return (*cells_)[static_cast<std::size_t>(index)]; }
    const BarUpdate& Bar(int channel) const { return result_.bars[static_cast<std::size_t>(channel)]; }

    // make_unique with no arguments value-initialises the array, so every cell not set by a test
    // reads 0.
    std::unique_ptr<std::array<std::int32_t, kRawArrayCells>> cells_ =
        std::make_unique<std::array<std::int32_t, kRawArrayCells>>();
    std::array<std::string, kChannelCount> names_;
    ChannelPassResult result_;
};

// Channel c reads cells 2c and 2c+1 with the first cell as the high byte. With cells holding their
// index plus one, channel 0 is 1 × 256 + 2 = 258, and channel 5 is 11 × 256 + 12 = 2828.
TEST_F(ChannelPassTest, SixteenBitChannelsJoinTwoCellsHighFirst) {
    for (int cell = 0; cell < 2 * kChannelCount; ++cell) Cell(cell) = cell + 1;
    Run(kWholeFrame, {.wide = true});

    ASSERT_EQ(result_.valueCount, kChannelCount);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        SCOPED_TRACE(channel);
        const std::int32_t expected = (2 * channel + 1) * 256 + 2 * channel + 2;
        EXPECT_TRUE(result_.hasValue[static_cast<std::size_t>(channel)]);
        EXPECT_EQ(result_.values[static_cast<std::size_t>(channel)], expected);
        EXPECT_TRUE(Bar(channel).refreshed);
        EXPECT_EQ(Bar(channel).text, ChannelKey(channel) + " : " + std::to_string(expected));
        EXPECT_EQ(Bar(channel).position, expected);
        EXPECT_TRUE(Bar(channel).colourSet);
        EXPECT_EQ(Bar(channel).colour, kPositiveBar);
    }
}

// Each channel takes the single cell at its own index, so channel c reads c + 1.
TEST_F(ChannelPassTest, EightBitChannelsTakeOneCellEach) {
    for (int cell = 0; cell < 2 * kChannelCount; ++cell) Cell(cell) = cell + 1;
    Run(kWholeFrame, {.wide = false});

    ASSERT_EQ(result_.valueCount, kChannelCount);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(result_.values[static_cast<std::size_t>(channel)], channel + 1);
        EXPECT_EQ(Bar(channel).text, ChannelKey(channel) + " : " + std::to_string(channel + 1));
        EXPECT_EQ(Bar(channel).position, channel + 1);
    }
}

// One declared-length case: its test name, the width mode, the length, and how many leading
// channels the pass is expected to refresh.
struct LengthCase {
    const char* name;
    bool wide;
    std::int32_t declaredLength;
    int refreshedChannels;
};

class ChannelPassLengthTest : public ChannelPassTest, public ::testing::WithParamInterface<LengthCase> {};

// Channels stop where the cell index passes the latest frame's length; the rest keep their bars.
TEST_P(ChannelPassLengthTest, RefreshesTheChannelsWithinTheFrame) {
    // Every cell holds 7, so only the refreshed flags and hasValue differ between cases.
    const LengthCase& test = GetParam();
    for (int cell = 0; cell < 2 * kChannelCount; ++cell) Cell(cell) = 7;
    Run(test.declaredLength, {.wide = test.wide});

    EXPECT_EQ(result_.valueCount, test.refreshedChannels);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        SCOPED_TRACE(channel);
        const bool refreshed = channel < test.refreshedChannels;
        EXPECT_EQ(Bar(channel).refreshed, refreshed);
        EXPECT_EQ(result_.hasValue[static_cast<std::size_t>(channel)], refreshed);
    }
}

// A channel is refreshed while its first cell's index is at most the length. Wide, a length of 61
// lets cell 60 through, which is channel 30, so 31 channels are refreshed. Narrow, a length of 5
// gives cells 0 to 5, which is 6 channels. Lengths 0 refresh channel 0, and negative lengths
// refresh nothing.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ChannelPassLengthTest,
    ::testing::Values(LengthCase{"NoFrameYetRefreshesChannelZeroOnly", true, 0, 1},
                      LengthCase{"WideOddLength", true, 1, 1}, LengthCase{"WideTwoCells", true, 2, 2},
                      LengthCase{"WideAllButLast", true, 61, 31}, LengthCase{"WideAll", true, 62, 32},
                      LengthCase{"NarrowNoFrameYet", false, 0, 1}, LengthCase{"NarrowSix", false, 5, 6},
                      LengthCase{"NarrowAll", false, 31, 32}, LengthCase{"NegativeLength", true, -1, 0},
                      LengthCase{"SmallestLength", false, kInt32Min, 0},
                      LengthCase{"LargestLength", true, kInt32Max, 32}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// Bars 16 to 23 show channel k minus channel k + 8. Bar 19 is 500 − 200 = 300, and bar 16 is 1 − 5
// = −4. The last group, bars 24 to 31, is blanked to "0" with no colour set.
TEST_F(ChannelPassTest, DeltaShowsPairDifferencesAndBlanksTheLastGroup) {
    Cell(3) = 500;
    Cell(11) = 200;
    Cell(0) = 1;
    Cell(8) = 5;
    Run(kWholeFrame, {.wide = false, .delta = true});

    EXPECT_EQ(Bar(19).text, "300");
    EXPECT_EQ(Bar(19).position, 300);
    EXPECT_TRUE(Bar(19).colourSet);
    EXPECT_EQ(Bar(19).colour, kPositiveBar);

    EXPECT_EQ(Bar(16).text, "-4");
    EXPECT_EQ(Bar(16).position, 4);
    EXPECT_EQ(Bar(16).colour, kNonPositiveBar);

    // The blanked group counts as refreshed even though it carries no value.
    for (int channel = 24; channel < kChannelCount; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(Bar(channel).refreshed);
        EXPECT_EQ(Bar(channel).text, "0");
        EXPECT_EQ(Bar(channel).position, 0);
        EXPECT_FALSE(Bar(channel).colourSet);
    }

    EXPECT_EQ(Bar(3).text, "ch03 : 500");
    EXPECT_EQ(Bar(11).text, "ch11 : 200");
    EXPECT_EQ(Bar(11).colour, kPositiveBar);
    EXPECT_EQ(Bar(15).text, "ch15 : 0");
    EXPECT_EQ(Bar(15).colour, kNonPositiveBar);
    // Only plain values go to the graphs and the raw file.
    EXPECT_EQ(result_.valueCount, 16);
    // The delta bars carry no graph or raw-file value, so hasValue stays clear from channel 16 on.
    for (int channel = 16; channel < kChannelCount; ++channel)
        EXPECT_FALSE(result_.hasValue[static_cast<std::size_t>(channel)]) << channel;
}

// With a length of 18 the pass ends after bar 18. Delta bar 19 and the blanked group are then left
// unrefreshed.
TEST_F(ChannelPassTest, DeltaStopsWhereTheFrameEnds) {
    Run(18, {.wide = false, .delta = true});

    EXPECT_TRUE(Bar(18).refreshed);
    EXPECT_FALSE(Bar(19).refreshed);
    EXPECT_FALSE(Bar(24).refreshed);
}

// Hex shows at least four digits of the 32-bit pattern. Bar 18 is cell 2 minus cell 10: 30 − 4 =
// 26, shown as 0x001A. A −1 shows all eight digits, both as a plain value and as a delta.
TEST_F(ChannelPassTest, ShowHexWritesFourDigitsOfTheBitPattern) {
    Cell(5) = 255;
    Cell(2) = 30;
    Cell(10) = 4;
    Cell(6) = -1;
    Run(kWholeFrame, {.wide = false, .showHex = true, .delta = true});

    EXPECT_EQ(Bar(5).text, "ch05 : 0x00FF");
    EXPECT_EQ(Bar(18).text, "0x001A");
    EXPECT_EQ(Bar(6).text, "ch06 : 0xFFFFFFFF");
    EXPECT_EQ(Bar(22).text, "0xFFFFFFFF");
}

// The high cell carries the sign: −1 × 256 + 216 = −40. The bar is filled to the magnitude, 40,
// and the text keeps the minus sign.
TEST_F(ChannelPassTest, NegativeValueShowsItsMagnitudeInTheNonPositiveColour) {
    Cell(0) = -1;
    Cell(1) = 216;  // -1 × 256 + 216
    Run(kWholeFrame, {.wide = true});

    EXPECT_EQ(result_.values[0], -40);
    EXPECT_EQ(Bar(0).position, 40);
    EXPECT_EQ(Bar(0).colour, kNonPositiveBar);
    EXPECT_TRUE(Bar(0).text.ends_with("-40")) << Bar(0).text;
}

// Whatever the device wrote into the cells: wrapping 32-bit results, and positions that are never negative.
TEST_F(ChannelPassTest, ExtremeCellsWrapAndKeepPositionsNonNegative) {
    // Channel 0: INT32_MIN × 256 wraps to 0, and adding INT32_MIN leaves INT32_MIN. Its magnitude
    // does not fit, so the position is expected to stop at INT32_MAX. Channel 1: 0x7FFFFFFF × 256
    // keeps 0xFFFFFF00 in 32 bits, and adding 0x7FFFFFFF wraps to 0x7FFFFEFF.
    Cell(0) = kInt32Min;
    Cell(1) = kInt32Min;
    Cell(2) = kInt32Max;
    Cell(3) = kInt32Max;
    Run(kWholeFrame, {.wide = true});
    EXPECT_EQ(result_.values[0], kInt32Min);
    EXPECT_EQ(Bar(0).position, kInt32Max);
    EXPECT_EQ(Bar(0).text, "ch00 : -2147483648");
    EXPECT_EQ(result_.values[1], 0x7FFFFEFF);

    // Deltas wrap as well. MIN − MAX gives 1 and MAX − MIN gives −1, whose bar is 1 long. MIN − 0
    // stays MIN, and its position is expected to stop at INT32_MAX.
    Cell(0) = kInt32Min;
    Cell(8) = kInt32Max;
    Cell(1) = kInt32Max;
    Cell(9) = kInt32Min;
    Cell(2) = kInt32Min;
    Cell(10) = 0;
    Run(kWholeFrame, {.wide = false, .delta = true});
    EXPECT_EQ(Bar(16).text, "1");
    EXPECT_EQ(Bar(17).text, "-1");
    EXPECT_EQ(Bar(17).position, 1);
    EXPECT_EQ(Bar(18).text, "-2147483648");
    EXPECT_EQ(Bar(18).position, kInt32Max);
    for (const BarUpdate& bar : result_.bars) EXPECT_GE(bar.position, 0);
}

// The result is reused pass after pass: what a longer pass refreshed is not reported by a shorter one, and
// texts of the same length are rewritten in place.
TEST_F(ChannelPassTest, ReusedResultReportsOnlyThisPass) {
    // A full pass first, so that bar 20 and its value are set before the short pass.
    Cell(20) = 9;
    Run(kWholeFrame, {.wide = false});
    // The address of the text buffer, compared after the next pass to see that the text was
    // rewritten without a new allocation.
    const char* textOfChannelOne = Bar(1).text.data();

    Run(1, {.wide = false});

    EXPECT_EQ(result_.valueCount, 2);
    EXPECT_FALSE(Bar(20).refreshed);
    EXPECT_FALSE(Bar(20).colourSet);
    EXPECT_FALSE(result_.hasValue[20]);
    EXPECT_EQ(result_.values[20], 0);
    // "ch01 : 0" is as long as before, so the same buffer holds the new text.
    EXPECT_EQ(Bar(1).text.data(), textOfChannelOne);
}

}  // namespace
}  // namespace nimbra
