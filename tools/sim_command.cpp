#include "tools/sim_command.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>

#include "tools/exit_codes.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra::cli {

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    return problem == std::errc() && end == text.data() + text.size();
}

std::string_view ProtocolName(sim::SimulatorProtocol protocol) {
    return protocol == sim::SimulatorProtocol::Uart ? "UART" : "bridge";
}

}  // namespace

void PrintSimHelp() {
    std::printf(
        "usage: nimbra-cli sim [OPTIONS]\n"
        "\n"
        "Starts a simulated device on a pseudo-terminal and prints its path (/dev/pts/N) on a line of its\n"
        "own; open that path as the serial port. Runs until interrupted (Ctrl+C or SIGTERM), then closes\n"
        "the terminal, which the program sees as an unplugged adapter.\n"
        "\n"
        "In UART mode the device is a touch controller: after \"r\" it streams frames with the array\n"
        "geometry, the panel size (800 x 480), a message, then the raw array and touch reports of a looping\n"
        "play of swipes, taps, a pinch and a three-finger touch. Each frame carries its number in a record\n"
        "of type 0xA5. In bridge mode it is the serial-to-I2C bridge board: it answers the bridge commands,\n"
        "the 10-bit read with the touch points and the 7-bit read with the raw array.\n"
        "\n"
        "  --protocol uart|bridge   the kind of device (default uart)\n"
        "  --rate FPS               frames per second in UART mode, 1 to %d (default 100)\n"
        "  --columns N, --rows N    the sensor array (default 21 x 13)\n"
        "  --width 1|2              bytes per raw-array sample (default 2)\n"
        "  --3d                     3D touch reports, with pressure\n"
        "  --seed N                 seed of the sensor noise (default 1)\n"
        "  --byte-rate N            at most N bytes per second, e.g. 50000 for a 500000-baud line\n"
        "                           (default: no limit; a pseudo-terminal ignores the baud rate)\n"
        "\n"
        "Exit codes: 0 stopped by a signal, 1 bad arguments or the device could not start.\n",
        sim::kMaxFramesPerSecond);
}

std::optional<sim::SimulatorOptions> ParseSimArguments(std::span<const std::string_view> arguments,
                                                       std::string& error) {
    sim::SimulatorOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        if (name == "--3d") {
            options.touch3D = true;
            continue;
        }
        const bool takesValue = name == "--protocol" || name == "--rate" || name == "--columns" ||
                                name == "--rows" || name == "--width" || name == "--seed" ||
                                name == "--byte-rate";
        if (!takesValue) {
            error = "unexpected argument '" + std::string(name) + "'";
            return std::nullopt;
        }
        if (i + 1 == arguments.size()) {
            error = std::string(name) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = arguments[++i];
        bool valid = true;
        if (name == "--protocol") {
            valid = value == "uart" || value == "bridge";
            options.protocol =
                value == "bridge" ? sim::SimulatorProtocol::Bridge : sim::SimulatorProtocol::Uart;
        } else if (name == "--rate") {
            valid = ParseNumber(value, options.framesPerSecond);
        } else if (name == "--columns") {
            valid = ParseNumber(value, options.columns);
        } else if (name == "--rows") {
            valid = ParseNumber(value, options.rows);
        } else if (name == "--width") {
            valid = ParseNumber(value, options.sampleWidth);
        } else if (name == "--seed") {
            valid = ParseNumber(value, options.seed);
        } else {
            valid = ParseNumber(value, options.bytesPerSecond);
        }
        if (!valid) {
            error = "'" + std::string(value) + "' is not a valid value for " + std::string(name);
            return std::nullopt;
        }
    }
    error = sim::OptionsProblem(options);
    if (!error.empty()) return std::nullopt;
    return options;
}

int RunSim(std::span<const std::string_view> arguments) {
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            PrintSimHelp();
            return kExitOk;
        }
    }
    std::string error;
    const std::optional<sim::SimulatorOptions> options = ParseSimArguments(arguments, error);
    if (!options) {
        std::fprintf(stderr, "nimbra-cli sim: %s (see nimbra-cli sim --help)\n", error.c_str());
        return kExitUsage;
    }

    // Blocked before the device's thread starts, so that thread inherits the mask and the signals
    // wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previousMask);

    sim::SimulatedDevice device(*options);
    if (!device.Start(error)) {
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        std::fprintf(stderr, "nimbra-cli sim: %s\n", error.c_str());
        return kExitUsage;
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
