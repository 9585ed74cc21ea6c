/*
 * Holds a one-bit-per-pixel table of glyphs for the ten digits, minus and point, looks glyphs up
 * by character and sets image pixels from them. GlyphPixel does the bounds check and the bit test.
 * DrawText and TextWidth both step by kGlyphAdvance, so a measured width matches what is drawn.
 */
#include "tools/noise/bitmap_digits.h"

#include <array>
#include <cstdint>

namespace nimbra::noise {

namespace {

// One row per entry, top first; the lowest 5 bits are the pixels, the highest of them at the left.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

constexpr std::array<Glyph, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};
constexpr Glyph kMinus = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
constexpr Glyph kPoint = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
constexpr Glyph kGap = {};

// Any other character maps to kGap, so it still takes an advance but sets no pixel.
const Glyph& GlyphOf(char character) {
    if (character >= '0' && character <= '9') return kDigits[static_cast<std::size_t>(character - '0')];
    if (character == '-') return kMinus;
    if (character == '.') return kPoint;
    return kGap;
}

}  // namespace

bool GlyphPixel(char character, int x, int y) {
    if (x < 0 || y < 0 || x >= kGlyphWidth || y >= kGlyphHeight) return false;
    // Column 0 is bit 4 of the row: x 0 tests (row >> 4) & 1, and x 4 tests the lowest bit.
    return (GlyphOf(character)[static_cast<std::size_t>(y)] >> (kGlyphWidth - 1 - x) & 1) != 0;
}

int TextWidth(std::string_view text) {
    // Each glyph takes kGlyphAdvance (6) pixels, counting the one-pixel space after it. The last
    // space is not counted, so "12" is 2 · 6 − 1 = 11 pixels wide.
    return text.empty() ? 0 : static_cast<int>(text.size()) * kGlyphAdvance - 1;
}

void DrawText(RgbImage& image, int left, int top, std::string_view text, Rgb colour) {
    for (const char character : text) {
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = 0; x < kGlyphWidth; ++x)
                if (GlyphPixel(character, x, y)) image.Set(left + x, top + y, colour);
        // Advances whether or not the character is known, keeping the positions in step with
        // TextWidth.
        left += kGlyphAdvance;
    }
}

}  // namespace nimbra::noise
