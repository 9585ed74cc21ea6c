/*
 * Tests ArrayAnalysis::ReadReplyFrame. It parses a device reply of status characters followed by
 * fixed-width hexadecimal values into the analysis's value buffer and echoes the data part, with a
 * newline, to the console output. It also updates the minimum and maximum box texts and FrameMax.
 * The fixture holds a default analysis, acquisition state, geometry and a recording console for
 * the other tests. The cases cover where the data starts, value widths, digits ending a value, NUL
 * and empty replies, peak mode, a "#OK" end of step, the grid's fixed size and the length limit of
 * the read buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/link/recording_output.h"
#include "tests/views/array/array_analysis_test_support.h"
#include "views/array/array_analysis.h"

namespace nimbra {
namespace {

std::string Repeated(std::string_view value, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += value;
    return text;
}

class ArrayReplyTest : public ::testing::Test {
  protected:
    // Replies are read as 16-bit values unless a test says otherwise.
    void Read(std::string_view reply, bool sixteenBit = true) {
        analysis.ReadReplyFrame(reply, sixteenBit, geometry, console);
    }
    std::vector<std::int32_t> FirstValues(std::size_t count) const {
        return {analysis.Values().begin(), analysis.Values().begin() + static_cast<std::ptrdiff_t>(count)};
    }

    ArrayAnalysis analysis{ArrayAnalysis::Opening{}};
    AcquisitionState state;
    ArrayGeometry geometry;
    testing::RecordingOutput console;
};

TEST_F(ArrayReplyTest, ReadsHexadecimalValuesAfterTheStatusCharacters) {
    struct Case {
        const char* name;
        std::string reply;
        bool sixteenBit;
        std::vector<std::int32_t> values;
        std::string console;
        const char* maxText;
    };
    // Each value occupies its own slot of four characters (two for 8-bit) and is read up to its
    // first non-hex character. After "$AB", the slots "1G00", "Z123" and "0010" give 1, 0 and 16.
    // Cells the reply does not reach stay 0, which is why every minimum reads "0".
    const Case cases[] = {
        {"'$' is followed by two status characters",
         "$AB012CFFFF",
         true,
         {300, 65535, 0},
         "012CFFFF\n",
         "65535"},
        {"otherwise the data starts at the third", "OK012c00ff", true, {300, 255, 0}, "012c00ff\n", "300"},
        {"8-bit values take two characters", "OK2C3dFF", false, {44, 61, 255, 0}, "2C3dFF\n", "255"},
        {"a value ends at its first non-digit", "$AB1G00Z1230010", true, {1, 0, 16}, "1G00Z1230010\n", "16"},
        {"a short reply leaves zeros", "$AB7", true, {7, 0}, "7\n", "7"},
        {"a reply of status characters only", "$A", true, {0, 0}, "\n", "0"},
        {"the text ends at a NUL",
         std::string("$AB0011\0"
                     "0022",
                     12),
         true,
         {17, 0},
         "0011\n",
         "17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh analysis per case, so values from earlier cases cannot leak into the comparison.
        ArrayAnalysis fresh({});
        console.Clear();
        fresh.ReadReplyFrame(c.reply, c.sixteenBit, geometry, console);
        EXPECT_EQ(std::vector<std::int32_t>(fresh.Values().begin(), fresh.Values().begin() + c.values.size()),
                  c.values);
        EXPECT_EQ(console.ConsoleText(), c.console);
        EXPECT_EQ(fresh.Figures().minText, "0");
        EXPECT_EQ(fresh.Figures().maxText, c.maxText);
    }
}

TEST_F(ArrayReplyTest, BoxesShowTheRangeOfTheGridsValues) {
    // 273 values, and one more that lies beyond the grid.
    Read("$AB" + Repeated("0005", 200) + "0009" + Repeated("0007", 72) + "FFFF");
    // The 274th value, FFFF, never reaches the maximum box: the box shows 9.
    EXPECT_EQ(analysis.Figures().minText, "5");
    EXPECT_EQ(analysis.Figures().maxText, "9");
    EXPECT_EQ(analysis.FrameMax(), 9);
    EXPECT_EQ(analysis.Values()[273], 0);

    // In peak mode a lower frame leaves the box texts at their earlier 5 and 9, while FrameMax
    // follows the new frame's 3.
    analysis.SetPeakMode(true, state);
    Read("$AB" + Repeated("0003", 273));
    EXPECT_EQ(analysis.Figures().minText, "5");
    EXPECT_EQ(analysis.Figures().maxText, "9");
    EXPECT_EQ(analysis.FrameMax(), 3);
}

TEST_F(ArrayReplyTest, OkEndsTheStepKeepingTheBoxes) {
    Read("$AB" + Repeated("0005", 273));
    // Only the two values before "#OK" are stored; the later cells keep 5 from the first reply.
    // The box texts and FrameMax are unchanged, but the console still echoes the whole data part,
    // "#OK0100" included.
    Read("$AB00070009#OK0100");
    EXPECT_EQ(FirstValues(4), (std::vector<std::int32_t>{7, 9, 5, 5}));
    EXPECT_EQ(analysis.Figures().minText, "5");
    EXPECT_EQ(analysis.Figures().maxText, "5");
    EXPECT_EQ(analysis.FrameMax(), 5);
    EXPECT_EQ(console.ConsoleText(), Repeated("0005", 273) + "\n00070009#OK0100\n");
}

TEST_F(ArrayReplyTest, NoReplyChangesNothing) {
    Read("$AB" + Repeated("0005", 273));
    console.Clear();
    // Covers an empty reply and one that starts with a NUL, which ends the text before any data.
    for (const std::string& reply : {std::string(), std::string("\0$AB0001", 8)}) {
        Read(reply);
        EXPECT_EQ(analysis.Values()[0], 5);
        EXPECT_EQ(analysis.Figures().maxText, "5");
        EXPECT_EQ(analysis.FrameMax(), 5);
        EXPECT_EQ(console.ConsoleText(), "");
    }
}

TEST_F(ArrayReplyTest, NeverChangesTheGridSizeOrTheInformationBox) {
    // Geometry claiming a 16 × 10 array with a one-cell window is given with the reply; the grid
    // must keep its own 21 columns.
    geometry = {.arrayColumns = 16, .arrayRows = 10, .arrayWindowColumns = 1, .arrayWindowRows = 1};
    Read("$AB" + Repeated("0064", 273));
    analysis.UpdateGrid({});
    EXPECT_EQ(analysis.Columns(), 21);
    EXPECT_EQ(analysis.Grid().RowCount(), 14);
    EXPECT_EQ(analysis.Figures().infoText, "");
    // Only the device's window is coloured, as the geometry given with the reply says.
    EXPECT_EQ(analysis.Grid().Cell(1, 1).background, (Rgb{255, 20, 20}));
    EXPECT_EQ(analysis.Grid().Cell(1, 2).background, kWhite);
}

TEST(ArrayReplyBuffer, ValuesBeyondTheBufferAreNotRead) {
    // 3000 cells need 12000 characters of 16-bit values or 6000 of 8-bit ones; the buffer holds 3000.
    struct Case {
        const char* name;
        std::string reply;
        bool sixteenBit;
        std::ptrdiff_t filledCells;
        std::int32_t filled;
        std::int32_t lastRead;
        std::size_t consoleCharacters;
    };
    const Case cases[] = {
        // 2997 characters: 749 whole values and one of a single digit.
        {"16-bit after '$'", "$AB" + std::string(12000, 'F'), true, 749, 65535, 15, 2997},
        // 2998 characters: 1499 values, then one from the buffer's zero end.
        {"8-bit after two", "OK" + std::string(6000, 'a'), false, 1499, 170, 0, 2998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 60 × 50 array has 3000 cells, more than the read buffer can hold as text.
        ArrayAnalysis analysis({.colorRange = 400, .columns = 60, .rows = 50});
        AcquisitionState state;
        // The raw frame is filled with 7 and read first, so every cell the reply does not reach is
        // still 7 afterwards.
        state.Modify([](AcquisitionData& data) {
            data.geometry = {.arrayColumns = 60, .arrayRows = 50};
            data.rawArray.fill(7);
        });
        analysis.ReadRawFrame(state);
        testing::RecordingOutput console;
        analysis.ReadReplyFrame(c.reply, c.sixteenBit, {}, console);
        const auto values = analysis.Values();
        // The first cells hold the repeated value, the next holds whatever the cut-off characters
        // gave, and all the rest keep 7.
        EXPECT_EQ(std::count(values.begin(), values.begin() + c.filledCells, c.filled), c.filledCells);
        EXPECT_EQ(values[static_cast<std::size_t>(c.filledCells)], c.lastRead);
        EXPECT_EQ(std::count(values.begin() + c.filledCells + 1, values.end(), 7),
                  kRawArrayCells - c.filledCells - 1);
        // The console gets exactly the characters read from the buffer, plus the newline.
        EXPECT_EQ(console.ConsoleText().size(), c.consoleCharacters + 1);
        analysis.UpdateGrid({});
    }
}

}  // namespace
}  // namespace nimbra
