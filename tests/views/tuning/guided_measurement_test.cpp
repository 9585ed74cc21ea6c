/*
 * Drives GuidedMeasurement through its steps on a fixed clock with small synthetic frames:
 * HandsOff collects idle frames, PlaceFinger waits for FingerPlaced, TouchAndHold collects touched
 * frames, and the run ends in Report or Failed. A step ends either on Tick or on a frame added
 * once its time is up. Progress reads the step, its fraction, the instruction and the frame counts
 * for any time given. The report must match noise::BuildNoiseReport over the same frames, and
 * SummaryOf must give hand-worked medians.
 */
#include "views/tuning/guided_measurement.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tools/noise/noise_text.h"

namespace nimbra::tuning {
namespace {

using namespace std::chrono_literals;
using Clock = GuidedMeasurement::Clock;

// A fixed time point, so every step boundary and fraction below is exact rather than tied to the
// wall clock.
const Clock::time_point kStart = Clock::time_point() + 1000s;

ArrayGeometry SmallWindow() {
    // A 3 × 2 window at offset 1,1 of a 4 × 3 array: six nodes, matching the six cells Frame
    // makes.
    return ArrayGeometry{.arraySampleWidth = 2,
                         .arrayColumns = 4,
                         .arrayRows = 3,
                         .arrayColumnOffset = 1,
                         .arrayRowOffset = 1,
                         .arrayWindowColumns = 3,
                         .arrayWindowRows = 2};
}

// Idle frames wobble around 100; touched ones carry a finger on the window's middle column.
std::vector<std::int32_t> Frame(int number, bool touched) {
    std::vector<std::int32_t> cells;
    for (int node = 0; node < 6; ++node) {
        // Idle values run from 98 to 102: frame 1, node 2 gives (7 + 6) % 5 = 3, so 101.
        int value = 100 + ((number * 7 + node * 3) % 5) - 2;
        // Nodes 1 and 4 are the middle column of each window row; they gain 401 and 404.
        if (touched && node % 3 == 1) value += 400 + node;
        cells.push_back(value);
    }
    return cells;
}

MeasurementOptions Options(bool withTouch) {
    return MeasurementOptions{.handsOff = 4s, .touchAndHold = 3s, .withTouch = withTouch};
}

// One frame every 100 ms from `from` for `length`, fed to the measurement and to the statistics.
void Feed(GuidedMeasurement& measurement, Clock::time_point from, std::chrono::milliseconds length,
          bool touched, noise::NodeNoise* statistics) {
    int number = 0;
    // Frames fall at from, from + 100 ms and so on, short of from + length, so 4 s gives 40
    // frames, the last at 3.9 s.
    for (auto at = from; at < from + length; at += 100ms, ++number) {
        const std::vector<std::int32_t> cells = Frame(number, touched);
        measurement.Add(SmallWindow(), cells, at);
        if (statistics) statistics->Add(SmallWindow(), cells);
    }
}

TEST(GuidedMeasurementTest, StepsAndProgressFollowTheTime) {
    GuidedMeasurement measurement;
    EXPECT_EQ(measurement.Progress(kStart).step, MeasurementStep::Ready);
    measurement.Start(Options(true), kStart);
    struct Case {
        const char* name;
        std::chrono::milliseconds at;
        MeasurementStep step;
        double fraction;
        const char* instruction;
    };
    // Frames come every 100 ms until 3.9 s; the finger is placed at 10 s.
    const std::vector<Case> idleCases = {
        {"at the start", 0ms, MeasurementStep::HandsOff, 0, "Hands off the panel: 4 s left"},
        {"a moment in", 1ms, MeasurementStep::HandsOff, 0.00025, "Hands off the panel: 4 s left"},
        {"a quarter", 1000ms, MeasurementStep::HandsOff, 0.25, "Hands off the panel: 3 s left"},
        {"just before the end", 3999ms, MeasurementStep::HandsOff, 0.99975, "Hands off the panel: 1 s left"},
    };
    Feed(measurement, kStart, 4s, false, nullptr);
    for (const Case& c : idleCases) {
        // All 40 idle frames are in before these reads, so idleFrames is 40 whatever time is
        // asked. The fraction is elapsed time over 4 s, 1 ms giving 0.00025, and the seconds left
        // round up, so 1 ms left shows as 1 s.
        const MeasurementProgress progress = measurement.Progress(kStart + c.at);
        EXPECT_EQ(progress.step, c.step) << c.name;
        EXPECT_DOUBLE_EQ(progress.stepFraction, c.fraction) << c.name;
        EXPECT_EQ(progress.instruction, c.instruction) << c.name;
        EXPECT_EQ(progress.idleFrames, 40u) << c.name;
        EXPECT_TRUE(progress.problem.empty()) << c.name;
    }
    // No frame came at 4 s, so Tick is what ends HandsOff.
    measurement.Tick(kStart + 4s);
    EXPECT_EQ(measurement.Step(), MeasurementStep::PlaceFinger);
    EXPECT_EQ(measurement.Progress(kStart + 9s).instruction,
              "Put a finger on the panel, hold it still and press Finger is on");
    // Frames while the user places the finger are neither idle nor touched.
    Feed(measurement, kStart + 4s, 6s, true, nullptr);
    // Still 40: the 60 frames fed while placing the finger counted for neither step.
    EXPECT_EQ(measurement.Progress(kStart + 10s).idleFrames, 40u);
    EXPECT_EQ(measurement.Step(), MeasurementStep::PlaceFinger) << "waits for the user however long";

    // The hold time runs from FingerPlaced, not from the end of HandsOff: at 12 s, 2 of the 3 s
    // have passed.
    measurement.FingerPlaced(kStart + 10s);
    const std::vector<Case> touchedCases = {
        {"finger on", 10s, MeasurementStep::TouchAndHold, 0, "Keep the finger still: 3 s left"},
        {"two thirds", 12s, MeasurementStep::TouchAndHold, 2.0 / 3, "Keep the finger still: 1 s left"},
    };
    for (const Case& c : touchedCases) {
        const MeasurementProgress progress = measurement.Progress(kStart + c.at);
        EXPECT_EQ(progress.step, c.step) << c.name;
        EXPECT_DOUBLE_EQ(progress.stepFraction, c.fraction) << c.name;
        EXPECT_EQ(progress.instruction, c.instruction) << c.name;
    }
    Feed(measurement, kStart + 10s, 3s, true, nullptr);
    EXPECT_EQ(measurement.Progress(kStart + 13s).touchedFrames, 30u);
    // The last frame, at 12.9 s, is inside the 3 s, and with no Tick nothing has ended the step.
    EXPECT_EQ(measurement.Step(), MeasurementStep::TouchAndHold);
    // The frame that comes once the time is up ends the step and is not taken.
    measurement.Add(SmallWindow(), Frame(0, true), kStart + 13s);
    const MeasurementProgress done = measurement.Progress(kStart + 14s);
    EXPECT_EQ(done.step, MeasurementStep::Report);
    EXPECT_EQ(done.stepFraction, 1);
    EXPECT_EQ(done.touchedFrames, 30u);
    EXPECT_EQ(done.instruction, "Done: 40 idle frames and 30 touched frames measured");
    ASSERT_NE(measurement.Report(), nullptr);
}

TEST(GuidedMeasurementTest, TheReportIsTheCommandLinesOfTheSameFrames) {
    // Without touch, HandsOff leads straight to Report and the report has no touched part.
    for (const bool withTouch : {false, true}) {
        GuidedMeasurement measurement;
        noise::NodeNoise idle;
        noise::NodeNoise touched;
        measurement.Start(Options(withTouch), kStart);
        Feed(measurement, kStart, 4s, false, &idle);
        measurement.Tick(kStart + 4s);
        if (withTouch) {
            measurement.FingerPlaced(kStart + 5s);
            Feed(measurement, kStart + 5s, 3s, true, &touched);
            measurement.Tick(kStart + 8s);
        }
        ASSERT_EQ(measurement.Step(), MeasurementStep::Report) << withTouch;
        // A NodeNoise fed the very frames the measurement took gives the expected report;
        // comparing the CSV and table text checks every printed figure.
        const noise::NoiseReport expected = noise::BuildNoiseReport(idle, withTouch ? &touched : nullptr);
        ASSERT_NE(measurement.Report(), nullptr);
        EXPECT_EQ(noise::NoiseCsv(*measurement.Report()), noise::NoiseCsv(expected)) << withTouch;
        EXPECT_EQ(noise::NoiseTable(*measurement.Report()), noise::NoiseTable(expected)) << withTouch;
        EXPECT_EQ(measurement.Report()->touched.has_value(), withTouch);
    }
}

TEST(GuidedMeasurementTest, AStepWithoutFramesFailsSayingSo) {
    struct Case {
        const char* name;
        bool idleFrames;
        const char* problem;
    };
    // The message names the failing step's own length: 4 s for HandsOff, 3 s for TouchAndHold.
    const std::vector<Case> cases = {
        {"hands off", false,
         "No array frame arrived in 4 s: is the run started, in UART mode, or a recording "
         "playing?"},
        {"touch and hold", true,
         "No array frame arrived in 3 s: is the run started, in UART mode, or a "
         "recording playing?"},
    };
    for (const Case& c : cases) {
        GuidedMeasurement measurement;
        measurement.Start(Options(true), kStart);
        if (c.idleFrames) {
            Feed(measurement, kStart, 4s, false, nullptr);
            measurement.Tick(kStart + 4s);
            measurement.FingerPlaced(kStart + 4s);
        }
        // A Tick well past the step's end, with no frame taken, fails the step and leaves no
        // report.
        measurement.Tick(kStart + 20s);
        const MeasurementProgress progress = measurement.Progress(kStart + 20s);
        EXPECT_EQ(progress.step, MeasurementStep::Failed) << c.name;
        EXPECT_EQ(progress.problem, c.problem) << c.name;
        EXPECT_EQ(measurement.Report(), nullptr) << c.name;
    }
}

TEST(GuidedMeasurementTest, AGeometryChangeFailsTheMeasurementInAnyStep) {
    ArrayGeometry other = SmallWindow();
    // Only the column offset differs, and that alone is enough to fail.
    other.arrayColumnOffset = 0;
    const std::vector<std::int32_t> cells = Frame(0, false);
    struct Case {
        const char* name;
        std::chrono::milliseconds changeAt;
        bool placeFinger;
    };
    const std::vector<Case> cases = {
        {"hands off", 2s, false},
        {"placing the finger", 5s, false},
        {"touch and hold", 6s, true},
    };
    for (const Case& c : cases) {
        GuidedMeasurement measurement;
        measurement.Start(Options(true), kStart);
        // 20 idle frames up to 1.9 s; a Tick at 5 s is past 4 s and moves on to PlaceFinger, while
        // one at 2 s stays in HandsOff.
        Feed(measurement, kStart, 2s, false, nullptr);
        measurement.Tick(kStart + c.changeAt);
        if (c.placeFinger) measurement.FingerPlaced(kStart + c.changeAt);
        // The geometry is checked even while the finger is being placed, when frames are not
        // counted.
        measurement.Add(other, cells, kStart + c.changeAt);
        const MeasurementProgress progress = measurement.Progress(kStart + c.changeAt);
        EXPECT_EQ(progress.step, MeasurementStep::Failed) << c.name;
        EXPECT_TRUE(progress.problem.starts_with("The array's geometry changed during the measurement"))
            << c.name << ": " << progress.problem;
        // Frames of the first geometry do not bring it back.
        Feed(measurement, kStart + c.changeAt, 10s, true, nullptr);
        EXPECT_EQ(measurement.Step(), MeasurementStep::Failed) << c.name;
    }
}

TEST(GuidedMeasurementTest, CancelDropsEverythingAndStartBeginsAfresh) {
    GuidedMeasurement measurement;
    measurement.Start(Options(false), kStart);
    Feed(measurement, kStart, 4s, false, nullptr);
    measurement.Tick(kStart + 4s);
    ASSERT_NE(measurement.Report(), nullptr);

    // Starting again discards the previous report and its counts.
    measurement.Start(Options(true), kStart + 10s);
    EXPECT_EQ(measurement.Report(), nullptr) << "a new measurement drops the last report";
    EXPECT_EQ(measurement.Progress(kStart + 10s).idleFrames, 0u);
    Feed(measurement, kStart + 10s, 1s, false, nullptr);
    // Cancel returns to Ready and keeps no frames.
    measurement.Cancel();
    const MeasurementProgress cancelled = measurement.Progress(kStart + 12s);
    EXPECT_EQ(cancelled.step, MeasurementStep::Ready);
    EXPECT_EQ(cancelled.idleFrames, 0u);
    // Neither time nor frames nor a finger move a cancelled measurement on.
    measurement.FingerPlaced(kStart + 13s);
    Feed(measurement, kStart + 13s, 10s, false, nullptr);
    EXPECT_EQ(measurement.Step(), MeasurementStep::Ready);
    EXPECT_EQ(measurement.Report(), nullptr);
}

TEST(GuidedMeasurementTest, FingerIsOnCountsOnlyWhileTheMeasurementWaitsForIt) {
    GuidedMeasurement measurement;
    measurement.Start(Options(true), kStart);
    // Too early: a finger reported during HandsOff is ignored, so after HandsOff the measurement
    // still waits for one.
    measurement.FingerPlaced(kStart + 1s);
    EXPECT_EQ(measurement.Step(), MeasurementStep::HandsOff);
    Feed(measurement, kStart, 4s, false, nullptr);
    measurement.Tick(kStart + 4s);
    EXPECT_EQ(measurement.Step(), MeasurementStep::PlaceFinger);
}

// A node counts as under the finger exactly when its signal is above 0.
noise::NodeFigures Node(std::int64_t noisePp, double noiseRms, double signal, std::optional<double> snr) {
    return noise::NodeFigures{.noisePp = noisePp,
                              .noiseRms = noiseRms,
                              .signal = signal,
                              .underFinger = signal > 0,
                              .snr = snr,
                              .snrDb = std::nullopt};
}

TEST(MeasurementSummaryTest, MediansOverEveryNodeAndTheFingersWorstAreItsSmallest) {
    noise::NoiseReport report;
    report.idle.used = 40;
    // Peak-to-peak sorts to 0, 2, 4, 6, 10: median 4, worst 10. RMS sorts to 0, 0.5, 1, 1.5, 3.5:
    // median 1, worst 3.5. The touched figures stay empty until the report has touched frames.
    report.nodes = {Node(2, 0.5, 0, 0.0), Node(10, 3.5, 500, 50.0), Node(6, 1.5, 300, 30.0),
                    Node(0, 0.0, 400, std::numeric_limits<double>::infinity()), Node(4, 1.0, 0, 0.0)};
    const MeasurementSummary idleOnly = SummaryOf(report);
    EXPECT_EQ(idleOnly.idleFrames, 40u);
    EXPECT_EQ(idleOnly.medianNoisePp, 4);
    EXPECT_EQ(idleOnly.worstNoisePp, 10);
    EXPECT_EQ(idleOnly.medianNoiseRms, 1.0);
    EXPECT_EQ(idleOnly.worstNoiseRms, 3.5);
    EXPECT_FALSE(idleOnly.touchedFrames);
    EXPECT_FALSE(idleOnly.medianSignal);
    EXPECT_FALSE(idleOnly.worstSnr);

    report.touched = noise::FrameCounts{.used = 30};
    // Three nodes carry a signal: 500, 300 and 400 give median 400 and worst, the smallest, 300.
    // SNRs 50, 30 and infinity give median 50 and worst 30, so the noiseless node is never the
    // worst.
    const MeasurementSummary touched = SummaryOf(report);
    EXPECT_EQ(touched.touchedFrames, 30u);
    EXPECT_EQ(touched.nodesUnderFinger, 3u);
    EXPECT_EQ(touched.medianSignal, 400);
    EXPECT_EQ(touched.worstSignal, 300);
    EXPECT_EQ(touched.medianSnr, 50);
    EXPECT_EQ(touched.worstSnr, 30);

    // With touched frames but no node under the finger, the signal and SNR figures are empty
    // rather than zero.
    for (noise::NodeFigures& node : report.nodes) node.underFinger = false;
    const MeasurementSummary nothingMoved = SummaryOf(report);
    EXPECT_EQ(nothingMoved.nodesUnderFinger, 0u);
    EXPECT_FALSE(nothingMoved.medianSignal);
    EXPECT_FALSE(nothingMoved.medianSnr);
}

}  // namespace
}  // namespace nimbra::tuning
