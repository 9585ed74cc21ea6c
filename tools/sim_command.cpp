#include "tools/sim_command.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string>

#include "tools/exit_codes.h"
#include "tools/option_reader.h"
#include "tools/simulator/gesture_script.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra::cli {

namespace {

std::string_view ProtocolName(sim::SimulatorProtocol protocol) {
    return protocol == sim::SimulatorProtocol::Uart ? "UART" : "bridge";
}

// Longer than any run anyone waits for, and far from overflowing the clock's nanoseconds.
constexpr double kMaxLandingSeconds = 1e6;

// "X,Y" in panel coordinates, optionally "@S" for the seconds before the finger lands, or "none".
void ReadFinger(OptionReader& reader, sim::SimulatorOptions& options) {
    const std::string text = reader.Text();
    if (reader.Failed()) return;
    if (text == "none") {
        options.fingers = sim::FingerPlay::None;
        return;
    }
    int x = 0;
    int y = 0;
    double landsAfter = 0;
    const char* end = text.data() + text.size();
    const auto [afterX, xError] = std::from_chars(text.data(), end, x);
    const bool comma = xError == std::errc() && afterX != end && *afterX == ',';
    auto [afterY, yError] = comma ? std::from_chars(afterX + 1, end, y)
                                  : std::from_chars_result{afterX, std::errc::invalid_argument};
    if (yError == std::errc() && afterY != end && *afterY == '@') {
        const auto [afterSeconds, secondsError] = std::from_chars(afterY + 1, end, landsAfter);
        const bool inRange =
            secondsError == std::errc() && landsAfter >= 0 && landsAfter <= kMaxLandingSeconds;
        afterY = afterSeconds;
        if (!inRange) yError = std::errc::invalid_argument;
    }
    if (!comma || yError != std::errc() || afterY != end) {
        reader.Fail("--finger takes X,Y, X,Y@SECONDS or none, not '" + text + "'");
        return;
    }
    options.fingers = sim::FingerPlay::Fixed;
    options.fingerLands =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(landsAfter));
    options.fixedFinger = {static_cast<std::int16_t>(std::clamp(x, -1, sim::kPanelWidth)),
                           static_cast<std::int16_t>(std::clamp(y, -1, sim::kPanelHeight)), 0};
}

// "ROW,COLUMN,N": three whole numbers; whether they fit the array is the options' check.
void ReadNoisyNode(OptionReader& reader, sim::SimulatorOptions& options) {
    const std::string text = reader.Text();
    if (reader.Failed()) return;
    int values[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    bool read = true;
    for (int index = 0; index < 3 && read; ++index) {
        if (index > 0) {
            read = at != end && *at == ',';
            if (!read) break;
            ++at;
        }
        const auto [after, error] = std::from_chars(at, end, values[index]);
        read = error == std::errc();
        at = after;
    }
    if (!read || at != end) {
        reader.Fail("--noisy-node takes ROW,COLUMN,N, not '" + text + "'");
        return;
    }
    options.noisyNode = sim::NoisyNode{.row = values[0], .column = values[1], .amplitude = values[2]};
}

}  // namespace

void PrintSimHelp() {
    std::printf(
        "Usage: nimbra-cli sim [OPTIONS]\n"
        "\n"
        "Starts a simulated device on a pseudo-terminal and prints its path (/dev/pts/N) on a line of its\n"
        "own; open that path as the serial port. Runs until interrupted (Ctrl+C or SIGTERM), then closes\n"
        "the terminal, which the program sees as an unplugged adapter.\n"
        "\n"
        "In UART mode the device is a touch controller: after \"r\" it streams frames with the array\n"
        "geometry, the panel size (800 x 480), a message, then the raw array and touch reports of a looping\n"
        "play of swipes, taps, a pinch and a three-finger touch. Each frame carries its number in a record\n"
        "of type 0xA5. In bridge mode it is the serial-to-I2C bridge board: it answers the bridge commands,\n"
        "the 10-bit read with the touch points and the 7-bit read with the raw array, each reply as slowly\n"
        "as a real line would carry it at the baud rate the port was opened with (10 bits a byte).\n"
        "\n"
        "  --protocol uart|bridge   the kind of device (default uart)\n"
        "  --rate FPS               frames per second in UART mode, 1 to %d (default 100)\n"
        "  --columns N, --rows N    the sensor array (default 21 x 13)\n"
        "  --width 1|2              bytes per raw-array sample (default 2)\n"
        "  --3d                     3D touch reports, with pressure\n"
        "  --seed N                 seed of the sensor noise (default 1)\n"
        "  --byte-rate N            UART mode: at most N bytes per second, e.g. 50000 for a 500000-baud\n"
        "                           line (default: no limit; a pseudo-terminal ignores the baud rate)\n"
        "  --noise N                every raw sample is the baseline plus a whole number drawn evenly\n"
        "                           from -N to +N (default 3 for 8-bit samples, 12 for 16-bit), so an\n"
        "                           untouched node's peak-to-peak noise is 2N\n"
        "  --noisy-node ROW,COLUMN,N  that one node's samples draw from -N to +N instead, as on a panel\n"
        "                           with a faulty node (row and column from 0, as nimbra-cli noise names\n"
        "                           nodes); every other node reads as it would without it\n"
        "  --finger X,Y|none        one finger resting at panel point X,Y (0-799, 0-479), or no finger,\n"
        "                           instead of the looping play\n"
        "  --finger X,Y@S           the same finger, landing S seconds after the device starts: an idle\n"
        "                           stretch, then a touched one (for 'nimbra-cli noise --touch-live')\n"
        "\n"
        "Exit codes: 0 stopped by a signal, 1 bad arguments, 2 no pseudo-terminal could be opened.\n",
        sim::kMaxFramesPerSecond);
}

std::optional<sim::SimulatorOptions> ParseSimArguments(std::span<const std::string_view> arguments) {
    sim::SimulatorOptions options;
    OptionReader reader("sim", arguments);
    while (reader.Next()) {
        if (reader.Is("--protocol")) {
            const std::string name = reader.Text();
            if (name == "uart") {
                options.protocol = sim::SimulatorProtocol::Uart;
            } else if (name == "bridge") {
                options.protocol = sim::SimulatorProtocol::Bridge;
            } else if (!reader.Failed()) {
                reader.Fail("--protocol takes uart or bridge, not '" + name + "'");
            }
        } else if (reader.Is("--rate")) {
            options.framesPerSecond = reader.Integer(1, sim::kMaxFramesPerSecond);
        } else if (reader.Is("--columns")) {
            options.columns = reader.Integer(1, sim::kMaxArraySide);
        } else if (reader.Is("--rows")) {
            options.rows = reader.Integer(1, sim::kMaxArraySide);
        } else if (reader.Is("--width")) {
            options.sampleWidth = reader.Integer(1, 2);
        } else if (reader.Is("--3d")) {
            options.touch3D = true;
        } else if (reader.Is("--seed")) {
            options.seed = static_cast<std::uint32_t>(reader.Integer(0, INT_MAX));
        } else if (reader.Is("--byte-rate")) {
            options.bytesPerSecond = reader.Integer(0, INT_MAX);
        } else if (reader.Is("--noise")) {
            options.noiseAmplitude = reader.Integer(0, INT_MAX);
        } else if (reader.Is("--noisy-node")) {
            ReadNoisyNode(reader, options);
        } else if (reader.Is("--finger")) {
            ReadFinger(reader, options);
        } else {
            reader.Unknown();
        }
    }
    if (reader.Failed()) return std::nullopt;
    const std::string problem = sim::OptionsProblem(options);
    if (!problem.empty()) {
        reader.Fail(problem);
        return std::nullopt;
    }
    return options;
}

int RunSim(std::span<const std::string_view> arguments) {
    if (AsksForHelp(arguments)) {
        PrintSimHelp();
        return kExitOk;
    }
    const std::optional<sim::SimulatorOptions> options = ParseSimArguments(arguments);
    if (!options) return kExitUsage;

    // Blocked before the device's thread starts, so that thread inherits the mask and the signals
    // wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previousMask);

    sim::SimulatedDevice device(*options);
    std::string error;
    if (!device.Start(error)) {
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        std::fprintf(stderr, "nimbra-cli sim: %s\n", error.c_str());
        return kExitFileError;
    }
    const std::string_view protocol = ProtocolName(options->protocol);
    std::fprintf(stderr, "nimbra-cli sim: %.*s device, %d x %d array, %d-bit samples; stop with Ctrl+C\n",
                 static_cast<int>(protocol.size()), protocol.data(), options->columns, options->rows,
                 8 * options->sampleWidth);
    std::printf("%s\n", device.DevicePath().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    device.Stop();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return kExitOk;
}

}  // namespace nimbra::cli
