/*
 * Tests the JUnit report made from a limits verdict by parsing the XML back with ParsedJUnit and
 * checking the suite attributes and cases. Quantities that were checked become passed or failed
 * cases, in the order of checked, and quantities that were not measured become skipped cases. An
 * unusable verdict becomes a single error case. Markup characters in the text survive the parse
 * unchanged, while control bytes come back as '?'.
 */
#include "tools/noise/junit_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/parsed_junit.h"

namespace nimbra::noise {
namespace {

using testing::ParsedJUnit;
using testing::ParsedSuite;

// node 1 of the four is the only failure. The failure entry {3, 7, NoiseMax, 4.5, 3} is expected
// in the report as "row 3 column 7: 4.5 above 3".
LimitsVerdict VerdictWithOneNoisyNode() {
    LimitsVerdict verdict;
    verdict.rows = 2;
    verdict.columns = 2;
    verdict.noiseKind = NoiseKind::Rms;
    verdict.nodes = {NodeVerdict::Pass, NodeVerdict::Fail, NodeVerdict::Pass, NodeVerdict::Pass};
    verdict.checked = {LimitQuantity::RawMin, LimitQuantity::NoiseMax};
    verdict.notMeasured = {LimitQuantity::SnrMin};
    verdict.failures = {{3, 7, LimitQuantity::NoiseMax, 4.5, 3}};
    return verdict;
}

TEST(JUnitReportTest, OneCasePerQuantityAndTheFailureNamesTheNode) {
    const ParsedSuite suite = ParsedJUnit(JUnitReport(VerdictWithOneNoisyNode(), "panel 7"));
    ASSERT_TRUE(suite.error.empty()) << suite.error;
    EXPECT_EQ(suite.attributes.at("name"), "panel 7");
    EXPECT_EQ(suite.attributes.at("tests"), "3");
    EXPECT_EQ(suite.attributes.at("failures"), "1");
    EXPECT_EQ(suite.attributes.at("errors"), "0");
    EXPECT_EQ(suite.attributes.at("skipped"), "1");
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_EQ(suite.cases[0].name, "raw min");
    EXPECT_EQ(suite.cases[0].outcome, "passed");
    EXPECT_EQ(suite.cases[1].name, "noise max (RMS)");
    EXPECT_EQ(suite.cases[1].outcome, "failure");
    EXPECT_EQ(suite.cases[1].message, "1 node above the noise max (RMS) limit");
    EXPECT_EQ(suite.cases[1].text, "row 3 column 7: 4.5 above 3\n");
    EXPECT_EQ(suite.cases[2].name, "SNR min");
    EXPECT_EQ(suite.cases[2].outcome, "skipped");
}

TEST(JUnitReportTest, AnUnusableCheckIsAnErrorAndHostileTextStaysWellFormed) {
    LimitsVerdict verdict;
    // The bytes \x01 and \x1b may not appear in XML 1.0 text, so the test expects '?' in their
    // place. <, &, quotes and apostrophes must read back unchanged after parsing.
    verdict.unusable = "limits <for> \"2 & 3\" 'x'\x01 end";
    const ParsedSuite suite = ParsedJUnit(JUnitReport(verdict, "a&b<c>\"d'\x1b"));
    ASSERT_TRUE(suite.error.empty()) << suite.error;
    EXPECT_EQ(suite.attributes.at("name"), "a&b<c>\"d'?");
    EXPECT_EQ(suite.attributes.at("errors"), "1");
    ASSERT_EQ(suite.cases.size(), 1u);
    EXPECT_EQ(suite.cases[0].outcome, "error");
    EXPECT_EQ(suite.cases[0].message, "limits <for> \"2 & 3\" 'x'? end");
}

}  // namespace
}  // namespace nimbra::noise
