#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/view_kind.h"
#include "link/replay_schedule.h"

namespace nimbra {

// The channels that can have a graph window, numbered from 1 on the command line.
inline constexpr int kGraphChannelCount = 32;

// What the program's command line asks of the main window at start-up: the clicks a user would
// otherwise make. Each choice overrides the saved one for this run only; what is not given stays as
// saved.
struct StartupOptions {
    // A port list entry, a device path, or the simulated device's entry.
    std::optional<std::string> port;
    std::optional<int> protocolMode;  // the protocol list's index
    std::optional<int> baudIndex;     // the baud list's index
    bool run = false;
    // Presses PAUSE that many seconds after the run has begun (--pause-after).
    std::optional<int> pauseAfterSeconds;
    std::optional<std::string> playFile;
    // Where the recording starts to play (--at), and how fast (--speed).
    struct PlayStart {
        bool isTime = false;
        std::uint64_t value = 0; /* frame number from 1, or microseconds */
        bool operator==(const PlayStart&) const = default;
    };
    std::optional<PlayStart> playAt;
    std::optional<ReplaySpeed> playSpeed;
    std::vector<ViewKind> views;  // each once, in the order given
    // The channel view's graph windows to open, by channel counting from 0, each once, ascending.
    std::vector<int> graphs;
    // --quit-after S: the program ends by itself after S seconds, first writing the views' latencies to
    // the --latency-report file when one is given.
    std::optional<double> quitAfterSeconds;
    std::optional<std::string> latencyReport;
    bool operator==(const StartupOptions&) const = default;
};

struct CommandLine {
    StartupOptions options;
    bool helpWanted = false;
    bool versionWanted = false;
    // Why the command line cannot be used, in words for the user; empty when it can.
    std::string error;
};

// Reads the program's arguments (without the program's own name). "--help" or "-h" anywhere asks for
// the help and nothing else; "--version" anywhere asks for the version and nothing else, unless help is
// asked for too. Values follow their option as the next argument or after '='.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

std::string CommandLineHelp();

}  // namespace nimbra
