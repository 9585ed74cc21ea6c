/*
 * Turns a noise report into text: a terminal table, a CSV of every node, and a list of node
 * failures. Every piece is printf-formatted through AppendFormatted into one growing string, which
 * the caller prints once. NoiseTable writes frame counts, the touched-idle warning, geometry,
 * noise medians, the finger summary and a worst-nodes table, in that order. The touched columns
 * and the finger summary appear only when the report holds a touched recording. Fixed renders
 * optional numbers, so absent and infinite values print as a chosen word.
 */
#include "tools/noise/noise_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tools/noise/noise_summary.h"

namespace nimbra::noise {

// vsnprintf returns the full length the text would need, so a longer line is cut to the 255
// characters that fit the buffer (a 300-character line keeps its first 255); a negative result or
// an empty line appends nothing.
void AppendFormatted(std::string& text, const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length > 0) text.append(line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
}

namespace {

// Infinity is handled before snprintf, so it prints as "inf" or "-inf" whatever the format; an
// empty optional gives the absent word, "n/a" in the table and "" in the CSV.
std::string Fixed(const std::optional<double>& value, const char* format, const char* absent) {
    if (!value) return absent;
    if (std::isinf(*value)) return *value > 0 ? "inf" : "-inf";
    char text[64];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

// A ratio of 2 gives "2.00 (6.0 dB)", since 20 × log10(2) ≈ 6.02; a ratio of 0 gives "-inf dB"
// through Fixed's infinity case.
std::string WithDecibels(double ratio) {
    return Fixed(ratio, "%.2f", "") + " (" + Fixed(20.0 * std::log10(ratio), "%.1f", "") + " dB)";
}

// One line: the node count always, then the signal and SNR clauses only when their medians exist,
// each joined by "; ".
void AppendFingerSummary(std::string& text, const NoiseSummary& summary) {
    AppendFormatted(text, "under the finger: %zu nodes (signal at least half of the largest)",
                    summary.nodesUnderFinger);
    if (summary.medianSignal)
        AppendFormatted(text, "; signal median %.1f, worst %.1f", *summary.medianSignal,
                        *summary.worstSignal);
    if (summary.medianSnr)
        AppendFormatted(text, "; SNR median %s, worst %s", WithDecibels(*summary.medianSnr).c_str(),
                        WithDecibels(*summary.worstSnr).c_str());
    text += '\n';
}

}  // namespace

// Taken by value so that nth_element may reorder the copy. Afterwards no element before the middle
// is greater than the one at the middle, so the largest of them is the lower middle value: {4, 1,
// 3, 2} has middle 2, upper 3, lower 2 and median 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

// Each count after used and seen is added only when it is non-zero, so a plain recording prints
// just the first clause.
void AppendFrameCounts(std::string& text, const char* name, const FrameCounts& counts) {
    AppendFormatted(text, "%s frames: %llu used of %llu with array samples", name,
                    static_cast<unsigned long long>(counts.used),
                    static_cast<unsigned long long>(counts.seen));
    if (counts.skipped)
        AppendFormatted(text, ", %llu skipped", static_cast<unsigned long long>(counts.skipped));
    if (counts.beyondLimit)
        AppendFormatted(text, ", %llu beyond --frames", static_cast<unsigned long long>(counts.beyondLimit));
    if (counts.otherGeometry)
        AppendFormatted(text, ", %llu left out: their geometry differs from the first used frame",
                        static_cast<unsigned long long>(counts.otherGeometry));
    if (counts.touchedLeftOut)
        AppendFormatted(text, ", %llu left out: the device reported a finger on the panel (--skip-touched)",
                        static_cast<unsigned long long>(counts.touchedLeftOut));
    if (counts.beforeGeometry)
        AppendFormatted(text, "; %llu more left out: recorded before the stream gave its geometry",
                        static_cast<unsigned long long>(counts.beforeGeometry));
    text += '\n';
}

// The sample width is counted in bytes, so a width of 2 prints as 16-bit.
void AppendGeometry(std::string& text, const ArrayGeometry& g) {
    AppendFormatted(
        text, "geometry: %d-bit samples, array %d columns × %d rows, window %d × %d at column %d, row %d\n",
        g.arraySampleWidth * 8, g.arrayColumns, g.arrayRows, g.arrayWindowColumns, g.arrayWindowRows,
        g.arrayColumnOffset, g.arrayRowOffset);
}

std::optional<std::string> TouchedIdleWarning(const NoiseReport& report) {
    if (report.idle.touchedUsed == 0) return std::nullopt;
    std::string text;
    AppendFormatted(text,
                    "warning: the device reported a finger on the panel in %llu of the %llu idle frames "
                    "used: their noise includes the finger's signal (--skip-touched leaves those frames out)",
                    static_cast<unsigned long long>(report.idle.touchedUsed),
                    static_cast<unsigned long long>(report.idle.used));
    return text;
}

// With no nodes, both medians print as 0, which is Median's value for an empty list.
std::string NoiseTable(const NoiseReport& report) {
    std::string text;
    AppendFrameCounts(text, "idle", report.idle);
    if (const auto warning = TouchedIdleWarning(report)) text += *warning + '\n';
    if (report.touched) AppendFrameCounts(text, "touched", *report.touched);
    AppendGeometry(text, report.geometry);
    std::vector<double> pp;
    std::vector<double> rms;
    for (const NodeFigures& node : report.nodes) {
        pp.push_back(static_cast<double>(node.noisePp));
        rms.push_back(node.noiseRms);
    }
    AppendFormatted(text, "median noise: %.1f peak-to-peak, %.3f RMS over %zu nodes\n", Median(pp),
                    Median(rms), report.nodes.size());
    if (report.touched) AppendFingerSummary(text, SummaryOf(report));

    // Sorts pointers, so the report's node order is left unchanged; partial_sort orders only the
    // first shown of them, at most kWorstNodesShown, by peak-to-peak and then RMS, both
    // descending.
    std::vector<const NodeFigures*> worst;
    for (const NodeFigures& node : report.nodes) worst.push_back(&node);
    const std::size_t shown = std::min<std::size_t>(worst.size(), kWorstNodesShown);
    std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(shown), worst.end(),
                      [](const NodeFigures* a, const NodeFigures* b) {
                          if (a->noisePp != b->noisePp) return a->noisePp > b->noisePp;
                          return a->noiseRms > b->noiseRms;
                      });
    // The header's field widths match the row format below, so the columns line up.
    AppendFormatted(text, "worst nodes by noise:\n  row column   baseline  noise_pp  noise_rms");
    if (report.touched) text += "     signal      snr   snr_db";
    text += '\n';
    for (std::size_t n = 0; n < shown; ++n) {
        const NodeFigures& node = *worst[n];
        AppendFormatted(text, "  %3d %6d %10.1f %9lld %10.3f", node.row, node.column, node.baseline,
                        static_cast<long long>(node.noisePp), node.noiseRms);
        if (report.touched)
            AppendFormatted(text, " %10.1f %8s %8s%s", node.signal, Fixed(node.snr, "%.2f", "n/a").c_str(),
                            Fixed(node.snrDb, "%.1f", "n/a").c_str(),
                            node.underFinger ? "  under the finger" : "");
        text += '\n';
    }
    return text;
}

std::string NoiseCsv(const NoiseReport& report) {
    // The header always names all eight fields; the row format ends with a comma, so without
    // touched frames ",," leaves the last three fields empty.
    std::string text = "row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db\n";
    for (const NodeFigures& node : report.nodes) {
        AppendFormatted(text, "%d,%d,%.3f,%lld,%.3f,", node.row, node.column, node.baseline,
                        static_cast<long long>(node.noisePp), node.noiseRms);
        if (report.touched)
            AppendFormatted(text, "%.3f,%s,%s", node.signal, Fixed(node.snr, "%.3f", "").c_str(),
                            Fixed(node.snrDb, "%.2f", "").c_str());
        else
            text += ",,";
        text += '\n';
    }
    return text;
}

// One indented line per failure; an empty list gives an empty string.
std::string FailureList(const std::vector<NodeFailure>& failures) {
    std::string text;
    for (const NodeFailure& failure : failures)
        AppendFormatted(text, "  row %d column %d: %s\n", failure.row, failure.column,
                        failure.reason.c_str());
    return text;
}

}  // namespace nimbra::noise
