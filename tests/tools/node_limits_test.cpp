/*
 * Tests the path from per-node limits text to a pass or fail verdict. ParseLimits turns text into
 * NodeLimits, one optional row-major matrix per quantity, and FormatLimits writes it back; round
 * trips must be exact. CheckLimits compares a NodeMeasurement against those limits and reports
 * failures in array coordinates, shifted by the window's first row and column. DeriveLimits builds
 * limits from known-good measurements. MeasurementOf turns a NoiseReport built from idle and
 * touched NodeNoise into the NodeMeasurement that CheckLimits reads.
 */
#include "tools/noise/node_limits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tools/noise/node_noise.h"
#include "tools/noise/noise_report.h"
#include "tools/noise/report_measurement.h"

namespace nimbra::noise {
namespace {

// One row of the bad-file table. Its name becomes the test's name, its text goes to ParseLimits,
// and each expected word must appear as a substring of the error.
struct BadFile {
    const char* name;
    const char* text;
    std::vector<std::string> expectedWords;  // every one appears in the message
};

class BadLimitsFileTest : public testing::TestWithParam<BadFile> {};

// A bad file yields no limits at all, even when the parts before the fault are valid.
TEST_P(BadLimitsFileTest, IsRefusedWholeWithAMessageNamingWhere) {
    const LimitsOrError parsed = ParseLimits(GetParam().text);
    EXPECT_FALSE(parsed.limits.has_value());
    for (const std::string& words : GetParam().expectedWords) {
        EXPECT_NE(parsed.error.find(words), std::string::npos)
            << "\"" << words << "\" not in: " << parsed.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLimitsFileTest,
    testing::Values(
        BadFile{"MissingCell", "noise max\n1,2,3\n4,5\n", {"line 3", "row 2", "cells missing from column 3"}},
        BadFile{
            "ExtraCell", "noise max\n1,2,3\n4,5,6,7\n", {"line 3", "row 2", "extra cell \"7\" at column 4"}},
        BadFile{"NotANumber",
                "raw min\n1,2,3\n4,x5,6\n",
                {"line 3", "row 2, column 2", "\"x5\" is not a number"}},
        BadFile{"NotANumberFirst",
                "raw min\n1,2\nabc,3\n",
                {"line 3", "row 2, column 1", "\"abc\" is not a number"}},
        BadFile{"EmptyFirstCell", "raw min\n1,2\n,3\n", {"line 3", "row 2, column 1", "empty cell"}},
        BadFile{"EmptyCellInside", "raw min\n1,,3\n", {"line 2", "row 1, column 2", "empty cell"}},
        BadFile{"NotFinite", "raw min\n1,inf,3\n", {"line 2", "row 1, column 2", "\"inf\""}},
        BadFile{
            "UnknownQuantity", "# limits\nnoise maximum\n1,2\n", {"line 2", "\"noise maximum\"", "quantity"}},
        BadFile{"QuantityTwice", "noise max\n1,2\n\nNoise Max\n3,4\n", {"line 4", "second time", "line 1"}},
        BadFile{"NumbersBeforeAName", "1,2\nnoise max\n1,2\n", {"line 1", "before any quantity name"}},
        BadFile{"QuantityWithoutRows", "noise max\n\nraw min\n1\n", {"line 1", "noise max has no rows"}},
        BadFile{"OtherWidthThanTheMatrixBefore",
                "noise max\n1,2\n\nraw min\n1,2,3\n",
                {"line 5", "3 columns", "2"}},
        BadFile{"OtherHeightThanTheMatrixBefore",
                "noise max\n1,2\n\nraw min\n1,2\n3,4\n",
                {"line 4", "2 rows", "1"}},
        BadFile{"RawMinAboveRawMax",
                "raw min\n1,2\n3,40\n\nraw max\n5,6\n7,8\n",
                {"row 2, column 2", "raw min 40 (line 3)", "above raw max 8 (line 7)"}},
        BadFile{"NameLineWithMore", "noise max,5\n1,2\n", {"line 1", "column 2"}},
        BadFile{"Empty", "# nothing\n\n", {"no limits"}}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(LimitsFileTest, ReadsEveryQuantityWithCommentsBlankLinesPaddingAndNodesWithoutALimit) {
    // The file mixes CRLF and LF endings and has a comment line and an all-comma row that counts
    // as no row. It also has a quoted name with empty cells after it, trailing empty cells, a
    // comment after a name, spaces around numbers, "-" for a node without a limit, and an exponent
    // (3e1 reads as 30). The last line has no newline.
    const LimitsOrError parsed = ParseLimits(
        "# panel A limits\r\n"
        "raw min\r\n80,81,82\r\n83,84,85\r\n,,,\r\n"
        "\"raw max\",,\n120,121,122,,\n123,124,125\n\n"
        "noise max  # peak-to-peak\n 30 , 31.5 ,32\n33,-,3e1\n\n"
        "signal min\n100,100,100\n100,100,100\n"
        "SNR min\n-,10,-\n-,10,-");
    ASSERT_TRUE(parsed.limits) << parsed.error;
    const NodeLimits& limits = *parsed.limits;
    // The trailing empty cells and the four-cell all-comma row add no columns or rows, so the
    // shape stays 2 × 3.
    EXPECT_EQ(limits.rows, 2);
    EXPECT_EQ(limits.columns, 3);
    EXPECT_EQ(limits.Of(LimitQuantity::RawMin), (NodeValues{80, 81, 82, 83, 84, 85}));
    EXPECT_EQ(limits.Of(LimitQuantity::RawMax), (NodeValues{120, 121, 122, 123, 124, 125}));
    EXPECT_EQ(limits.Of(LimitQuantity::NoiseMax), (NodeValues{30, 31.5, 32, 33, std::nullopt, 30}));
    EXPECT_EQ(limits.Of(LimitQuantity::SnrMin),
              (NodeValues{std::nullopt, 10, std::nullopt, std::nullopt, 10, std::nullopt}));
}

// The example of the README's "Per-node limits file".
TEST(LimitsFileTest, TheDocumentedExampleReads) {
    const LimitsOrError parsed = ParseLimits(R"(# panel type B, limits from 5 good panels
raw min
80,80,80,80
80,80,80,80
80,80,80,80

noise max
30,30,30,30
30,45,30,30
30,30,30,30

SNR min
-,-,-,-
-,10,10,-
-,-,-,-
)");
    ASSERT_TRUE(parsed.limits) << parsed.error;
    EXPECT_EQ(parsed.limits->rows, 3);
    EXPECT_EQ(parsed.limits->columns, 4);
    // Matrices are row-major with 4 columns, so index 5 is row 1, column 1 (the 45) and index 6 is
    // row 1, column 2 (the first 10).
    EXPECT_EQ((*parsed.limits->Of(LimitQuantity::NoiseMax))[5], 45.0);
    EXPECT_EQ((*parsed.limits->Of(LimitQuantity::SnrMin))[6], 10.0);
}

TEST(LimitsFileTest, AFileSavedAsUtf8ByASpreadsheetReads) {
    // The UTF-8 byte order mark is skipped, and the empty trailing cells on both lines leave a
    // 2-column matrix.
    const LimitsOrError parsed = ParseLimits("\xEF\xBB\xBFnoise max,,\r\n5,6,\r\n");
    ASSERT_TRUE(parsed.limits) << parsed.error;
    EXPECT_EQ(parsed.limits->Of(LimitQuantity::NoiseMax), (NodeValues{5, 6}));
}

TEST(LimitsFileTest, AnyQuantityMayBeAbsent) {
    const LimitsOrError parsed = ParseLimits("noise max\n5,6\n");
    ASSERT_TRUE(parsed.limits) << parsed.error;
    // Only the noise max matrix is present; every other quantity's optional stays empty.
    for (LimitQuantity quantity : kLimitQuantities) {
        EXPECT_EQ(parsed.limits->Of(quantity).has_value(), quantity == LimitQuantity::NoiseMax)
            << QuantityName(quantity);
    }
}

TEST(LimitsFileTest, WrittenLimitsReadBackTheSame) {
    NodeLimits limits;
    limits.rows = 2;
    limits.columns = 2;
    // The values include a tiny, a negative and a non-terminating one, so FormatLimits must write
    // enough digits for exact equality on reading back.
    limits.Of(LimitQuantity::RawMax) = NodeValues{0.1, 1e-7, -3, 123456.789};
    // Absent nodes must come back as "-" cells, not as numbers.
    limits.Of(LimitQuantity::SnrMin) = NodeValues{std::nullopt, 2.0 / 3.0, 5, std::nullopt};
    const LimitsOrError parsed = ParseLimits(FormatLimits(limits));
    ASSERT_TRUE(parsed.limits) << parsed.error << "\n" << FormatLimits(limits);
    EXPECT_EQ(parsed.limits->rows, 2);
    EXPECT_EQ(parsed.limits->columns, 2);
    EXPECT_EQ(parsed.limits->matrices, limits.matrices);
}

// A window of 2 × 3 nodes starting at array row 4, column 1, every node measured quiet.
NodeMeasurement QuietPanel() {
    // The window starts at array row 4, column 1, so a node at window index i reports row 4 + i /
    // 3 and column 1 + i % 3.
    NodeMeasurement measurement;
    measurement.rows = 2;
    measurement.columns = 3;
    measurement.firstRow = 4;
    measurement.firstColumn = 1;
    measurement.rawMin = NodeValues(6, 95.0);
    measurement.rawMax = NodeValues(6, 105.0);
    measurement.noise = NodeValues(6, 10.0);
    return measurement;
}

NodeLimits PanelLimits() {
    // The limits bound raw min, raw max and noise max, which are the three quantities QuietPanel
    // measures. The dereference assumes the parse succeeds.
    return *ParseLimits(
                "raw min\n90,90,90\n90,90,90\n\nraw max\n110,110,110\n110,110,110\n\n"
                "noise max\n20,20,20\n20,20,20\n")
                .limits;
}

TEST(LimitsCheckTest, AQuietPanelPassesEveryNode) {
    const LimitsVerdict verdict = CheckLimits(PanelLimits(), QuietPanel());
    EXPECT_TRUE(verdict.Passed()) << verdict.unusable;
    // All three bounded quantities are measured, so all three are checked, and the verdict keeps
    // one entry per node in row-major order.
    EXPECT_EQ(verdict.checked.size(), 3u);
    EXPECT_TRUE(verdict.failures.empty());
    EXPECT_EQ(verdict.nodes, std::vector<NodeVerdict>(6, NodeVerdict::Pass));
}

TEST(LimitsCheckTest, OneNoisyNodeFailsOnThatNodeAlone) {
    NodeMeasurement measurement = QuietPanel();
    (*measurement.noise)[4] = 35;  // window row 1, column 1
    (*measurement.rawMin)[4] = 80;
    // Index 4 is window row 1, column 1, so both failures report array row 5, column 2.
    const LimitsVerdict verdict = CheckLimits(PanelLimits(), measurement);
    EXPECT_FALSE(verdict.Passed());
    std::vector<NodeVerdict> expected(6, NodeVerdict::Pass);
    expected[4] = NodeVerdict::Fail;
    EXPECT_EQ(verdict.nodes, expected);
    // One node fails twice; the test expects raw min before noise max, each with its measured
    // value and its limit.
    ASSERT_EQ(verdict.failures.size(), 2u);
    EXPECT_EQ(verdict.failures[0].row, 5);
    EXPECT_EQ(verdict.failures[0].column, 2);
    EXPECT_EQ(verdict.failures[0].quantity, LimitQuantity::RawMin);
    EXPECT_EQ(verdict.failures[0].measured, 80);
    EXPECT_EQ(verdict.failures[0].limit, 90);
    EXPECT_EQ(verdict.failures[1].quantity, LimitQuantity::NoiseMax);
    EXPECT_EQ(verdict.failures[1].measured, 35);
    EXPECT_EQ(verdict.failures[1].limit, 20);
}

TEST(LimitsCheckTest, AValueOnItsLimitPasses) {
    NodeMeasurement measurement = QuietPanel();
    (*measurement.noise)[0] = 20;
    (*measurement.rawMin)[0] = 90;
    // Bounds are inclusive: noise equal to its maximum and raw min equal to its minimum both pass.
    EXPECT_TRUE(CheckLimits(PanelLimits(), measurement).Passed());
}

TEST(LimitsCheckTest, AQuantityLimitedButNotMeasuredIsReportedAsNotChecked) {
    NodeMeasurement measurement = QuietPanel();
    measurement.noise.reset();
    const LimitsVerdict verdict = CheckLimits(PanelLimits(), measurement);
    // An unmeasured quantity is listed in notMeasured instead of failing, and the other two still
    // decide the verdict.
    EXPECT_TRUE(verdict.Passed());
    EXPECT_EQ(verdict.checked, (std::vector{LimitQuantity::RawMin, LimitQuantity::RawMax}));
    EXPECT_EQ(verdict.notMeasured, (std::vector{LimitQuantity::NoiseMax}));
}

TEST(LimitsCheckTest, ANodeWithoutAMeasuredValueIsListedNotPassed) {
    // Only nodes 1 and 4 carry an SNR limit. Node 1 measures 12 and passes. Node 4 has no value,
    // so it is listed at array row 4 + 1, column 1 + 1; nodes with neither a limit nor a value are
    // not listed.
    NodeLimits limits = *ParseLimits("SNR min\n-,10,-\n-,10,-\n").limits;
    NodeMeasurement measurement = QuietPanel();
    measurement.snr = NodeValues{std::nullopt, 12, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const LimitsVerdict verdict = CheckLimits(limits, measurement);
    EXPECT_TRUE(verdict.failures.empty());
    ASSERT_EQ(verdict.nodesNotMeasured.size(), 1u);
    EXPECT_EQ(verdict.nodesNotMeasured[0].row, 5);
    EXPECT_EQ(verdict.nodesNotMeasured[0].column, 2);
}

TEST(LimitsCheckTest, NothingMeasuredThatTheLimitsBoundIsUnusableNotAPass) {
    NodeMeasurement measurement = QuietPanel();
    measurement.rawMin.reset();
    measurement.rawMax.reset();
    measurement.noise.reset();
    // With no bounded quantity measured, nothing could be compared, so the verdict is unusable and
    // does not pass.
    const LimitsVerdict verdict = CheckLimits(PanelLimits(), measurement);
    EXPECT_FALSE(verdict.Passed());
    EXPECT_FALSE(verdict.unusable.empty());
}

TEST(LimitsCheckTest, LimitsOfAnotherGeometryAreRefusedNamingBothSizes) {
    NodeMeasurement measurement = QuietPanel();
    // The node count stays 6 but the shape swaps to 3 × 2. The check refuses instead of comparing
    // node by node, and names both shapes.
    measurement.rows = 3;
    measurement.columns = 2;
    const LimitsVerdict verdict = CheckLimits(PanelLimits(), measurement);
    EXPECT_FALSE(verdict.Passed());
    EXPECT_TRUE(verdict.failures.empty());
    EXPECT_NE(verdict.unusable.find("2 rows × 3 columns"), std::string::npos) << verdict.unusable;
    EXPECT_NE(verdict.unusable.find("3 rows × 2 columns"), std::string::npos) << verdict.unusable;
}

TEST(LimitsCheckTest, ValuesNotOnePerNodeAreUnusableAndNeverReadBeyondTheirEnd) {
    NodeMeasurement shortNoise = QuietPanel();
    // Five values for six nodes. The message names the affected quantity, and no index beyond the
    // vector is read.
    shortNoise.noise->pop_back();
    EXPECT_NE(CheckLimits(PanelLimits(), shortNoise).unusable.find("noise max"), std::string::npos);
    NodeLimits shortLimits = PanelLimits();
    shortLimits.Of(LimitQuantity::RawMin)->pop_back();
    EXPECT_NE(CheckLimits(shortLimits, QuietPanel()).unusable.find("raw min"), std::string::npos);
    const std::vector<NodeMeasurement> panels{QuietPanel(), shortNoise};
    // Measurements are counted from 1, so the short panel is "measurement 2".
    EXPECT_NE(DeriveLimits(panels, 3, 1).error.find("measurement 2"), std::string::npos);
}

// A known-good panel of 2 × 3 nodes whose figures differ a little from panel to panel.
NodeMeasurement GoodPanel(double offset) {
    // Offset shifts raw min, raw max and noise by the offset, signal by ten times it and SNR by
    // it. Offsets of −1, 0 and 1 give a sample deviation of 1, or 10 for the signal.
    NodeMeasurement measurement = QuietPanel();
    for (auto* values : {&measurement.rawMin, &measurement.rawMax, &measurement.noise}) {
        for (auto& value : **values) *value += offset;
    }
    measurement.signal = NodeValues(6, 400.0 + 10 * offset);
    measurement.snr = NodeValues(6, 40.0 + offset);
    (*measurement.noise)[2] = 7;  // the same on every panel: only the floor gives it room
    return measurement;
}

TEST(DerivedLimitsTest, KnownGoodPanelsPassAndAPanelWithOneNoisyNodeFailsOnThatNodeAlone) {
    const std::vector<NodeMeasurement> good{GoodPanel(-1), GoodPanel(0), GoodPanel(1)};
    // Judging by the figures in the next test, the two numbers are the count of deviations (3) and
    // the floor (2).
    const LimitsOrError derived = DeriveLimits(good, 3, 2);
    ASSERT_TRUE(derived.limits) << derived.error;
    for (const NodeMeasurement& panel : good) EXPECT_TRUE(CheckLimits(*derived.limits, panel).Passed());

    NodeMeasurement noisy = GoodPanel(0);
    (*noisy.noise)[3] = 25;
    const LimitsVerdict verdict = CheckLimits(*derived.limits, noisy);
    EXPECT_FALSE(verdict.Passed());
    ASSERT_EQ(verdict.failures.size(), 1u);
    EXPECT_EQ(verdict.failures[0].row, 5);
    EXPECT_EQ(verdict.failures[0].column, 1);
    EXPECT_EQ(verdict.failures[0].quantity, LimitQuantity::NoiseMax);
    EXPECT_EQ(verdict.failures[0].measured, 25);
}

TEST(DerivedLimitsTest, EachNodeGetsMeanAndKDeviationsOrTheFloor) {
    const std::vector<NodeMeasurement> good{GoodPanel(-1), GoodPanel(0), GoodPanel(1)};
    const NodeLimits limits = *DeriveLimits(good, 3, 2).limits;
    // Offsets −1, 0, 1: sample deviation 1, so 3 either side of the mean.
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::RawMin))[0], 92.0);
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::RawMax))[0], 108.0);
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::NoiseMax))[0], 13.0);
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::SignalMin))[0], 370.0);
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::SnrMin))[0], 37.0);
    // Node 2's noise is 7 on every panel, so its deviation is 0, and the floor of 2 gives 7 + 2 =
    // 9.
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::NoiseMax))[2], 9.0);  // no spread: the floor
}

TEST(DerivedLimitsTest, DerivedLimitsWrittenReadBackTheSame) {
    // Fractional offsets and margins give limits with many digits; the formatted file must still
    // read back exactly.
    const std::vector<NodeMeasurement> good{GoodPanel(-0.3), GoodPanel(0.1), GoodPanel(0.7)};
    const NodeLimits limits = *DeriveLimits(good, 2.5, 0.5).limits;
    const LimitsOrError parsed = ParseLimits(FormatLimits(limits));
    ASSERT_TRUE(parsed.limits) << parsed.error;
    EXPECT_EQ(parsed.limits->matrices, limits.matrices);
}

// A node without noise under the finger has an infinite SNR: no mean to derive a limit from, and a
// limit written as "nan" would make the file unreadable.
TEST(DerivedLimitsTest, ANodeWithAnInfiniteValueOnAnyPanelGetsNoLimitAndTheFileReadsBack) {
    std::vector<NodeMeasurement> good{GoodPanel(-1), GoodPanel(0), GoodPanel(1)};
    (*good[1].snr)[4] = std::numeric_limits<double>::infinity();
    const NodeLimits limits = *DeriveLimits(good, 3, 2).limits;
    EXPECT_FALSE((*limits.Of(LimitQuantity::SnrMin))[4]);
    EXPECT_DOUBLE_EQ(*(*limits.Of(LimitQuantity::SnrMin))[3], 37.0);
    const LimitsOrError parsed = ParseLimits(FormatLimits(limits));
    ASSERT_TRUE(parsed.limits) << parsed.error;
    EXPECT_EQ(parsed.limits->matrices, limits.matrices);
}

TEST(DerivedLimitsTest, PanelsOfAnotherGeometryOrNoneAreRefused) {
    NodeMeasurement other = GoodPanel(0);
    other.rows = 3;
    other.columns = 2;
    const std::vector<NodeMeasurement> mixed{GoodPanel(0), other};
    const LimitsOrError derived = DeriveLimits(mixed, 3, 1);
    EXPECT_FALSE(derived.limits);
    // The mismatched panel is named by its 1-based position and its shape; an empty list yields no
    // limits at all.
    EXPECT_NE(derived.error.find("measurement 2 has 3 rows × 2 columns"), std::string::npos) << derived.error;
    EXPECT_FALSE(DeriveLimits({}, 3, 1).limits);
}

TEST(LimitsCheckTest, AFullSizeArrayIsChecked) {
    constexpr int kRows = 18;
    constexpr int kColumns = 32;
    // 18 × 32 gives 576 nodes. The last index, 575, is row 17, column 31, and with the first row
    // and column left at their defaults these are also the reported coordinates.
    constexpr std::size_t kNodes = kRows * kColumns;
    NodeLimits limits;
    limits.rows = kRows;
    limits.columns = kColumns;
    limits.Of(LimitQuantity::NoiseMax) = NodeValues(kNodes, 20.0);
    NodeMeasurement measurement;
    measurement.rows = kRows;
    measurement.columns = kColumns;
    measurement.noise = NodeValues(kNodes, 10.0);
    (*measurement.noise)[kNodes - 1] = 21;
    const LimitsVerdict verdict = CheckLimits(limits, measurement);
    ASSERT_EQ(verdict.failures.size(), 1u);
    EXPECT_EQ(verdict.failures[0].row, kRows - 1);
    EXPECT_EQ(verdict.failures[0].column, kColumns - 1);
}

// Idle frames of a 2 × 1 window at array row 3, column 5, whose node 1 varies, and touched frames that
// move node 0 by 300.
TEST(ReportMeasurementTest, TheNoiseReportGivesBaselineNoiseSignalAndSnrPerNode) {
    // By the field order of node_noise_test's Window helper, this window has column offset 5, row
    // offset 3, 2 columns and 1 row.
    const ArrayGeometry window{2, 8, 8, 5, 3, 2, 1};
    NodeNoise idle;
    NodeNoise touched;
    // Node 0 reads 100 idle and 400 touched, so its signal is 300 and its noise 0. Node 1 reads 96
    // and 104 in both sets, so its signal is 0, its peak-to-peak noise 8 and its RMS noise 4.
    for (int value : {96, 104}) {
        idle.Add(window, std::vector<std::int32_t>{100, value});
        touched.Add(window, std::vector<std::int32_t>{400, value});
    }
    const NoiseReport report = BuildNoiseReport(idle, &touched);
    const NodeMeasurement measurement = MeasurementOf(report, NoiseKind::PeakToPeak);
    EXPECT_EQ(measurement.rows, 1);
    EXPECT_EQ(measurement.columns, 2);
    EXPECT_EQ(measurement.firstRow, 3);
    EXPECT_EQ(measurement.firstColumn, 5);
    // Raw min and raw max both equal each node's idle mean of 100, not node 1's frame extremes of
    // 96 and 104.
    EXPECT_EQ(measurement.rawMin, (NodeValues{100, 100}));
    EXPECT_EQ(measurement.rawMax, (NodeValues{100, 100}));
    EXPECT_EQ(measurement.noise, (NodeValues{0, 8}));
    EXPECT_EQ(measurement.signal, (NodeValues{300, 0}));
    // The SNR is signal over noise: 300 / 0 gives infinity and 0 / 8 gives 0. Without touched
    // frames there is no SNR at all.
    EXPECT_EQ(measurement.snr, (NodeValues{std::numeric_limits<double>::infinity(), 0}));
    EXPECT_EQ(MeasurementOf(report, NoiseKind::Rms).noise, (NodeValues{0, 4}));
    EXPECT_FALSE(MeasurementOf(BuildNoiseReport(idle, nullptr), NoiseKind::Rms).snr.has_value());
}

}  // namespace
}  // namespace nimbra::noise
