#pragma once

#include <cstdint>
#include <filesystem>

#include "tools/noise/node_limits.h"

namespace nimbra::noise {

// A limits file larger than this is refused unread: a window of 255 × 255 nodes with every quantity
// takes a few megabytes, and a device or a wrong file must not be read without end.
inline constexpr std::uintmax_t kMaxLimitsFileBytes = 64 << 20;

// The limits in a file, or why there are none, naming the file: it cannot be read, or ParseLimits
// refused it (saying where).
LimitsOrError ReadLimitsFile(const std::filesystem::path& file);

}  // namespace nimbra::noise
