/*
 * Parses a JUnit report with Qt's streaming XML reader into one suite: the suite's attributes, and
 * its test cases in document order, each with its outcome, message and text. A testcase starts as
 * passed, and a failure, skipped or error element that follows it overwrites that case's outcome.
 * Reading keeps going to the end or to the first parse error, so a partly read suite comes back
 * together with the parser's error string.
 */
#pragma once

#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

namespace nimbra::testing {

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

// Qt returns an empty value for an attribute the element lacks, so a missing attribute comes back
// as an empty string and not as an error.
inline std::string XmlAttribute(const QXmlStreamReader& reader, const char* name) {
    return reader.attributes().value(QString::fromLatin1(name)).toString().toStdString();
}

// Reads a JUnit report back with a real XML parser, as a CI server would.
inline ParsedSuite ParsedJUnit(const std::string& xml) {
    ParsedSuite suite;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) {
        // Only start tags matter; end tags, text and comments between elements are skipped here.
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QString element = reader.name().toString();
        if (element == "testsuite") {
            // All five keys are stored even when absent, as empty strings, so attributes.at() on
            // any of them never throws for a suite that has a testsuite element.
            for (const char* name : {"name", "tests", "failures", "errors", "skipped"}) {
                suite.attributes[name] = XmlAttribute(reader, name);
            }
        } else if (element == "testcase") {
            suite.cases.push_back({XmlAttribute(reader, "name"), "passed", {}, {}});
        } else if (!suite.cases.empty() &&
                   (element == "failure" || element == "skipped" || element == "error")) {
            ParsedCase& current = suite.cases.back();
            current.outcome = element.toStdString();
            current.message = XmlAttribute(reader, "message");
            // readElementText consumes everything up to the matching end tag, so the outer loop
            // resumes after the failure, skipped or error element.
            current.text = reader.readElementText().toStdString();
        }
    }
    // A parse error leaves whatever was read before it in the suite; callers check error before
    // trusting the rest.
    if (reader.hasError()) suite.error = reader.errorString().toStdString();
    return suite;
}

}  // namespace nimbra::testing
