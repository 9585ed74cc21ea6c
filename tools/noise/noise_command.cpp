#include "tools/noise/noise_command.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/noise/node_noise.h"
#include "tools/noise/noise_heat_map.h"
#include "tools/noise/noise_report.h"
#include "tools/noise/noise_text.h"
#include "tools/noise/png_file.h"
#include "tools/noise/recording_noise.h"
#include "tools/noise/replacing_file.h"
#include "tools/option_reader.h"

namespace nimbra::cli {

namespace {

// A test line reads the verdict from the exit code, so a bad call must not look like failing nodes.
constexpr int kExitPass = 0;
constexpr int kExitNodesFail = 1;
constexpr int kExitUnusableInput = 2;

struct NoiseOptions {
    std::string idleFile;
    std::string touchedFile;
    std::string csvFile;
    std::string pngFile;
    noise::NodeNoise::Limits limits;
    noise::Thresholds thresholds;
};

void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli noise: %s\n", reason.c_str());
}

std::optional<NoiseOptions> ParseOptions(std::span<const std::string_view> arguments) {
    if (arguments.empty() || arguments.front().starts_with("-")) {
        Refuse("the first argument is the idle recording (see nimbra-cli noise --help)");
        return std::nullopt;
    }
    NoiseOptions options;
    options.idleFile = arguments.front();
    OptionReader reader("noise", arguments.subspan(1));
    while (reader.Next()) {
        if (reader.Is("--touch")) {
            options.touchedFile = reader.Text();
        } else if (reader.Is("--csv")) {
            options.csvFile = reader.Text();
        } else if (reader.Is("--png")) {
            options.pngFile = reader.Text();
        } else if (reader.Is("--frames")) {
            options.limits.maxFrames = static_cast<std::uint64_t>(reader.Integer(1, INT_MAX));
        } else if (reader.Is("--skip")) {
            options.limits.skip = static_cast<std::uint64_t>(reader.Integer(0, INT_MAX));
        } else if (reader.Is("--max-noise")) {
            options.thresholds.maxNoisePp = reader.Number(0, 1e9);
        } else if (reader.Is("--min-snr")) {
            options.thresholds.minSnr = reader.Number(0, 1e9);
        } else {
            reader.Unknown();
        }
    }
    if (reader.Failed()) return std::nullopt;
    if (options.thresholds.minSnr && options.touchedFile.empty()) {
        Refuse("--min-snr needs a touched recording (--touch FILE) (see nimbra-cli noise --help)");
        return std::nullopt;
    }
    return options;
}

// The reason on failure; no file is left behind then.
std::optional<std::string> WriteHeatMap(const noise::NoiseReport& report, const std::string& file) {
    const std::optional<std::string> png = noise::EncodePng(noise::DrawNoiseHeatMap(report));
    if (!png) return "cannot write '" + file + "': the array is too large for a heat map";
    noise::ReplacingFile out;
    if (!out.Open(file) || !out.Write(*png) || !out.Commit()) return out.Error();
    return std::nullopt;
}

}  // namespace

void PrintNoiseHelp() {
    std::printf(
        "usage: nimbra-cli noise IDLE.dat [--touch TOUCHED.dat] [--frames N] [--skip N] [--csv FILE]\n"
        "                        [--png FILE] [--max-noise N] [--min-snr X]\n"
        "\n"
        "Measures every node of the sensor array from recorded packet files. Over the frames of the idle\n"
        "recording (nobody touching the panel) each node gets its baseline (mean), its noise peak-to-peak\n"
        "(largest minus smallest value) and its RMS noise (standard deviation). With a touched recording\n"
        "(a finger resting on the panel) each node also gets its signal, |mean touched - baseline|, and\n"
        "its SNR, signal / noise peak-to-peak, also in dB (20 log10 SNR). An SNR without noise is shown\n"
        "as inf, and as n/a when there is no signal either.\n"
        "\n"
        "The nodes under the finger are those whose signal is at least half of the largest signal.\n"
        "\n"
        "Only frames that carry array samples count. Geometry, sample width and window come from the\n"
        "frames; frames whose geometry differs from the first frame used are counted and left out. Rows\n"
        "and columns count in the whole array, not in the window.\n"
        "\n"
        "  --touch FILE     the touched recording; its geometry must be that of the idle one\n"
        "  --frames N       use at most N array frames of each recording\n"
        "  --skip N         ignore the first N array frames of each recording (settling)\n"
        "  --csv FILE       write one line per node: row,column,baseline,noise_pp,noise_rms,signal,snr,\n"
        "                   snr_db (the last three empty without --touch, an n/a SNR empty too)\n"
        "  --png FILE       draw a heat map: one square per node, rows from the top and columns from\n"
        "                   the left, white for 0 to full red for the largest value, with a colour\n"
        "                   scale from 0 to that value beneath; it shows the noise peak-to-peak, or\n"
        "                   the SNR with --touch, and frames the 10 noisiest nodes (with --touch the\n"
        "                   10 nodes under the finger with the lowest SNR) in black\n"
        "  --max-noise N    a node fails when its noise peak-to-peak is above N\n"
        "  --min-snr X      a node under the finger fails when its SNR is below X (needs --touch)\n"
        "\n"
        "Exit codes: 0 every node passes (or no thresholds given), 1 a node fails (the failing nodes are\n"
        "listed), 2 unusable input: a bad option, a file that cannot be read, no array frames, or a touched\n"
        "recording whose geometry differs from the idle one.\n");
}

int RunNoise(std::span<const std::string_view> arguments) {
    if (AsksForHelp(arguments)) {
        PrintNoiseHelp();
        return kExitPass;
    }
    const std::optional<NoiseOptions> options = ParseOptions(arguments);
    if (!options) return kExitUnusableInput;

    noise::NodeNoise idle(options->limits);
    if (const auto reason = noise::GatherRecording(options->idleFile, "idle", idle)) {
        Refuse(*reason);
        return kExitUnusableInput;
    }
    std::optional<noise::NodeNoise> touched;
    if (!options->touchedFile.empty()) {
        touched.emplace(options->limits);
        if (const auto reason = noise::GatherRecording(options->touchedFile, "touched", *touched)) {
            Refuse(*reason);
            return kExitUnusableInput;
        }
        if (!noise::SameGeometry(*idle.Geometry(), *touched->Geometry())) {
            Refuse("the touched recording's geometry (" + noise::DescribeGeometry(*touched->Geometry()) +
                   ") differs from the idle one's (" + noise::DescribeGeometry(*idle.Geometry()) + ")");
            return kExitUnusableInput;
        }
    }

    const noise::NoiseReport report = noise::BuildNoiseReport(idle, touched ? &*touched : nullptr);
    const std::string table = noise::NoiseTable(report);
    std::fwrite(table.data(), 1, table.size(), stdout);
    if (!options->csvFile.empty()) {
        noise::ReplacingFile csv;
        if (!csv.Open(options->csvFile) || !csv.Write(noise::NoiseCsv(report)) || !csv.Commit()) {
            Refuse(csv.Error());
            return kExitUnusableInput;
        }
    }
    if (!options->pngFile.empty()) {
        if (const auto reason = WriteHeatMap(report, options->pngFile)) {
            Refuse(*reason);
            return kExitUnusableInput;
        }
    }

    const bool judged = options->thresholds.maxNoisePp || options->thresholds.minSnr;
    const std::vector<noise::NodeFailure> failures = noise::CheckThresholds(report, options->thresholds);
    if (!failures.empty()) {
        std::printf("FAIL: %zu of %zu nodes\n%s", failures.size(), report.nodes.size(),
                    noise::FailureList(failures).c_str());
        std::fflush(stdout);
        return kExitNodesFail;
    }
    if (judged) std::printf("PASS: all %zu nodes\n", report.nodes.size());
    std::fflush(stdout);
    return kExitPass;
}

}  // namespace nimbra::cli
