/*
 * Checks how per-node figures become a summary and a report. SummaryOf takes medians and worst
 * values over every node, and its finger figures only over nodes flagged under the finger.
 * MeasureRecordings reads saved idle and touched recordings into a NoiseReport. It counts idle
 * frames during which the device reported a finger, and leaves them out when the limits ask for
 * that. NoiseTable and TouchedIdleWarning turn that report into text.
 */
#include "tools/noise/noise_summary.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/noise_text.h"
#include "tools/noise/recording_report.h"

namespace nimbra::noise {
namespace {

using testing::Recording;

// underFinger follows from the signal alone (any positive signal counts) and snrDb stays empty, so
// each test states only the four figures it checks.
NodeFigures Node(std::int64_t noisePp, double noiseRms, double signal, std::optional<double> snr) {
    return NodeFigures{.noisePp = noisePp,
                       .noiseRms = noiseRms,
                       .signal = signal,
                       .underFinger = signal > 0,
                       .snr = snr,
                       .snrDb = std::nullopt};
}

TEST(NoiseSummaryTest, MediansOverEveryNodeAndTheFingersWorstAreItsSmallest) {
    NoiseReport report;
    report.idle.used = 40;
    // Peak-to-peak values 2, 10, 6, 0 and 4 sort to 0, 2, 4, 6, 10: median 4, worst 10. RMS values
    // sort to 0, 0.5, 1, 1.5, 3.5: median 1.0, worst 3.5.
    report.nodes = {Node(2, 0.5, 0, 0.0), Node(10, 3.5, 500, 50.0), Node(6, 1.5, 300, 30.0),
                    Node(0, 0.0, 400, std::numeric_limits<double>::infinity()), Node(4, 1.0, 0, 0.0)};
    const NoiseSummary idleOnly = SummaryOf(report);
    EXPECT_EQ(idleOnly.idleFrames, 40u);
    EXPECT_EQ(idleOnly.medianNoisePp, 4);
    EXPECT_EQ(idleOnly.worstNoisePp, 10);
    EXPECT_EQ(idleOnly.medianNoiseRms, 1.0);
    EXPECT_EQ(idleOnly.worstNoiseRms, 3.5);
    // Without touched frames every finger figure stays empty, even though three nodes carry a
    // signal.
    EXPECT_FALSE(idleOnly.touchedFrames);
    EXPECT_FALSE(idleOnly.medianSignal);
    EXPECT_FALSE(idleOnly.worstSnr);

    // Only the three underFinger nodes count now. Signals 500, 300 and 400 give median 400, and
    // the worst signal is the smallest, 300. SNRs 30, 50 and infinity give median 50 and worst 30,
    // so an infinite SNR ranks as the best.
    report.touched = FrameCounts{.used = 30};
    const NoiseSummary touched = SummaryOf(report);
    EXPECT_EQ(touched.touchedFrames, 30u);
    EXPECT_EQ(touched.nodesUnderFinger, 3u);
    EXPECT_EQ(touched.medianSignal, 400);
    EXPECT_EQ(touched.worstSignal, 300);
    EXPECT_EQ(touched.medianSnr, 50);
    EXPECT_EQ(touched.worstSnr, 30);

    // With touched frames present but no node flagged, the finger figures are empty again: the
    // summary goes by underFinger, not by a positive signal.
    for (NodeFigures& node : report.nodes) node.underFinger = false;
    const NoiseSummary nothingMoved = SummaryOf(report);
    EXPECT_EQ(nothingMoved.nodesUnderFinger, 0u);
    EXPECT_FALSE(nothingMoved.medianSignal);
    EXPECT_FALSE(nothingMoved.medianSnr);
}

// skip is the number of leading array frames dropped; leaveOutTouched drops idle frames during
// which the device reported a finger.
NodeNoise::Limits LeavingOutTouched(std::uint64_t skip = 0) {
    NodeNoise::Limits limits;
    limits.skip = skip;
    limits.leaveOutTouched = true;
    return limits;
}

class RecordedReportTest : public ::testing::Test {
  protected:
    // Both files are rewritten on every call, and an empty path tells MeasureRecordings there is
    // no touched recording.
    ReportOrError Measure(const Recording& idleRecording, const std::optional<Recording>& touchedRecording,
                          NodeNoise::Limits limits = {}) {
        idleRecording.Save(idle);
        if (touchedRecording) touchedRecording->Save(touched);
        return MeasureRecordings(idle.string(), touchedRecording ? touched.string() : "", limits);
    }

    testing::TempFolder folder;
    std::filesystem::path idle = folder / "idle.dat";
    std::filesystem::path touched = folder / "touched.dat";
};

// Idle nodes swing by 2, 4, 8 and 4 around 101, 202, 304 and 402; the finger moves the first three by
// 200, 300 and 400 (SNR 100, 75 and 50) and the last not at all.
TEST_F(RecordedReportTest, FingerSummaryGivesTheCountMedianAndWorstSignalAndSnrUnderTheFinger) {
    const ReportOrError measured =
        Measure(Recording().Frame({100, 200, 300, 400}).Frame({102, 204, 308, 404}),
                Recording().Frame({301, 502, 704, 402}).Frame({301, 502, 704, 402}));
    ASSERT_TRUE(measured.report) << measured.error;
    const NoiseSummary summary = SummaryOf(*measured.report);
    EXPECT_EQ(summary.nodesUnderFinger, 3u);
    EXPECT_EQ(summary.medianSignal, 300);
    EXPECT_EQ(summary.worstSignal, 200);
    EXPECT_EQ(summary.medianSnr, 75);
    EXPECT_EQ(summary.worstSnr, 50);
    // The largest signal is 400, so half of it is 200 and node (0, 1) at exactly 200 is still
    // counted while the 0 signal is not. The dB figures are 20·log10 of the SNR: 75 gives 37.5 and
    // 50 gives 33.98, printed as 34.0.
    const std::string table = NoiseTable(*measured.report);
    EXPECT_NE(table.find("under the finger: 3 nodes (signal at least half of the largest); signal median "
                         "300.0, worst 200.0; SNR median 75.00 (37.5 dB), worst 50.00 (34.0 dB)\n"),
              std::string::npos)
        << table;
    // The idle recording holds no touch report, so no warning.
    EXPECT_FALSE(TouchedIdleWarning(*measured.report));
}

// The device reports a finger from the second array frame until a report without points, after the third.
Recording IdleWithAFingerOnTwoFrames() {
    return Recording()
        .Frame({100, 200, 300, 400})
        .Touch({{400, 240, 0}})
        .Frame({900, 200, 300, 400})
        .Frame({900, 200, 300, 400})
        .Touch({})
        .Frame({102, 200, 300, 400});
}

TEST_F(RecordedReportTest, IdleFramesWithAFingerAreNamedAndLeftOutWhenAsked) {
    const ReportOrError kept = Measure(IdleWithAFingerOnTwoFrames(), std::nullopt);
    ASSERT_TRUE(kept.report) << kept.error;
    EXPECT_EQ(kept.report->idle.used, 4u);
    EXPECT_EQ(kept.report->idle.touchedUsed, 2u);
    // Kept finger frames make the first node swing from 100 to 900, a peak-to-peak of 800.
    EXPECT_EQ(kept.report->nodes[0].noisePp, 800);
    const std::string warning =
        "warning: the device reported a finger on the panel in 2 of the 4 idle frames used: their noise "
        "includes the finger's signal (--skip-touched leaves those frames out)";
    EXPECT_EQ(TouchedIdleWarning(*kept.report), warning);
    EXPECT_NE(NoiseTable(*kept.report).find("idle frames: 4 used of 4 with array samples\n" + warning + "\n"),
              std::string::npos)
        << NoiseTable(*kept.report);

    // Left out, only the samples 100 and 102 remain for the first node, so its peak-to-peak drops
    // to 2 and the warning goes away.
    const ReportOrError leftOut = Measure(IdleWithAFingerOnTwoFrames(), std::nullopt, LeavingOutTouched());
    ASSERT_TRUE(leftOut.report) << leftOut.error;
    EXPECT_EQ(leftOut.report->idle.used, 2u);
    EXPECT_EQ(leftOut.report->idle.touchedUsed, 0u);
    EXPECT_EQ(leftOut.report->idle.touchedLeftOut, 2u);
    EXPECT_EQ(leftOut.report->nodes[0].noisePp, 2);
    EXPECT_FALSE(TouchedIdleWarning(*leftOut.report));
    EXPECT_NE(
        NoiseTable(*leftOut.report)
            .find("idle frames: 2 used of 4 with array samples, 2 left out: the device reported a finger "
                  "on the panel (--skip-touched)\n"),
        std::string::npos)
        << NoiseTable(*leftOut.report);
}

// The touched recording is meant to hold a finger: --skip-touched leaves nothing of it out.
TEST_F(RecordedReportTest, TheTouchedRecordingKeepsItsFingerFrames) {
    // The touch report comes before both frames, so with leaveOutTouched every touched frame
    // carries a finger and would be dropped if the option applied to this recording.
    const Recording touchedWithReports =
        Recording().Touch({{400, 240, 0}}).Frame({301, 502, 704, 402}).Frame({301, 502, 704, 402});
    const ReportOrError measured =
        Measure(Recording().Frame({100, 200, 300, 400}).Frame({102, 204, 308, 404}), touchedWithReports,
                LeavingOutTouched());
    ASSERT_TRUE(measured.report) << measured.error;
    ASSERT_TRUE(measured.report->touched);
    EXPECT_EQ(measured.report->touched->used, 2u);
    EXPECT_EQ(measured.report->touched->touchedLeftOut, 0u);
}

TEST_F(RecordedReportTest, AnIdleRecordingTouchedThroughoutLeavesNothingToMeasureAndSaysWhy) {
    const Recording touchedThroughout = Recording()
                                            .Touch({{1, 2, 0}})
                                            .Frame({100, 200, 300, 400})
                                            .Frame({100, 200, 300, 400})
                                            .Frame({100, 200, 300, 400});
    // Skipping 1 of the 3 frames leaves 2, and all of them carry a finger, so there is no report:
    // only the error counting both.
    const ReportOrError measured = Measure(touchedThroughout, std::nullopt, LeavingOutTouched(1));
    EXPECT_FALSE(measured.report);
    EXPECT_NE(measured.error.find("left to use: the device reported a finger on the panel in all 2 array "
                                  "frames after the 1 skipped, and --skip-touched leaves those out"),
              std::string::npos)
        << measured.error;
}

}  // namespace
}  // namespace nimbra::noise
