#pragma once

#include <cstdint>

#include "views/graph/chart_layout.h"

namespace nimbra {

// 32-bit pixels of an image the chart owns, rows `stride` pixels apart.
struct PixelCanvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// The pixels a chart's series covers, clipped to its canvas; empty when right <= left.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    bool Empty() const { return right <= left || bottom <= top; }
};

// Writes the series straight into the pixels: with drawLines a 1-pixel line from each point to the next,
// then a 2 × 2 square whose bottom-right pixel is the point. A few hundred pixels per paint are far cheaper
// set one by one than through a general painter. Points far outside cost no more than points inside.
// Returns the box the series may have touched.
PixelBox RasterizeSeries(const PixelCanvas& canvas, const ChartLayout& layout, std::uint32_t colour);

}  // namespace nimbra
