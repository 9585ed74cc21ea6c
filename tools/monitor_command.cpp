#include "tools/monitor_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "diag/console_log.h"
#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "tools/exit_codes.h"
#include "tools/option_reader.h"
#include "tools/port_run.h"
#include "tools/printable_console_sink.h"
#include "tools/recording_target.h"

namespace nimbra::cli {

namespace {

struct MonitorOptions {
    PortSettings port;
    std::string recordFile;
    double durationSeconds = 0;  // 0: until interrupted
    bool stats = false;
};

void PrintHelp() {
    std::printf(
        "Usage: nimbra-cli monitor --port PORT [--baud RATE] [--protocol uart|i2c10|i2c7] [--model N]\n"
        "                          [--record FILE.dat] [--duration SECONDS] [--stats]\n"
        "\n"
        "Runs the device on a serial port without the windows and prints the console lines as the console\n"
        "window shows them: in UART mode the decoder's \"config > ...\" lines, in the I2C modes the bridge\n"
        "start and every polled reply. Bytes from the device that are not printable text are shown as\n"
        "escapes: \\t, \\r, \\xNN, and a backslash as \\\\. The run ends after --duration, on Ctrl-C,\n"
        "SIGTERM or SIGHUP (a closed terminal or SSH session), when the port fails, when the bridge board\n"
        "stops answering (no reply within 2 s, as at the start), or when the recording cannot be written;\n"
        "the bridge is switched off and the recording closed first, and --stats still prints.\n"
        "Received bytes dropped because the receive queue was full are reported once on standard error\n"
        "and counted as lost bytes by --stats; the run goes on.\n"
        "\n"
        "%s"
        "  --record FILE.dat  record every received frame to a packet file. The file is created (or an\n"
        "                     existing one replaced) at the first frame: a run without frames, such as a\n"
        "                     port that does not open, leaves an existing file as it was. A write that\n"
        "                     fails, such as on a full disk, stops the run\n"
        "  --duration SECONDS stop after this long\n"
        "  --stats            at the end print frames, bytes, bad frames, dropped frames, lost bytes,\n"
        "                     frames per second and, with --record, the recorded frames: those in the file\n"
        "\n"
        "Exit codes: 0 the run ended after --duration or on Ctrl-C, SIGTERM or SIGHUP, 1 bad arguments,\n"
        "2 the recording file cannot be created or written, 3 the port could not be opened or failed\n"
        "during the run, or the bridge board stopped answering.\n",
        kPortOptionsHelp);
}

std::optional<MonitorOptions> ParseOptions(std::span<const std::string_view> arguments) {
    MonitorOptions options;
    OptionReader reader("monitor", arguments);
    while (reader.Next()) {
        if (ReadPortOption(reader, options.port)) continue;
        if (reader.Is("--record")) {
            options.recordFile = reader.Text();
        } else if (reader.Is("--duration")) {
            options.durationSeconds = reader.Number(0.0, 1e7);
        } else if (reader.Is("--stats")) {
            options.stats = true;
        } else {
            reader.Unknown();
        }
    }
    if (!reader.Failed() && options.port.port.empty()) reader.Fail("--port is required");
    if (reader.Failed()) return std::nullopt;
    return options;
}

void PrintStats(const DeviceLink& link, double seconds, bool recorded) {
    const FramingCounters& framing = link.assembler.Counters();
    const std::uint64_t frames = framing.framesVerified;
    const std::uint64_t bad = framing.BadFrames();
    std::printf(
        "frames: %llu\nbytes: %llu\nbad frames: %llu\ndropped frames: %llu\nlost bytes: %llu\n"
        "frames per second: %.1f\n",
        static_cast<unsigned long long>(frames),
        static_cast<unsigned long long>(link.serial.Counters().bytesReceived.load()),
        static_cast<unsigned long long>(bad), static_cast<unsigned long long>(link.frames.Dropped()),
        static_cast<unsigned long long>(link.serial.Counters().bytesLost.load()),
        seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
    if (recorded)
        std::printf("recorded frames: %llu\n",
                    static_cast<unsigned long long>(link.recorder.FramesWritten()));
}

// A run that never got a frame leaves the file alone; the user must not take an old file for this
// run's recording.
void ReportNothingRecorded(const std::string& file) {
    std::error_code ignored;
    std::fprintf(stderr, "nimbra-cli monitor: no frame was recorded; '%s' %s\n", file.c_str(),
                 std::filesystem::exists(file, ignored) ? "was left as it was" : "was not created");
}

int ExitCode(PortRunEnd end) {
    switch (end) {
        case PortRunEnd::AsAsked:
            return kExitOk;
        case PortRunEnd::RecordingFailed:
            return kExitFileError;
        case PortRunEnd::Failed:
        case PortRunEnd::BridgeSilent:
        case PortRunEnd::NoFrames:
            break;
    }
    return kExitDeviceError;
}

}  // namespace

int RunMonitor(std::span<const std::string_view> arguments) {
    if (AsksForHelp(arguments)) {
        PrintHelp();
        return kExitOk;
    }
    const std::optional<MonitorOptions> options = ParseOptions(arguments);
    if (!options) return kExitUsage;
    if (!options->recordFile.empty()) {
        if (const auto reason = RecordingTargetProblem(options->recordFile)) {
            std::fprintf(stderr, "nimbra-cli monitor: %s\n", reason->c_str());
            return kExitFileError;
        }
    }

    HeadlessApplication application;
    PrintableConsoleSink console;
    diag::SetConsoleSink(&console);
    StopRunsOnInterrupt();

    QtSerialPortBackend backend;
    DeviceLink link(backend);
    const auto started = std::chrono::steady_clock::now();
    const PortRunEnd end = RunOnPort(
        link, options->port, {.seconds = options->durationSeconds, .firstFrameWithinSeconds = std::nullopt},
        "monitor", options->recordFile);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const bool recording = !options->recordFile.empty();
    if (recording && end != PortRunEnd::RecordingFailed && link.recorder.FramesWritten() == 0)
        ReportNothingRecorded(options->recordFile);
    std::fflush(stdout);
    diag::SetConsoleSink(nullptr);
    if (options->stats) PrintStats(link, seconds, recording);
    return ExitCode(end);
}

}  // namespace nimbra::cli
