#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "link/array_frame_tap.h"
#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "link/run_controller.h"
#include "tests/link/recording_output.h"
#include "tests/link/recording_run_view.h"
#include "tests/support/wait_until.h"
#include "tools/noise/node_limits.h"
#include "tools/noise/noise_text.h"
#include "tools/noise/report_measurement.h"
#include "tools/simulator/simulated_device.h"
#include "views/tuning/guided_measurement.h"

namespace nimbra::tuning {
namespace {

using namespace std::chrono_literals;
using Clock = GuidedMeasurement::Clock;

// Every sample is the baseline plus a whole number drawn evenly from -N to +N, so no node swings more
// than 2N; over a hundred frames or more a node misses both of the two highest (or lowest) draws with a
// chance of about (9/11)^100 ≈ 2e-9 for N = 5, so every idle node measures 2N - 2 … 2N, nearly all 2N.
constexpr int kNoise = 5;
constexpr int kFramesPerSecond = 200;
// The finger rests on the middle of the cell at row 6, column 10 of the 21 × 13 array.
constexpr TouchPoint kFinger{400, 240, 0};
constexpr int kFingerRow = 6;
constexpr int kFingerColumn = 10;
constexpr int kColumns = 21;
constexpr int kRows = 13;
// Far below the SNR of a node under the finger (a signal of well over 500 against a noise of 10).
constexpr double kSnrLimit = 20;
// Far beyond how long each step takes, even under sanitizers on a busy machine.
constexpr auto kStepBound = 60s;

class GuidedMeasurementDeviceTest : public ::testing::Test {
  protected:
    GuidedMeasurementDeviceTest() {
        state.SetInitialValues();
        state.SetArrayFrameTap(tap);
    }
    ~GuidedMeasurementDeviceTest() override {
        controller.StopRun();
        controller.WaitUntilIdle();
        state.SetArrayFrameTap(nullptr);
        device.reset();
    }

    void StartDeviceAndRun() {
        device = std::make_unique<sim::SimulatedDevice>(
            sim::SimulatorOptions{.protocol = sim::SimulatorProtocol::Uart,
                                  .framesPerSecond = kFramesPerSecond,
                                  .noiseAmplitude = kNoise,
                                  .fingers = sim::FingerPlay::Fixed,
                                  .fixedFinger = kFinger,
                                  // The finger lands when the measurement asks for it.
                                  .fingerLands = std::chrono::hours(24)});
        std::string error;
        ASSERT_TRUE(device->Start(error)) << error;
        link.flags.protocolMode = static_cast<int>(Protocol::Uart);
        controller.OnRun({device->DevicePath(), 500000, 0});
        ASSERT_TRUE(view.WaitFor("running", 10s)) << ::testing::PrintToString(view.Errors());
        // The measurement starts on a stream that flows, as the user starts it on a running view.
        std::vector<TappedArrayFrame> frames;
        ASSERT_TRUE(testing::WaitUntil(
            [&] {
                tap->Take(frames, 10ms);
                return !frames.empty();
            },
            kStepBound));
    }

    // Feeds the measurement every frame the tap holds, at the time it is taken, and the time passing.
    void Pump(std::vector<TappedArrayFrame>& frames) {
        tap->Take(frames, 10ms);
        for (const TappedArrayFrame& frame : frames)
            measurement.Add(frame.geometry, frame.cells, Clock::now());
        measurement.Tick(Clock::now());
    }

    // Pumps while the measurement stays in this step; false when it still does after the bound.
    bool PumpThrough(MeasurementStep step) {
        std::vector<TappedArrayFrame> frames;
        return testing::WaitUntil(
            [&] {
                Pump(frames);
                return measurement.Step() != step;
            },
            kStepBound);
    }

    // Lands the finger, and says it is on once a frame shows it, as the user would.
    bool PlaceFingerAndWaitForIt() {
        device->LandFingerNow();
        std::vector<TappedArrayFrame> frames;
        const std::size_t fingerCell = static_cast<std::size_t>(kFingerRow * kColumns + kFingerColumn);
        return testing::WaitUntil(
            [&] {
                Pump(frames);
                return std::ranges::any_of(frames, [&](const TappedArrayFrame& frame) {
                    return frame.cells.size() > fingerCell && frame.cells[fingerCell] > 1000;
                });
            },
            kStepBound);
    }

    std::shared_ptr<ArrayFrameTap> tap = std::make_shared<ArrayFrameTap>();
    std::unique_ptr<sim::SimulatedDevice> device;
    QtSerialPortBackend backend;
    DeviceLink link{backend};
    AcquisitionState state;
    testing::RecordingRunView view;
    testing::RecordingOutput console;
    RunController controller{link, state, view, console};
    GuidedMeasurement measurement;
};

// One matrix of the limits file: `value` at the nodes chosen, "-" elsewhere.
std::string LimitMatrix(const char* quantity, const std::string& value,
                        const std::vector<std::pair<int, int>>& nodes) {
    std::string text = std::string(quantity) + "\n";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (column > 0) text += ",";
            const bool chosen = std::ranges::find(nodes, std::pair{row, column}) != nodes.end();
            text += chosen ? value : "-";
        }
        text += "\n";
    }
    return text;
}

std::vector<std::pair<int, int>> EveryNode() {
    std::vector<std::pair<int, int>> nodes;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) nodes.emplace_back(row, column);
    return nodes;
}

noise::LimitsVerdict Check(const noise::NoiseReport& report, const std::string& limitsText) {
    const noise::LimitsOrError limits = noise::ParseLimits(limitsText);
    EXPECT_TRUE(limits.limits) << limits.error;
    if (!limits.limits) return {};
    return noise::CheckLimits(*limits.limits, noise::MeasurementOf(report, noise::NoiseKind::PeakToPeak));
}

TEST_F(GuidedMeasurementDeviceTest, MeasuresTheDevicesNoiseAndTheFingersNodesPassAnSnrLimit) {
    ASSERT_NO_FATAL_FAILURE(StartDeviceAndRun());
    measurement.Start({.handsOff = 1500ms, .touchAndHold = 1000ms, .withTouch = true}, Clock::now());
    ASSERT_TRUE(PumpThrough(MeasurementStep::HandsOff));
    ASSERT_EQ(measurement.Step(), MeasurementStep::PlaceFinger) << measurement.Progress(Clock::now()).problem;
    ASSERT_TRUE(PlaceFingerAndWaitForIt());
    measurement.FingerPlaced(Clock::now());
    ASSERT_TRUE(PumpThrough(MeasurementStep::TouchAndHold));
    ASSERT_EQ(measurement.Step(), MeasurementStep::Report) << measurement.Progress(Clock::now()).problem;

    const std::shared_ptr<const noise::NoiseReport> report = measurement.Report();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->geometry.arrayWindowColumns, kColumns);
    ASSERT_EQ(report->geometry.arrayWindowRows, kRows);
    ASSERT_EQ(report->geometry.arrayColumnOffset, 0);
    ASSERT_EQ(report->geometry.arrayRowOffset, 0);
    // The tolerance below holds from a hundred idle frames on; 1.5 s at 200 frames a second gives 300.
    ASSERT_GE(report->idle.used, 100u);
    ASSERT_TRUE(report->touched);
    ASSERT_GE(report->touched->used, 1u);
    std::vector<double> noisePp;
    for (const noise::NodeFigures& node : report->nodes) {
        EXPECT_LE(node.noisePp, 2 * kNoise) << "row " << node.row << " column " << node.column;
        EXPECT_GE(node.noisePp, 2 * kNoise - 2) << "row " << node.row << " column " << node.column;
        noisePp.push_back(static_cast<double>(node.noisePp));
    }
    EXPECT_EQ(noise::Median(noisePp), 2 * kNoise);
    const noise::NodeFigures& fingerNode = report->nodes[kFingerRow * kColumns + kFingerColumn];
    EXPECT_TRUE(fingerNode.underFinger);

    std::vector<std::pair<int, int>> underFinger;
    for (const noise::NodeFigures& node : report->nodes)
        if (node.underFinger) underFinger.emplace_back(node.row, node.column);
    const std::string snrLimit = std::to_string(static_cast<int>(kSnrLimit));
    const noise::LimitsVerdict fingerPasses = Check(*report, LimitMatrix("SNR min", snrLimit, underFinger));
    EXPECT_TRUE(fingerPasses.Passed()) << fingerPasses.unusable << fingerPasses.failures.size();

    // A corner far from the finger has no signal, so the same limit fails there, and there alone.
    const noise::LimitsVerdict cornerFails =
        Check(*report, LimitMatrix("SNR min", snrLimit, {{kFingerRow, kFingerColumn}, {0, 0}}));
    ASSERT_EQ(cornerFails.failures.size(), 1u);
    EXPECT_EQ(cornerFails.failures[0].row, 0);
    EXPECT_EQ(cornerFails.failures[0].column, 0);
    EXPECT_EQ(cornerFails.failures[0].quantity, noise::LimitQuantity::SnrMin);

    // No node of a noisy panel keeps still.
    const noise::LimitsVerdict noiseFails = Check(*report, LimitMatrix("noise max", "0", EveryNode()));
    EXPECT_EQ(noiseFails.failures.size(), report->nodes.size());
}

}  // namespace
}  // namespace nimbra::tuning
