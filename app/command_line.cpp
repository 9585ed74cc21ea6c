/*
 * Turns the program's arguments into StartupOptions, or into the first reason they cannot be used.
 * ParseCommandLine first looks for help and version anywhere. It then walks the arguments once,
 * matching each name against kOptions and taking its value from after '=' or from the next
 * argument. Take then hands the value to one reader per option, and a bare file stands for --play.
 * After the walk, options that only make sense with another (--pause-after, --at, --speed,
 * --latency-report) are checked against it. CommandLineHelp builds its lists from the same speed,
 * view and baud names the readers accept.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/main_window_logic.h"
#include "app/simulated_port.h"

namespace nimbra {

namespace {

enum class Option {
    Port,
    Protocol,
    Baud,
    Run,
    Play,
    At,
    Speed,
    View,
    Graphs,
    PauseAfter,
    QuitAfter,
    LatencyReport
};

// One entry per option: its spelling, what it sets, and whether a value must come with it.
// ParseCommandLine's once-only flags are indexed by an entry's position in kOptions, not by its
// Option value.
struct KnownOption {
    std::string_view name;
    Option option;
    bool takesValue;
};

constexpr std::array<KnownOption, 12> kOptions = {{
    {"--port", Option::Port, true},
    {"--protocol", Option::Protocol, true},
    {"--baud", Option::Baud, true},
    {"--run", Option::Run, false},
    {"--play", Option::Play, true},
    {"--at", Option::At, true},
    {"--speed", Option::Speed, true},
    {"--view", Option::View, true},
    {"--graphs", Option::Graphs, true},
    {"--pause-after", Option::PauseAfter, true},
    {"--quit-after", Option::QuitAfter, true},
    {"--latency-report", Option::LatencyReport, true},
}};

// Far beyond any measurement, and within what a timer of milliseconds counts.
constexpr double kLongestQuitAfterSeconds = 1'000'000;

// The protocol list's entries by their command-line names, in the list's order.
constexpr std::array<std::string_view, 3> kProtocolOptionNames = {"uart", "i2c10", "i2c7"};
// Keeps the command-line names in step with the protocol list, so each index found here has an
// entry in kProtocolNames.
static_assert(kProtocolOptionNames.size() == kProtocolNames.size());

constexpr std::string_view kSimulatedPortOption = "sim";

// The player's speeds by their command-line names, in ReplaySpeed's order.
constexpr std::array<std::string_view, 7> kSpeedOptionNames = {"0.25", "0.5", "1", "2", "4", "8", "paint"};
// An index into this list converts straight to ReplaySpeed, so the list must hold one name per
// speed up to AsFastAsViewsPaint.
static_assert(kSpeedOptionNames.size() == static_cast<std::size_t>(ReplaySpeed::AsFastAsViewsPaint) + 1);

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

bool IsVersion(std::string_view argument) {
    return argument == "--version";
}

template <typename Names>
std::optional<int> IndexOf(const Names& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<int>(i);
    return std::nullopt;
}

// "a, b or c"
template <typename Names>
std::string Listed(const Names& names, std::string_view lastJoin) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? lastJoin : std::string_view(", ");
        text += names[i];
    }
    return text;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Checked now, so that a mistyped name is reported before any window opens.
// A bare file argument is told apart from --play in what is said about it.
enum class PlayGiven { ByOption, Bare };

// The file is only opened and closed here to prove it can be read; its contents are not looked at.
// On success the path goes into options.playFile and the result is empty. Otherwise the result is
// the message, worded for a bare argument or for --play.
std::string ReadPlayFile(std::string_view value, StartupOptions& options,
                         PlayGiven given = PlayGiven::ByOption) {
    const std::string path(value);
    const bool bare = given == PlayGiven::Bare;
    // is_directory's error is ignored: a path it cannot inspect falls through to fopen, whose
    // errno then names the reason.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return bare ? "cannot play " + Quoted(value) + ": it is a folder"
                    : "--play needs a recording, and " + Quoted(value) + " is a folder";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return (bare ? "cannot play " : "--play cannot open ") + Quoted(value) + ": " + std::strerror(errno);
    std::fclose(file);
    options.playFile = path;
    return {};
}

// A whole number of digits only; false when the text is anything else or too large.
bool ReadDigits(std::string_view text, std::uint64_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first non-digit and fails on empty, signed or overflowing text. So
    // "12x" (end short of the text) and "99999999999999999999" (out of range) both give false.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// FRAME (from 1), or m:ss or m:ss.mmm (one to three digits of the second).
std::optional<StartupOptions::PlayStart> PlayStartOf(std::string_view text) {
    const std::size_t colon = text.find(':');
    std::uint64_t frame = 0;
    if (colon == std::string_view::npos) {
        // Frame 0 is rejected because frames count from 1.
        if (!ReadDigits(text, frame) || frame == 0) return std::nullopt;
        return StartupOptions::PlayStart{false, frame};
    }
    const std::size_t dot = text.find('.', colon);
    const std::string_view secondsText =
        text.substr(colon + 1, dot == std::string_view::npos ? dot : dot - colon - 1);
    std::uint64_t minutes = 0;
    std::uint64_t seconds = 0;
    constexpr std::uint64_t kLongestMinutes = 1'000'000'000;  // far beyond any recording, inside 64 bits
    if (!ReadDigits(text.substr(0, colon), minutes) || minutes > kLongestMinutes || secondsText.size() != 2 ||
        !ReadDigits(secondsText, seconds) || seconds > 59)
        return std::nullopt;
    // Example: "1:05.250" gives (1·60 + 5)·1,000,000 = 65,000,000 here, and the fraction below
    // adds 250,000.
    std::uint64_t microseconds = (minutes * 60 + seconds) * 1'000'000;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        std::uint64_t milliseconds = 0;
        if (fraction.size() > 3 || !ReadDigits(fraction, milliseconds)) return std::nullopt;
        constexpr std::array<std::uint64_t, 4> kMicrosecondsPerDigit = {0, 100'000, 10'000, 1'000};
        // The fraction is scaled by its digit count, so ".5" adds 5 × 100,000 = 500,000 µs and
        // ".25" adds 250,000. An empty fraction has already failed ReadDigits, so entry 0 is never
        // used.
        microseconds += milliseconds * kMicrosecondsPerDigit[fraction.size()];
    }
    return StartupOptions::PlayStart{true, microseconds};
}

// Splits the list at commas and adds each named view once, in order of first mention: "a,b,a" adds
// a, then b. The first unknown name stops the loop with the message, and views named before it
// stay added.
std::string ReadViews(std::string_view list, StartupOptions& options) {
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view name =
            list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const std::optional<int> kind = IndexOf(kViewNames, name);
        if (!kind) {
            return "--view takes " + Listed(kViewNames, " and ") + ", several separated by commas, not " +
                   Quoted(name);
        }
        const auto view = static_cast<ViewKind>(*kind);
        if (std::ranges::find(options.views, view) == options.views.end()) options.views.push_back(view);
        if (comma == std::string_view::npos) return {};
        start = comma + 1;
    }
}

// A channel number from 1 to kGraphChannelCount.
std::optional<int> GraphChannelOf(std::string_view text) {
    std::uint64_t number = 0;
    // The range check also rejects 0 and keeps the cast to int in range.
    if (!ReadDigits(text, number) || number < 1 || number > kGraphChannelCount) return std::nullopt;
    return static_cast<int>(number);
}

// "all", or channel numbers and ranges such as "1,3,5-8". The graphs are the channel view's, so it opens
// too.
std::string ReadGraphs(std::string_view list, StartupOptions& options) {
    // Channels are collected as one flag each first, so overlaps such as "1-4,3" count once and
    // the result comes out ascending.
    std::array<bool, kGraphChannelCount> wanted{};
    if (list == "all") {
        wanted.fill(true);
    } else {
        for (std::size_t start = 0;;) {
            const std::size_t comma = list.find(',', start);
            const std::string_view item =
                list.substr(start, comma == std::string_view::npos ? comma : comma - start);
            const std::size_t dash = item.find('-');
            const std::optional<int> first = GraphChannelOf(item.substr(0, dash));
            // Without a dash, the single number is both ends of the range.
            const std::optional<int> last =
                dash == std::string_view::npos ? first : GraphChannelOf(item.substr(dash + 1));
            // Any one of these rejects the whole list: a reversed range such as "8-5", an empty
            // piece, or a number outside 1 to 32.
            if (!first || !last || *last < *first) {
                return "--graphs takes all, or channel numbers from 1 to " +
                       std::to_string(kGraphChannelCount) +
                       " and ranges such as 5-8, separated by commas, not " + Quoted(item);
            }
            for (int channel = *first; channel <= *last; ++channel) wanted[channel - 1] = true;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    options.graphs.clear();
    // The flags become channels counted from 0: "1,3,5-8" gives 0, 2, 4, 5, 6, 7.
    for (int channel = 0; channel < kGraphChannelCount; ++channel)
        if (wanted[channel]) options.graphs.push_back(channel);
    if (std::ranges::find(options.views, ViewKind::Channel) == options.views.end())
        options.views.push_back(ViewKind::Channel);
    return {};
}

std::string ReadQuitAfter(std::string_view text, StartupOptions& options) {
    double seconds = 0;
    // from_chars also accepts exponents and the words inf and nan, hence the isfinite check. "2.5"
    // gives 2.5 s, while "0", "-1" and "2.5s" are refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(seconds) && seconds > 0 &&
        seconds <= kLongestQuitAfterSeconds) {
        options.quitAfterSeconds = seconds;
        return {};
    }
    return "--quit-after takes a number of seconds above 0 and up to 1000000 (e.g. 30 or 2.5), not " +
           Quoted(text);
}

// Takes one option's value into options; the reason when it cannot be used.
std::string Take(Option option, std::string_view value, StartupOptions& options) {
    // An empty result means the value was taken; otherwise the text is the message for the user.
    // Run ignores value, which ParseCommandLine leaves empty for it.
    switch (option) {
        case Option::Port:
            // "sim" names the simulated device. Any other text is kept as given, whether it is a
            // port list entry or a device path.
            options.port = value == kSimulatedPortOption ? SimulatedPort::kPortName : std::string(value);
            return {};
        case Option::Protocol:
            options.protocolMode = IndexOf(kProtocolOptionNames, value);
            if (options.protocolMode) return {};
            return "--protocol takes " + Listed(kProtocolOptionNames, " or ") + ", not " + Quoted(value);
        case Option::Baud:
            options.baudIndex = IndexOf(kBaudRates, value);
            if (options.baudIndex) return {};
            return "--baud takes one of the baud list's rates, " + Listed(kBaudRates, " or ") + ", not " +
                   Quoted(value);
        case Option::Run:
            options.run = true;
            return {};
        case Option::Play:
            return ReadPlayFile(value, options);
        case Option::At:
            options.playAt = PlayStartOf(value);
            if (options.playAt) return {};
            return "--at takes a frame number counting from 1 (e.g. 250) or a time into the recording as "
                   "m:ss "
                   "or m:ss.mmm (e.g. 1:05 or 1:05.250), not " +
                   Quoted(value);
        case Option::Speed:
            if (const std::optional<int> speed = IndexOf(kSpeedOptionNames, value)) {
                options.playSpeed = static_cast<ReplaySpeed>(*speed);
                return {};
            }
            return "--speed takes " + Listed(kSpeedOptionNames, " or ") +
                   " (as fast as the views paint), not " + Quoted(value);
        case Option::View:
            return ReadViews(value, options);
        case Option::Graphs:
            return ReadGraphs(value, options);
        case Option::PauseAfter: {
            // One day in seconds, 86,400; 0 is accepted.
            constexpr std::uint64_t kLongestPause = 24 * 60 * 60;
            std::uint64_t seconds = 0;
            if (!ReadDigits(value, seconds) || seconds > kLongestPause) {
                return "--pause-after takes whole seconds from 0 to " + std::to_string(kLongestPause) +
                       ", not " + Quoted(value);
            }
            options.pauseAfterSeconds = static_cast<int>(seconds);
            return {};
        }
        case Option::QuitAfter:
            return ReadQuitAfter(value, options);
        case Option::LatencyReport:
            options.latencyReport = std::string(value);
            return {};
    }
    // Reached only for a value outside the enum's listed options.
    return {};
}

}  // namespace

// Help and version are looked for before anything else, so "--bogus -h" still prints help rather
// than an error. The loop ends at the first error. The checks after the loop run only when the
// walk succeeded, and the first one that fails is the one reported.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    if (std::ranges::any_of(arguments, IsHelp)) {
        result.helpWanted = true;
        return result;
    }
    if (std::ranges::any_of(arguments, IsVersion)) {
        result.versionWanted = true;
        return result;
    }
    // One flag per kOptions entry, so each option can be given only once; a bare recording sets
    // --play's flag.
    std::array<bool, kOptions.size()> given{};
    for (std::size_t i = 0; i < arguments.size() && result.error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        // Only the part before '=' is the name: "--port=/dev/pts/3" looks up "--port" and takes
        // "/dev/pts/3" as its value.
        const auto* known = std::ranges::find(kOptions, name, &KnownOption::name);
        const auto* play = std::ranges::find(kOptions, Option::Play, &KnownOption::option);
        bool& playGiven = given[static_cast<std::size_t>(play - kOptions.begin())];
        // A bare file is the recording to play, as a file manager or the desktop entry hands it over.
        if (known == kOptions.end() && !argument.starts_with('-') && !playGiven) {
            playGiven = true;
            result.error = ReadPlayFile(argument, result.options, PlayGiven::Bare);
            continue;
        }
        if (known == kOptions.end()) {
            result.error = argument.starts_with('-') ? "unknown option " + Quoted(name)
                                                     : "unexpected argument " + Quoted(argument);
            break;
        }
        bool& seen = given[static_cast<std::size_t>(known - kOptions.begin())];
        if (seen) {
            result.error = std::string(name) + " is given more than once";
            break;
        }
        seen = true;
        std::string_view value;
        if (equals != std::string_view::npos) {
            // A value after '=' may be empty, as in "--port=", which the needs-a-value check below
            // catches.
            value = argument.substr(equals + 1);
            if (!known->takesValue) {
                result.error = std::string(name) + " takes no value";
                break;
            }
        } else if (known->takesValue && i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
            value = arguments[++i];
        }
        if (known->takesValue && value.empty()) {
            result.error = std::string(name) + " needs a value";
            break;
        }
        // Take's message, if any, ends the loop through the loop's condition.
        result.error = Take(known->option, value, result.options);
    }
    // Combinations are checked only after every argument is read, so their order on the line does
    // not matter.
    if (result.error.empty() && result.options.run && result.options.playFile)
        result.error = "--run and --play cannot be used together: a recording plays only while no run is on";
    const StartupOptions& options = result.options;
    if (result.error.empty() && options.pauseAfterSeconds && !options.run)
        result.error = "--pause-after belongs to --run: it pauses the run started there";
    // When both --at and --speed are given without --play, the message names --at.
    if (result.error.empty() && !options.playFile && (options.playAt || options.playSpeed)) {
        result.error = std::string(options.playAt ? "--at" : "--speed") +
                       " belongs to --play: it says how the recording given there plays";
    }
    if (result.error.empty() && options.latencyReport && !options.quitAfterSeconds)
        result.error = "--latency-report belongs to --quit-after: the report is written as the program quits";
    return result;
}

// The speed line leaves out the last name, paint, which the text describes on its own. With ", "
// as the last join, the list reads "0.25, 0.5, 1, 2, 4, 8".
std::string CommandLineHelp() {
    return "Usage: nimbra [OPTION]... [FILE.dat]\n"
           "\n"
           "Opens the NIMBRA main window. The options make the choices a user would otherwise click, once\n"
           "the window is shown. They hold for this run only and are not saved: the settings file keeps\n"
           "the choices made in the window. A recording FILE.dat given alone is played, as --play plays it.\n"
           "\n"
           "  --port NAME      the port: an entry of the port list (e.g. ttyUSB0), a device path\n"
           "                   (e.g. /dev/ttyUSB0 or /dev/pts/3), or sim for the built-in simulated device\n"
           "  --protocol NAME  uart: the controller streams frames; i2c10 or i2c7: a serial-to-I2C bridge\n"
           "                   board with 10- or 7-bit addressing, polled for the touch points (i2c10) or\n"
           "                   the raw array (i2c7)\n"
           "  --baud RATE      line speed, one of the baud list's rates:\n"
           "                   " +
           Listed(kBaudRates, ", ") +
           "\n"
           "  --run            press RUN\n"
           "  --pause-after S  with --run: press PAUSE S seconds after the run has begun\n"
           "  --play FILE.dat  play back a recording, as the Play button does with the file chosen\n"
           "  --at FRAME|m:ss  with --play: start at that frame, counting from 1 as the player does, or at\n"
           "                   that time into the recording (m:ss or m:ss.mmm, e.g. 1:05.250)\n"
           "  --speed X        with --play: " +
           Listed(std::span(kSpeedOptionNames).first(kSpeedOptionNames.size() - 1), ", ") +
           " times the recorded pace,\n"
           "                   or paint for as fast as the views paint\n"
           "  --view VIEWS     open views: " +
           Listed(kViewNames, ", ") +
           ", several separated by commas\n"
           "                   (a view this build does not have is left closed)\n"
           "  --graphs LIST    open the data view and the graph windows of these channels: all, or\n"
           "                   numbers from 1 to " +
           std::to_string(kGraphChannelCount) +
           " and ranges, separated by commas (e.g. 1,3,5-8)\n"
           "  --quit-after S   end the program after S seconds (e.g. 30 or 2.5), as its close button does\n"
           "  --latency-report FILE\n"
           "                   with --quit-after: as the program ends, write each view's paints per\n"
           "                   second and how old the input its paints showed was (percentiles and\n"
           "                   histogram, in ms) to FILE as JSON\n"
           "  -h, --help       this text\n"
           "  --version        the program's name and version\n"
           "\n"
           "A value can also follow its option after '=', e.g. --port=/dev/pts/3.\n"
           "\n"
           "Exit status: 0 the window was closed, or --quit-after's time was up; 2 a usage error: the "
           "command\n"
           "line cannot be used, or the recording to play cannot be opened (nothing opens then); or the\n"
           "latency report cannot be written.\n";
}

}  // namespace nimbra
