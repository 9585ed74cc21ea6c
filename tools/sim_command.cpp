/*
 * Turns the sim command's arguments into simulator settings and runs the simulated device until a
 * stop signal arrives. SimCommandOptions binds each option to a field of one SimulatorOptions,
 * plus a separate int for the seed. ParseSimArguments parses into those fields and then has the
 * options checked as a whole. RunSim blocks SIGINT and SIGTERM, starts the device, prints its path
 * and waits. The --finger and --noisy-node texts are parsed by hand with std::from_chars, and each
 * text must be used up to its last character.
 */
#include "tools/sim_command.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string>
#include <variant>

#include "tools/command_options.h"
#include "tools/exit_codes.h"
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
void ReadFinger(const std::string& text, sim::SimulatorOptions& options) {
    // Only the exact text "none" turns the finger off; any other text must parse completely as
    // coordinates.
    if (text == "none") {
        options.fingers = sim::FingerPlay::None;
        return;
    }
    int x = 0;
    int y = 0;
    double landsAfter = 0;
    const char* end = text.data() + text.size();
    const auto [afterX, xError] = std::from_chars(text.data(), end, x);
    // The comma must follow x directly; without it y is not parsed and yError is set to
    // invalid_argument, so the check below refuses the text.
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
    // Trailing text is refused as well: with "120,40x", parsing stops at 'x', so afterY is not
    // end.
    if (!comma || yError != std::errc() || afterY != end) {
        CommandOptions::Refuse("--finger takes X,Y, X,Y@SECONDS or none, not '" + text + "'");
    }
    options.fingers = sim::FingerPlay::Fixed;
    // For example, 2.5 seconds becomes 2500000000 ns.
    options.fingerLands =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(landsAfter));
    // Coordinates are clamped to -1..kPanelWidth and -1..kPanelHeight before narrowing, so a value
    // like 100000 cannot wrap in the int16 cast.
    options.fixedFinger = {static_cast<std::int16_t>(std::clamp(x, -1, sim::kPanelWidth)),
                           static_cast<std::int16_t>(std::clamp(y, -1, sim::kPanelHeight)), 0};
}

// "ROW,COLUMN,N": three whole numbers; whether they fit the array is the options' check.
void ReadNoisyNode(const std::string& text, sim::SimulatorOptions& options) {
    int values[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    bool read = true;
    // Each pass after the first needs a ',' exactly where the previous number ended; the loop
    // stops at the first failure.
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
    // "3,7,40" gives row 3, column 7, amplitude 40. "3,7" fails at the missing third field, and
    // "3,7,40,1" leaves text unread, so both are refused. Negative numbers pass this check.
    if (!read || at != end) {
        CommandOptions::Refuse("--noisy-node takes ROW,COLUMN,N, not '" + text + "'");
    }
    options.noisyNode = sim::NoisyNode{.row = values[0], .column = values[1], .amplitude = values[2]};
}

// The handlers in the returned command write through references to options and seed, so both must
// outlive it, as they do in ParseSimArguments.
CommandOptions SimCommandOptions(sim::SimulatorOptions& options, int& seed) {
    CommandOptions command(
        "sim", "Usage: nimbra-cli sim [OPTIONS]",
        "Starts a simulated device on a pseudo-terminal and prints its path (/dev/pts/N) on a line of its\n"
        "own on standard output; open that path as the serial port. Runs until interrupted (Ctrl+C or\n"
        "SIGTERM), then closes the terminal, which the program sees as an unplugged adapter.\n"
        "\n"
        "In UART mode the device is a touch controller: after \"r\" it streams frames with the array\n"
        "geometry, the panel size (800 x 480), a message, then the raw array and touch reports of a looping\n"
        "play of swipes, taps, a pinch and a three-finger touch. Each frame carries its number in a record\n"
        "of type 0xA5. In bridge mode it is the serial-to-I2C bridge board: it answers the bridge commands,\n"
        "the 10-bit addressing read (--protocol i2c10 of monitor and the program) with the touch points\n"
        "and the 7-bit addressing read (--protocol i2c7) with the raw array, each reply as slowly as a\n"
        "real line would carry it at the baud rate the port was opened with (10 bits a byte).",
        "0 stopped by a signal; 2 a usage error, or no pseudo-terminal could be opened.");
    command.Value("--protocol", "uart|bridge",
                  "the kind of device (default uart): bridge answers monitor's and the program's i2c10 "
                  "and i2c7",
                  [&options](const std::string& name) {
                      if (name == "uart") {
                          options.protocol = sim::SimulatorProtocol::Uart;
                      } else if (name == "bridge") {
                          options.protocol = sim::SimulatorProtocol::Bridge;
                      } else {
                          CommandOptions::Refuse("--protocol takes uart or bridge, not '" + name + "'");
                      }
                  });
    command.Integer(
        "--rate", "FPS",
        "frames per second in UART mode, 1 to " + std::to_string(sim::kMaxFramesPerSecond) + " (default 100)",
        1, sim::kMaxFramesPerSecond, options.framesPerSecond);
    command.Integer("--columns", "N", "columns of the sensor array (default 21)", 1, sim::kMaxArraySide,
                    options.columns);
    command.Integer("--rows", "N", "rows of the sensor array (default 13)", 1, sim::kMaxArraySide,
                    options.rows);
    command.Integer("--width", "1|2", "bytes per raw-array sample (default 2)", 1, 2, options.sampleWidth);
    command.Flag("--3d", "3D touch reports, with pressure", options.touch3D);
    // The seed is read as an int limited to 0..INT_MAX, so the later conversion to uint32 keeps
    // its value exactly.
    command.Integer("--seed", "N", "seed of the sensor noise (default 1)", 0, INT_MAX, seed);
    command.Integer("--byte-rate", "N",
                    "UART mode: at most N bytes per second, e.g. 50000 for a 500000-baud line (default: no "
                    "limit; a pseudo-terminal ignores the baud rate)",
                    0, INT_MAX, options.bytesPerSecond);
    command.Integer("--noise", "N",
                    "every raw sample is the baseline plus a whole number drawn evenly from -N to +N "
                    "(default 3 for 8-bit samples, 12 for 16-bit), so an untouched node's peak-to-peak "
                    "noise is 2N",
                    0, INT_MAX, options.noiseAmplitude);
    command.Value("--noisy-node", "ROW,COLUMN,N",
                  "that one node's samples draw from -N to +N instead, as on a panel with a faulty node "
                  "(row and column from 0, as nimbra-cli noise names nodes); every other node reads as it "
                  "would without it",
                  [&options](const std::string& text) { ReadNoisyNode(text, options); });
    command.Value("--finger", "X,Y|X,Y@S|none",
                  "one finger resting at panel point X,Y (0-799, 0-479), or no finger, instead of the "
                  "looping play; with @S it lands S seconds after the device starts: an idle stretch, then "
                  "a touched one (for 'nimbra-cli noise --touch-live')",
                  [&options](const std::string& text) { ReadFinger(text, options); });
    return command;
}

}  // namespace

std::variant<sim::SimulatorOptions, int> ParseSimArguments(std::span<const std::string_view> arguments) {
    sim::SimulatorOptions options;
    int seed = static_cast<int>(options.seed);
    CommandOptions command = SimCommandOptions(options, seed);
    // Parse gives an exit code when it has already ended the run itself, after the help or a
    // reported mistake; otherwise the bound fields are filled.
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    options.seed = static_cast<std::uint32_t>(seed);
    // The option declarations bound each field on its own; OptionsProblem judges the options
    // together, such as whether the noisy node fits the array, and an empty text means no problem.
    const std::string problem = sim::OptionsProblem(options);
    if (!problem.empty()) {
        command.ReportMistake(problem);
        return kExitUsage;
    }
    return options;
}

int RunSim(std::span<const std::string_view> arguments) {
    const auto parsed = ParseSimArguments(arguments);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const sim::SimulatorOptions* options = &std::get<sim::SimulatorOptions>(parsed);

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
        // The caller's mask is restored on this path too, since no sigwait follows.
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        std::fprintf(stderr, "nimbra-cli sim: %s\n", error.c_str());
        return kExitUnusableInput;
    }
    const std::string_view protocol = ProtocolName(options->protocol);
    // The summary goes to standard error so that standard output carries only the path; the sample
    // width in bytes times 8 gives the bits, so a width of 2 prints 16-bit.
    std::fprintf(stderr, "nimbra-cli sim: %.*s device, %d x %d array, %d-bit samples; stop with Ctrl+C\n",
                 static_cast<int>(protocol.size()), protocol.data(), options->columns, options->rows,
                 8 * options->sampleWidth);
    std::printf("%s\n", device.DevicePath().c_str());
    // When stdout is a pipe it is fully buffered, so without this flush a script reading the path
    // would wait until the program exits.
    std::fflush(stdout);

    int received = 0;
    // Returns once SIGINT or SIGTERM is pending; which of the two arrived is not used.
    sigwait(&stopSignals, &received);
    // The device is stopped while the signals are still blocked, so a second Ctrl+C during Stop
    // stays pending until the mask is restored.
    device.Stop();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return kExitOk;
}

}  // namespace nimbra::cli
