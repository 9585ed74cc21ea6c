/*
 * Turns a limits verdict into one JUnit test suite. A check that could not run becomes one case in
 * error. Each checked quantity becomes a case that passes, or fails with one line per broken node.
 * Each quantity limited but not measured becomes a skipped case. The cases are gathered in a
 * string first, because the suite element that opens the document carries their counts. Every
 * attribute value and the failure text go through XmlEscaped.
 */
#include "tools/noise/junit_report.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace nimbra::noise {
namespace {

// Shortest text that reads back as the same double; 32 characters hold any double in this form.
std::string Number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Only noise max names its noise kind, as in "noise max (RMS)", because that kind decides what the
// limit bounds.
std::string CaseName(LimitQuantity quantity, NoiseKind noiseKind) {
    std::string name(QuantityName(quantity));
    if (quantity == LimitQuantity::NoiseMax) name += " (" + std::string(NoiseKindName(noiseKind)) + ")";
    return name;
}

// Gives ` name="value"` with its leading space, so attributes can follow an element name or each
// other directly.
std::string Attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + XmlEscaped(value) + "\"";
}

}  // namespace

// The reserve is a lower bound, since escaping only ever adds characters.
std::string XmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            // The cast to unsigned char keeps the bytes of UTF-8 sequences, which are negative as
            // signed char, from being taken for control characters; they pass through unchanged.
            default:
                // XML 1.0 holds no control characters but tab, line feed and carriage return, not even
                // escaped.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    escaped += '?';
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

std::string JUnitReport(const LimitsVerdict& verdict, std::string_view suiteName) {
    std::string cases;
    int tests = 0;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    // An unusable verdict gives a case named "limits" that counts as one test and one error,
    // besides any cases that follow.
    if (!verdict.unusable.empty()) {
        ++tests;
        ++errors;
        cases += "  <testcase" + Attribute("name", "limits") + Attribute("classname", suiteName) + ">\n";
        cases += "    <error" + Attribute("message", verdict.unusable) + "/>\n";
        cases += "  </testcase>\n";
    }
    for (LimitQuantity quantity : verdict.checked) {
        ++tests;
        const std::string name = CaseName(quantity, verdict.noiseKind);
        cases += "  <testcase" + Attribute("name", name) + Attribute("classname", suiteName);
        std::string broken;
        int brokenNodes = 0;
        // The failures are scanned once per checked quantity and keep the verdict's order.
        for (const LimitFailure& failure : verdict.failures) {
            if (failure.quantity != quantity) continue;
            ++brokenNodes;
            broken += "row " + std::to_string(failure.row) + " column " + std::to_string(failure.column) +
                      ": " + Number(failure.measured) + (IsMinimum(quantity) ? " below " : " above ") +
                      Number(failure.limit) + "\n";
        }
        // A quantity with no broken node is a passing, self-closing case.
        if (brokenNodes == 0) {
            cases += "/>\n";
            continue;
        }
        ++failures;
        // For example, 3 failures of noise max give "3 nodes above the noise max (peak-to-peak)
        // limit".
        const std::string message = std::to_string(brokenNodes) + (brokenNodes == 1 ? " node" : " nodes") +
                                    (IsMinimum(quantity) ? " below " : " above ") + "the " + name + " limit";
        cases += ">\n    <failure" + Attribute("message", message) + Attribute("type", "limit") + ">" +
                 XmlEscaped(broken) + "</failure>\n  </testcase>\n";
    }
    for (LimitQuantity quantity : verdict.notMeasured) {
        ++tests;
        ++skipped;
        cases += "  <testcase" + Attribute("name", CaseName(quantity, verdict.noiseKind)) +
                 Attribute("classname", suiteName) + ">\n";
        cases += "    <skipped" + Attribute("message", "limited but not measured") + "/>\n  </testcase>\n";
    }
    // Written last, once all four counts are known.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite";
    xml += Attribute("name", suiteName);
    xml += " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) + "\">\n";
    xml += cases;
    xml += "</testsuite>\n";
    return xml;
}

}  // namespace nimbra::noise
