#pragma once

#include <optional>
#include <string>

#include "link/acquisition_state.h"
#include "tools/noise/node_noise.h"

namespace nimbra::noise {

// Feeds every array frame of a recording to the statistics. Returns the reason, in the user's words,
// when the recording gives nothing to measure; name says which recording it is ("idle", "touched").
std::optional<std::string> GatherRecording(const std::string& file, const char* name, NodeNoise& statistics);

// Sample width, window and array size, for messages about recordings that do not fit together.
std::string DescribeGeometry(const ArrayGeometry& geometry);

}  // namespace nimbra::noise
