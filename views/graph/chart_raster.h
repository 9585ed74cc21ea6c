#pragma once

#include <cstdint>
#include <vector>

#include "views/graph/chart_layout.h"

namespace nimbra {

// 32-bit pixels of an image the chart owns, rows `stride` pixels apart.
struct PixelCanvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Writes the series straight into the pixels: with drawLines a 1-pixel line from each point to the next,
// then a 2 × 2 square whose bottom-right pixel is the point. A few hundred pixels per paint are far cheaper
// set one by one than through a general painter. Points far outside cost no more than points inside.
// Appends the offset (y · stride + x) of every pixel it sets to `written`, so that the owner can put back
// exactly those pixels before the next paint instead of copying a whole area.
void RasterizeSeries(const PixelCanvas& canvas, const ChartLayout& layout, std::uint32_t colour,
                     std::vector<std::uint32_t>& written);

}  // namespace nimbra
