/*
 * Checks the compare command in-process through RunCommand, which returns its exit code and both
 * output streams, on two small recordings that the fixture writes into a temporary folder. The
 * tests cover the CSV of per-node figures, the table's worst-changes list and its medians, the PNG
 * heat map's header, the refusal of unusable input with exit 2, and the --max-increase verdict
 * with its exit codes 0 and 1. Lines, Words and WorstRows turn printed text into lines and columns
 * so that rows can be compared whole.
 */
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

// Header row that every CSV written by compare must start with; the expected node rows in the CSV
// test are appended to it.
constexpr const char* kCsvHeader =
    "row,column,baseline_a,baseline_b,noise_pp_a,noise_pp_b,pp_change,pp_change_pct,noise_rms_a,noise_rms_b,"
    "rms_change,rms_change_pct\n";

// Splits text at newlines with std::getline, which drops each '\n', so a final newline adds no
// empty line at the end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Splits a line at any run of whitespace, so the table's column alignment does not affect the
// words.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// The rows of the worst-changes list, split into their columns.
std::vector<std::vector<std::string>> WorstRows(const std::string& table) {
    // Every line after the first one containing "row column" is taken as a row, which works only
    // while that list is the last thing printed; the header line itself is not collected because
    // the flag is set after the push.
    const std::vector<std::string> lines = Lines(table);
    std::vector<std::vector<std::string>> rows;
    bool inList = false;
    for (const std::string& line : lines) {
        if (inList) rows.push_back(Words(line));
        if (line.find("row column") != std::string::npos) inList = true;
    }
    return rows;
}

// Each test gets a fresh temporary folder holding before.dat and after.dat; folder is declared
// before the two paths, so it already exists when their initializers call Path.
class CompareCommandTest : public ::testing::Test {
  protected:
    CompareCommandTest() {
        testing::SwingingRecording().Save(before);
        // The same baselines; (0, 1) as before, (0, 2) three times as noisy, (1, 1) noisy where it was
        // still, (1, 2) still in both.
        Recording().Frame({102, 203, 301, 400}).Frame({98, 197, 299, 400}).Save(after);
    }
    // Gives the full path of a file inside this test's temporary folder.
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    testing::TempFolder folder;
    std::string before = Path("before.dat");
    std::string after = Path("after.dat");
};

// The percentage columns divide the change by A's value, for example (0, 2) after to before gives
// -4 / 6 = -66.67; a node quiet in A prints "new" if it became noisy and "n/a" if it stayed quiet.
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
        // The command gets only its own arguments, without the "compare" word that nimbra-cli
        // would read.
        const CommandResult result = RunCommand(cli::RunCompare, {c.a, c.b, "--csv", csv});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(testing::ReadText(csv), kCsvHeader + c.rows) << c.a << " -> " << c.b;
    }
    // Only the recordings and the CSV: the temporary file went into place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

TEST_F(CompareCommandTest, TableListsTheLargestIncreaseFirst) {
    // With no options the command prints its report as a table on standard output.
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
    // Comparing a recording with itself must give a zero change on every node and in the median.
    const CommandResult result = RunCommand(cli::RunCompare, {before, before});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("median noise peak-to-peak: A 1.0, B 1.0, change +0.0 (+0.0 %)"),
              std::string::npos)
        << result.out;
    for (const std::vector<std::string>& row : WorstRows(result.out)) {
        // Ten columns as in the previous test: indices 4 and 8 hold the peak-to-peak and RMS
        // changes, and index 5 holds the percentage.
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(row[4], "+0");
        EXPECT_EQ(row[8], "+0.000");
        // A noisy node shows "+0" percent; a node quiet in both shows "n/a", since there is no A
        // value to divide by.
        EXPECT_TRUE(row[5] == "+0" || row[5] == "n/a") << row[5];
    }
}

TEST_F(CompareCommandTest, PngFileHoldsAHeatMapOfTheWindow) {
    const std::string png = Path("compare.png");
    const CommandResult result = RunCommand(cli::RunCompare, {before, after, "--png", png});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(png);
    // Reading the PNG signature, the IHDR type, width and height needs bytes 0 to 23.
    ASSERT_GT(bytes.size(), 24u);
    // PNG stores integers big-endian, so the first of the four bytes is the most significant.
    const auto bigEndian = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    };
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    // In PNG, bytes 16 to 19 hold the image width and bytes 20 to 23 its height; both must match
    // the heat-map layout functions for the 2 × 2 window.
    EXPECT_EQ(bigEndian(16), static_cast<std::uint32_t>(noise::HeatMapSquareLeft(2) + noise::kHeatMapMargin));
    EXPECT_EQ(bigEndian(20), static_cast<std::uint32_t>(noise::HeatMapScaleLabelTop(2) + noise::kGlyphHeight +
                                                        noise::kHeatMapMargin));
}

TEST_F(CompareCommandTest, UnusableInputIsRefusedWithItsReason) {
    // A recording with a message but no frame of array samples, and one whose frame geometry
    // differs from before.dat's.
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
        {{before}, "give the recordings A and B"},
        {{before, after, "--csv", Path("no-such-folder/compare.csv")}, "cannot write"},
        {{before, after, "--png", Path("no-such-folder/compare.png")}, "cannot write"},
    };
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(cli::RunCompare, c.arguments);
        // Every refusal, whether a usage mistake or unusable input, ends with exit code 2 and
        // gives its reason on standard error.
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(result.err.find(c.errorText), std::string::npos)
            << ::testing::PrintToString(c.arguments) << "\n"
            << result.err;
    }
    // Four files, the two fixture recordings and the two written here, show that no failed run
    // left a CSV, PNG or temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 4);
}

// before -> after: (0, 2) grows from 2 to 6 peak-to-peak (+4, +200 %) and from 1 to 3 RMS, (1, 1) from
// nothing to 2 (1 RMS), the others stay.
TEST_F(CompareCommandTest, MaxIncreaseFailsTheNodesWhoseNoiseGrewMoreThanAllowed) {
    struct Case {
        std::string a;
        std::string b;
        std::vector<std::string> options;
        int exitCode;
        std::string verdict;  // the end of standard output
    };
    // An increase equal to the allowance passes: +4 with "4" passes and +200 % with "200%" passes,
    // while 199.9% also fails (0, 2).
    const std::vector<Case> cases = {
        {before,
         after,
         {"--max-increase", "4"},
         0,
         "PASS: no node's peak-to-peak noise grew by more than 4\n"},
        {before,
         after,
         {"--max-increase", "3"},
         1,
         "FAIL: the peak-to-peak noise of 1 of 4 nodes grew by more than 3:\n"
         "  row 0 column 2: A 2, B 6, +4 (+200.0 %)\n"},
        {before,
         after,
         {"--max-increase", "1.5"},
         1,
         "FAIL: the peak-to-peak noise of 2 of 4 nodes grew by more than 1.5:\n"
         "  row 0 column 2: A 2, B 6, +4 (+200.0 %)\n  row 1 column 1: A 0, B 2, +2 (new)\n"},
        // A node quiet in A fails any percentage; an increase equal to the allowance passes.
        {before,
         after,
         {"--max-increase", "200%"},
         1,
         "FAIL: the peak-to-peak noise of 1 of 4 nodes grew by more than 200 % of A's:\n"
         "  row 1 column 1: A 0, B 2, +2 (new)\n"},
        {before, after, {"--max-increase", "199.9%"}, 1, "FAIL: the peak-to-peak noise of 2 of 4 nodes"},
        {before,
         after,
         {"--max-increase", "1.5", "--noise-kind", "rms"},
         1,
         "FAIL: the RMS noise of 1 of 4 nodes grew by more than 1.5:\n"
         "  row 0 column 2: A 1.000, B 3.000, +2.000 (+200.0 %)\n"},
        {before, after, {"--max-increase", "2", "--noise-kind", "rms"}, 0, "PASS: no node's RMS noise"},
        // Quiet in both, or quieter: no growth.
        {before,
         before,
         {"--max-increase", "0%"},
         0,
         "PASS: no node's peak-to-peak noise grew by more than 0 % of A's\n"},
        {after, before, {"--max-increase", "0"}, 0, "PASS"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {c.a, c.b};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const CommandResult result = RunCommand(cli::RunCompare, arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.out.find(c.verdict), std::string::npos) << result.out;
        // Each verdict, passing or failing, ends with a newline.
        EXPECT_TRUE(result.out.ends_with("\n")) << result.out;
        EXPECT_EQ(result.err, "");
    }
    // Without --max-increase the report carries no verdict.
    EXPECT_EQ(RunCommand(cli::RunCompare, {before, after}).out.find("PASS"), std::string::npos)
        << "no verdict unless asked";
}

TEST_F(CompareCommandTest, AMaxIncreaseThatIsNotACountOrAPercentageIsUnusable) {
    // Each value is either malformed, negative, not finite, out of range or in a form other than a
    // plain number or number with "%", and each must be refused with exit 2, no output and the
    // value quoted back.
    for (const std::string value :
         {"", "%", "abc", "-1", "-5%", "5%%", "5 %", "20p", "nan", "inf", "1e400", "0x10"}) {
        SCOPED_TRACE("'" + value + "'");
        const CommandResult result = RunCommand(cli::RunCompare, {before, after, "--max-increase", value});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(
            result.err.find("--max-increase takes counts of noise (5) or a percentage of A's noise (20%), "
                            "not '" +
                            value + "'"),
            std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The option at the end with no value after it has its own message.
    CommandResult result = RunCommand(cli::RunCompare, {before, after, "--max-increase"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--max-increase needs a value"), std::string::npos) << result.err;
    // --noise-kind is refused unless --max-increase is also given.
    result = RunCommand(cli::RunCompare, {before, after, "--noise-kind", "rms"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("it needs --max-increase"), std::string::npos) << result.err;
    result = RunCommand(cli::RunCompare, {before, after, "--max-increase", "3", "--noise-kind", "p2p"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--noise-kind takes pp or rms, not 'p2p'"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace nimbra
