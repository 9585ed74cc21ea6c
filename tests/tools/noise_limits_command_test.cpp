// nimbra-cli noise --limits, --noise-kind and --junit on small recordings whose figures are known: the
// swinging idle recording gives (0, 1) baseline 100, noise 4 peak-to-peak and 2 RMS, (0, 2) baseline 200,
// noise 2 and 1, and (1, 1), (1, 2) baselines 300 and 400 without noise; the touched recording gives
// (0, 1) signal 50 and SNR 12.5, (0, 2) signal 10 and SNR 5, and no SNR where nothing moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/noise_command.h"

namespace nimbra {
namespace {

using testing::CommandResult;
using testing::Recording;
using testing::RunCommand;

// One matrix of the limits file: its name, then rows of cells.
std::string Matrix(const std::string& name, const std::vector<std::string>& rows) {
    std::string text = name + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return text + "\n";
}

class NoiseLimitsCommandTest : public ::testing::Test {
  protected:
    // Each touched node minus its idle baseline gives the signal. Node (0, 1) gives 150 − 100 =
    // 50, divided by its peak-to-peak noise 4 that is 12.5. Node (0, 2) gives 210 − 200 = 10,
    // divided by 2 that is 5. The second row equals its baselines, so it has no signal.
    NoiseLimitsCommandTest() {
        testing::SwingingRecording().Save(idle);
        Recording().Frame({150, 210, 300, 400}).Frame({150, 210, 300, 400}).Save(touched);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // The counter is incremented before use, so a fixture's first file is limits-1.csv; the
    // expected error texts in the second test rely on that.
    std::string Limits(const std::string& text) {
        const std::string file = Path("limits-" + std::to_string(++written_) + ".csv");
        testing::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
        return file;
    }

    // folder has to be declared before idle and touched, because their initializers call Path and
    // members are initialized in declaration order.
    testing::TempFolder folder;
    std::string idle = Path("idle.dat");
    std::string touched = Path("touched.dat");

  private:
    int written_ = 0;
};

TEST_F(NoiseLimitsCommandTest, EveryQuantityIsPassOrFailAndEachFailingNodeNamesTheLimitItBroke) {
    struct Case {
        const char* name;
        std::string limits;
        std::vector<std::string> options;
        int exitCode;
        std::string text;  // in standard output
    };
    // These cells equal the measured peak-to-peak noise exactly (4, 2, 0, 0), so passing shows
    // that a maximum is inclusive; the 3.9999 case shows that anything beyond it fails.
    const std::string noiseOnLimit = Matrix("noise max", {"4,2", "0,0"});
    // In the raw bounds case the "-" cells leave the second row unbounded, since its baselines 300
    // and 400 would otherwise break both raw max rows. In the threshold cases the verdict of
    // --max-noise is printed before the limits report, and a failure in either gives exit 1.
    const std::vector<Case> cases = {
        {"on the limit",
         noiseOnLimit,
         {},
         0,
         "limits of 2 rows × 2 columns:\n  noise max (peak-to-peak)  PASS\nlimits: PASS, all 4 nodes\n"},
        {"one noisy node",
         Matrix("noise max", {"3,2", "0,0"}),
         {},
         1,
         "  noise max (peak-to-peak)  FAIL  1 node\nfailing nodes:\n"
         "  row 0 column 1: noise max (peak-to-peak) 4 > 3\nlimits: FAIL, 1 of 4 nodes\n"},
        {"RMS noise",
         Matrix("noise max", {"1.5,1", "0,0"}),
         {"--noise-kind", "rms"},
         1,
         "failing nodes:\n  row 0 column 1: noise max (RMS) 2 > 1.5\nlimits: FAIL, 1 of 4 nodes\n"},
        {"peak-to-peak named", noiseOnLimit, {"--noise-kind", "pp"}, 0, "limits: PASS, all 4 nodes\n"},
        {"just past the limit",
         Matrix("noise max", {"3.9999,2", "0,0"}),
         {},
         1,
         "  row 0 column 1: noise max (peak-to-peak) 4 > 3.9999\n"},
        {"raw bounds",
         Matrix("raw min", {"101,199", "-,-"}) + Matrix("raw max", {"110,199.5", "-,-"}),
         {},
         1,
         "  raw min                   FAIL  1 node\n  raw max                   FAIL  1 node\nfailing "
         "nodes:\n"
         "  row 0 column 1: raw min 100 < 101\n  row 0 column 2: raw max 200 > 199.5\n"
         "limits: FAIL, 2 of 4 nodes\n"},
        {"SNR under the finger",
         Matrix("SNR min", {"13,5", "-,-"}),
         {"--touch", touched},
         1,
         "failing nodes:\n  row 0 column 1: SNR min 12.5 < 13\nlimits: FAIL, 1 of 4 nodes\n"},
        {"nodes without an SNR",
         Matrix("SNR min", {"12,5", "1,1"}),
         {"--touch", touched},
         0,
         "  SNR min                   PASS  (2 nodes without a measured value, not checked: row 1 column 1, "
         "row 1 column 2)\nlimits: PASS, all 4 nodes\n"},
        {"SNR without touched frames",
         noiseOnLimit + Matrix("SNR min", {"1,1", "1,1"}),
         {},
         0,
         "  noise max (peak-to-peak)  PASS\n  SNR min                   not checked: not measured (needs "
         "touched frames)\nlimits: PASS, all 4 nodes\n"},
        {"a threshold fails, the limits pass",
         noiseOnLimit,
         {"--max-noise", "3"},
         1,
         "FAIL: 1 of 4 nodes\n  row 0 column 1: noise 4 peak-to-peak above 3\nlimits of 2 rows"},
        {"the thresholds pass, a limit fails",
         Matrix("noise max", {"4,1", "0,0"}),
         {"--max-noise", "4"},
         1,
         "PASS: all 4 nodes\nlimits of 2 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The idle recording is always the first argument, followed by the limits file, which
        // Limits writes fresh for each case.
        std::vector<std::string> arguments = {idle, "--limits", Limits(c.limits)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CommandResult result = RunCommand(testing::RunNoiseOnFiles, arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.out.find(c.text), std::string::npos) << result.out;
        // A well-formed run writes nothing to standard error, failing or not.
        EXPECT_EQ(result.err, "");
    }
}

// A line station reads exit 2 as "the test could not run", never as a verdict on the panel.
TEST_F(NoiseLimitsCommandTest, LimitsThatCannotBeCheckedAreUnusableInputNamingWhere) {
    const std::string junit = Path("verdict.xml");
    // The file holds "old" before the cases run; the check after the loop proves no rejected run,
    // including --junit alone, wrote to it.
    testing::WriteBytes(junit, {'o', 'l', 'd'});
    // A folder named like a CSV opens as a path but cannot be read as a file, which yields the
    // "cannot read" error rather than "cannot open".
    std::filesystem::create_directory(Path("folder.csv"));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;  // in standard error
    };
    const std::vector<Case> cases = {
        {"another geometry",
         {idle, "--limits", Limits(Matrix("noise max", {"1,1", "1,1", "1,1"}))},
         "nimbra-cli noise: the limits in '" + Path("limits-1.csv") +
             "' cannot be checked: the limits are for 3 rows × 2 columns but the measurement has 2 rows × 2 "
             "columns\n"},
        {"a missing cell",
         {idle, "--limits", Limits(Matrix("noise max", {"1,1", "1"}))},
         "limits file '" + Path("limits-2.csv") +
             "': line 3: row 2 of noise max has 1 cells, 2 expected: cells missing from column 2 on"},
        {"an extra cell",
         {idle, "--limits", Limits(Matrix("noise max", {"1,1", "1,1,7"}))},
         "line 3: row 2 of noise max has 3 cells, 2 expected: extra cell \"7\" at column 3"},
        {"not a number",
         {idle, "--limits", Limits(Matrix("noise max", {"1,1", "1,x"}))},
         "line 3: row 2, column 2 of noise max: \"x\" is not a number"},
        {"a minimum above its maximum",
         {idle, "--limits",
          Limits(Matrix("raw min", {"90,90", "90,401"}) + Matrix("raw max", {"110,210", "310,400"}))},
         "row 2, column 2: raw min 401 (line 3) is above raw max 400 (line 7)"},
        {"a missing file",
         {idle, "--limits", Path("missing.csv")},
         "nimbra-cli noise: cannot open limits file '" + Path("missing.csv") +
             "': No such file or directory\n"},
        {"a folder",
         {idle, "--limits", Path("folder.csv")},
         "cannot read limits file '" + Path("folder.csv")},
        {"nothing limited was measured",
         {idle, "--limits", Limits(Matrix("SNR min", {"1,1", "1,1"}))},
         "cannot be checked: none of the quantities the limits bound was measured"},
        {"--junit alone", {idle, "--junit", junit}, "--junit and --noise-kind go with --limits FILE"},
        {"--noise-kind alone",
         {idle, "--noise-kind", "rms"},
         "--junit and --noise-kind go with --limits FILE"},
        {"another noise kind",
         {idle, "--limits", Limits(Matrix("noise max", {"1,1", "1,1"})), "--noise-kind", "peak"},
         "--noise-kind takes pp or rms, not 'peak'"},
        // Read before the device is asked for anything: RunNoiseOnFiles fails the test if it is.
        {"a bad file before a recording",
         {"--port", "/dev/ttyUSB0", "--limits", Path("missing.csv")},
         "cannot open limits file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = RunCommand(testing::RunNoiseOnFiles, c.arguments);
        // Exit 2 separates unusable input from a panel verdict, which is 0 for a pass or 1 for a
        // fail.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
    EXPECT_EQ(testing::ReadText(junit), "old");
}

TEST_F(NoiseLimitsCommandTest, TheJUnitVerdictIsWrittenWholeOrTheRunIsUnusable) {
    // A limit of 3 on node (0, 1), whose peak-to-peak noise is 4, gives exactly one failing node.
    const std::string failing = Limits(Matrix("noise max", {"3,2", "0,0"}));
    const std::string junit = Path("verdict.xml");
    CommandResult result =
        RunCommand(testing::RunNoiseOnFiles, {idle, "--limits", failing, "--junit", junit});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string xml = testing::ReadText(junit);
    // The suite is named after the idle recording path and counts one test with one failure.
    EXPECT_NE(xml.find("<testsuite name=\"" + idle + "\" tests=\"1\" failures=\"1\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find(">row 0 column 1: 4 above 3\n</failure>"), std::string::npos) << xml;

    // Limits that do not fit are an error case for the line's server, and still exit 2.
    result = RunCommand(testing::RunNoiseOnFiles,
                        {idle, "--limits", Limits(Matrix("noise max", {"1"})), "--junit", junit});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(testing::ReadText(junit).find("<error message=\"the limits are for 1 rows × 1 columns"),
              std::string::npos)
        << testing::ReadText(junit);

    // /dev/full opens but fails on write, and a file in a missing folder fails on open. Either way
    // the run exits 2 and names the path.
    for (const std::string& unwritable : {std::string("/dev/full"), Path("no-such-folder/verdict.xml")}) {
        result = RunCommand(testing::RunNoiseOnFiles, {idle, "--limits", failing, "--junit", unwritable});
        EXPECT_EQ(result.exitCode, 2) << unwritable;
        EXPECT_NE(result.err.find("nimbra-cli noise: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(unwritable), std::string::npos) << result.err;
    }
    // The writer does not create missing parent folders.
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

}  // namespace
}  // namespace nimbra
