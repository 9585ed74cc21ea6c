#include "tools/noise/noise_command.h"

#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/noise/junit_report.h"
#include "tools/noise/limits_file.h"
#include "tools/noise/limits_text.h"
#include "tools/noise/node_limits.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_heat_map.h"
#include "tools/noise/noise_kind_option.h"
#include "tools/noise/noise_report.h"
#include "tools/noise/noise_text.h"
#include "tools/noise/recording_report.h"
#include "tools/noise/replacing_file.h"
#include "tools/noise/report_measurement.h"
#include "tools/option_reader.h"
#include "tools/port_settings.h"

namespace nimbra::cli {

namespace {

// A test line reads the verdict from the exit code, so a bad call must not look like failing nodes.
constexpr int kExitPass = 0;
constexpr int kExitNodesFail = 1;
constexpr int kExitUnusableInput = 2;

// Longer than anyone waits for a recording, and far from overflowing the clock.
constexpr double kMaxRecordingSeconds = 1e6;

struct NoiseOptions {
    std::string idleFile;
    std::string touchedFile;
    std::string csvFile;
    std::string pngFile;
    noise::NodeNoise::Limits limits;
    noise::Thresholds thresholds;
    std::string limitsFile;
    std::string junitFile;
    noise::NoiseKind noiseKind = noise::NoiseKind::PeakToPeak;
    bool noiseKindGiven = false;
    // From a device instead of files:
    PortSettings port;
    double durationSeconds = 10;
    bool durationGiven = false;
    bool touchLive = false;
    std::string savePrefix;

    bool Live() const { return !port.port.empty(); }
};

// Holds the recordings made from a device when the user does not keep them; removed with everything
// in it at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "nimbra-noise-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli noise: %s\n", reason.c_str());
}

// The first mistake in options that each read well on their own.
std::optional<std::string> Inconsistency(const NoiseOptions& options) {
    if (options.idleFile.empty() && !options.Live())
        return "give the idle recording, or --port to record from a device (see nimbra-cli noise --help)";
    if (!options.idleFile.empty() && options.Live()) return "give an idle recording or --port, not both";
    const PortSettings defaultPort;
    const bool portOptionsGiven = options.port.baudRate != defaultPort.baudRate ||
                                  options.port.protocol != defaultPort.protocol ||
                                  options.port.model != defaultPort.model;
    if (!options.Live() &&
        (options.touchLive || options.durationGiven || !options.savePrefix.empty() || portOptionsGiven))
        return "--touch-live, --duration, --save, --baud, --protocol and --model record from a device: they "
               "need --port";
    if (options.touchLive && !options.touchedFile.empty())
        return "--touch takes the touched frames from a file and --touch-live from the device: choose one";
    if (options.Live() && options.port.protocol != Protocol::Uart)
        return "the report needs the raw array frames that the controller streams in UART mode "
               "(--protocol uart); the bridge modes record none";
    if (options.thresholds.minSnr && options.touchedFile.empty() && !options.touchLive)
        return "--min-snr needs touched frames (--touch FILE or --touch-live) (see nimbra-cli noise --help)";
    if (options.limitsFile.empty() && (!options.junitFile.empty() || options.noiseKindGiven))
        return "--junit and --noise-kind go with --limits FILE (see nimbra-cli noise --help)";
    return std::nullopt;
}

std::optional<NoiseOptions> ParseOptions(std::span<const std::string_view> arguments) {
    NoiseOptions options;
    std::span<const std::string_view> rest = arguments;
    if (!arguments.empty() && !arguments.front().starts_with("-")) {
        options.idleFile = arguments.front();
        rest = arguments.subspan(1);
    }
    OptionReader reader("noise", rest);
    while (reader.Next()) {
        if (ReadPortOption(reader, options.port)) continue;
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
        } else if (reader.Is("--limits")) {
            options.limitsFile = reader.Text();
        } else if (reader.Is("--junit")) {
            options.junitFile = reader.Text();
        } else if (reader.Is("--noise-kind")) {
            options.noiseKind = ReadNoiseKind(reader);
            options.noiseKindGiven = true;
        } else if (reader.Is("--duration")) {
            options.durationSeconds = reader.Number(0.1, kMaxRecordingSeconds);
            options.durationGiven = true;
        } else if (reader.Is("--touch-live")) {
            options.touchLive = true;
        } else if (reader.Is("--save")) {
            options.savePrefix = reader.Text();
        } else {
            reader.Unknown();
        }
    }
    if (reader.Failed()) return std::nullopt;
    if (const auto problem = Inconsistency(options)) {
        Refuse(*problem);
        return std::nullopt;
    }
    return options;
}

// Records from the device into files kept under the --save prefix or in the scratch folder, and points
// the options at them. The reason when nothing can be measured.
std::optional<std::string> RecordLive(NoiseOptions& options, const std::filesystem::path& scratch,
                                      const LiveRecorder& recordLive) {
    std::filesystem::path prefix = options.savePrefix;
    if (prefix.empty()) {
        if (scratch.empty()) return "cannot make a temporary folder for the recordings";
        prefix = scratch / "noise";
    }
    LiveRecording recording{.port = options.port,
                            .durationSeconds = options.durationSeconds,
                            .touched = options.touchLive,
                            .idleFile = prefix.string() + "-idle.dat",
                            .touchedFile = options.touchLive ? prefix.string() + "-touched.dat" : "",
                            .keepFiles = !options.savePrefix.empty()};
    if (const auto reason = recordLive(recording)) return reason;
    options.idleFile = recording.idleFile;
    options.touchedFile = recording.touchedFile;
    return std::nullopt;
}

}  // namespace

void PrintNoiseHelp() {
    std::printf(
        "Usage: nimbra-cli noise IDLE.dat [--touch TOUCHED.dat] [OPTIONS]\n"
        "       nimbra-cli noise --port PORT [--baud RATE] [--duration S] [--touch-live] [--save PREFIX]\n"
        "                        [OPTIONS]\n"
        "OPTIONS: [--frames N] [--skip N] [--csv FILE] [--png FILE] [--max-noise N] [--min-snr X]\n"
        "         [--limits FILE [--noise-kind pp|rms] [--junit FILE]]\n"
        "\n"
        "Measures every node of the sensor array, from recorded packet files or from a device. Over the\n"
        "frames of the idle recording (nobody touching the panel) each node gets its baseline (mean), its\n"
        "noise peak-to-peak (largest minus smallest value) and its RMS noise (standard deviation). With a\n"
        "touched recording (a finger resting on the panel) each node also gets its signal,\n"
        "|mean touched - baseline|, and its SNR, signal / noise peak-to-peak, also in dB (20 log10 SNR).\n"
        "An SNR without noise is shown as inf, and as n/a when there is no signal either.\n"
        "\n"
        "The nodes under the finger are those whose signal is at least half of the largest signal.\n"
        "\n"
        "Only frames that carry array samples count. Geometry, sample width and window come from the\n"
        "frames; frames whose geometry differs from the first frame used are counted and left out. Rows\n"
        "and columns count in the whole array, not in the window.\n"
        "\n"
        "From a device (--port), the frames are recorded first, in UART mode: after the prompt \"hands\n"
        "off\" the idle panel for --duration seconds from the device's first frame; with --touch-live,\n"
        "after the prompt \"touch\", the touched panel for as long again, once a finger rests on it and\n"
        "Enter is pressed (at once when standard input is closed). A device that sends no frame within\n"
        "10 s is reported. Prompts and frame counts go to standard error. Ctrl-C (or SIGTERM, SIGHUP)\n"
        "stops the recording and ends without a report. A recording file is created (or replaced) at the\n"
        "device's first frame, so a port that does not open leaves an existing one as it was; when the\n"
        "port fails during a recording, the frames recorded until then are counted on standard error.\n"
        "\n"
        "  --touch FILE     the touched recording; its geometry must be that of the idle one\n"
        "  --frames N       use at most N array frames of each recording\n"
        "  --skip N         ignore the first N array frames of each recording (settling)\n"
        "  --csv FILE       write one line per node: row,column,baseline,noise_pp,noise_rms,signal,snr,\n"
        "                   snr_db (the last three empty without touched frames, an n/a SNR empty too)\n"
        "  --png FILE       draw a heat map: one square per node, rows from the top and columns from\n"
        "                   the left, white for 0 to full red for the largest value, with a colour\n"
        "                   scale from 0 to that value beneath; it shows the noise peak-to-peak, or\n"
        "                   the SNR with touched frames, and frames the 10 noisiest nodes (with\n"
        "                   touched frames the 10 nodes under the finger with the lowest SNR) in black\n"
        "                   (both files are written whole or not at all, keeping an existing file's\n"
        "                   permissions; a device, a FIFO or /dev/stdout is written to directly)\n"
        "  --max-noise N    a node fails when its noise peak-to-peak is above N\n"
        "  --min-snr X      a node under the finger fails when its SNR is below X (needs touched frames)\n"
        "  --limits FILE    check every node against the per-node limits in FILE (a CSV file, see\n"
        "                   'nimbra-cli limits' to derive one): PASS or FAIL per quantity, then each\n"
        "                   failing node with the limit it broke, as \"row 1 column 2: noise max\n"
        "                   (peak-to-peak) 62 > 12.5\". raw min and raw max bound the baseline, signal\n"
        "                   min and SNR min (the ratio) need touched frames; a quantity limited but not\n"
        "                   measured is shown as not checked, never as passed. The file is read before\n"
        "                   anything is recorded; a bad one is refused whole, naming its line, row and\n"
        "                   column\n"
        "  --noise-kind pp|rms  the noise that 'noise max' bounds: peak-to-peak (default) or RMS\n"
        "  --junit FILE     write the verdict of --limits as JUnit XML for a production line or CI\n"
        "                   server: one test case per quantity, a failure naming the failing nodes, a\n"
        "                   skipped case for a quantity not measured, and a case in error when the\n"
        "                   limits do not fit the measurement (written whole or not at all)\n"
        "%s"
        "  --duration S     seconds of each recording from the device (default 10)\n"
        "  --touch-live     record touched frames from the device too, after the idle ones\n"
        "  --save PREFIX    keep the recordings as PREFIX-idle.dat and PREFIX-touched.dat (by default\n"
        "                   they are removed after the report)\n"
        "\n"
        "Exit codes: 0 every node passes (or no thresholds or limits given), 1 a node fails a threshold\n"
        "or a limit (the failing nodes are listed), 2 unusable input: a bad option, a file that cannot be\n"
        "read, no array frames, a touched recording whose geometry differs from the idle one, a port that\n"
        "cannot be opened or fails, a recording from the device that was interrupted or could not be\n"
        "written, a limits file that is refused, limits of another size than the window or of no\n"
        "quantity measured, or a --csv, --png or --junit file that cannot be written.\n",
        kPortOptionsHelp);
}

int RunNoise(std::span<const std::string_view> arguments, const LiveRecorder& recordLive) {
    if (AsksForHelp(arguments)) {
        PrintNoiseHelp();
        return kExitPass;
    }
    std::optional<NoiseOptions> options = ParseOptions(arguments);
    if (!options) return kExitUnusableInput;
    // Read before any recording, so a bad file costs no run of the device.
    std::optional<noise::NodeLimits> limits;
    if (!options->limitsFile.empty()) {
        noise::LimitsOrError read = noise::ReadLimitsFile(options->limitsFile);
        if (!read.limits) {
            Refuse(read.error);
            return kExitUnusableInput;
        }
        limits = std::move(read.limits);
    }
    const std::string panelName = options->Live() ? options->port.port : options->idleFile;
    std::optional<ScratchFolder> scratch;
    if (options->Live()) {
        if (options->savePrefix.empty()) scratch.emplace();
        if (const auto reason =
                RecordLive(*options, scratch ? scratch->Path() : std::filesystem::path(), recordLive)) {
            Refuse(*reason);
            return kExitUnusableInput;
        }
    }

    const noise::ReportOrError measured =
        noise::MeasureRecordings(options->idleFile, options->touchedFile, options->limits);
    if (!measured.report) {
        Refuse(measured.error);
        return kExitUnusableInput;
    }
    const noise::NoiseReport& report = *measured.report;
    if (const auto warning = noise::TouchedIdleWarning(report))
        std::fprintf(stderr, "nimbra-cli noise: %s\n", warning->c_str());
    const std::string table = noise::NoiseTable(report);
    std::fwrite(table.data(), 1, table.size(), stdout);
    if (const auto reason = noise::WriteReportFiles(
            options->csvFile, [&] { return noise::NoiseCsv(report); }, options->pngFile,
            [&] { return noise::DrawNoiseHeatMap(report); })) {
        Refuse(*reason);
        return kExitUnusableInput;
    }

    int exitCode = kExitPass;
    const bool judged = options->thresholds.maxNoisePp || options->thresholds.minSnr;
    const std::vector<noise::NodeFailure> failures = noise::CheckThresholds(report, options->thresholds);
    if (!failures.empty()) {
        std::printf("FAIL: %zu of %zu nodes\n%s", failures.size(), report.nodes.size(),
                    noise::FailureList(failures).c_str());
        exitCode = kExitNodesFail;
    } else if (judged) {
        std::printf("PASS: all %zu nodes\n", report.nodes.size());
    }
    if (limits) {
        const noise::LimitsVerdict verdict =
            noise::CheckLimits(*limits, noise::MeasurementOf(report, options->noiseKind));
        if (verdict.unusable.empty()) {
            const std::string text = noise::LimitsVerdictText(verdict);
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        std::fflush(stdout);
        // A check that could not run is written too: the line's server shows it as an error.
        if (!options->junitFile.empty()) {
            if (const auto reason =
                    noise::WriteWholeFile(options->junitFile, noise::JUnitReport(verdict, panelName))) {
                Refuse(*reason);
                return kExitUnusableInput;
            }
        }
        if (!verdict.unusable.empty()) {
            Refuse("the limits in '" + options->limitsFile + "' cannot be checked: " + verdict.unusable);
            return kExitUnusableInput;
        }
        if (!verdict.Passed()) exitCode = kExitNodesFail;
    }
    std::fflush(stdout);
    return exitCode;
}

}  // namespace nimbra::cli
