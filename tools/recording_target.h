#pragma once

#include <optional>
#include <string>

namespace nimbra::cli {

// Why a recording cannot be made at this path, in the user's words; nothing when it looks possible.
// Creates, truncates and changes nothing: the recorder itself creates the file at the first frame, so
// that a run that never gets a frame (a port that does not open, a silent device) leaves an existing
// file as it was. Called before the run to say at once what is wrong, and after a failed open to say
// why.
std::optional<std::string> RecordingTargetProblem(const std::string& file);

}  // namespace nimbra::cli
