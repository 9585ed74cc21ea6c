/*
 * Decides whether each node's noise grew too much from recording A to recording B and words the
 * verdict. ParseMaxIncrease turns the option text into an allowance. GrewTooMuch tests one node
 * against it on the chosen noise kind, reading the figures through NoiseOf. IncreaseVerdictText
 * lists the nodes NodesGrownTooMuch returns and words the limit with Allowance.
 */
#include "tools/noise/noise_increase.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/noise/compare_text.h"
#include "tools/noise/noise_text.h"

namespace nimbra::noise {

namespace {

struct NoiseOfNode {
    double a = 0;
    double b = 0;
    std::optional<double> percent;
};

NoiseOfNode NoiseOf(const NodeChange& node, NoiseKind kind) {
    if (kind == NoiseKind::Rms) return {node.noiseRmsA, node.noiseRmsB, node.noiseRmsChangePercent};
    return {static_cast<double>(node.noisePpA), static_cast<double>(node.noisePpB),
            node.noisePpChangePercent};
}

bool GrewTooMuch(const NodeChange& node, MaxIncrease allowed, NoiseKind kind) {
    const NoiseOfNode noise = NoiseOf(node, kind);
    // A count allowance compares the raw growth with a strict greater-than, so growth equal to the
    // amount passes. With A 10 and an amount of 3, B 13 passes and B 14 fails.
    if (!allowed.percent) return noise.b - noise.a > allowed.amount;
    // With a percentage allowance, a node whose report carries no change percent is never counted
    // as grown.
    return noise.percent && *noise.percent > allowed.amount;
}

std::string Allowance(MaxIncrease allowed) {
    char text[64];
    if (allowed.percent)
        std::snprintf(text, sizeof text, "%g %% of A's", allowed.amount);
    else
        std::snprintf(text, sizeof text, "%g", allowed.amount);
    return text;
}

}  // namespace

std::optional<MaxIncrease> ParseMaxIncrease(std::string_view text) {
    MaxIncrease allowed;
    // The sign is stripped before parsing, so "5%" gives an amount of 5 as a percentage. "%" alone
    // leaves empty text, which is refused.
    if (text.ends_with('%')) {
        allowed.percent = true;
        text.remove_suffix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), allowed.amount);
    // from_chars must consume the whole text, so "3x" is refused. NaN, infinities and negative
    // amounts are refused as well.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(allowed.amount) || allowed.amount < 0)
        return std::nullopt;
    return allowed;
}

std::vector<const NodeChange*> NodesGrownTooMuch(const CompareReport& report, MaxIncrease allowed,
                                                 NoiseKind kind) {
    std::vector<const NodeChange*> grown;
    for (const NodeChange& node : report.nodes)
        if (GrewTooMuch(node, allowed, kind)) grown.push_back(&node);
    return grown;
}

std::string IncreaseVerdictText(const CompareReport& report, MaxIncrease allowed, NoiseKind kind) {
    const std::vector<const NodeChange*> grown = NodesGrownTooMuch(report, allowed, kind);
    const std::string noise = std::string(NoiseKindName(kind)) + " noise";
    std::string text;
    if (grown.empty()) {
        AppendFormatted(text, "PASS: no node's %s grew by more than %s\n", noise.c_str(),
                        Allowance(allowed).c_str());
        return text;
    }
    AppendFormatted(text, "FAIL: the %s of %zu of %zu nodes grew by more than %s:\n", noise.c_str(),
                    grown.size(), report.nodes.size(), Allowance(allowed).c_str());
    const auto figure = [&](double value) {
        char buffer[64];
        // RMS figures keep three decimals, while peak-to-peak figures are whole counts.
        std::snprintf(buffer, sizeof buffer, kind == NoiseKind::Rms ? "%.3f" : "%.0f", value);
        return std::string(buffer);
    };
    for (const NodeChange* node : grown) {
        const NoiseOfNode values = NoiseOf(*node, kind);
        AppendFormatted(text, "  row %d column %d: A %s, B %s, +%s (%s)\n", node->row, node->column,
                        figure(values.a).c_str(), figure(values.b).c_str(),
                        figure(values.b - values.a).c_str(), PercentText(values.percent, "%+.1f %%").c_str());
    }
    return text;
}

}  // namespace nimbra::noise
