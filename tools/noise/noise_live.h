#pragma once

#include <optional>
#include <string>

#include "tools/noise/noise_command.h"

namespace nimbra::cli {

// Records from the device on the port: first the idle panel, after a "hands off" prompt, then, when
// asked, the touched panel once the user has put a finger on it and pressed Enter. The reason, in the
// user's words, when the recordings could not be made or the user interrupted them.
std::optional<LiveFailure> RecordNoiseFromDevice(const LiveRecording& recording);

}  // namespace nimbra::cli
