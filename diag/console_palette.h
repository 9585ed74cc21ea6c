#pragma once

#include <cstdint>

namespace nimbra::diag {

struct ConsoleRgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    bool operator==(const ConsoleRgb&) const = default;
};

// The classic console's 16 colours. A character attribute holds the foreground in its low four bits and
// the background in the next four; only the low four bits of index count.
ConsoleRgb ConsolePaletteColour(int index);
ConsoleRgb ConsoleForeground(int attributes);
ConsoleRgb ConsoleBackground(int attributes);

}  // namespace nimbra::diag
