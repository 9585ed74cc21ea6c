/*
 * Formats limit checks for the terminal. FailureLine writes one broken limit, rounded to three
 * decimals unless that would hide the difference. LimitsVerdictText writes one aligned line per
 * checked quantity and one per quantity that was not measured. It then lists the failing nodes and
 * ends with an overall PASS or FAIL counted over nodes.
 */
#include "tools/noise/limits_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/noise/noise_text.h"

namespace nimbra::noise {

namespace {

// Nodes named on a quantity's line before the rest are only counted.
constexpr std::size_t kNodesNamed = 5;

// The shortest text that reads back as the same double, used when the rounded texts collide.
std::string Shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Three decimals at most, without trailing zeros.
std::string Rounded(double value) {
    char buffer[64];
    // For example, 2.5 gives "2.500" and then "2.5"; 100 gives "100.000", "100." and then "100",
    // because the decimal point stops the trimming; -0.0001 gives "-0.000", "-0" and then "0".
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string QuantityLabel(LimitQuantity quantity, NoiseKind noiseKind) {
    std::string label(QuantityName(quantity));
    if (quantity == LimitQuantity::NoiseMax) label += " (" + std::string(NoiseKindName(noiseKind)) + ")";
    return label;
}

std::string NodeCount(std::size_t nodes) {
    return std::to_string(nodes) + (nodes == 1 ? " node" : " nodes");
}

}  // namespace

// For example, a measured 10.0004 against a limit of 10.0002 rounds to "10" for both, so both are
// written in full: "10.0004 > 10.0002".
std::string FailureLine(const LimitFailure& failure, NoiseKind noiseKind) {
    std::string measured = Rounded(failure.measured);
    std::string limit = Rounded(failure.limit);
    // A value just past its limit must not read as equal to it.
    if (measured == limit) {
        measured = Shortest(failure.measured);
        limit = Shortest(failure.limit);
    }
    return "row " + std::to_string(failure.row) + " column " + std::to_string(failure.column) + ": " +
           QuantityLabel(failure.quantity, noiseKind) + " " + measured +
           (IsMinimum(failure.quantity) ? " < " : " > ") + limit;
}

std::string LimitsVerdictText(const LimitsVerdict& verdict) {
    std::vector<std::string> labels;
    for (LimitQuantity quantity : kLimitQuantities)
        labels.push_back(QuantityLabel(quantity, verdict.noiseKind));
    // The width is that of the longest label among all quantities, not only those shown, so the
    // columns line up whichever quantities the limits hold.
    const int width = static_cast<int>(std::max_element(labels.begin(), labels.end(), [](auto& a, auto& b) {
                                           return a.size() < b.size();
                                       })->size());
    // labels is indexed by the quantity's enum value, so this needs kLimitQuantities to list the
    // quantities in enum order.
    const auto label = [&](LimitQuantity quantity) { return labels[static_cast<std::size_t>(quantity)]; };

    std::string text;
    AppendFormatted(text, "limits of %d rows × %d columns:\n", verdict.rows, verdict.columns);
    for (LimitQuantity quantity : verdict.checked) {
        const auto failed = std::count_if(verdict.failures.begin(), verdict.failures.end(),
                                          [&](const LimitFailure& f) { return f.quantity == quantity; });
        AppendFormatted(
            text, "  %-*s  %s", width, label(quantity).c_str(),
            failed == 0 ? "PASS" : ("FAIL  " + NodeCount(static_cast<std::size_t>(failed))).c_str());
        // Nodes that have a limit but no measured value; the first kNodesNamed are named, and "…"
        // stands for the rest.
        std::vector<const UncheckedNode*> unchecked;
        for (const UncheckedNode& node : verdict.nodesNotMeasured)
            if (node.quantity == quantity) unchecked.push_back(&node);
        if (!unchecked.empty()) {
            text += "  (" + NodeCount(unchecked.size()) + " without a measured value, not checked:";
            for (std::size_t named = 0; named < std::min(unchecked.size(), kNodesNamed); ++named) {
                AppendFormatted(text, "%s row %d column %d", named == 0 ? "" : ",", unchecked[named]->row,
                                unchecked[named]->column);
            }
            text += unchecked.size() > kNodesNamed ? ", …)" : ")";
        }
        text += '\n';
    }
    // Only signal min and SNR min carry the hint about touched frames.
    for (LimitQuantity quantity : verdict.notMeasured) {
        AppendFormatted(text, "  %-*s  not checked: not measured%s\n", width, label(quantity).c_str(),
                        quantity == LimitQuantity::SignalMin || quantity == LimitQuantity::SnrMin
                            ? " (needs touched frames)"
                            : "");
    }
    if (!verdict.failures.empty()) {
        text += "failing nodes:\n";
        for (const LimitFailure& failure : verdict.failures)
            text += "  " + FailureLine(failure, verdict.noiseKind) + "\n";
    }
    // A node that breaks several quantities counts once, because nodes holds one verdict per node;
    // std::count returns a ptrdiff_t, hence %td.
    const auto failingNodes = std::count(verdict.nodes.begin(), verdict.nodes.end(), NodeVerdict::Fail);
    if (failingNodes == 0) {
        AppendFormatted(text, "limits: PASS, all %zu nodes\n", verdict.nodes.size());
    } else {
        AppendFormatted(text, "limits: FAIL, %td of %zu nodes\n", failingNodes, verdict.nodes.size());
    }
    return text;
}

}  // namespace nimbra::noise
