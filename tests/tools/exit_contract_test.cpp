// Every command of nimbra-cli, run as the user runs it, keeps one contract: 0 success, 1 a check failed,
// 2 a usage error or unusable input, 3 a device or port failure; data alone on standard output and
// every message on standard error; "-" as an output file is standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/packet_file_reader.h"
#include "link/record_encoder.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tools/simulator/pseudo_terminal.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra {
namespace {

using testing::RunProcess;

// Counts newline characters, so a final line without a newline is not counted.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Counts the frame items a PacketFileReader finds, skipping other kinds of item; a file that
// cannot be opened counts as 0.
std::uint64_t FramesIn(const std::string& file) {
    PacketFileReader reader;
    if (!reader.Open(file)) return 0;
    std::uint64_t frames = 0;
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next())
        frames += item.kind == PacketFileReader::ItemKind::Frame ? 1 : 0;
    return frames;
}

class ExitContractTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two idle panels of a 2 x 2 array with a little noise on every node.
        for (const auto& [file, offset] : {std::pair{&panelA, 0}, std::pair{&panelB, 3}}) {
            std::vector<std::uint8_t> bytes;
            for (int frame = 0; frame < 4; ++frame) {
                const std::vector<std::int32_t> cells = {100 + frame + offset, 200 - frame, 300 + 2 * frame,
                                                         400 - offset};
                const auto encoded =
                    EncodeFrame(RecordEncoder().Geometry(2, 2, 2).RawArrayBlock(cells, 2).Take());
                bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            }
            testing::WriteBytes(*file, bytes);
        }
        // A text file that is not a recording must be refused as unusable input.
        const std::string text = "not a recording\n";
        testing::WriteBytes(notRecording, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    testing::TempFolder folder;
    const std::string panelA = (folder / "a.dat").string();
    const std::string panelB = (folder / "b.dat").string();
    const std::string notRecording = (folder / "notes.txt").string();
    const std::string missing = (folder / "missing.dat").string();
    // No case may create this file, so a failing command leaves no partial output.
    const std::string out = (folder / "out.csv").string();
};

TEST_F(ExitContractTest, EveryCommandAnswersMistakesAndUnusableInputAlike) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // A path inside a folder that does not exist, so the recording cannot be created.
    const std::string noFolder = (folder / "no" / "run.dat").string();
    // With a missing port, monitor gives 3 only when the arguments are valid; a bad --record path
    // or protocol gives 2.
    const std::vector<Case> cases = {
        {{"compare", panelA, panelB, "--loud"}, 2},
        {{"compare", missing, panelB}, 2},
        {{"compare", notRecording, panelB}, 2},
        {{"decode", panelA, "--loud"}, 2},
        {{"decode", missing}, 2},
        {{"decode", notRecording}, 2},
        {{"export", panelA, "--csv", out, "--loud"}, 2},
        {{"export", missing, "--csv", out}, 2},
        {{"export", notRecording, "--csv", out}, 2},
        {{"export", panelA, "--csv", (folder / "no" / "out.csv").string()}, 2},
        {{"limits", panelA, panelB, "--out", out, "--loud"}, 2},
        {{"limits", panelA, missing, "--out", out}, 2},
        {{"limits", panelA, notRecording, "--out", out}, 2},
        {{"monitor", "--port", missing, "--loud"}, 2},
        {{"monitor", "--port", missing, "--duration", "1"}, 3},
        {{"monitor", "--port", missing, "--record", noFolder}, 2},
        {{"monitor", "--port", missing, "--protocol", "i2c7", "--frames", "10"}, 2},
        {{"noise", panelA, "--loud"}, 2},
        {{"noise", missing}, 2},
        {{"noise", notRecording}, 2},
        {{"noise", panelA, "--csv", "-", "--png", "-"}, 2},
        {{"noise", "--port", missing, "--frames", "5", "--duration", "1"}, 3},
        {{"compare", panelA, panelB, "--csv", "-", "--png", "-"}, 2},
        {{"sim", "--rate", "0"}, 2},
        {{"sim", "--loud"}, 2},
        {{"frobnicate"}, 2},
        {{}, 2},
    };
    for (const Case& c : cases) {
        const std::string call = ::testing::PrintToString(c.arguments);
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << call << ": " << result.err;
        EXPECT_EQ(result.out, "") << call << ": no data, so nothing on standard output";
        // With no command, or an unknown one, the message starts with the program name alone;
        // otherwise the command's name follows it.
        const std::string prefix = c.arguments.empty() || c.arguments[0] == "frobnicate"
                                       ? "nimbra-cli: "
                                       : "nimbra-cli " + c.arguments[0] + ": ";
        EXPECT_NE(result.err.find(prefix), std::string::npos) << call << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << call;
    }
}

TEST_F(ExitContractTest, ChecksThatFailEndWithOne) {
    const std::vector<std::vector<std::string>> cases = {
        {"compare", panelA, panelB, "--max-increase", "0"},
        {"noise", panelA, "--max-noise", "1"},
    };
    for (const auto& arguments : cases) {
        const auto result = RunProcess(NIMBRA_CLI_PATH, arguments);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(arguments) << result.err;
        EXPECT_NE(result.out.find("FAIL"), std::string::npos) << result.out;
    }
}

// Each output written to "-" lands on standard output alone; what the command says about it goes to
// standard error.
TEST_F(ExitContractTest, DashWritesTheOutputToStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        std::string outStart;
        std::string errText;
    };
    // An empty errText matches any standard error, but the check after it still requires standard
    // error to say something.
    const std::vector<Case> cases = {
        {{"export", panelA, "--csv", "-"}, "frame,sample_width,", "4 frames written to standard output\n"},
        {{"noise", panelA, "--csv", "-"}, "row,column,baseline,", ""},
        {{"compare", panelA, panelB, "--csv", "-"}, "row,column,baseline_a,", ""},
        {{"limits", panelA, panelB, "--out", "-"}, "# nimbra-cli limits", "written to standard output"},
        {{"noise", panelA, "--png", "-"}, "\x89PNG", ""},
    };
    for (const Case& c : cases) {
        const std::string call = ::testing::PrintToString(c.arguments);
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, 0) << call << ": " << result.err;
        EXPECT_TRUE(result.out.starts_with(c.outStart)) << call << ": " << result.out.substr(0, 200);
        EXPECT_NE(result.err.find(c.errText), std::string::npos) << call << ": " << result.err;
        EXPECT_NE(result.err, "") << call << ": the report or summary goes to standard error";
        // "-" must never be created as a file in the working folder.
        EXPECT_FALSE(std::filesystem::exists("-")) << call;
    }
}

TEST_F(ExitContractTest, EveryHelpEndsWithItsExitStatus) {
    for (const char* command : {"compare", "decode", "export", "limits", "monitor", "noise", "sim"}) {
        const auto result = RunProcess(NIMBRA_CLI_PATH, {command, "--help"});
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_EQ(result.err, "") << command;
        // The last occurrence of the exit status paragraph must list 0 first and then 2.
        const auto status = result.out.rfind("\n\nExit status: 0 ");
        ASSERT_NE(status, std::string::npos) << command << ": " << result.out;
        EXPECT_NE(result.out.find("; 2 ", status), std::string::npos) << command;
    }
    const auto main = RunProcess(NIMBRA_CLI_PATH, {"--help"});
    // The main help lists the whole contract, starting with 0 and 1.
    EXPECT_NE(main.out.rfind("\n\nExit status: 0 success; 1 a check failed"), std::string::npos) << main.out;
}

TEST_F(ExitContractTest, MonitorStopsAfterExactlyTheFramesAsked) {
    // A simulated device started in-process supplies the frames through its own device path.
    sim::SimulatedDevice device(sim::SimulatorOptions{});
    std::string error;
    ASSERT_TRUE(device.Start(error)) << error;
    const std::string file = (folder / "ten.dat").string();
    const auto result =
        RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device.DevicePath(), "--baud", "500000", "--frames",
                                     "10", "--record", file, "--stats"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Both the recording and the stats must show exactly 10 frames, so monitor stops at the count
    // and records each frame it reads.
    EXPECT_EQ(FramesIn(file), 10u);
    EXPECT_NE(result.err.find("\nframes: 10\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\nrecorded frames: 10\n"), std::string::npos) << result.err;
    EXPECT_GT(Lines(result.out), 0u);
}

TEST_F(ExitContractTest, AMonitorRunWithoutFramesSaysSoAndEndsWithThree) {
    // A pseudo terminal that sends nothing, so no frame arrives before the 0.3 second duration
    // runs out.
    sim::PseudoTerminal silentDevice;
    std::string error;
    ASSERT_TRUE(silentDevice.Open(error)) << error;
    const auto result =
        RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", silentDevice.ProgramPath(), "--duration", "0.3"});
    // A port that opens but gives no frames counts as a device failure, exit 3, not a usage error.
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("nimbra-cli monitor: no frame arrived from the device in "), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace nimbra
