#include "tools/noise/compare_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/heat_map.h"

namespace nimbra {
namespace {

using testing::CommandResult;
using testing::Recording;
using testing::RunCommand;

constexpr const char* kCsvHeader =
    "row,column,baseline_a,baseline_b,noise_pp_a,noise_pp_b,pp_change,pp_change_pct,noise_rms_a,noise_rms_b,"
    "rms_change,rms_change_pct\n";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// The rows of the worst-changes list, split into their columns.
std::vector<std::vector<std::string>> WorstRows(const std::string& table) {
    const std::vector<std::string> lines = Lines(table);
    std::vector<std::vector<std::string>> rows;
    bool inList = false;
    for (const std::string& line : lines) {
        if (inList) rows.push_back(Words(line));
        if (line.find("row column") != std::string::npos) inList = true;
    }
    return rows;
}

class CompareCommandTest : public ::testing::Test {
  protected:
    CompareCommandTest() {
        testing::SwingingRecording().Save(before);
        // The same baselines; (0, 1) as before, (0, 2) three times as noisy, (1, 1) noisy where it was
        // still, (1, 2) still in both.
        Recording().Frame({102, 203, 301, 400}).Frame({98, 197, 299, 400}).Save(after);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    testing::TempFolder folder;
    std::string before = Path("before.dat");
    std::string after = Path("after.dat");
};

TEST_F(CompareCommandTest, CsvHoldsBothFiguresAndTheirChangeForEveryNode) {
    struct Case {
        std::string a;
        std::string b;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {before, before,
         "0,1,100.000,100.000,4,4,0,0.00,2.000,2.000,0.000,0.00\n"
         "0,2,200.000,200.000,2,2,0,0.00,1.000,1.000,0.000,0.00\n"
         "1,1,300.000,300.000,0,0,0,n/a,0.000,0.000,0.000,n/a\n"
         "1,2,400.000,400.000,0,0,0,n/a,0.000,0.000,0.000,n/a\n"},
        {before, after,
         "0,1,100.000,100.000,4,4,0,0.00,2.000,2.000,0.000,0.00\n"
         "0,2,200.000,200.000,2,6,4,200.00,1.000,3.000,2.000,200.00\n"
         "1,1,300.000,300.000,0,2,2,new,0.000,1.000,1.000,new\n"
         "1,2,400.000,400.000,0,0,0,n/a,0.000,0.000,0.000,n/a\n"},
        {after, before,
         "0,1,100.000,100.000,4,4,0,0.00,2.000,2.000,0.000,0.00\n"
         "0,2,200.000,200.000,6,2,-4,-66.67,3.000,1.000,-2.000,-66.67\n"
         "1,1,300.000,300.000,2,0,-2,-100.00,1.000,0.000,-1.000,-100.00\n"
         "1,2,400.000,400.000,0,0,0,n/a,0.000,0.000,0.000,n/a\n"},
    };
    for (const Case& c : cases) {
        const std::string csv = Path("compare.csv");
        const CommandResult result = RunCommand(cli::RunCompare, {c.a, c.b, "--csv", csv});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(testing::ReadText(csv), kCsvHeader + c.rows) << c.a << " -> " << c.b;
    }
    // Only the recordings and the CSV: the temporary file went into place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

TEST_F(CompareCommandTest, TableListsTheLargestIncreaseFirst) {
    const CommandResult result = RunCommand(cli::RunCompare, {before, after});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("A frames: 4 used of 4 with array samples\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("B frames: 2 used of 2 with array samples\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("geometry: 16-bit samples, array 4 columns × 3 rows, window 2 × 2"),
              std::string::npos)
        << result.out;
    // Peak-to-peak medians: 1 of (0, 0, 2, 4) before, 3 of (0, 2, 4, 6) after.
    EXPECT_NE(result.out.find("median noise peak-to-peak: A 1.0, B 3.0, change +2.0 (+200.0 %)"),
              std::string::npos)
        << result.out;
    const std::vector<std::vector<std::string>> expected = {
        {"0", "2", "2", "6", "+4", "+200", "1.000", "3.000", "+2.000", "+200"},
        {"1", "1", "0", "2", "+2", "new", "0.000", "1.000", "+1.000", "new"},
        {"0", "1", "4", "4", "+0", "+0", "2.000", "2.000", "+0.000", "+0"},
        {"1", "2", "0", "0", "+0", "n/a", "0.000", "0.000", "+0.000", "n/a"},
    };
    EXPECT_EQ(WorstRows(result.out), expected) << result.out;
}

TEST_F(CompareCommandTest, ARecordingComparedWithItselfShowsNoChange) {
    const CommandResult result = RunCommand(cli::RunCompare, {before, before});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("median noise peak-to-peak: A 1.0, B 1.0, change +0.0 (+0.0 %)"),
              std::string::npos)
        << result.out;
    for (const std::vector<std::string>& row : WorstRows(result.out)) {
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(row[4], "+0");
        EXPECT_EQ(row[8], "+0.000");
        EXPECT_TRUE(row[5] == "+0" || row[5] == "n/a") << row[5];
    }
}

TEST_F(CompareCommandTest, PngFileHoldsAHeatMapOfTheWindow) {
    const std::string png = Path("compare.png");
    const CommandResult result = RunCommand(cli::RunCompare, {before, after, "--png", png});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(png);
    ASSERT_GT(bytes.size(), 24u);
    const auto bigEndian = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    };
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian(16), static_cast<std::uint32_t>(noise::HeatMapSquareLeft(2) + noise::kHeatMapMargin));
    EXPECT_EQ(bigEndian(20),
              static_cast<std::uint32_t>(noise::HeatMapScaleTop(2) + noise::kHeatMapScaleHeight +
                                         noise::kHeatMapTickLength + noise::kHeatMapMargin));
}

TEST_F(CompareCommandTest, UnusableInputIsRefusedWithItsReason) {
    Recording().Message("no array here").Save(folder / "empty.dat");
    Recording().Frame({1, 2}, 2, 1).Save(folder / "other.dat");
    struct Case {
        std::vector<std::string> arguments;
        const char* errorText;
    };
    const std::vector<Case> cases = {
        {{Path("missing.dat"), before}, "cannot open A recording"},
        {{before, Path("missing.dat")}, "cannot open B recording"},
        {{before, Path("empty.dat")}, "no frames with array samples in"},
        {{before, Path("other.dat")}, "B's geometry (16-bit, window 2 × 1"},
        {{before, after, "--skip", "2"}, "--skip passes all 2 array frames"},
        {{before, after, "--frames", "0"}, "--frames takes a whole number from 1"},
        {{before, after, "--loud"}, "unexpected argument '--loud'"},
        {{before}, "the first two arguments are the recordings A and B"},
        {{before, after, "--csv", Path("no-such-folder/compare.csv")}, "cannot write"},
        {{before, after, "--png", Path("no-such-folder/compare.png")}, "cannot write"},
    };
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(cli::RunCompare, c.arguments);
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(result.err.find(c.errorText), std::string::npos)
            << ::testing::PrintToString(c.arguments) << "\n"
            << result.err;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 4);
}

}  // namespace
}  // namespace nimbra
