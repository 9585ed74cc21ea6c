/*
 * Runs the noise command. It parses the options and checks how they combine, then reads any limits
 * file. When a port is given it records the idle frames, and the touched frames if asked, from a
 * device into files. After that it measures the recordings, prints the report table, and writes
 * the CSV and PNG files. Thresholds and per-node limits are then applied and the outcome becomes
 * an exit code. Measurement reads only files, so a live run just fills idleFile and touchedFile
 * before it. A scratch folder holds live recordings when --save is absent and is removed when
 * RunNoise returns.
 */
#include "tools/noise/noise_command.h"

#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/command_options.h"
#include "tools/exit_codes.h"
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
#include "tools/port_settings.h"

namespace nimbra::cli {

namespace {

// Longer than anyone waits for a recording, and far from overflowing the clock.
constexpr double kMaxRecordingSeconds = 1e6;

// Filled by the bindings in NoiseCommandOptions. The *Given flags record whether an option was
// written at all, because a field left at its default cannot tell Inconsistency that.
struct NoiseOptions {
    // RunNoise copies the first entry, if any, into idleFile.
    std::vector<std::string> files;  // the idle recording, when given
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
    // Used only with --port. durationGiven lets Inconsistency refuse --duration without a port,
    // even when the value written equals the default.
    double durationSeconds = 10;
    bool durationGiven = false;
    bool touchLive = false;
    std::string savePrefix;

    // A live run is chosen by a non-empty port name alone.
    bool Live() const { return !port.port.empty(); }
};

// Holds the recordings made from a device when the user does not keep them; removed with everything
// in it at the end.
class ScratchFolder {
  public:
    // mkdtemp replaces the XXXXXX in place and creates a folder of that unique name. If the
    // temporary directory is unknown or creation fails, path_ stays empty, and RecordLive then
    // refuses the run.
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "nimbra-noise-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted because each copy would remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Prefixes the message with the command name on standard error; the caller chooses the exit code.
void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli noise: %s\n", reason.c_str());
}

// The first mistake in options that each read well on their own.
std::optional<std::string> Inconsistency(const NoiseOptions& options) {
    // The checks run in this order and only the first one that fails is reported, so fixing one
    // mistake may reveal the next.
    if (options.idleFile.empty() && !options.Live())
        return "give the idle recording, or --port to record from a device";
    if (!options.idleFile.empty() && options.Live()) return "give an idle recording or --port, not both";
    // Port options count as given only when they differ from a default PortSettings. An option
    // written with its default value therefore passes unnoticed.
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
        return "--min-snr needs touched frames (--touch FILE or --touch-live)";
    if (options.limitsFile.empty() && (!options.junitFile.empty() || options.noiseKindGiven))
        return "--junit and --noise-kind go with --limits FILE";
    return std::nullopt;
}

// Records from the device into files kept under the --save prefix or in the scratch folder, and points
// the options at them. The reason when nothing can be measured.
std::optional<LiveFailure> RecordLive(NoiseOptions& options, const std::filesystem::path& scratch,
                                      const LiveRecorder& recordLive) {
    // The --save prefix wins; otherwise the files go into the scratch folder as noise-idle.dat and
    // noise-touched.dat.
    std::filesystem::path prefix = options.savePrefix;
    if (prefix.empty()) {
        if (scratch.empty()) return LiveFailure("cannot make a temporary folder for the recordings", false);
        prefix = scratch / "noise";
    }
    // The device must deliver maxFrames plus skip frames, because measurement later drops the
    // first skip of them. For example, --frames 500 --skip 20 records at most 520 frames. Without
    // --frames the value is 0. touchedFile stays empty unless --touch-live is set.
    LiveRecording recording{
        .port = options.port,
        .durationSeconds = options.durationSeconds,
        .maxFrames = options.limits.maxFrames ? *options.limits.maxFrames + options.limits.skip : 0,
        .touched = options.touchLive,
        .idleFile = prefix.string() + "-idle.dat",
        .touchedFile = options.touchLive ? prefix.string() + "-touched.dat" : "",
        .keepFiles = !options.savePrefix.empty()};
    // On failure the options keep their earlier file names; the caller returns at once.
    if (auto failure = recordLive(recording)) return failure;
    // From here on the run goes on exactly as if these recordings had been named on the command
    // line.
    options.idleFile = recording.idleFile;
    options.touchedFile = recording.touchedFile;
    return std::nullopt;
}

// Each option is bound to a field of options, and the lambdas capture it by reference, so the
// returned CommandOptions must be parsed while options is alive.
CommandOptions NoiseCommandOptions(NoiseOptions& options) {
    CommandOptions command(
        "noise",
        "Usage: nimbra-cli noise IDLE.dat [--touch TOUCHED.dat] [OPTIONS]\n"
        "       nimbra-cli noise --port PORT [--baud RATE] [--duration S] [--frames N] [--touch-live]\n"
        "                        [--save PREFIX] [OPTIONS]\n"
        "OPTIONS: [--frames N] [--skip N] [--csv FILE] [--png FILE] [--max-noise N] [--min-snr X]\n"
        "         [--limits FILE [--noise-kind pp|rms] [--junit FILE]]",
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
        "off\" the idle panel for --duration seconds (or --frames frames) from the device's first frame;\n"
        "with --touch-live, after the prompt \"touch\", the touched panel for as long again, once a finger\n"
        "rests on it and Enter is pressed (at once when standard input is closed). A device that sends no\n"
        "frame within 10 s is reported. Prompts and frame counts go to standard error. Ctrl-C (or SIGTERM,\n"
        "SIGHUP) stops the recording and ends without a report. A recording file is created (or replaced)\n"
        "at the device's first frame, so a port that does not open leaves an existing one as it was; when\n"
        "the port fails during a recording, the frames recorded until then are counted on standard error.\n"
        "\n"
        "The report is written on standard output; when --csv, --png or --junit is - (standard output),\n"
        "that file is written there instead and the report goes to standard error.",
        "0 every node passes (or no thresholds or limits given); 1 a node fails a threshold or a limit "
        "(the failing nodes are listed); 2 a usage error or unusable input: a bad option, a file that "
        "cannot be read, no array frames, a touched recording whose geometry differs from the idle one, "
        "a limits file that is refused, limits of another size than the window or of no quantity "
        "measured, or a --csv, --png or --junit file that cannot be written; 3 the port could not be "
        "opened or failed, no frame arrived from the device, or its recording was interrupted or could "
        "not be written.");
    command.Text("--touch", "FILE", "the touched recording; its geometry must be that of the idle one",
                 options.touchedFile);
    command.Integer("--frames", "N",
                    "use at most N array frames of each recording; with --port, each recording also stops "
                    "after N frames (plus --skip) from the device",
                    1, INT_MAX, [&options](int frames) {
                        // The range 1..INT_MAX given above keeps the cast from seeing a negative
                        // value.
                        options.limits.maxFrames = static_cast<std::uint64_t>(frames);
                    });
    command.Integer("--skip", "N", "ignore the first N array frames of each recording (settling)", 0, INT_MAX,
                    [&options](int skip) { options.limits.skip = static_cast<std::uint64_t>(skip); });
    command.Text("--csv", "FILE",
                 "write one line per node: row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db (the "
                 "last three empty without touched frames, an n/a SNR empty too)",
                 options.csvFile);
    command.Text("--png", "FILE",
                 "draw a heat map: one square per node, rows from the top and columns from the left, white "
                 "for 0 to full red for the largest value, with a colour scale from 0 to that value "
                 "beneath; it shows the noise peak-to-peak, or the SNR with touched frames, and frames the "
                 "10 noisiest nodes (with touched frames the 10 nodes under the finger with the lowest "
                 "SNR) in black (both files are written whole or not at all, keeping an existing file's "
                 "permissions; a device, a FIFO or /dev/stdout is written to directly, - is standard "
                 "output)",
                 options.pngFile);
    command.Number("--max-noise", "N", "a node fails when its noise peak-to-peak is above N", 0, 1e9,
                   [&options](double value) { options.thresholds.maxNoisePp = value; });
    command.Number("--min-snr", "X",
                   "a node under the finger fails when its SNR is below X (needs touched frames)", 0, 1e9,
                   [&options](double value) { options.thresholds.minSnr = value; });
    command.Text("--limits", "FILE",
                 "check every node against the per-node limits in FILE (a CSV file, see 'nimbra-cli "
                 "limits' to derive one): PASS or FAIL per quantity, then each failing node with the limit "
                 "it broke, as \"row 1 column 2: noise max (peak-to-peak) 62 > 12.5\". raw min and raw max "
                 "bound the baseline, signal min and SNR min (the ratio) need touched frames; a quantity "
                 "limited but not measured is shown as not checked, never as passed. The file is read "
                 "before anything is recorded; a bad one is refused whole, naming its line, row and column",
                 options.limitsFile);
    AddNoiseKindOption(command, "the noise that 'noise max' bounds: peak-to-peak (default) or RMS",
                       options.noiseKind, options.noiseKindGiven);
    command.Text("--junit", "FILE",
                 "write the verdict of --limits as JUnit XML for a production line or CI server: one test "
                 "case per quantity, a failure naming the failing nodes, a skipped case for a quantity not "
                 "measured, and a case in error when the limits do not fit the measurement (written whole "
                 "or not at all)",
                 options.junitFile);
    AddPortOptions(command, options.port);
    // durationGiven marks that --duration was written, so Inconsistency can require --port for it.
    command.Number("--duration", "S", "seconds of each recording from the device (default 10)", 0.1,
                   kMaxRecordingSeconds, [&options](double seconds) {
                       options.durationSeconds = seconds;
                       options.durationGiven = true;
                   });
    command.Flag("--touch-live", "record touched frames from the device too, after the idle ones",
                 options.touchLive);
    command.Text("--save", "PREFIX",
                 "keep the recordings as PREFIX-idle.dat and PREFIX-touched.dat (by default they are "
                 "removed after the report)",
                 options.savePrefix);
    command.Positionals(options.files, 1);
    return command;
}

}  // namespace

// Returns the process exit code. Parse errors and option conflicts end the run before anything is
// read or recorded. A bad limits file ends it before the device is used. Later failures to measure
// or write files give kExitUnusableInput, and failed thresholds or limits give kExitCheckFailed.
int RunNoise(std::span<const std::string_view> arguments, const LiveRecorder& recordLive) {
    NoiseOptions parsed;
    CommandOptions command = NoiseCommandOptions(parsed);
    // Parse yields an exit code when the run must stop here, and nothing when it may go on.
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    if (!parsed.files.empty()) parsed.idleFile = parsed.files.front();
    if (const auto problem = Inconsistency(parsed)) {
        command.ReportMistake(*problem);
        return kExitUsage;
    }
    // At most one of --csv, --png and --junit may name standard output.
    if (const auto clash = StandardOutputTwice(
            {{"--csv", &parsed.csvFile}, {"--png", &parsed.pngFile}, {"--junit", &parsed.junitFile}})) {
        command.ReportMistake(*clash);
        return kExitUsage;
    }
    NoiseOptions* options = &parsed;
    // When one of these files is standard output, the report goes to another stream so the two
    // outputs do not mix.
    std::FILE* const reportStream = ReportStream({&parsed.csvFile, &parsed.pngFile, &parsed.junitFile});
    // Read before any recording, so a bad file costs no run of the device.
    std::optional<noise::NodeLimits> limits;
    if (!options->limitsFile.empty()) {
        noise::LimitsOrError read = noise::ReadLimitsFile(options->limitsFile);
        // A refused file ends the run with its own message, which names where the file is wrong.
        if (!read.limits) {
            Refuse(read.error);
            return kExitUnusableInput;
        }
        limits = std::move(read.limits);
    }
    // Taken before RecordLive rewrites idleFile, so a live panel is named by its port and not by a
    // scratch file; the JUnit report uses this name.
    const std::string panelName = options->Live() ? options->port.port : options->idleFile;
    // Declared at this scope so the scratch folder, and the recordings in it, live until RunNoise
    // returns after the report.
    std::optional<ScratchFolder> scratch;
    if (options->Live()) {
        // With --save the recordings are kept under that prefix, so no scratch folder is made.
        if (options->savePrefix.empty()) scratch.emplace();
        if (const auto failure =
                RecordLive(*options, scratch ? scratch->Path() : std::filesystem::path(), recordLive)) {
            Refuse(failure->reason);
            // Only a failure the recorder marks as the device's own gives kExitDeviceError; any
            // other recording problem is unusable input.
            return failure->deviceFailed ? kExitDeviceError : kExitUnusableInput;
        }
    }

    // options->limits carries skip, maxFrames and leaveOutTouched, and these apply to the idle and
    // touched recordings alike.
    const noise::ReportOrError measured =
        noise::MeasureRecordings(options->idleFile, options->touchedFile, options->limits);
    if (!measured.report) {
        Refuse(measured.error);
        return kExitUnusableInput;
    }
    const noise::NoiseReport& report = *measured.report;
    const std::string table = noise::NoiseTable(report);
    // The table is written and flushed before any file, so it appears even when writing a file
    // fails below.
    std::fwrite(table.data(), 1, table.size(), reportStream);
    std::fflush(reportStream);
    // The CSV text and the heat map are passed as callbacks rather than built here.
    if (const auto reason = noise::WriteReportFiles(
            options->csvFile, [&] { return noise::NoiseCsv(report); }, options->pngFile,
            [&] { return noise::DrawNoiseHeatMap(report); })) {
        Refuse(*reason);
        return kExitUnusableInput;
    }

    int exitCode = kExitOk;
    // judged records whether any threshold was set. Without one, no PASS line is printed and
    // thresholds alone cannot change the exit code.
    const bool judged = options->thresholds.maxNoisePp || options->thresholds.minSnr;
    const std::vector<noise::NodeFailure> failures = noise::CheckThresholds(report, options->thresholds);
    if (!failures.empty()) {
        std::fprintf(reportStream, "FAIL: %zu of %zu nodes\n%s", failures.size(), report.nodes.size(),
                     noise::FailureList(failures).c_str());
        // A later limits failure leaves this code unchanged, since both outcomes give
        // kExitCheckFailed.
        exitCode = kExitCheckFailed;
    } else if (judged) {
        std::fprintf(reportStream, "PASS: all %zu nodes\n", report.nodes.size());
    }
    // Limits are checked against the report, with the chosen noise kind deciding whether noise max
    // compares peak-to-peak or RMS noise.
    if (limits) {
        const noise::LimitsVerdict verdict =
            noise::CheckLimits(*limits, noise::MeasurementOf(report, options->noiseKind));
        // An unusable verdict prints nothing here; its reason goes to standard error below, after
        // the JUnit file is written.
        if (verdict.unusable.empty()) {
            const std::string text = noise::LimitsVerdictText(verdict);
            std::fwrite(text.data(), 1, text.size(), reportStream);
        }
        std::fflush(reportStream);
        // A check that could not run is written too: the line's server shows it as an error.
        if (!options->junitFile.empty()) {
            // When this write fails, the run returns here, so an unusable check whose JUnit file
            // also cannot be written reports only the file error.
            if (const auto reason =
                    noise::WriteWholeFile(options->junitFile, noise::JUnitReport(verdict, panelName))) {
                Refuse(*reason);
                return kExitUnusableInput;
            }
        }
        // An unusable check still costs the run kExitUnusableInput, even after the report and
        // files were written.
        if (!verdict.unusable.empty()) {
            Refuse("the limits in '" + options->limitsFile + "' cannot be checked: " + verdict.unusable);
            return kExitUnusableInput;
        }
        // Passed also requires that unusable is empty, but that case has already returned, so only
        // failing nodes reach this line.
        if (!verdict.Passed()) exitCode = kExitCheckFailed;
    }
    // stdout is flushed even when the report went to standard error, because a file given as - is
    // written there.
    std::fflush(stdout);
    return exitCode;
}

}  // namespace nimbra::cli
