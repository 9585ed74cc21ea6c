// nimbra-cli limits on two small known-good panels whose figures are known: panel A, the swinging
// recording, has noise 4, 2, 0, 0 peak-to-peak (2, 1, 0, 0 RMS) on baselines 100, 200, 300, 400; panel B
// has noise 8, 6, 2, 0 peak-to-peak (4, 3, 1, 0 RMS) on the same baselines.
#include "tools/noise/limits_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/node_limits.h"

namespace nimbra {
namespace {

using noise::LimitQuantity;
using testing::CommandResult;
using testing::Recording;
using testing::RunCommand;

class LimitsCommandTest : public ::testing::Test {
  protected:
    // Panel B varies by 104/96, 203/197, 301/299 and 400/400, which gives the peak-to-peak noise
    // 8, 6, 2, 0 stated above. The touched recording rises from 100 to 150 at node 0 and stays at
    // 400 at node 3.
    LimitsCommandTest() {
        testing::SwingingRecording().Save(panelA);
        Recording().Frame({104, 203, 301, 400}).Frame({96, 197, 299, 400}).Save(panelB);
        Recording().Frame({150, 210, 300, 400}).Frame({150, 210, 300, 400}).Save(touched);
    }
    // The member initializers below call Path, which reads folder. This works only because folder
    // is declared before them and so is constructed first.
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // The limits written to out, read back as nimbra-cli noise --limits reads them.
    noise::NodeLimits Written() const {
        // If parsing fails, a non-fatal failure is recorded and empty limits are returned, so the
        // ASSERT on rows that follows stops the case.
        const noise::LimitsOrError parsed = noise::ParseLimits(testing::ReadText(out));
        EXPECT_TRUE(parsed.limits) << parsed.error;
        return parsed.limits.value_or(noise::NodeLimits{});
    }

    testing::TempFolder folder;
    std::string panelA = Path("a.dat");
    std::string panelB = Path("b.dat");
    std::string touched = Path("touched.dat");
    std::string out = Path("limits.csv");
};

// Node (0, 1): noise 4 and 8, mean 6 and sample deviation sqrt(8); node (1, 2): no noise on either panel,
// so only the floor gives it room; node (0, 1)'s baseline is 100 on both.
TEST_F(LimitsCommandTest, EachNodeGetsTheMeanOfThePanelsAndKDeviationsOrTheFloor) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        double noiseMaxAt01;
        double noiseMaxAt12;
        double rawMinAt01;
    };
    // With the defaults, node 0 has noise 4 and 8, giving mean 6 and sample deviation sqrt((4 + 4)
    // / 1) = sqrt 8, so the limit is 6 + 3 sqrt 8, about 14.49. Node 3 has noise 0 on both panels,
    // so the floor sets its limit at 0 + 1. With floor 10, the floor beats 3 sqrt 8 (about 8.49),
    // giving 6 + 10 = 16 and a raw min of 100 - 10 = 90. In the one-frame cases the raw values at
    // node 0 average 103 and then 97, each with deviation sqrt 2.
    const std::vector<Case> cases = {
        {"defaults: k 3, floor 1", {}, 6 + 3 * std::sqrt(8.0), 1, 99},
        {"k 1", {"--k", "1"}, 6 + std::sqrt(8.0), 1, 99},
        {"floor 0.5", {"--floor", "0.5"}, 6 + 3 * std::sqrt(8.0), 0.5, 99.5},
        {"floor above k deviations", {"--floor", "10"}, 16, 10, 90},
        {"RMS noise", {"--noise-kind", "rms"}, 3 + 3 * std::sqrt(2.0), 1, 99},
        // The first frame of each alone has no noise anywhere.
        {"one frame each", {"--frames", "1"}, 1, 1, 103 - 3 * std::sqrt(2.0)},
        {"second frame on", {"--skip", "1", "--frames", "1"}, 1, 1, 97 - 3 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {panelA, panelB, "--out", out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CommandResult result = RunCommand(cli::RunLimits, arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Without --touch, only the three quantities that idle recordings give are listed.
        EXPECT_EQ(result.err, "limits of 2 rows × 2 columns from 2 panels written to '" + out +
                                  "': raw min, raw max, noise max\n");
        const noise::NodeLimits limits = Written();
        ASSERT_EQ(limits.rows, 2);
        ASSERT_EQ(limits.columns, 2);
        EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::NoiseMax))[0], c.noiseMaxAt01);
        EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::NoiseMax))[3], c.noiseMaxAt12);
        EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::RawMin))[0], c.rawMinAt01);
        // No SNR limits exist without touched recordings.
        EXPECT_FALSE(limits.Of(LimitQuantity::SnrMin));
    }
}

TEST_F(LimitsCommandTest, TouchedRecordingsAddSignalAndSnrAndTheFileSaysHowItWasMade) {
    const CommandResult result = RunCommand(
        cli::RunLimits, {panelA, panelB, "--out", out, "--touch", touched + "," + touched, "--k", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("raw min, raw max, noise max, signal min, SNR min\n"), std::string::npos)
        << result.err;
    const noise::NodeLimits limits = Written();
    // Signal 50 over the baseline 100 of both panels: no spread, so the floor.
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::SignalMin))[0], 49);
    // SNR 50 / 4 and 50 / 8: mean 9.375, sample deviation 3.125 sqrt(2).
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::SnrMin))[0], 9.375 - 3.125 * std::sqrt(2.0));
    // Node 3 reads 400 both idle and touched, so its signal and noise are both 0 and its entry is
    // empty rather than a number.
    EXPECT_FALSE((*limits.Of(LimitQuantity::SnrMin))[3]) << "no signal and no noise: no SNR";
    // The "1 standard deviations" and "and 1" wording comes from --k 1 and the default floor 1.
    // The header lines start with '#', which ParseLimits in Written accepts.
    const std::string header =
        "# nimbra-cli limits: per node the mean over 2 known-good panels -/+ the larger of 1 standard "
        "deviations and 1; noise max bounds the peak-to-peak noise\n# panel 1: " +
        panelA + ", touched " + touched + "\n# panel 2: " + panelB + ", touched " + touched + "\nraw min\n";
    EXPECT_TRUE(testing::ReadText(out).starts_with(header)) << testing::ReadText(out);
}

TEST_F(LimitsCommandTest, InputThatGivesNoLimitsIsUnusableAndLeavesTheFileAsItWas) {
    // Writing "old" first lets the final check prove that no refused run wrote or truncated the
    // file.
    testing::WriteBytes(out, {'o', 'l', 'd'});
    // other.dat has a 2 × 1 window, while the panels have 2 × 2, so using it is a geometry
    // mismatch.
    Recording().Frame({1, 2}, 2, 1).Save(Path("other.dat"));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;  // in standard error
    };
    // Every case ends with exit code 2 and nothing on standard output. The recordings must come
    // before the options, --skip must leave at least one array frame, and --touch must name
    // exactly one non-empty file per panel.
    const std::vector<Case> cases = {
        {"one panel",
         {panelA, "--out", out},
         "give the idle recordings of at least 2 known-good panels first"},
        {"no panel", {"--out", out}, "at least 2 known-good panels"},
        {"files after the options", {"--out", out, panelA, panelB}, "unexpected argument '" + panelA + "'"},
        {"no --out", {panelA, panelB}, "--out FILE is needed"},
        {"another geometry",
         {panelA, Path("other.dat"), "--out", out},
         "nimbra-cli limits: '" + Path("other.dat") +
             "' has another geometry (16-bit, window 2 × 1 at column 1, "
             "row 0 of 4 × 3) than '" +
             panelA + "' (16-bit, window 2 × 2"},
        {"a missing recording",
         {panelA, Path("missing.dat"), "--out", out},
         "nimbra-cli limits: panel 2 ('" + Path("missing.dat") + "'): cannot open idle recording '" +
             Path("missing.dat") + "'"},
        {"a touched recording of another geometry",
         {panelA, panelB, "--out", out, "--touch", Path("other.dat") + "," + touched},
         "panel 1 ('" + panelA + "', touched '" + Path("other.dat") + "'): the touched recording's geometry"},
        {"touched recordings not one per panel",
         {panelA, panelB, "--out", out, "--touch", touched},
         "--touch names 1 touched recordings for 2 panels"},
        {"an empty touched name", {panelA, panelB, "--out", out, "--touch", touched + ","}, "none empty"},
        {"a negative k",
         {panelA, panelB, "--out", out, "--k", "-1"},
         "--k takes a number from 0 up, not '-1'"},
        {"a floor not a number", {panelA, panelB, "--out", out, "--floor", "x"}, "--floor takes a number"},
        {"another noise kind",
         {panelA, panelB, "--out", out, "--noise-kind", "max"},
         "--noise-kind takes pp or rms"},
        {"skipping every frame",
         {panelA, panelB, "--out", out, "--skip", "4"},
         "--skip passes all 4 array frames"},
        {"an unwritable file",
         {panelA, panelB, "--out", Path("no-such-folder/limits.csv")},
         "nimbra-cli limits: cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = RunCommand(cli::RunLimits, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The unwritable case targets another path, so out is untouched by every case.
    EXPECT_EQ(testing::ReadText(out), "old");
}

}  // namespace
}  // namespace nimbra
