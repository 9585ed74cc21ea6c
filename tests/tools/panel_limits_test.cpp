// Per-node limits as a production line uses them, through the real nimbra-cli: limits derived from
// recordings of three simulated good panels, then each panel checked against them, and a panel with one
// noisy node checked from the device as a line station does, with the JUnit verdict read back by an XML
// parser as the line's server reads it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/tools/parsed_junit.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::ProcessResult;
using testing::RunningProcess;
using testing::RunProcess;

// Under a loaded machine and a sanitizer a process may take long to get going; the waits end as soon
// as what they wait for has happened.
constexpr auto kStartWait = 30s;

// A small panel with little noise: every good node swings 4 counts peak-to-peak, its mean over the
// frames used within a few tenths of a count of the baseline, well inside the default floor of one
// count; the noisy node swings some 80.
const std::vector<std::string> kPanel = {"--columns", "4",      "--rows", "3",        "--noise",
                                         "2",         "--rate", "1000",   "--finger", "none"};
const std::string kFramesUsed = "100";
const std::string kRecordSeconds = "0.4";

// nimbra-cli sim running as the user starts it; stopped when the test no longer needs it.
class SimulatedPanel {
  public:
    explicit SimulatedPanel(const std::vector<std::string>& options)
        : process_(NIMBRA_CLI_PATH, Arguments(options)) {}
    ~SimulatedPanel() {
        process_.Signal(SIGTERM);
        process_.Wait();
    }

    // The pseudo-terminal to open; empty when the simulator printed none in time.
    std::string Path() {
        if (!process_.Started()) return {};
        testing::WaitUntil([&] { return process_.Output().find('\n') != std::string::npos; }, kStartWait);
        const std::string out = process_.Output();
        const auto end = out.find('\n');
        return end == std::string::npos ? std::string() : out.substr(0, end);
    }

  private:
    static std::vector<std::string> Arguments(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"sim"};
        arguments.insert(arguments.end(), kPanel.begin(), kPanel.end());
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    RunningProcess process_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The lines between "failing nodes:" and the verdict.
std::vector<std::string> FailingNodeLines(const std::string& out) {
    std::vector<std::string> failing;
    bool listed = false;
    for (const std::string& line : Lines(out)) {
        if (line.starts_with("limits: ")) listed = false;
        if (listed) failing.push_back(line);
        if (line == "failing nodes:") listed = true;
    }
    return failing;
}

class PanelLimitsTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    testing::TempFolder folder;
};

TEST_F(PanelLimitsTest, LimitsFromThreeGoodPanelsPassThemAndFailAPanelWithOneNoisyNodeOnThatNodeAlone) {
    std::vector<std::string> good;
    for (const std::string seed : {"11", "12", "13"}) {
        SimulatedPanel panel({"--seed", seed});
        const std::string port = panel.Path();
        ASSERT_FALSE(port.empty());
        good.push_back(Path("good-" + seed + ".dat"));
        const ProcessResult recorded =
            RunProcess(NIMBRA_CLI_PATH,
                       {"monitor", "--port", port, "--record", good.back(), "--duration", kRecordSeconds});
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    }
    const std::string limits = Path("limits.csv");
    std::vector<std::string> derive = {"limits"};
    derive.insert(derive.end(), good.begin(), good.end());
    derive.insert(derive.end(), {"--out", limits, "--frames", kFramesUsed});
    const ProcessResult derived = RunProcess(NIMBRA_CLI_PATH, derive);
    ASSERT_EQ(derived.exitCode, 0) << derived.err;
    EXPECT_EQ(derived.err, "limits of 3 rows × 4 columns from 3 panels written to '" + limits +
                               "': raw min, raw max, noise max\n");

    for (const std::string& panel : good) {
        SCOPED_TRACE(panel);
        const std::string junit = panel + ".xml";
        const ProcessResult checked = RunProcess(
            NIMBRA_CLI_PATH, {"noise", panel, "--limits", limits, "--frames", kFramesUsed, "--junit", junit});
        EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
        EXPECT_NE(checked.out.find("limits: PASS, all 12 nodes\n"), std::string::npos) << checked.out;
        const testing::ParsedSuite suite = testing::ParsedJUnit(testing::ReadText(junit));
        EXPECT_TRUE(suite.error.empty()) << suite.error;
        EXPECT_EQ(suite.attributes.at("tests"), "3");
        EXPECT_EQ(suite.attributes.at("failures"), "0");
    }

    // A fourth panel, with another seed and one faulty node, checked straight from the device.
    SimulatedPanel faulty({"--seed", "14", "--noisy-node", "1,2,40"});
    const std::string port = faulty.Path();
    ASSERT_FALSE(port.empty());
    const std::string junit = Path("faulty.xml");
    const ProcessResult checked =
        RunProcess(NIMBRA_CLI_PATH, {"noise", "--port", port, "--duration", kRecordSeconds, "--frames",
                                     kFramesUsed, "--limits", limits, "--junit", junit});
    EXPECT_EQ(checked.exitCode, 1) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("limits: FAIL, 1 of 12 nodes\n"), std::string::npos) << checked.out;
    const std::vector<std::string> failing = FailingNodeLines(checked.out);
    ASSERT_FALSE(failing.empty()) << checked.out;
    bool noiseFailed = false;
    for (const std::string& line : failing) {
        EXPECT_TRUE(line.starts_with("  row 1 column 2: ")) << line;
        noiseFailed = noiseFailed || line.starts_with("  row 1 column 2: noise max (peak-to-peak) ");
    }
    EXPECT_TRUE(noiseFailed) << checked.out;

    const testing::ParsedSuite suite = testing::ParsedJUnit(testing::ReadText(junit));
    ASSERT_TRUE(suite.error.empty()) << suite.error;
    EXPECT_EQ(suite.attributes.at("name"), port);
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_EQ(suite.cases[0].name, "raw min");
    EXPECT_EQ(suite.cases[1].name, "raw max");
    EXPECT_EQ(suite.cases[2].name, "noise max (peak-to-peak)");
    EXPECT_EQ(suite.cases[2].outcome, "failure");
    EXPECT_EQ(suite.cases[2].message, "1 node above the noise max (peak-to-peak) limit");
    EXPECT_TRUE(suite.cases[2].text.starts_with("row 1 column 2: ")) << suite.cases[2].text;
    EXPECT_EQ(Lines(suite.cases[2].text).size(), 1u) << suite.cases[2].text;
    for (const testing::ParsedCase& c : suite.cases) {
        if (c.outcome != "failure") continue;
        EXPECT_TRUE(c.text.starts_with("row 1 column 2: ")) << c.name << ": " << c.text;
    }
}

TEST(PanelLimitsHelpTest, TheLimitsCommandIsListedAndExplainsItself) {
    const ProcessResult listed = RunProcess(NIMBRA_CLI_PATH, {"--help"});
    EXPECT_NE(listed.out.find("\n  limits GOOD1.dat GOOD2.dat ... --out FILE\n"), std::string::npos)
        << listed.out;
    const ProcessResult help = RunProcess(NIMBRA_CLI_PATH, {"limits", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: nimbra-cli limits GOOD1.dat GOOD2.dat ... --out FILE"))
        << help.out;
}

}  // namespace
}  // namespace nimbra
