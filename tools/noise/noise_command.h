#pragma once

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
    bool touched = false;
    std::string idleFile;
    std::string touchedFile;  // empty unless touched
    bool keepFiles = false;   // the files are the user's (--save), not removed after the report
};

// Makes the recordings; the reason, in the user's words, when they could not be made.
using LiveRecorder = std::function<std::optional<std::string>(const LiveRecording&)>;

// nimbra-cli noise IDLE.dat [--touch TOUCHED.dat] [options], or with --port instead of files, when the
// frames are first recorded by recordLive.
int RunNoise(std::span<const std::string_view> arguments, const LiveRecorder& recordLive);
void PrintNoiseHelp();

}  // namespace nimbra::cli
