#include "tools/noise/heat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "palette/cell_colours.h"
#include "tools/noise/replacing_file.h"

namespace nimbra::noise {

namespace {

// The array view's shade is |value| × (1001 − colour range) / 255; with this range the shade equals
// the value, so values scaled to -255 .. 255 run from full blue through the palest shades to full red.
constexpr std::int32_t kFullShade = 255;
constexpr std::int32_t kShadeEqualsValueRange = 1001 - kFullShade;
constexpr Rgb kPaper = kWhite;

void Frame(RgbImage& image, int left, int top, int size, int thickness, Rgb colour) {
    image.Fill(left, top, size, thickness, colour);
    image.Fill(left, top + size - thickness, size, thickness, colour);
    image.Fill(left, top, thickness, size, colour);
    image.Fill(left + size - thickness, top, thickness, size, colour);
}

}  // namespace

Rgb HeatMapColour(double share) {
    if (std::isnan(share)) share = 0;
    const auto shade = static_cast<std::int32_t>(std::lround(std::clamp(share, -1.0, 1.0) * kFullShade));
    return ColoursForValue(shade, kShadeEqualsValueRange, false, false).background;
}

int HeatMapSquareLeft(int windowColumn) {
    return kHeatMapMargin + windowColumn * kHeatMapSquare;
}

int HeatMapSquareTop(int windowRow) {
    return kHeatMapMargin + windowRow * kHeatMapSquare;
}

int HeatMapScaleTop(int windowRows) {
    return HeatMapSquareTop(windowRows) + kHeatMapMargin;
}

RgbImage DrawHeatMap(const HeatMap& map) {
    const int columns = map.columns;
    const int rows = map.rows;
    if (columns < 1 || rows < 1 || columns > RgbImage::kMaxSide / kHeatMapSquare ||
        rows > RgbImage::kMaxSide / kHeatMapSquare ||
        map.values.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        return RgbImage(0, 0, kPaper);

    const int mapWidth = columns * kHeatMapSquare;
    const int scaleTop = HeatMapScaleTop(rows);
    RgbImage image(mapWidth + 2 * kHeatMapMargin,
                   scaleTop + kHeatMapScaleHeight + kHeatMapTickLength + kHeatMapMargin, kPaper);

    double largest = 0;
    for (const double value : map.values)
        if (std::isfinite(value)) largest = std::max(largest, map.signedValues ? std::abs(value) : value);
    const auto shareOf = [&](double value) {
        if (std::isnan(value)) return 0.0;
        const double share = largest > 0 ? value / largest : 0.0;
        return map.signedValues ? share : std::max(share, 0.0);
    };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            image.Fill(HeatMapSquareLeft(column), HeatMapSquareTop(row), kHeatMapSquare, kHeatMapSquare,
                       HeatMapColour(shareOf(map.values[static_cast<std::size_t>(row * columns + column)])));
    for (const std::size_t node : map.marks) {
        if (node >= map.values.size()) continue;
        const int row = static_cast<int>(node) / columns;
        const int column = static_cast<int>(node) % columns;
        Frame(image, HeatMapSquareLeft(column), HeatMapSquareTop(row), kHeatMapSquare, kHeatMapMarkWidth,
              kHeatMapMarkColour);
    }

    // The scale runs from its lowest value at the left to the largest at the right.
    const double lowestShare = map.signedValues ? -1.0 : 0.0;
    for (int x = 0; x < mapWidth; ++x) {
        const double along = mapWidth > 1 ? static_cast<double>(x) / (mapWidth - 1) : 1.0;
        image.Fill(kHeatMapMargin + x, scaleTop, 1, kHeatMapScaleHeight,
                   HeatMapColour(lowestShare + along * (1.0 - lowestShare)));
    }
    for (int tick = 0; tick < kHeatMapTicks; ++tick) {
        const int x = kHeatMapMargin + (mapWidth - 1) * tick / (kHeatMapTicks - 1);
        image.Fill(x, scaleTop + kHeatMapScaleHeight, 1, kHeatMapTickLength, kHeatMapMarkColour);
    }
    return image;
}

std::optional<std::string> WriteReportFiles(const std::string& csvFile,
                                            const std::function<std::string()>& csv,
                                            const std::string& pngFile,
                                            const std::function<RgbImage()>& heatMap) {
    if (!csvFile.empty()) {
        if (auto reason = WriteWholeFile(csvFile, csv())) return reason;
    }
    if (pngFile.empty()) return std::nullopt;
    const RgbImage image = heatMap();
    if (image.Empty()) return "cannot write '" + pngFile + "': the array is too large for a heat map";
    const std::optional<std::string> png = EncodePng(image);
    if (!png) return "cannot write '" + pngFile + "': out of memory while compressing the heat map";
    return WriteWholeFile(pngFile, *png);
}

}  // namespace nimbra::noise
