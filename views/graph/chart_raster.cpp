#include "views/graph/chart_raster.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace nimbra {
namespace {

struct Pen {
    const PixelCanvas& canvas;
    std::uint32_t colour;
    std::vector<std::uint32_t>& written;

    void Plot(int x, int y) const {
        if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
        const auto offset = static_cast<std::uint32_t>(y * canvas.stride + x);
        canvas.pixels[offset] = colour;
        written.push_back(offset);
    }
};

// A line stepped along its longer axis, the other coordinate rounded half up at each step (Bresenham's
// pixels). Steps outside the canvas along the longer axis are skipped arithmetically, so a line from far
// off the plot costs only the pixels that can show.
void DrawLine(const Pen& pen, ChartPixel from, ChartPixel to) {
    const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
    int major0 = steep ? from.y : from.x;
    int minor0 = steep ? from.x : from.y;
    int major1 = steep ? to.y : to.x;
    int minor1 = steep ? to.x : to.y;
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const std::int64_t run = static_cast<std::int64_t>(major1) - major0;
    const std::int64_t rise = std::abs(static_cast<std::int64_t>(minor1) - minor0);
    const int minorStep = minor1 >= minor0 ? 1 : -1;
    const int majorLimit = steep ? pen.canvas.height : pen.canvas.width;

    const std::int64_t firstStep = std::max<std::int64_t>(0, -static_cast<std::int64_t>(major0));
    const std::int64_t lastStep =
        std::min<std::int64_t>(run, static_cast<std::int64_t>(majorLimit) - 1 - major0);
    if (firstStep > lastStep) return;
    if (run == 0) {
        pen.Plot(from.x, from.y);
        return;
    }
    // minor offset at step k = floor((2·k·rise + run) / (2·run)); kept as quotient and remainder.
    const std::int64_t numerator = 2 * firstStep * rise + run;
    std::int64_t offset = numerator / (2 * run);
    std::int64_t remainder = numerator % (2 * run);
    for (std::int64_t step = firstStep; step <= lastStep; ++step) {
        const int major = static_cast<int>(major0 + step);
        const int minor = static_cast<int>(minor0 + minorStep * offset);
        if (steep)
            pen.Plot(minor, major);
        else
            pen.Plot(major, minor);
        remainder += 2 * rise;
        if (remainder >= 2 * run) {
            remainder -= 2 * run;
            ++offset;
        }
    }
}

void DrawSquare(const Pen& pen, ChartPixel point) {
    for (int y = point.y - 1; y <= point.y; ++y)
        for (int x = point.x - 1; x <= point.x; ++x) pen.Plot(x, y);
}

}  // namespace

void RasterizeSeries(const PixelCanvas& canvas, const ChartLayout& layout, std::uint32_t colour,
                     std::vector<std::uint32_t>& written) {
    const Pen pen{canvas, colour, written};
    const std::vector<ChartPixel>& points = layout.points;
    if (layout.drawLines)
        for (std::size_t i = 1; i < points.size(); ++i) DrawLine(pen, points[i - 1], points[i]);
    for (const ChartPixel& point : points) DrawSquare(pen, point);
}

}  // namespace nimbra
