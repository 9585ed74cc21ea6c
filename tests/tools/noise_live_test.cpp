#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/frames_in_file.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::FramesIn;
using testing::RunningProcess;
using testing::RunProcess;
using testing::WaitUntil;

// Under a loaded machine and a sanitizer a run may take long to get going; these waits end as soon as
// what they wait for has happened.
constexpr auto kRunWait = 30s;

struct NodeRow {
    int noisePp = 0;
    double noiseRms = 0;
    double signal = 0;
};

std::vector<NodeRow> ReadNoiseCsv(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::vector<NodeRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string field; std::getline(cells, field, ',');) fields.push_back(field);
        if (fields.size() < 5) continue;
        NodeRow row{.noisePp = std::stoi(fields[3]), .noiseRms = std::stod(fields[4])};
        if (fields.size() > 5 && !fields[5].empty()) row.signal = std::stod(fields[5]);
        rows.push_back(row);
    }
    return rows;
}

template <typename Value>
Value Median(std::vector<Value> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

class NoiseLiveTest : public ::testing::Test {
  protected:
    void StartDevice(const sim::SimulatorOptions& options) {
        device = std::make_unique<sim::SimulatedDevice>(options);
        std::string error;
        ASSERT_TRUE(device->Start(error)) << error;
    }

    testing::TempFolder folder;
    std::string csv = (folder / "noise.csv").string();
    std::unique_ptr<sim::SimulatedDevice> device;
};

// Every sample is the baseline plus a whole number drawn evenly from -N to +N: no node can swing more
// than 2N, and the standard deviation of such a draw is sqrt(((2N + 1)^2 - 1) / 12). The median over
// the array's nodes of their measured RMS noise lands within 5 % of it after a few dozen frames, while
// a sample read with the wrong width or byte order lands far away.
TEST_F(NoiseLiveTest, FindsTheNoiseLevelTheDeviceWasGivenThroughTheWholeLink) {
    constexpr int kNoise = 20;
    StartDevice({.framesPerSecond = 500, .noiseAmplitude = kNoise, .fingers = sim::FingerPlay::None});
    const auto result = RunProcess(
        NIMBRA_CLI_PATH, {"noise", "--port", device->DevicePath(), "--baud", "500000", "--duration", "1",
                          "--csv", csv, "--max-noise", std::to_string(2 * kNoise)});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("hands off: recording the idle panel for 1 s"), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("PASS: all 273 nodes"), std::string::npos) << result.out;

    const std::vector<NodeRow> nodes = ReadNoiseCsv(csv);
    ASSERT_EQ(nodes.size(), 21u * 13u);
    std::vector<double> rms;
    for (const NodeRow& node : nodes) rms.push_back(node.noiseRms);
    const double expected = std::sqrt(((2.0 * kNoise + 1) * (2.0 * kNoise + 1) - 1) / 12);
    EXPECT_NEAR(Median(rms), expected, 0.05 * expected);
}

// The finger lands when the program asks for a touch, before Enter is pressed.
TEST_F(NoiseLiveTest, TouchLiveRecordsTheIdlePanelThenTheTouchedOneAfterEnter) {
    StartDevice({.framesPerSecond = 200,
                 .noiseAmplitude = 5,
                 .fingers = sim::FingerPlay::Fixed,
                 .fixedFinger = {400, 240, 0},
                 .fingerLands = std::chrono::hours(24)});
    RunningProcess noise(NIMBRA_CLI_PATH,
                         {"noise", "--port", device->DevicePath(), "--baud", "500000", "--duration", "0.5",
                          "--touch-live", "--csv", csv, "--max-noise", "10", "--min-snr", "10"});
    ASSERT_TRUE(noise.Started());
    ASSERT_TRUE(WaitUntil([&] { return noise.Errors().find("touch: ") != std::string::npos; }, kRunWait))
        << noise.Errors();
    EXPECT_NE(noise.Errors().find("hands off: "), std::string::npos);
    device->LandFingerNow();
    noise.WriteInput("\n");
    const auto result = noise.Wait();

    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("recording the touched panel for 0.5 s"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("PASS: all 273 nodes"), std::string::npos) << result.out;
    const std::vector<NodeRow> nodes = ReadNoiseCsv(csv);
    ASSERT_FALSE(nodes.empty());
    const auto strongest = std::max_element(
        nodes.begin(), nodes.end(), [](const NodeRow& a, const NodeRow& b) { return a.signal < b.signal; });
    EXPECT_GT(strongest->signal, 100) << "the finger moved the node under it";
}

// An unplugged adapter: the frames recorded until then are counted and kept, and the reason given.
TEST_F(NoiseLiveTest, APortThatFailsAfterGoodFramesSaysWhatWasKeptAndWhy) {
    StartDevice({.framesPerSecond = 200, .noiseAmplitude = 5, .fingers = sim::FingerPlay::None});
    const std::string prefix = (folder / "run").string();
    const std::filesystem::path kept = prefix + "-idle.dat";
    RunningProcess noise(NIMBRA_CLI_PATH, {"noise", "--port", device->DevicePath(), "--baud", "500000",
                                           "--duration", "60", "--save", prefix});
    ASSERT_TRUE(noise.Started());
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::error_code ignored;
            return std::filesystem::file_size(kept, ignored) > 3000 && !ignored;
        },
        kRunWait))
        << noise.Errors();
    device->Stop();
    const auto result = noise.Wait();

    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
    const std::size_t frames = FramesIn(kept);
    EXPECT_GT(frames, 0u);
    EXPECT_NE(result.err.find("nimbra-cli noise: the port failed during the idle recording: " +
                              std::to_string(frames) + " idle frames had been recorded and are kept in '" +
                              kept.string() + "'; nothing measured\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("no idle frames"), std::string::npos) << result.err;
}

TEST_F(NoiseLiveTest, APortThatCannotBeOpenedIsADeviceFailureWithItsReason) {
    const auto result = RunProcess(
        NIMBRA_CLI_PATH, {"noise", "--port", (folder / "no-such-tty").string(), "--duration", "0.2"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("nimbra-cli noise: no idle frames could be recorded from the device"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace nimbra
