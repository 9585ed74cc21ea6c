/*
 * Runs the monitor command: it reads the port and output options, refuses combinations that do not
 * fit, and checks the recording and JSON targets before the port is touched. Console lines pass
 * through PrintableConsoleSink to standard output, or to /dev/null when the JSON lines go there.
 * RunOnPort drives the DeviceLink until the duration, the frame count, a signal or a failure, with
 * MonitorJson writing lines on the side. Afterwards the JSON output is finished, warnings and
 * stats go to standard error after the console sink is removed, and how the run ended is turned
 * into an exit code.
 */
#include "tools/monitor_command.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "diag/console_log.h"
#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "tools/command_options.h"
#include "tools/exit_codes.h"
#include "tools/monitor_json.h"
#include "tools/port_run.h"
#include "tools/printable_console_sink.h"
#include "tools/recording_target.h"

namespace nimbra::cli {

namespace {

// Defaults mean not given: no recording, no JSON, no time limit, no frame limit.
struct MonitorOptions {
    PortSettings port;
    std::string recordFile;
    std::string jsonFile;
    double durationSeconds = 0;  // 0: until interrupted
    int frames = 0;              // 0: no limit
    bool stats = false;
};

// --frames takes at least 1, so its default of 0 can only mean no limit; --duration accepts 0,
// which means until interrupted.
CommandOptions MonitorCommandOptions(MonitorOptions& options) {
    CommandOptions command(
        "monitor",
        "Usage: nimbra-cli monitor --port PORT [--baud RATE] [--protocol uart|i2c10|i2c7] [--model N]\n"
        "                          [--record FILE.dat] [--json FILE|-] [--duration SECONDS] [--frames N]\n"
        "                          [--stats]",
        "Runs the device on a serial port without the windows and prints the console lines as the console\n"
        "window shows them: in UART mode the decoder's \"config > ...\" lines, in the I2C modes the bridge\n"
        "start and every polled reply. Bytes from the device that are not printable text are shown as\n"
        "escapes: \\t, \\r, \\xNN, and a backslash as \\\\. The run ends after --duration or --frames, on\n"
        "Ctrl-C, SIGTERM or SIGHUP (a closed terminal or SSH session), when the port fails, when the bridge\n"
        "board stops answering (no reply within 2 s, as at the start), or when the recording cannot be\n"
        "written; the bridge is switched off and the recording closed first, and --stats still prints.\n"
        "The console lines are the data on standard output; \" Please wait !!\", warnings, errors and\n"
        "--stats go to standard error. In UART mode a run in which no frame arrived says so and fails.\n"
        "Received bytes dropped because the receive queue was full are reported once on standard error\n"
        "and counted as lost bytes by --stats; the run goes on.",
        "0 the run ended after --duration or --frames, or on Ctrl-C, SIGTERM or SIGHUP; 2 a usage "
        "error, or the recording or JSON file cannot be created or written; 3 the port could not be opened "
        "or "
        "failed during the run, the bridge board stopped answering, or no frame arrived (UART mode).");
    AddPortOptions(command, options.port);
    command.Text("--record", "FILE.dat",
                 "record every received frame to a packet file. The file is created (or an existing one "
                 "replaced) at the first frame: a run without frames, such as a port that does not open, "
                 "leaves an existing file as it was. A write that fails, such as on a full disk, stops the "
                 "run",
                 options.recordFile);
    command.Text("--json", "FILE|-",
                 "write every frame that carried array samples or a touch report (UART mode) as one JSON "
                 "object per line (NDJSON): its number in the run, its receive time in microseconds after "
                 "the run's first frame, the geometry, the window's values as rows, the touch points and "
                 "the link's counts as --stats names them; the README describes each field. - is standard "
                 "output, and the console lines are then left out. The file is created (or an existing one "
                 "replaced) at the first line and written as frames arrive; a write that fails stops the "
                 "run. Frames the output cannot keep up with have no line: their numbers are missing",
                 options.jsonFile);
    // Range 0 to 1e7 seconds; a value outside it is refused by Parse with exit code 2.
    command.Number("--duration", "SECONDS", "stop after this long", 0.0, 1e7, options.durationSeconds);
    command.Integer("--frames", "N", "stop after N frames (UART mode): exactly N are printed and recorded", 1,
                    INT_MAX, options.frames);
    command.Flag("--stats",
                 "at the end print on standard error frames, bytes, bad frames, dropped frames, lost bytes, "
                 "frames per second and, with --record, the recorded frames: those in the file",
                 options.stats);
    return command;
}

// Frames are the verified ones. Frames per second divides by the measured time: 500 frames in 10 s
// gives 50.0, and a run that took no time shows 0.0 rather than dividing by zero.
void PrintStats(const DeviceLink& link, double seconds, bool recorded) {
    const FramingCounters& framing = link.assembler.Counters();
    const std::uint64_t frames = framing.framesVerified;
    const std::uint64_t bad = framing.BadFrames();
    std::fprintf(stderr,
                 "frames: %llu\nbytes: %llu\nbad frames: %llu\ndropped frames: %llu\nlost bytes: %llu\n"
                 "frames per second: %.1f\n",
                 static_cast<unsigned long long>(frames),
                 static_cast<unsigned long long>(link.serial.Counters().bytesReceived.load()),
                 static_cast<unsigned long long>(bad), static_cast<unsigned long long>(link.frames.Dropped()),
                 static_cast<unsigned long long>(link.serial.Counters().bytesLost.load()),
                 seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
    // The recorded count is printed only with --record, and it can differ from frames when
    // recording stopped early.
    if (recorded)
        std::fprintf(stderr, "recorded frames: %llu\n",
                     static_cast<unsigned long long>(link.recorder.FramesWritten()));
}

// A run that never got a frame leaves the file alone; the user must not take an old file for this
// run's recording.
void ReportNothingRecorded(const std::string& file) {
    // With an error code, exists does not throw, and an error reads as false, so the message then
    // says the file was not created.
    std::error_code ignored;
    std::fprintf(stderr, "nimbra-cli monitor: no frame was recorded; '%s' %s\n", file.c_str(),
                 std::filesystem::exists(file, ignored) ? "was left as it was" : "was not created");
}

// Only a run that ended as asked gives 0 and only a failed recording gives 2; the other three
// endings fall through to kExitDeviceError.
int ExitCode(PortRunEnd end) {
    switch (end) {
        case PortRunEnd::AsAsked:
            return kExitOk;
        case PortRunEnd::RecordingFailed:
            return kExitUnusableInput;
        case PortRunEnd::Failed:
        case PortRunEnd::BridgeSilent:
        case PortRunEnd::NoFrames:
            break;
    }
    return kExitDeviceError;
}

}  // namespace

int RunMonitor(std::span<const std::string_view> arguments) {
    MonitorOptions parsed;
    CommandOptions command = MonitorCommandOptions(parsed);
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    // Parse does not require --port, so its absence is checked here, before anything is opened.
    if (parsed.port.port.empty()) {
        command.ReportMistake("--port is required");
        return kExitUsage;
    }
    // frames is 0 unless --frames was given, since its minimum is 1, so this refuses only an
    // explicit frame limit.
    if (parsed.frames > 0 && parsed.port.protocol != Protocol::Uart) {
        command.ReportMistake(
            "--frames counts the frames the controller streams in UART mode; the bridge "
            "modes poll replies instead");
        return kExitUsage;
    }
    if (IsStandardOutput(parsed.recordFile)) {
        command.ReportMistake(
            "--record needs a file, not standard output: the recording's time index is "
            "kept beside it, and standard output holds the console lines");
        return kExitUsage;
    }
    if (!parsed.jsonFile.empty() && parsed.port.protocol != Protocol::Uart) {
        command.ReportMistake("--json writes the frames the controller streams in UART mode");
        return kExitUsage;
    }
    const MonitorOptions* options = &parsed;
    // Writable targets are checked before the port is opened, so a bad path fails fast and never
    // costs a device run; "-" and empty names are skipped.
    for (const std::string* file : {&options->recordFile, &options->jsonFile}) {
        if (file->empty() || IsStandardOutput(*file)) continue;
        if (const auto reason = RecordingTargetProblem(*file)) {
            std::fprintf(stderr, "nimbra-cli monitor: %s\n", reason->c_str());
            return kExitUnusableInput;
        }
    }

    HeadlessApplication application;
    // With the JSON lines on standard output, the console lines would break them: they go nowhere.
    const bool jsonOnStandardOutput = IsStandardOutput(options->jsonFile);
    // The deleter closes /dev/null when the run leaves this scope and accepts the null pointer
    // used when JSON is not on standard output.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> nowhere(
        jsonOnStandardOutput ? std::fopen("/dev/null", "w") : nullptr,
        [](std::FILE* file) { return file ? std::fclose(file) : 0; });
    // If /dev/null could not be opened, console lines fall back to standard output.
    PrintableConsoleSink console(nowhere ? nowhere.get() : stdout, stderr);
    // The sink is global and is cleared again before the stats, so no console line comes after
    // them; no return lies between here and there.
    diag::SetConsoleSink(&console);
    StopRunsOnInterrupt();

    QtSerialPortBackend backend;
    DeviceLink link(backend);
    std::optional<MonitorJson> json;
    // MonitorJson is made before the run so it is ready for the first frame; its failure flag is
    // handed to the run below.
    if (!options->jsonFile.empty()) json.emplace(link, options->jsonFile);
    const auto started = std::chrono::steady_clock::now();
    // The frame limit is passed as 0 when not given, meaning no limit, and outputFailed lets a
    // failed JSON write stop the run.
    const PortRunEnd end = RunOnPort(link, options->port,
                                     {.seconds = options->durationSeconds,
                                      .firstFrameWithinSeconds = std::nullopt,
                                      .frames = static_cast<std::uint64_t>(options->frames),
                                      .outputFailed = json ? &json->Failed() : nullptr},
                                     "monitor", options->recordFile);
    // The time covers the whole of RunOnPort, port opening included, and is used for frames per
    // second and the no-frame message.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Finish runs only when JSON was asked for; without it the output counts as written.
    const bool jsonWritten = !json || json->Finish();
    if (!jsonWritten)
        std::fprintf(stderr, "nimbra-cli monitor: %s; the run was stopped\n", json->Error().c_str());
    if (json && json->FramesLeftOut() > 0)
        std::fprintf(stderr,
                     "nimbra-cli monitor: warning: %llu frames have no JSON line: the output could not keep "
                     "up\n",
                     static_cast<unsigned long long>(json->FramesLeftOut()));
    const bool recording = !options->recordFile.empty();
    // The nothing-recorded note is left out when the recording itself failed.
    if (recording && end != PortRunEnd::RecordingFailed && link.recorder.FramesWritten() == 0)
        ReportNothingRecorded(options->recordFile);
    // Console output is flushed before the sink is cleared and the stats are printed.
    std::fflush(stdout);
    diag::SetConsoleSink(nullptr);
    if (options->stats) PrintStats(link, seconds, recording);
    // A JSON write failure takes precedence over how the port run ended.
    if (!jsonWritten) return kExitUnusableInput;
    // Silence is not a measurement: a script must not take an empty run for a quiet device.
    if (end == PortRunEnd::AsAsked && options->port.protocol == Protocol::Uart &&
        link.assembler.Counters().framesVerified == 0) {
        std::fprintf(stderr,
                     "nimbra-cli monitor: no frame arrived from the device in %.1f s: check the port, its "
                     "baud rate, and that the device streams frames (UART mode)\n",
                     seconds);
        return kExitDeviceError;
    }
    return ExitCode(end);
}

}  // namespace nimbra::cli
