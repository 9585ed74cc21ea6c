#pragma once

#include <cstdint>
#include <string>

namespace nimbra {

// Settings all graph windows of a channel view share, kept on the GUI thread.
struct GraphSettings {
    std::int32_t graphWidth = 100;
    std::int32_t graphHeight = 100;
    std::int32_t graphDataMin = 0;
    std::int32_t graphDataMax = 65535;
    std::string graphXmaxText = "50";
    std::string graphLimitText = "100";
    // Graph windows open when the newest was made: its tile.
    std::int32_t openGraphCount = 0;
};

}  // namespace nimbra
