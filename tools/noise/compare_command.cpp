/*
 * Runs the compare command. CompareCommandOptions declares the options and positionals into a
 * CompareOptions, and RunCompare parses them and checks their combinations. It then gathers each
 * recording's per-node noise, requires equal geometries and builds one CompareReport. The report
 * is rendered as a table, optional CSV and PNG files and, with --max-increase, a verdict. The
 * table and verdict go to the stream ReportStream picks, so they do not mix with a file written to
 * standard output.
 */
#include "tools/noise/compare_command.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/command_options.h"
#include "tools/exit_codes.h"
#include "tools/noise/compare_heat_map.h"
#include "tools/noise/compare_report.h"
#include "tools/noise/compare_text.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_increase.h"
#include "tools/noise/noise_kind_option.h"
#include "tools/noise/recording_noise.h"

namespace nimbra::cli {

namespace {

// Filled in by parsing. fileA and fileB are copied from files afterwards, and noiseKindGiven
// records whether --noise-kind appeared, which the default value alone cannot tell.
struct CompareOptions {
    std::vector<std::string> files;
    std::string fileA;
    std::string fileB;
    std::string csvFile;
    std::string pngFile;
    noise::NodeNoise::Limits limits;
    std::optional<noise::MaxIncrease> maxIncrease;
    noise::NoiseKind noiseKind = noise::NoiseKind::PeakToPeak;
    bool noiseKindGiven = false;
};

// Problems found after parsing, on standard error with the command's name in front.
void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli compare: %s\n", reason.c_str());
}

// The callbacks and Text targets hold references into options, so options must outlive the
// returned CommandOptions and its Parse.
CommandOptions CompareCommandOptions(CompareOptions& options) {
    CommandOptions command(
        "compare",
        "Usage: nimbra-cli compare A.dat B.dat [--frames N] [--skip N] [--csv FILE] [--png FILE]\n"
        "                          [--max-increase N|P%] [--noise-kind pp|rms]",
        "Shows what a firmware or hardware change did to the noise of every node. Both recordings are\n"
        "idle ones (nobody touching the panel), measured as 'nimbra-cli noise' measures them: baseline\n"
        "(mean), noise peak-to-peak (largest minus smallest value) and RMS noise (standard deviation).\n"
        "Each node's change is B - A, also in % of A: n/a when the node is quiet in both, new when it is\n"
        "quiet in A only. The table lists the largest increases of peak-to-peak noise first, then of RMS.\n"
        "\n"
        "Both recordings must have the same geometry (sample width, array and window). Rows and columns\n"
        "count in the whole array, not in the window.\n"
        "\n"
        "Each file is written whole or not at all and keeps an existing file's permissions; a device, a\n"
        "FIFO or /dev/stdout is written to directly. A file named - is written to standard output, and\n"
        "the table then goes to standard error.",
        "0 done (with --max-increase: no node grew too much); 1 a node's noise grew more than "
        "--max-increase allows; 2 a usage error or unusable input: a bad option, a file that cannot be "
        "read, no array frames, recordings whose geometries differ, or a --csv or --png file that cannot "
        "be written.");
    // Both limits go into the one NodeNoise::Limits that A and B are built with, so each recording
    // is cut the same way; e.g. --skip 10 --frames 100 uses at most 100 array frames after the
    // first 10.
    command.Integer(
        "--frames", "N", "use at most N array frames of each recording", 1, INT_MAX,
        [&options](int frames) { options.limits.maxFrames = static_cast<std::uint64_t>(frames); });
    command.Integer("--skip", "N", "ignore the first N array frames of each recording (settling)", 0, INT_MAX,
                    [&options](int skip) { options.limits.skip = static_cast<std::uint64_t>(skip); });
    command.Text("--csv", "FILE",
                 "write one line per node: row,column,baseline_a,baseline_b,noise_pp_a,noise_pp_b,pp_change,"
                 "pp_change_pct,noise_rms_a,noise_rms_b,rms_change,rms_change_pct",
                 options.csvFile);
    command.Text("--png", "FILE",
                 "draw a heat map of every node's change of noise peak-to-peak: one square per node, rows "
                 "from the top and columns from the left, white for no change, red up to full red for the "
                 "largest increase, blue for a decrease, with a colour scale from minus to plus the largest "
                 "change beneath; the 10 largest increases are framed in black",
                 options.pngFile);
    command.Value(
        "--max-increase", "N|P%",
        "a verdict: a node fails when its noise grew from A to B by more than N counts, or by more "
        "than P percent of its noise in A (an increase equal to the allowance passes). A node quiet "
        "in A (noise 0) that is noisy in B fails any percentage, as new noise is no share of none; "
        "a node quiet in both passes. The failing nodes are listed with their row, column, noise "
        "in A and B and increase",
        [&options](const std::string& text) {
            // An unparsable value leaves maxIncrease empty and is refused from inside the
            // callback, through CommandOptions::Refuse.
            options.maxIncrease = noise::ParseMaxIncrease(text);
            if (!options.maxIncrease)
                CommandOptions::Refuse(
                    "--max-increase takes counts of noise (5) or a percentage of A's noise (20%), "
                    "not '" +
                    text + "'");
        });
    AddNoiseKindOption(command, "the noise --max-increase bounds: peak-to-peak (default) or RMS",
                       options.noiseKind, options.noiseKindGiven);
    command.Positionals(options.files, 2);
    return command;
}

}  // namespace

int RunCompare(std::span<const std::string_view> arguments) {
    CompareOptions parsed;
    CommandOptions command = CompareCommandOptions(parsed);
    // A code back from Parse means parsing ended the run, and that status is returned as it is.
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    // Fewer than two recordings is a usage mistake; only files[0] and files[1] are read below.
    if (parsed.files.size() < 2) {
        command.ReportMistake("give the recordings A and B");
        return kExitUsage;
    }
    parsed.fileA = parsed.files[0];
    parsed.fileB = parsed.files[1];
    // --noise-kind only changes the verdict, so without --max-increase it is refused rather than
    // ignored.
    if (parsed.noiseKindGiven && !parsed.maxIncrease) {
        command.ReportMistake(
            "--noise-kind chooses the noise --max-increase bounds: it needs --max-increase");
        return kExitUsage;
    }
    // A message from StandardOutputTwice about --csv and --png is a usage mistake, reported before
    // any recording is read.
    if (const auto clash = StandardOutputTwice({{"--csv", &parsed.csvFile}, {"--png", &parsed.pngFile}})) {
        command.ReportMistake(*clash);
        return kExitUsage;
    }
    // From here on the options are read only through a const pointer.
    const CompareOptions* options = &parsed;
    // Chosen from the --csv and --png names; per the help, the table goes to standard error when
    // one of them is -.
    std::FILE* const reportStream = ReportStream({&parsed.csvFile, &parsed.pngFile});

    noise::NodeNoise a(options->limits);
    noise::NodeNoise b(options->limits);
    // A and B are gathered in turn; the first that fails gives its reason and kExitUnusableInput,
    // so B is not read when A cannot be.
    for (const auto& [file, name, statistics] :
         {std::tuple{&options->fileA, "A", &a}, std::tuple{&options->fileB, "B", &b}}) {
        if (const auto reason = noise::GatherRecording(*file, name, *statistics)) {
            Refuse(*reason);
            return kExitUnusableInput;
        }
    }
    // The report pairs nodes one to one, so a different sample width, array or window ends the
    // run; the message names B's geometry first.
    if (!noise::SameGeometry(*a.Geometry(), *b.Geometry())) {
        Refuse("the recordings cannot be compared: B's geometry (" + noise::DescribeGeometry(*b.Geometry()) +
               ") differs from A's (" + noise::DescribeGeometry(*a.Geometry()) + ")");
        return kExitUnusableInput;
    }

    // One report feeds the table, both files and the verdict, so all show the same numbers.
    const noise::CompareReport report = noise::BuildCompareReport(a, b);
    const std::string table = noise::CompareTable(report);
    // Written and flushed before any file, so the table appears even when writing a file then
    // fails.
    std::fwrite(table.data(), 1, table.size(), reportStream);
    std::fflush(reportStream);
    // The CSV text and the PNG image are passed as lambdas rather than built here;
    // WriteReportFiles decides when to call them.
    if (const auto reason = noise::WriteReportFiles(
            options->csvFile, [&] { return noise::CompareCsv(report); }, options->pngFile,
            [&] { return noise::DrawCompareHeatMap(report); })) {
        Refuse(*reason);
        return kExitUnusableInput;
    }
    // Without --max-increase, a run that got this far succeeds whatever the changes.
    if (!options->maxIncrease) return kExitOk;
    // The verdict text is printed first; the status is then 1 if NodesGrownTooMuch finds any node
    // under the same bound and noise kind.
    const std::string verdict = noise::IncreaseVerdictText(report, *options->maxIncrease, options->noiseKind);
    std::fwrite(verdict.data(), 1, verdict.size(), reportStream);
    std::fflush(reportStream);
    return noise::NodesGrownTooMuch(report, *options->maxIncrease, options->noiseKind).empty()
               ? kExitOk
               : kExitCheckFailed;
}

}  // namespace nimbra::cli
