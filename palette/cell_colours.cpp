#include "palette/cell_colours.h"

#include "palette/int32_wrap.h"

namespace nimbra {

CellColours ColoursForValue(std::int32_t shown, std::int32_t colorRange, bool whiteMinus, bool invert) {
    // A zero cell is coloured as 1, so that it is never mistaken for a cell without colour.
    const std::int32_t k = shown == 0 ? 1 : shown;
    // The level is a 32-bit product divided by 255; only its low 8 bits colour the cell, so the colour
    // cycles through the shades again every 256 levels.
    const std::uint32_t product =
        Magnitude(k) * static_cast<std::uint32_t>(WrappingSubtract(1001, colorRange));
    const std::int32_t level = static_cast<std::int32_t>(product) / 255;
    const auto shade = static_cast<std::uint8_t>(level);
    const auto fade = static_cast<std::uint8_t>(255 - shade);

    Rgb background;
    if (whiteMinus && k < 0)
        background = invert ? kBlack : kWhite;
    else if (invert)
        background = k > 0 ? Rgb{shade, 0, 0} : Rgb{0, 0, shade};
    else
        background = k > 0 ? Rgb{255, fade, fade} : Rgb{fade, fade, 255};
    return {background, Complement(background)};
}

}  // namespace nimbra
