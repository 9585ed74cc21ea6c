#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palette/rgb.h"
#include "views/array/grid_model.h"

namespace nimbra {

// How much of each pixel a text's glyphs cover, 0 (none) to 255 (all), over the smallest box that
// holds every covered pixel. The box is placed relative to the text's own box (its advance wide, a
// line high), which is what gets centred in a cell.
struct TextMask {
    int textWidth = 0;
    int textHeight = 0;
    int left = 0;  // of the covered box, from the text box's top-left corner
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width × height, row by row
};

// 32-bit pixels 0xFFRRGGBB, row by row.
struct PixelRows {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // pixels from the start of one row to the start of the next
};

// Grid columns or rows [first, end).
struct CellSpan {
    int first = 0;
    int end = 0;
};

// The mask of a text, or nothing for a text that shows no ink (empty, or only spaces).
using TextMaskLookup = std::function<const TextMask*(const std::string& text)>;

// Draws the cells of `columns` × `rows` side by side into `target`, whose top-left pixel is the top-left
// pixel of the first cell: each cell is filled with its background, has a grid line along its right and
// bottom edges, and shows its text in its text colour, centred in the part inside the grid lines and cut
// at them. Pixels beyond the target are left out.
void RasteriseCells(const GridModel& model, CellSpan columns, CellSpan rows, Rgb gridLine,
                    const TextMaskLookup& maskFor, PixelRows target);

}  // namespace nimbra
