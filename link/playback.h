#pragma once

#include <chrono>

namespace nimbra::Playback {

// The specified pace of a recording played without its times: a pass every 3 ms takes one byte, and
// a frame with its checksum and end byte takes four passes, so a frame every 12 ms.
inline constexpr std::chrono::milliseconds kPass{3};
inline constexpr int kPassesPerFrame = 4;

}  // namespace nimbra::Playback
