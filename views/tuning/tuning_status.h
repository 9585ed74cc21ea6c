#pragma once

#include <string>

#include "views/tuning/tuning_model.h"

namespace nimbra::tuning {

// The tuning window's status line: frames taken, how full the noise window is, frames dropped (always
// shown, so a gap in the frames is never silent), the baseline, and in the bridge modes why no frame
// comes.
std::string StatusLine(const TuningSnapshot& snapshot, bool bridgeMode);

}  // namespace nimbra::tuning
