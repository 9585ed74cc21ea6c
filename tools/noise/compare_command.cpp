#include "tools/noise/compare_command.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/noise/compare_heat_map.h"
#include "tools/noise/compare_report.h"
#include "tools/noise/compare_text.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_increase.h"
#include "tools/noise/noise_kind_option.h"
#include "tools/noise/recording_noise.h"
#include "tools/option_reader.h"

namespace nimbra::cli {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitGrewTooMuch = 1;
constexpr int kExitUnusableInput = 2;

struct CompareOptions {
    std::string fileA;
    std::string fileB;
    std::string csvFile;
    std::string pngFile;
    noise::NodeNoise::Limits limits;
    std::optional<noise::MaxIncrease> maxIncrease;
    noise::NoiseKind noiseKind = noise::NoiseKind::PeakToPeak;
    bool noiseKindGiven = false;
};

void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli compare: %s\n", reason.c_str());
}

std::optional<CompareOptions> ParseOptions(std::span<const std::string_view> arguments) {
    if (arguments.size() < 2 || arguments[0].starts_with("-") || arguments[1].starts_with("-")) {
        Refuse("the first two arguments are the recordings A and B (see nimbra-cli compare --help)");
        return std::nullopt;
    }
    CompareOptions options;
    options.fileA = arguments[0];
    options.fileB = arguments[1];
    OptionReader reader("compare", arguments.subspan(2));
    while (reader.Next()) {
        if (reader.Is("--csv")) {
            options.csvFile = reader.Text();
        } else if (reader.Is("--png")) {
            options.pngFile = reader.Text();
        } else if (reader.Is("--frames")) {
            options.limits.maxFrames = static_cast<std::uint64_t>(reader.Integer(1, INT_MAX));
        } else if (reader.Is("--skip")) {
            options.limits.skip = static_cast<std::uint64_t>(reader.Integer(0, INT_MAX));
        } else if (reader.Is("--max-increase")) {
            const std::string text = reader.Text();
            options.maxIncrease = noise::ParseMaxIncrease(text);
            if (!options.maxIncrease && !reader.Failed())
                reader.Fail(
                    "--max-increase takes counts of noise (5) or a percentage of A's noise (20%), not '" +
                    text + "'");
        } else if (reader.Is("--noise-kind")) {
            options.noiseKind = ReadNoiseKind(reader);
            options.noiseKindGiven = true;
        } else {
            reader.Unknown();
        }
    }
    if (reader.Failed()) return std::nullopt;
    if (options.noiseKindGiven && !options.maxIncrease) {
        Refuse("--noise-kind chooses the noise --max-increase bounds: it needs --max-increase");
        return std::nullopt;
    }
    return options;
}

}  // namespace

void PrintCompareHelp() {
    std::printf(
        "Usage: nimbra-cli compare A.dat B.dat [--frames N] [--skip N] [--csv FILE] [--png FILE]\n"
        "                          [--max-increase N|P%%] [--noise-kind pp|rms]\n"
        "\n"
        "Shows what a firmware or hardware change did to the noise of every node. Both recordings are\n"
        "idle ones (nobody touching the panel), measured as 'nimbra-cli noise' measures them: baseline\n"
        "(mean), noise peak-to-peak (largest minus smallest value) and RMS noise (standard deviation).\n"
        "Each node's change is B - A, also in %% of A: n/a when the node is quiet in both, new when it is\n"
        "quiet in A only. The table lists the largest increases of peak-to-peak noise first, then of RMS.\n"
        "\n"
        "Both recordings must have the same geometry (sample width, array and window). Rows and columns\n"
        "count in the whole array, not in the window.\n"
        "\n"
        "  --frames N   use at most N array frames of each recording\n"
        "  --skip N     ignore the first N array frames of each recording (settling)\n"
        "  --csv FILE   write one line per node: row,column,baseline_a,baseline_b,noise_pp_a,noise_pp_b,\n"
        "               pp_change,pp_change_pct,noise_rms_a,noise_rms_b,rms_change,rms_change_pct\n"
        "  --png FILE   draw a heat map of every node's change of noise peak-to-peak: one square per\n"
        "               node, rows from the top and columns from the left, white for no change, red up\n"
        "               to full red for the largest increase, blue for a decrease, with a colour scale\n"
        "               from minus to plus the largest change beneath; the 10 largest increases are\n"
        "               framed in black\n"
        "  --max-increase N|P%%  a verdict: a node fails when its noise grew from A to B by more than N\n"
        "               counts, or by more than P percent of its noise in A (an increase equal to the\n"
        "               allowance passes). A node quiet in A (noise 0) that is noisy in B fails any\n"
        "               percentage, as new noise is no share of none; a node quiet in both passes. The\n"
        "               failing nodes are listed with their row, column, noise in A and B and increase\n"
        "  --noise-kind pp|rms  the noise --max-increase bounds: peak-to-peak (default) or RMS\n"
        "\n"
        "Each file is written whole or not at all and keeps an existing file's permissions; a device, a\n"
        "FIFO or /dev/stdout is written to directly.\n"
        "\n"
        "Exit codes: 0 done (with --max-increase: no node grew too much), 1 a node's noise grew more than\n"
        "--max-increase allows, 2 unusable input: a bad option, a file that cannot be read, no array\n"
        "frames, recordings whose geometries differ, or a --csv or --png file that cannot be written.\n");
}

int RunCompare(std::span<const std::string_view> arguments) {
    if (AsksForHelp(arguments)) {
        PrintCompareHelp();
        return kExitDone;
    }
    const std::optional<CompareOptions> options = ParseOptions(arguments);
    if (!options) return kExitUnusableInput;

    noise::NodeNoise a(options->limits);
    noise::NodeNoise b(options->limits);
    for (const auto& [file, name, statistics] :
         {std::tuple{&options->fileA, "A", &a}, std::tuple{&options->fileB, "B", &b}}) {
        if (const auto reason = noise::GatherRecording(*file, name, *statistics)) {
            Refuse(*reason);
            return kExitUnusableInput;
        }
    }
    if (!noise::SameGeometry(*a.Geometry(), *b.Geometry())) {
        Refuse("the recordings cannot be compared: B's geometry (" + noise::DescribeGeometry(*b.Geometry()) +
               ") differs from A's (" + noise::DescribeGeometry(*a.Geometry()) + ")");
        return kExitUnusableInput;
    }

    const noise::CompareReport report = noise::BuildCompareReport(a, b);
    const std::string table = noise::CompareTable(report);
    std::fwrite(table.data(), 1, table.size(), stdout);
    std::fflush(stdout);
    if (const auto reason = noise::WriteReportFiles(
            options->csvFile, [&] { return noise::CompareCsv(report); }, options->pngFile,
            [&] { return noise::DrawCompareHeatMap(report); })) {
        Refuse(*reason);
        return kExitUnusableInput;
    }
    if (!options->maxIncrease) return kExitDone;
    const std::string verdict = noise::IncreaseVerdictText(report, *options->maxIncrease, options->noiseKind);
    std::fwrite(verdict.data(), 1, verdict.size(), stdout);
    std::fflush(stdout);
    return noise::NodesGrownTooMuch(report, *options->maxIncrease, options->noiseKind).empty()
               ? kExitDone
               : kExitGrewTooMuch;
}

}  // namespace nimbra::cli
