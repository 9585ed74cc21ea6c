#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "link/replay_source.h"

namespace nimbra {

struct OpenedRecording {
    // Null when the file cannot be played at all; problem then says why, in words for the user.
    std::unique_ptr<ReplaySource> source;
    std::string problem;
    // Set once when the recording plays without its time index (missing, short, damaged, or not the
    // recording's): e.g. "run.dat has no time index: it plays at 12 ms a frame".
    std::string notice;
};

// Opens a recording and its time index (link/recording_index.h) for the player. Reads the index
// instead of the recording where it can, so that opening a long recording is quick; without a usable
// index the recording is scanned for its frames and paced at 12 ms a frame.
OpenedRecording OpenRecording(const std::filesystem::path& file);

}  // namespace nimbra
