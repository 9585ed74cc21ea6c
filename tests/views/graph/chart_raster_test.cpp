#include "views/graph/chart_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace nimbra {
namespace {

constexpr std::uint32_t kBlank = 0;
constexpr std::uint32_t kInk = 0xFFFF0000;

struct Image {
    Image(int width, int height)
        : width(width), height(height), pixels(static_cast<std::size_t>(width * height)) {}
    PixelCanvas Canvas() { return {pixels.data(), width, height, width}; }
    bool Inked(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] == kInk; }
    int InkedCount() const {
        int count = 0;
        for (std::uint32_t pixel : pixels) count += pixel == kInk ? 1 : 0;
        return count;
    }
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

// The series drawn into the image; returns the offsets it reports having set.
std::vector<std::uint32_t> Rasterize(Image& image, std::vector<ChartPixel> points, bool drawLines) {
    ChartLayout layout;
    layout.points = std::move(points);
    layout.drawLines = drawLines;
    std::vector<std::uint32_t> written;
    RasterizeSeries(image.Canvas(), layout, kInk, written);
    return written;
}

TEST(ChartRasterTest, EachPointIsATwoByTwoSquareEndingOnIt) {
    Image image(20, 20);
    const std::vector<std::uint32_t> written = Rasterize(image, {{5, 5}, {12, 9}}, false);
    EXPECT_EQ(image.InkedCount(), 8);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{4, 4}, {5, 4}, {4, 5}, {5, 5}, {11, 8}, {12, 9}})
        EXPECT_TRUE(image.Inked(x, y)) << x << "," << y;
    EXPECT_EQ(written.size(), 8u);
}

// A line joins its points without gaps: every step along it moves by at most one pixel either way.
TEST(ChartRasterTest, LinesJoinThePointsWithoutGaps) {
    const std::vector<std::pair<ChartPixel, ChartPixel>> segments{
        {{2, 2}, {30, 2}}, {{2, 2}, {2, 30}}, {{2, 2}, {30, 30}}, {{30, 3}, {3, 17}}, {{10, 30}, {14, 1}}};
    for (const auto& [from, to] : segments) {
        Image image(32, 32);
        Rasterize(image, {from, to}, true);
        const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
        const int length = steep ? std::abs(to.y - from.y) : std::abs(to.x - from.x);
        int inkedAlong = 0;
        for (int major = 0; major < 32; ++major) {
            int hits = 0;
            for (int minor = 0; minor < 32; ++minor)
                hits += (steep ? image.Inked(minor, major) : image.Inked(major, minor));
            inkedAlong += hits > 0 ? 1 : 0;
        }
        // Every row (or column) the line crosses holds ink, including those of the end squares.
        EXPECT_EQ(inkedAlong, length + 2) << from.x << "," << from.y << " to " << to.x << "," << to.y;
    }
}

// A line from far outside shows the same pixels as the same line drawn whole on a canvas that holds it.
TEST(ChartRasterTest, ClippedLinesKeepTheirPixels) {
    constexpr int kShift = 1000;
    const std::vector<std::pair<ChartPixel, ChartPixel>> segments{{{-kShift, 7}, {25, 30}},
                                                                  {{25, 30}, {-kShift, 7}},
                                                                  {{10, -kShift}, {20, 35}},
                                                                  {{39, 1}, {-kShift, 39}}};
    for (const auto& [from, to] : segments) {
        Image small(40, 40);
        Rasterize(small, {from, to}, true);
        Image whole(kShift + 40, kShift + 40);
        const ChartPixel shiftedFrom{from.x + kShift, from.y + kShift};
        const ChartPixel shiftedTo{to.x + kShift, to.y + kShift};
        Rasterize(whole, {shiftedFrom, shiftedTo}, true);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(small.Inked(x, y), whole.Inked(x + kShift, y + kShift)) << x << "," << y;
    }
}

// The owner puts back exactly the reported pixels: every inked pixel is reported, and nothing outside the
// canvas is, however far off the points lie.
TEST(ChartRasterTest, ReportsEveryPixelItSetAndNoneOutside) {
    Image image(30, 20);
    const int far = 1 << 20;
    const std::vector<std::uint32_t> written =
        Rasterize(image, {{-far, -far}, {far, far}, {-far, far}, {15, 10}, {29, 0}, {3, 19}}, true);
    EXPECT_TRUE(image.Inked(15, 10));
    std::vector<std::uint32_t> inked;
    for (std::uint32_t offset = 0; offset < image.pixels.size(); ++offset)
        if (image.pixels[offset] == kInk) inked.push_back(offset);
    std::vector<std::uint32_t> reported = written;
    std::sort(reported.begin(), reported.end());
    reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
    EXPECT_EQ(reported, inked);
}

}  // namespace
}  // namespace nimbra
