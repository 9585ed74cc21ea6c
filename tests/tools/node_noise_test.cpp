/*
 * Tests NodeNoise, which collects frames through Add and keeps each node's mean, min, max,
 * peak-to-peak and RMS noise. It honours a skip count and a frame limit, and it counts, instead of
 * mixing in, frames whose geometry differs from the first one's. BuildNoiseReport combines idle
 * statistics with optional touched statistics into per-node baseline, noise, signal and SNR, and
 * marks the nodes under the finger. CheckThresholds, NoiseCsv and NoiseTable then read that
 * report.
 */
#include "tools/noise/node_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tools/noise/noise_report.h"
#include "tools/noise/noise_text.h"

namespace nimbra::noise {
namespace {

ArrayGeometry Window(int columns, int rows, int columnOffset = 0, int rowOffset = 0, int width = 2) {
    // Fields are in the order width, 8, 8, column offset, row offset, columns, rows; a width of 1
    // is what FramesOfAnotherGeometry calls 8-bit samples.
    return {width, 8, 8, columnOffset, rowOffset, columns, rows};
}

// Frames of a 3 × 2 window: every node constant except the one given, which takes each value in turn.
NodeNoise WithOneVaryingNode(std::size_t node, const std::vector<int>& values, int constant = 100) {
    NodeNoise statistics;
    for (int value : values) {
        // Cells are row-major, so in a 3 × 2 window node 4 is row 1, column 1.
        std::vector<std::int32_t> cells(6, constant);
        cells[node] = value;
        statistics.Add(Window(3, 2), cells);
    }
    return statistics;
}

TEST(NodeNoiseTest, ConstantNodesHaveNoNoiseAndAVaryingNodeItsKnownFigures) {
    const NodeNoise statistics = WithOneVaryingNode(4, {10, 14, 12, 8});
    ASSERT_EQ(statistics.Nodes(), 6u);
    for (std::size_t node : {0u, 1u, 2u, 3u, 5u}) {
        EXPECT_EQ(statistics.Mean(node), 100.0) << node;
        EXPECT_EQ(statistics.PeakToPeak(node), 0) << node;
        EXPECT_EQ(statistics.Rms(node), 0.0) << node;
    }
    EXPECT_DOUBLE_EQ(statistics.Mean(4), 11.0);
    EXPECT_EQ(statistics.Min(4), 8);
    EXPECT_EQ(statistics.Max(4), 14);
    EXPECT_EQ(statistics.PeakToPeak(4), 6);
    // The mean is 44 / 4 = 11. The squared deviations sum to 20 and are divided by the frame count
    // 4, not 3, which gives √5.
    EXPECT_DOUBLE_EQ(statistics.Rms(4), std::sqrt(5.0));  // deviations -1, 3, 1, -3
}

TEST(NodeNoiseTest, SmallNoiseOnALargeBaselineKeepsItsPrecision) {
    std::vector<int> values;
    // The 100000 frames alternate around 32765 by ±1. The mean and RMS must stay exact, so the
    // squares of a large baseline must not swamp a noise of 1.
    for (int n = 0; n < 100000; ++n) values.push_back(n % 2 == 0 ? 32766 : 32764);
    const NodeNoise statistics = WithOneVaryingNode(0, values);
    EXPECT_DOUBLE_EQ(statistics.Mean(0), 32765.0);
    EXPECT_NEAR(statistics.Rms(0), 1.0, 1e-9);
}

TEST(NodeNoiseTest, SkipAndFrameLimitChooseTheFramesUsed) {
    // Frames 1 and 2 are skipped, frames 3 to 5 are used (mean 4) and frames 6 to 10 count as
    // beyond the limit.
    NodeNoise statistics({.skip = 2, .maxFrames = 3});
    for (int value = 1; value <= 10; ++value) statistics.Add(Window(1, 1), std::vector<std::int32_t>{value});
    EXPECT_EQ(statistics.FramesSeen(), 10u);
    EXPECT_EQ(statistics.FramesSkipped(), 2u);
    EXPECT_EQ(statistics.FramesUsed(), 3u);
    EXPECT_EQ(statistics.FramesBeyondLimit(), 5u);
    EXPECT_DOUBLE_EQ(statistics.Mean(0), 4.0);
    EXPECT_EQ(statistics.Min(0), 3);
    EXPECT_EQ(statistics.Max(0), 5);
}

TEST(NodeNoiseTest, FramesOfAnotherGeometryAreCountedNotMixedIn) {
    NodeNoise statistics;
    const std::vector<std::int32_t> four(4, 7);
    const std::vector<std::int32_t> strange(4, 1000);
    // The first frame fixes the geometry; the three frames that differ in shape, position or
    // sample width are counted and left out.
    statistics.Add(Window(2, 2), four);
    statistics.Add(Window(4, 1), strange);           // same number of cells, other shape
    statistics.Add(Window(2, 2, 1, 0), strange);     // moved window
    statistics.Add(Window(2, 2, 0, 0, 1), strange);  // 8-bit samples
    statistics.Add(Window(2, 2), four);
    EXPECT_EQ(statistics.FramesUsed(), 2u);
    EXPECT_EQ(statistics.FramesOtherGeometry(), 3u);
    EXPECT_EQ(statistics.PeakToPeak(0), 0);
    EXPECT_EQ(statistics.Mean(3), 7.0);

    const std::string table = NoiseTable(BuildNoiseReport(statistics, nullptr));
    // The table reports how many frames were used and why the rest were left out.
    EXPECT_NE(table.find("idle frames: 2 used of 5 with array samples, 3 left out: their geometry differs"),
              std::string::npos)
        << table;
}

// Idle: node 0 swings by 4 around 100, node 1 by 2, the rest are still. Touched: node 0 rises by 50,
// node 1 by 30, node 2 by 20 and node 3 by 40 with no idle noise; nodes 4 and 5 do not move.
struct FingerFixture {
    FingerFixture() {
        for (int frame = 0; frame < 4; ++frame) {
            // Node 0 alternates 102 and 98, giving 4 peak-to-peak and RMS 2. Node 1 moves by half
            // the swing, 201 and 199, giving 2 and 1.
            const int swing = frame % 2 == 0 ? 2 : -2;
            idle.Add(Window(3, 2, 1, 2),
                     std::vector<std::int32_t>{100 + swing, 200 + swing / 2, 300, 400, 500, 600});
            // The signal is the touched mean minus the idle mean: 50, 30, 20, 40, 0 and 0.
            touched.Add(Window(3, 2, 1, 2), std::vector<std::int32_t>{150, 230, 320, 440, 500, 600});
        }
    }
    NodeNoise idle;
    NodeNoise touched;
};

TEST(NoiseReportTest, AFingerGivesSignalAndSnrToTheNodesUnderIt) {
    FingerFixture fixture;
    const NoiseReport report = BuildNoiseReport(fixture.idle, &fixture.touched);
    ASSERT_EQ(report.nodes.size(), 6u);
    // Nodes are row-major, offset by window row 2 and column 1.
    EXPECT_EQ(report.nodes[0].row, 2);
    EXPECT_EQ(report.nodes[0].column, 1);
    EXPECT_EQ(report.nodes[5].row, 3);
    EXPECT_EQ(report.nodes[5].column, 3);

    EXPECT_DOUBLE_EQ(report.nodes[0].signal, 50);
    EXPECT_EQ(report.nodes[0].noisePp, 4);
    // The SNR is signal over peak-to-peak noise: 50 / 4 = 12.5, then 20·log10 for decibels. Node 1
    // gives 30 / 2 = 15.
    EXPECT_DOUBLE_EQ(*report.nodes[0].snr, 12.5);
    EXPECT_DOUBLE_EQ(*report.nodes[0].snrDb, 20 * std::log10(12.5));
    EXPECT_DOUBLE_EQ(*report.nodes[1].snr, 15);
    EXPECT_EQ(*report.nodes[3].snr, std::numeric_limits<double>::infinity());  // no idle noise
    EXPECT_FALSE(report.nodes[5].snr.has_value());                             // neither noise nor signal

    // At least half of the largest signal (50): 50, 30 and 40 are under the finger, 20 is not.
    const std::vector<bool> under = {true, true, false, true, false, false};
    for (std::size_t node = 0; node < under.size(); ++node)
        EXPECT_EQ(report.nodes[node].underFinger, under[node]) << node;
}

TEST(NoiseReportTest, ThresholdsFailNoisyNodesAndWeakNodesUnderTheFinger) {
    FingerFixture fixture;
    const NoiseReport report = BuildNoiseReport(fixture.idle, &fixture.touched);
    struct Case {
        Thresholds thresholds;
        std::vector<std::pair<int, int>> failing;  // row, column
    };
    // Cases pair a noise maximum with an SNR minimum. Noise above the maximum fails, so 4 passes
    // node (2,1) and 3 fails it. An SNR minimum applies only under the finger, and a value equal
    // to it passes. Failures come out in row-major order.
    const std::vector<Case> cases = {
        {{}, {}},
        {{4, std::nullopt}, {}},
        {{3, std::nullopt}, {{2, 1}}},
        {{1, std::nullopt}, {{2, 1}, {2, 2}}},
        {{std::nullopt, 12.5}, {}},
        {{std::nullopt, 13}, {{2, 1}}},
        // Node 2 (SNR 20 / 0 = inf) and node 5 are not under the finger, node 3's SNR is infinite.
        {{std::nullopt, 1000}, {{2, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> failing;
        for (const NodeFailure& failure : CheckThresholds(report, c.thresholds))
            failing.emplace_back(failure.row, failure.column);
        EXPECT_EQ(failing, c.failing)
            << c.thresholds.maxNoisePp.value_or(-1) << " " << c.thresholds.minSnr.value_or(-1);
    }
}

TEST(NoiseReportTest, CsvHasOneFixedFormatLinePerNode) {
    FingerFixture fixture;
    const std::string touchedCsv = NoiseCsv(BuildNoiseReport(fixture.idle, &fixture.touched));
    // Baseline, RMS, signal and SNR use 3 decimals, peak-to-peak is an integer and decibels use 2
    // decimals (20·log10 12.5 = 21.94). An infinite SNR prints "inf" and an absent one an empty
    // cell.
    EXPECT_EQ(touchedCsv,
              "row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db\n"
              "2,1,100.000,4,2.000,50.000,12.500,21.94\n"
              "2,2,200.000,2,1.000,30.000,15.000,23.52\n"
              "2,3,300.000,0,0.000,20.000,inf,inf\n"
              "3,1,400.000,0,0.000,40.000,inf,inf\n"
              "3,2,500.000,0,0.000,0.000,,\n"
              "3,3,600.000,0,0.000,0.000,,\n");
    const std::string idleCsv = NoiseCsv(BuildNoiseReport(fixture.idle, nullptr));
    // Only the header and the first node's line are compared: without touched frames, signal, SNR
    // and decibels are empty.
    EXPECT_EQ(idleCsv.substr(0, idleCsv.find('\n', idleCsv.find('\n') + 1) + 1),
              "row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db\n2,1,100.000,4,2.000,,,\n");
}

TEST(NoiseReportTest, TableShowsMediansAndTheWorstNodesFirst) {
    FingerFixture fixture;
    const std::string table = NoiseTable(BuildNoiseReport(fixture.idle, nullptr));
    // The peak-to-peak figures 4, 2, 0, 0, 0, 0 have a median of 0.
    EXPECT_NE(table.find("median noise: 0.0 peak-to-peak, 0.000 RMS over 6 nodes"), std::string::npos)
        << table;
    const auto worst = table.find("worst nodes by noise:");
    ASSERT_NE(worst, std::string::npos);
    const auto first = table.find("    2      1      100.0         4", worst);
    const auto second = table.find("    2      2      200.0         2", worst);
    EXPECT_NE(first, std::string::npos) << table;
    // The worst nodes are ordered by noise from highest down, so node (2,1) with 4 comes before
    // node (2,2) with 2.
    EXPECT_LT(first, second) << table;
}

}  // namespace
}  // namespace nimbra::noise
