#pragma once

#include <cstdint>

#include "palette/rgb.h"

namespace nimbra {

struct CellColours {
    Rgb background;
    Rgb text;
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

// Background and text colour of a cell inside the device's window that shows `shown`: the array view
// paints its grid with it, and the heat maps of the command line use the same shades.
CellColours ColoursForValue(std::int32_t shown, std::int32_t colorRange, bool whiteMinus, bool invert);

}  // namespace nimbra
