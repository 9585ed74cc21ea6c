/*
 * Renders a CompareReport as text in one of two forms. One is a terminal summary with frame
 * counts, geometry, the median change of both noise figures and a table of the nodes whose noise
 * rose most. The other is a CSV with one line per node. PercentText turns the optional percentages
 * into fixed words, so both outputs print the cases without a ratio the same way.
 */
#include "tools/noise/compare_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/noise/noise_text.h"

namespace nimbra::noise {

std::string PercentText(const std::optional<double>& percent, const char* format) {
    // The infinity check must come before snprintf, which would otherwise print "inf" for a node
    // that was quiet in A.
    if (!percent) return "n/a";
    if (std::isinf(*percent)) return "new";
    char text[64];
    std::snprintf(text, sizeof text, format, *percent);
    return text;
}

namespace {

// Writes one summary line. format takes A, B and B − A as three doubles, and the percentage is of
// A's median: medians 4.0 and 5.0 give "A 4.0, B 5.0, change +1.0 (+25.0 %)".
void AppendMedianChange(std::string& text, const char* name, const char* format, double a, double b) {
    AppendFormatted(text, "median noise %s: ", name);
    AppendFormatted(text, format, a, b, b - a);
    AppendFormatted(text, " (%s)\n", PercentText(ChangePercent(a, b), "%+.1f %%").c_str());
}

}  // namespace

std::string CompareTable(const CompareReport& report) {
    std::string text;
    AppendFrameCounts(text, "A", report.a);
    AppendFrameCounts(text, "B", report.b);
    AppendGeometry(text, report.geometry);
    // The medians are taken over the per-node figures, so they compare the typical node rather
    // than the worst. Peak-to-peak counts are widened to double for Median.
    std::vector<double> ppA, ppB, rmsA, rmsB;
    for (const NodeChange& node : report.nodes) {
        ppA.push_back(static_cast<double>(node.noisePpA));
        ppB.push_back(static_cast<double>(node.noisePpB));
        rmsA.push_back(node.noiseRmsA);
        rmsB.push_back(node.noiseRmsB);
    }
    AppendMedianChange(text, "peak-to-peak", "A %.1f, B %.1f, change %+.1f", Median(ppA), Median(ppB));
    AppendMedianChange(text, "RMS", "A %.3f, B %.3f, change %+.3f", Median(rmsA), Median(rmsB));

    const std::vector<const NodeChange*> worst = WorstChangesFirst(report);
    // At most kWorstNodesShown rows are listed, though the heading counts every node compared.
    const std::size_t shown = std::min<std::size_t>(worst.size(), kWorstNodesShown);
    text += "worst changes (B - A) over " + std::to_string(report.nodes.size()) + " nodes:\n";
    text += "  row column  pp_a  pp_b pp_change   pp_%      rms_a      rms_b rms_change  rms_%\n";
    for (std::size_t n = 0; n < shown; ++n) {
        const NodeChange& node = *worst[n];
        AppendFormatted(text, "  %3d %6d %5lld %5lld %+9lld %6s %10.3f %10.3f %+10.3f %6s\n", node.row,
                        node.column, static_cast<long long>(node.noisePpA),
                        static_cast<long long>(node.noisePpB), static_cast<long long>(node.noisePpChange),
                        PercentText(node.noisePpChangePercent, "%+.0f").c_str(), node.noiseRmsA,
                        node.noiseRmsB, node.noiseRmsChange,
                        PercentText(node.noiseRmsChangePercent, "%+.0f").c_str());
    }
    return text;
}

std::string CompareCsv(const CompareReport& report) {
    std::string text =
        "row,column,baseline_a,baseline_b,noise_pp_a,noise_pp_b,pp_change,pp_change_pct,noise_rms_a,"
        "noise_rms_b,rms_change,rms_change_pct\n";
    // Rows follow report.nodes, so the CSV is row-major like the report. Percentages here carry
    // two decimals, against none in the table.
    for (const NodeChange& node : report.nodes)
        AppendFormatted(text, "%d,%d,%.3f,%.3f,%lld,%lld,%lld,%s,%.3f,%.3f,%.3f,%s\n", node.row, node.column,
                        node.baselineA, node.baselineB, static_cast<long long>(node.noisePpA),
                        static_cast<long long>(node.noisePpB), static_cast<long long>(node.noisePpChange),
                        PercentText(node.noisePpChangePercent, "%.2f").c_str(), node.noiseRmsA,
                        node.noiseRmsB, node.noiseRmsChange,
                        PercentText(node.noiseRmsChangePercent, "%.2f").c_str());
    return text;
}

}  // namespace nimbra::noise
