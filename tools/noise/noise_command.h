#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/port_settings.h"

namespace nimbra::cli {

// Recordings to make from a device for the noise report: the idle frames, then the touched ones.
struct LiveRecording {
    PortSettings port;
    double durationSeconds = 10;  // of each part
    std::uint64_t maxFrames = 0;  // of each part, when not 0
    bool touched = false;
    std::string idleFile;
    std::string touchedFile;  // empty unless touched
    bool keepFiles = false;   // the files are the user's (--save), not removed after the report
};

// Why the recordings could not be made, in the user's words, and whether the device was to blame (the
// port, no frames) rather than the recording files or an interrupt.
struct LiveFailure {
    LiveFailure(std::string why, bool device = true) : reason(std::move(why)), deviceFailed(device) {}
    std::string reason;
    bool deviceFailed;
};

// Makes the recordings; what went wrong when they could not be made.
using LiveRecorder = std::function<std::optional<LiveFailure>(const LiveRecording&)>;

// nimbra-cli noise IDLE.dat [--touch TOUCHED.dat] [options], or with --port instead of files, when the
// frames are first recorded by recordLive.
int RunNoise(std::span<const std::string_view> arguments, const LiveRecorder& recordLive);

}  // namespace nimbra::cli
