/*
 * Draws a block of grid cells into a buffer of 0xFFRRGGBB pixels row by row. Each row's first
 * pixel line gets the backgrounds and the vertical grid lines, is copied down the row and gets a
 * horizontal grid line beneath. Each cell's text mask, from the caller's lookup, is then blended
 * over those pixels.
 */
#include "views/array/array_grid_raster.h"

#include <algorithm>

namespace nimbra {

namespace {

// Sets alpha to 0xFF so every pixel written is opaque, with red in bits 16 to 23, green in 8 to 15
// and blue in 0 to 7.
std::uint32_t Opaque(Rgb colour) {
    return 0xFF000000u | static_cast<std::uint32_t>(colour.red) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

// `over` on `under`, both opaque, weighted by `coverage` out of 255: red and blue in one multiplication,
// alpha and green in another, each rounded.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, std::uint32_t coverage) {
    const std::uint32_t rest = 255 - coverage;
    std::uint32_t redBlue = (over & 0xFF00FFu) * coverage + (under & 0xFF00FFu) * rest;
    // Each product is at most 255 × 255 = 65025, so red and blue stay in separate 16-bit halves;
    // adding the value shifted by 8 and 128 per channel, then shifting by 8, divides by 255 with
    // rounding: coverage 255 over a channel of 255 gives (65025 + 254 + 128) >> 8 = 255, and
    // coverage 0 returns `under` unchanged.
    redBlue = ((redBlue + ((redBlue >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    std::uint32_t alphaGreen = ((over >> 8) & 0xFF00FFu) * coverage + ((under >> 8) & 0xFF00FFu) * rest;
    // Alpha and green were shifted down by 8, so the mask 0xFF00FF00 keeps their divided results
    // already back in place without a shift.
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
    return alphaGreen | redBlue;
}

// A cell's pixels inside its grid lines, in target pixels.
struct Inside {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

void BlendText(const TextMask& mask, Rgb colour, const Inside& inside, const PixelRows& target) {
    // For example, inside width 29, text width 15 and mask left 1 give maskLeft = 0 + 7 + 1 = 8; a
    // text wider than the cell gets a negative gap and is cut on both sides by fromX and toX.
    const int maskLeft = inside.left + (inside.width - mask.textWidth) / 2 + mask.left;
    const int maskTop = inside.top + (inside.height - mask.textHeight) / 2 + mask.top;
    const int fromX = std::max(maskLeft, inside.left);
    const int toX = std::min({maskLeft + mask.width, inside.left + inside.width, target.width});
    const int fromY = std::max(maskTop, inside.top);
    const int toY = std::min({maskTop + mask.height, inside.top + inside.height, target.height});
    const std::uint32_t solid = Opaque(colour);
    for (int y = fromY; y < toY; ++y) {
        std::uint32_t* pixels = target.pixels + y * target.stride;
        const std::uint8_t* coverage =
            mask.coverage.data() + static_cast<std::ptrdiff_t>(y - maskTop) * mask.width;
        for (int x = fromX; x < toX; ++x) pixels[x] = Blend(pixels[x], solid, coverage[x - maskLeft]);
    }
}

}  // namespace

void RasteriseCells(const GridModel& model, CellSpan columns, CellSpan rows, Rgb gridLine,
                    const TextMaskLookup& maskFor, PixelRows target) {
    if (target.pixels == nullptr) return;
    const std::uint32_t line = Opaque(gridLine);
    int top = 0;
    for (int row = rows.first; row < rows.end && top < target.height; ++row) {
        const int height = std::max(model.RowHeight(row), 0);
        if (height == 0) continue;
        const int shownHeight = std::min(height, target.height - top);
        std::uint32_t* const firstLine = target.pixels + top * target.stride;

        // The row's first pixel line holds every cell's background and its grid line; the lines above
        // the row's grid line repeat it.
        int left = 0;
        for (int column = columns.first; column < columns.end && left < target.width; ++column) {
            const int width = std::max(model.ColumnWidth(column), 0);
            const int shownWidth = std::min(width, target.width - left);
            std::fill_n(firstLine + left, shownWidth, Opaque(model.Cell(row, column).background));
            // The vertical grid line is the cell's last pixel column, drawn only when the whole
            // cell fits in the target.
            if (shownWidth == width && width > 0) firstLine[left + width - 1] = line;
            left += width;
        }
        const int filledWidth = std::min(left, target.width);
        for (int y = 1; y < std::min(height - 1, shownHeight); ++y)
            std::copy_n(firstLine, filledWidth, firstLine + y * target.stride);
        if (height <= shownHeight) std::fill_n(firstLine + (height - 1) * target.stride, filledWidth, line);

        left = 0;
        for (int column = columns.first; column < columns.end && left < target.width; ++column) {
            const int width = std::max(model.ColumnWidth(column), 0);
            const GridCell& cell = model.Cell(row, column);
            // Cells one pixel wide or high have nothing inside their grid lines; a null mask means
            // the text has no ink.
            if (width > 1 && height > 1 && !cell.text.empty()) {
                if (const TextMask* mask = maskFor(cell.text))
                    BlendText(*mask, cell.textColour, {left, top, width - 1, height - 1}, target);
            }
            left += width;
        }
        top += height;
    }
}

}  // namespace nimbra
