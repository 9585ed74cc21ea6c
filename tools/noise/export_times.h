#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nimbra::noise {

// When each frame of a recording arrived, from the time index beside it (link/recording_index.h), for
// the export's time column.
struct ExportTimes {
    // Microseconds since the recording began, one for every frame of the file in order; empty when
    // the export has no time column.
    std::vector<std::uint64_t> microseconds;
    // Why an index beside the recording is not used, in words for the user; empty when it is used or
    // there is none.
    std::string warning;
};

// An index that is damaged or does not hold one entry per frame of the recording gives no times and
// a warning; a recording without one (every recording made before the index existed) gives neither.
ExportTimes ReadExportTimes(const std::filesystem::path& recording);

}  // namespace nimbra::noise
