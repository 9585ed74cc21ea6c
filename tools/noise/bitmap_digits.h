#pragma once

#include <string_view>

#include "tools/noise/png_file.h"

namespace nimbra::noise {

// Numbers drawn pixel by pixel in a 5 × 7 font, so that the PNG maps need no font library. It knows the
// digits, '-' and '.'; any other character is drawn as a gap.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Whether the glyph of this character sets the pixel at column x and row y of its 5 × 7 box.
bool GlyphPixel(char character, int x, int y);

// Width in pixels of the text drawn, from its first glyph's left edge to its last glyph's right edge.
int TextWidth(std::string_view text);

// Sets the glyphs' pixels with their top-left corner at (left, top); the pixels between them stay.
void DrawText(RgbImage& image, int left, int top, std::string_view text, Rgb colour);

}  // namespace nimbra::noise
