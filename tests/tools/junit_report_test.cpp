#include "tools/noise/junit_report.h"

#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

namespace nimbra::noise {
namespace {

struct ParsedCase {
    std::string name;
    std::string outcome;  // "passed", "failure", "skipped" or "error"
    std::string message;
    std::string text;
};

struct ParsedSuite {
    std::map<std::string, std::string> attributes;
    std::vector<ParsedCase> cases;
    std::string error;  // from the XML parser
};

std::string Attribute(const QXmlStreamReader& reader, const char* name) {
    return reader.attributes().value(QString::fromLatin1(name)).toString().toStdString();
}

// Reads the report back with a real XML parser, as a CI server would.
ParsedSuite ParsedBack(const std::string& xml) {
    ParsedSuite suite;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QString element = reader.name().toString();
        if (element == "testsuite") {
            for (const char* name : {"name", "tests", "failures", "errors", "skipped"}) {
                suite.attributes[name] = Attribute(reader, name);
            }
        } else if (element == "testcase") {
            suite.cases.push_back({Attribute(reader, "name"), "passed", {}, {}});
        } else if (!suite.cases.empty() &&
                   (element == "failure" || element == "skipped" || element == "error")) {
            ParsedCase& current = suite.cases.back();
            current.outcome = element.toStdString();
            current.message = Attribute(reader, "message");
            current.text = reader.readElementText().toStdString();
        }
    }
    if (reader.hasError()) suite.error = reader.errorString().toStdString();
    return suite;
}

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
    const ParsedSuite suite = ParsedBack(JUnitReport(VerdictWithOneNoisyNode(), "panel 7"));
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
    verdict.unusable = "limits <for> \"2 & 3\" 'x'\x01 end";
    const ParsedSuite suite = ParsedBack(JUnitReport(verdict, "a&b<c>\"d'\x1b"));
    ASSERT_TRUE(suite.error.empty()) << suite.error;
    EXPECT_EQ(suite.attributes.at("name"), "a&b<c>\"d'?");
    EXPECT_EQ(suite.attributes.at("errors"), "1");
    ASSERT_EQ(suite.cases.size(), 1u);
    EXPECT_EQ(suite.cases[0].outcome, "error");
    EXPECT_EQ(suite.cases[0].message, "limits <for> \"2 & 3\" 'x'? end");
}

}  // namespace
}  // namespace nimbra::noise
