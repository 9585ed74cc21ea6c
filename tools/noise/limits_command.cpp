/*
 * Runs the limits subcommand. It parses the arguments into LimitsOptions and checks the panel
 * count, the output file and the number of touched files. It then measures each panel's recordings
 * in order and requires every geometry to equal the first panel's. Each report becomes a
 * NodeMeasurement of the chosen noise kind, and DeriveLimits turns the measurements into limits.
 * The result is written as one file: comment lines saying how it was made, then the formatted
 * matrices. The first failure returns an exit code before anything is written, and the closing
 * summary goes to standard error.
 */
#include "tools/noise/limits_command.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/command_options.h"
#include "tools/exit_codes.h"
#include "tools/noise/node_limits.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_kind_option.h"
#include "tools/noise/recording_noise.h"
#include "tools/noise/recording_report.h"
#include "tools/noise/replacing_file.h"
#include "tools/noise/report_measurement.h"

namespace nimbra::cli {

namespace {

constexpr double kDefaultK = 3;
// One count (or one step of SNR) of room where the good panels agreed exactly, so that a panel just as
// good that reads one count more does not fail.
constexpr double kDefaultFloor = 1;
// One panel shows no spread between panels: its limits would be its own figures ± the floor.
constexpr std::size_t kMinPanels = 2;

// Filled by the callbacks LimitsCommandOptions registers, which hold references to it, so it must
// outlive parsing.
struct LimitsOptions {
    std::vector<std::string> idleFiles;
    std::vector<std::string> touchedFiles;  // empty, or one per idle file
    std::string outFile;
    double k = kDefaultK;
    double floor = kDefaultFloor;
    noise::NoiseKind noiseKind = noise::NoiseKind::PeakToPeak;
    bool noiseKindGiven = false;
    noise::NodeNoise::Limits frames;
};

// For input that cannot be used once the options are parsed; usage mistakes go through
// CommandOptions::ReportMistake instead.
void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli limits: %s\n", reason.c_str());
}

// Every comma splits, so "a,,b" gives three parts with an empty middle, a trailing comma gives a
// trailing empty part, and "" gives one empty part; this is how --touch detects an empty name.
std::vector<std::string> CommaSeparated(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

// What the file says of itself in comments: how the limits were made and from what, for whoever
// opens it later. A file name cannot break the comment onto a line of its own.
std::string Provenance(const LimitsOptions& options) {
    // Only bytes below 0x20 are replaced, so UTF-8 names are kept.
    const auto oneLine = [](std::string name) {
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return name;
    };
    // snprintf truncates the rule if it would exceed 256 bytes. With 3 panels, K 3 and floor 1 it
    // reads "mean over 3 known-good panels -/+ the larger of 3 standard deviations and 1".
    char rule[256];
    std::snprintf(rule, sizeof rule,
                  "# nimbra-cli limits: per node the mean over %zu known-good panels -/+ the larger of %g "
                  "standard deviations and %g; noise max bounds the %s noise\n",
                  options.idleFiles.size(), options.k, options.floor,
                  std::string(noise::NoiseKindName(options.noiseKind)).c_str());
    std::string text = rule;
    // Panels are numbered from 1. Indexing touchedFiles by panel relies on RunLimits having
    // checked that there is one per idle file.
    for (std::size_t panel = 0; panel < options.idleFiles.size(); ++panel) {
        text += "# panel " + std::to_string(panel + 1) + ": " + oneLine(options.idleFiles[panel]);
        if (!options.touchedFiles.empty()) text += ", touched " + oneLine(options.touchedFiles[panel]);
        text += '\n';
    }
    return text;
}

// Names a panel in error messages, e.g. "panel 2 ('b.dat', touched 'bt.dat')".
std::string PanelName(const LimitsOptions& options, std::size_t panel) {
    std::string name = "panel " + std::to_string(panel + 1) + " ('" + options.idleFiles[panel] + "'";
    if (!options.touchedFiles.empty()) name += ", touched '" + options.touchedFiles[panel] + "'";
    return name + ")";
}

// The returned options write into the caller's LimitsOptions through captured references.
CommandOptions LimitsCommandOptions(LimitsOptions& options) {
    CommandOptions command(
        "limits",
        "Usage: nimbra-cli limits GOOD1.dat GOOD2.dat ... --out FILE [--k K] [--floor F]\n"
        "                         [--touch T1.dat,T2.dat,...] [--noise-kind pp|rms] [--frames N] [--skip N]",
        "Derives per-node limits from recordings of known-good panels, for 'nimbra-cli noise --limits'.\n"
        "Each panel is measured as 'nimbra-cli noise' measures it: its idle recording (nobody touching\n"
        "the panel) gives every node's baseline and noise, its touched recording, when given, the signal\n"
        "and SNR. Per node and quantity the limit is the mean over the panels, minus (raw min, signal\n"
        "min, SNR min) or plus (raw max, noise max) the larger of K standard deviations across the panels\n"
        "and the floor F, so that a node on which the panels agreed exactly still gets room. Signal and\n"
        "SNR minimums stop at 0. A node without a finite value on some panel (an SNR with no noise) gets\n"
        "no limit of that quantity ('-').\n"
        "\n"
        "At least 2 panels are needed: one panel shows no spread between panels, and its limits would be\n"
        "its own figures plus or minus the floor. The more panels, the better the spread is known. All\n"
        "recordings must have the same geometry (sample width, array and window). The line saying what\n"
        "was written goes to standard error.",
        "0 the limits were written; 2 a usage error or unusable input: a bad option, fewer than 2 "
        "panels, a recording that cannot be read or holds no array frames, recordings of different "
        "geometries (the message names the file), or a --out file that cannot be written.");
    command.Text("--out", "FILE",
                 "the limits file to write (CSV, one matrix per quantity, with comments saying how it was "
                 "made); written whole or not at all; - is standard output",
                 options.outFile);
    // K may be 0, which leaves the floor as the only room.
    command.Number("--k", "K", "standard deviations of room (default 3)", 0, 1e6, options.k);
    command.Number("--floor", "F", "the least room, in counts, or in SNR for SNR min (default 1)", 0, 1e9,
                   options.floor);
    command.Value("--touch", "T1.dat,T2.dat,...",
                  "one touched recording per panel, in the panels' order, to derive signal min and SNR min "
                  "too",
                  [&options](const std::string& text) {
                      // A second --touch replaces the list from the first.
                      options.touchedFiles = CommaSeparated(text);
                      if (std::ranges::find(options.touchedFiles, "") != options.touchedFiles.end())
                          CommandOptions::Refuse(
                              "--touch takes the touched recordings' names separated by commas, none empty");
                  });
    AddNoiseKindOption(command,
                       "the noise that 'noise max' bounds: peak-to-peak (default) or RMS; check with the "
                       "same --noise-kind",
                       options.noiseKind, options.noiseKindGiven);
    // Stored as a 64-bit count; the range check keeps it at least 1.
    command.Integer(
        "--frames", "N", "use at most N array frames of each recording", 1, INT_MAX,
        [&options](int frames) { options.frames.maxFrames = static_cast<std::uint64_t>(frames); });
    command.Integer("--skip", "N", "ignore the first N array frames of each recording (settling)", 0, INT_MAX,
                    [&options](int skip) { options.frames.skip = static_cast<std::uint64_t>(skip); });
    // Every positional argument is an idle recording, with no upper limit on their number.
    command.Positionals(options.idleFiles, SIZE_MAX);
    return command;
}

}  // namespace

int RunLimits(std::span<const std::string_view> arguments) {
    LimitsOptions parsed;
    CommandOptions command = LimitsCommandOptions(parsed);
    // When Parse yields an exit code, the run ends with it.
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    // These checks come before any recording is opened.
    if (parsed.idleFiles.size() < kMinPanels) {
        command.ReportMistake("give the idle recordings of at least " + std::to_string(kMinPanels) +
                              " known-good panels: one panel shows no spread between panels");
        return kExitUsage;
    }
    if (parsed.outFile.empty()) {
        command.ReportMistake("--out FILE is needed: where to write the limits");
        return kExitUsage;
    }
    // An empty touched list means idle recordings only; otherwise there must be exactly one per
    // panel.
    if (!parsed.touchedFiles.empty() && parsed.touchedFiles.size() != parsed.idleFiles.size()) {
        command.ReportMistake("--touch names " + std::to_string(parsed.touchedFiles.size()) +
                              " touched recordings for " + std::to_string(parsed.idleFiles.size()) +
                              " panels: give one per panel, in the same order");
        return kExitUsage;
    }
    // Read through a const pointer so the measuring below cannot change the options.
    const LimitsOptions* options = &parsed;

    std::vector<noise::NodeMeasurement> panels;
    std::optional<ArrayGeometry> firstGeometry;
    for (std::size_t panel = 0; panel < options->idleFiles.size(); ++panel) {
        // With no --touch, each panel is measured with an empty touched name.
        const noise::ReportOrError measured = noise::MeasureRecordings(
            options->idleFiles[panel], options->touchedFiles.empty() ? "" : options->touchedFiles[panel],
            options->frames);
        // The first panel that cannot be measured stops the run, and nothing is written.
        if (!measured.report) {
            Refuse(PanelName(*options, panel) + ": " + measured.error);
            return kExitUnusableInput;
        }
        const ArrayGeometry& geometry = measured.report->geometry;
        // The first panel's geometry is the reference every panel is compared with, so the message
        // can name both files.
        if (!firstGeometry) firstGeometry = geometry;
        if (!noise::SameGeometry(geometry, *firstGeometry)) {
            Refuse("'" + options->idleFiles[panel] + "' has another geometry (" +
                   noise::DescribeGeometry(geometry) + ") than '" + options->idleFiles[0] + "' (" +
                   noise::DescribeGeometry(*firstGeometry) + "): limits hold one window of one array");
            return kExitUnusableInput;
        }
        // The noise kind chosen here decides which noise the derived noise max bounds.
        panels.push_back(noise::MeasurementOf(*measured.report, options->noiseKind));
    }
    // DeriveLimits checks sizes again, but the geometry check above has already named any
    // offending file.
    const noise::LimitsOrError derived = noise::DeriveLimits(panels, options->k, options->floor);
    if (!derived.limits) {
        Refuse(derived.error);
        return kExitUnusableInput;
    }
    // The provenance lines start with '#', which ParseLimits drops, so the file reads back as
    // limits only.
    if (const auto reason = noise::WriteWholeFile(
            options->outFile, Provenance(*options) + noise::FormatLimits(*derived.limits))) {
        Refuse(*reason);
        return kExitUnusableInput;
    }
    // The summary goes to standard error so that "-" leaves standard output holding the limits
    // alone. The temporary string behind c_str lives until the call returns.
    std::fprintf(
        stderr, "limits of %d rows × %d columns from %zu panels written to %s:", derived.limits->rows,
        derived.limits->columns, panels.size(),
        IsStandardOutput(options->outFile) ? "standard output" : ("'" + options->outFile + "'").c_str());
    const char* separator = " ";
    // Lists only the quantities DeriveLimits produced, in kLimitQuantities order.
    for (noise::LimitQuantity quantity : noise::kLimitQuantities) {
        if (!derived.limits->Of(quantity)) continue;
        std::fprintf(stderr, "%s%s", separator, std::string(noise::QuantityName(quantity)).c_str());
        separator = ", ";
    }
    std::fprintf(stderr, "\n");
    return kExitOk;
}

}  // namespace nimbra::cli
