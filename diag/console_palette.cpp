#include "diag/console_palette.h"

#include <array>

namespace nimbra::diag {
namespace {

// Bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity; light grey and dark grey break the pattern.
constexpr std::array<ConsoleRgb, 16> kPalette{{
    {0, 0, 0},
    {0, 0, 128},
    {0, 128, 0},
    {0, 128, 128},
    {128, 0, 0},
    {128, 0, 128},
    {128, 128, 0},
    {192, 192, 192},
    {128, 128, 128},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

}  // namespace

ConsoleRgb ConsolePaletteColour(int index) {
    return kPalette[static_cast<unsigned>(index) & 0x0Fu];
}

ConsoleRgb ConsoleForeground(int attributes) {
    return ConsolePaletteColour(attributes);
}

ConsoleRgb ConsoleBackground(int attributes) {
    return ConsolePaletteColour(attributes >> 4);
}

}  // namespace nimbra::diag
