#include "tools/monitor_command.h"

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "diag/console_log.h"
#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "link/run_controller.h"
#include "tools/exit_codes.h"
#include "tools/option_reader.h"
#include "tools/printable_console_sink.h"

namespace nimbra::cli {

namespace {

std::atomic<bool> interrupted{false};

void OnSignal(int) {
    interrupted = true;
}

struct MonitorOptions {
    std::string port;
    int baudRate = 115200;
    Protocol protocol = Protocol::Uart;
    int model = 0;
    std::string recordFile;
    double durationSeconds = 0;  // 0: until interrupted
    bool stats = false;
};

void PrintHelp() {
    std::printf(
        "usage: nimbra-cli monitor --port PORT [--baud RATE] [--protocol uart|i2c10|i2c7] [--model N]\n"
        "                          [--record FILE.dat] [--duration SECONDS] [--stats]\n"
        "\n"
        "Runs the device on a serial port without the windows and prints the console lines as the console\n"
        "window shows them: in UART mode the decoder's \"config > ...\" lines, in the I2C modes the bridge\n"
        "start and every polled reply. Bytes from the device that are not printable text are shown as\n"
        "escapes: \\t, \\r, \\xNN, and a backslash as \\\\. The run ends after --duration, on Ctrl-C\n"
        "(or SIGTERM), or when the port fails; the bridge is switched off and the recording closed first.\n"
        "Received bytes dropped because the receive queue was full are reported once on standard error\n"
        "and counted as lost bytes by --stats; the run goes on.\n"
        "\n"
        "  --port PORT        the serial device, e.g. /dev/ttyUSB0 or ttyUSB0, or the path that\n"
        "                     'nimbra-cli sim' prints\n"
        "  --baud RATE        line speed (default 115200)\n"
        "  --protocol NAME    uart (default), i2c10 or i2c7 (bridge board, 10- or 7-bit addressing)\n"
        "  --model N          model list index for the bridge's set-device command (default 0)\n"
        "  --record FILE.dat  record every received frame to a packet file\n"
        "  --duration SECONDS stop after this long\n"
        "  --stats            at the end print frames, bytes, bad frames, dropped frames, lost bytes and\n"
        "                     frames per second\n"
        "\n"
        "Exit codes: 0 the run ended after --duration or on Ctrl-C/SIGTERM, 1 bad arguments, 2 the\n"
        "recording file cannot be created, 3 the port could not be opened or failed during the run, or the\n"
        "bridge board stopped answering.\n");
}

std::optional<MonitorOptions> ParseOptions(std::span<const std::string_view> arguments) {
    MonitorOptions options;
    OptionReader reader("monitor", arguments);
    while (reader.Next()) {
        if (reader.Is("--port")) {
            options.port = reader.Text();
        } else if (reader.Is("--baud")) {
            options.baudRate = reader.Integer(1, 4000000);
        } else if (reader.Is("--protocol")) {
            const std::string name = reader.Text();
            if (name == "uart") {
                options.protocol = Protocol::Uart;
            } else if (name == "i2c10") {
                options.protocol = Protocol::I2c10Bit;
            } else if (name == "i2c7") {
                options.protocol = Protocol::I2c7Bit;
            } else {
                reader.Fail("--protocol takes uart, i2c10 or i2c7");
            }
        } else if (reader.Is("--model")) {
            options.model = reader.Integer(0, 100);
        } else if (reader.Is("--record")) {
            options.recordFile = reader.Text();
        } else if (reader.Is("--duration")) {
            options.durationSeconds = reader.Number(0.0, 1e7);
        } else if (reader.Is("--stats")) {
            options.stats = true;
        } else {
            reader.Unknown();
        }
    }
    if (!reader.Failed() && options.port.empty()) reader.Fail("--port is required");
    if (reader.Failed()) return std::nullopt;
    return options;
}

// What the run shows: errors on standard error; the end of the run for the wait below.
class MonitorView final : public RunView {
  public:
    void ShowRunning(bool running) override {
        if (running) {
            started_ = true;
        } else if (started_) {
            ended_ = true;
        }
    }
    void ShowPaused(bool) override {}
    void EnableControls() override {}
    void ShowError(const std::string& message) override {
        std::lock_guard lock(mutex_);
        // Lost bytes are a warning: the link keeps reading, and the run is still worth having.
        if (message == kQueueFullMessage) {
            std::fprintf(stderr,
                         "nimbra-cli monitor: the receive queue was full and received bytes were dropped\n");
            return;
        }
        std::string oneLine = message;
        for (char& c : oneLine)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "nimbra-cli monitor: %s\n", oneLine.c_str());
        failed_ = true;
    }
    void ShowCountdown(const std::string&) override {}
    void PlayCountdownSound() override {}

    bool Started() const { return started_; }
    bool Ended() const { return ended_; }
    bool Failed() const { return failed_; }

  private:
    std::mutex mutex_;
    std::atomic<bool> started_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> failed_{false};
};

void PrintStats(const DeviceLink& link, double seconds) {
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
        std::FILE* probe = std::fopen(options->recordFile.c_str(), "wb");
        if (probe == nullptr) {
            std::fprintf(stderr, "nimbra-cli monitor: cannot create '%s': %s\n", options->recordFile.c_str(),
                         std::strerror(errno));
            return kExitFileError;
        }
        std::fclose(probe);
    }

    int argc = 1;
    char name[] = "nimbra-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    PrintableConsoleSink console;
    diag::SetConsoleSink(&console);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    int exitCode = kExitOk;
    double seconds = 0;
    QtSerialPortBackend backend;
    DeviceLink link(backend);
    {
        AcquisitionState state;
        state.SetInitialValues();
        MonitorView view;
        ProcessConsoleOutput output;
        RunController controller(link, state, view, output);
        link.flags.protocolMode = static_cast<int>(options->protocol);
        if (!options->recordFile.empty()) link.recorder.Start(options->recordFile);

        const auto started = std::chrono::steady_clock::now();
        controller.OnRun({options->port, options->baudRate, options->model});
        controller.WaitUntilIdle();
        const auto deadline = started + std::chrono::duration<double>(options->durationSeconds);
        while (view.Started() && !view.Ended() && !interrupted &&
               (options->durationSeconds <= 0 || std::chrono::steady_clock::now() < deadline)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool endedByItself = view.Ended();
        if (!link.flags.IsStopped()) controller.OnRun({options->port, options->baudRate, options->model});
        controller.WaitUntilIdle();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        link.recorder.Stop();
        if (view.Failed()) {
            exitCode = kExitDeviceError;
        } else if (endedByItself) {
            std::fprintf(stderr, "nimbra-cli monitor: the bridge board did not answer; the run stopped\n");
            exitCode = kExitDeviceError;
        }
    }
    std::fflush(stdout);
    diag::SetConsoleSink(nullptr);
    if (options->stats) PrintStats(link, seconds);
    return exitCode;
}

}  // namespace nimbra::cli
