#pragma once

#include <cstdint>

namespace nimbra {

// A touch point in the panel's own units, as a bridge reply (0..65535) or a decoded report gives it.
struct PanelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PanelPoint&, const PanelPoint&) = default;
};

}  // namespace nimbra
