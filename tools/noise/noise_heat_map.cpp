#include "tools/noise/noise_heat_map.h"

#include <algorithm>
#include <cmath>

#include "views/array/array_analysis.h"

namespace nimbra::noise {

namespace {

// The array view's shade is |value| × (1001 − colour range) / 255; with this range the shade equals
// the value, so values scaled to 0 .. 255 run from the palest shade to full colour at the largest.
constexpr std::int32_t kFullShade = 255;
constexpr std::int32_t kShadeEqualsValueRange = 1001 - kFullShade;
constexpr Rgb kPaper = kWhite;

Rgb ColourOf(double value, double largest) {
    const double share = largest > 0 ? std::clamp(value / largest, 0.0, 1.0) : 0.0;
    const auto shade = static_cast<std::int32_t>(std::lround(share * kFullShade));
    return ColoursForValue(shade, kShadeEqualsValueRange, false, false).background;
}

void Frame(RgbImage& image, int left, int top, int size, int thickness, Rgb colour) {
    image.Fill(left, top, size, thickness, colour);
    image.Fill(left, top + size - thickness, size, thickness, colour);
    image.Fill(left, top, thickness, size, colour);
    image.Fill(left + size - thickness, top, thickness, size, colour);
}

}  // namespace

std::vector<double> HeatMapValues(const NoiseReport& report) {
    std::vector<double> values;
    values.reserve(report.nodes.size());
    if (!report.touched) {
        for (const NodeFigures& node : report.nodes) values.push_back(static_cast<double>(node.noisePp));
        return values;
    }
    double largestFinite = 0;
    for (const NodeFigures& node : report.nodes)
        if (node.snr && std::isfinite(*node.snr)) largestFinite = std::max(largestFinite, *node.snr);
    for (const NodeFigures& node : report.nodes) {
        if (!node.snr)
            values.push_back(0);
        else
            values.push_back(std::isfinite(*node.snr) ? *node.snr : largestFinite);
    }
    return values;
}

std::vector<std::size_t> HeatMapWorstNodes(const NoiseReport& report) {
    std::vector<std::size_t> candidates;
    for (std::size_t node = 0; node < report.nodes.size(); ++node) {
        const NodeFigures& figures = report.nodes[node];
        // A still node is not worth a mark, and SNR is judged only where the finger was.
        const bool candidate =
            report.touched ? figures.underFinger && figures.snr.has_value() : figures.noisePp > 0;
        if (candidate) candidates.push_back(node);
    }
    const std::vector<double> values = HeatMapValues(report);
    const auto worse = [&](std::size_t a, std::size_t b) {
        return report.touched ? values[a] < values[b] : values[a] > values[b];
    };
    std::stable_sort(candidates.begin(), candidates.end(), worse);
    if (candidates.size() > kHeatMapWorstNodes) candidates.resize(kHeatMapWorstNodes);
    return candidates;
}

int HeatMapSquareLeft(int windowColumn) {
    return kHeatMapMargin + windowColumn * kHeatMapSquare;
}

int HeatMapSquareTop(int windowRow) {
    return kHeatMapMargin + windowRow * kHeatMapSquare;
}

int HeatMapScaleTop(const NoiseReport& report) {
    return HeatMapSquareTop(report.geometry.arrayWindowRows) + kHeatMapMargin;
}

RgbImage DrawNoiseHeatMap(const NoiseReport& report) {
    const int columns = report.geometry.arrayWindowColumns;
    const int rows = report.geometry.arrayWindowRows;
    if (columns < 1 || rows < 1 || columns > RgbImage::kMaxSide / kHeatMapSquare ||
        rows > RgbImage::kMaxSide / kHeatMapSquare ||
        report.nodes.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        return RgbImage(0, 0, kPaper);

    const int mapWidth = columns * kHeatMapSquare;
    const int scaleTop = HeatMapScaleTop(report);
    RgbImage image(mapWidth + 2 * kHeatMapMargin,
                   scaleTop + kHeatMapScaleHeight + kHeatMapTickLength + kHeatMapMargin, kPaper);

    const std::vector<double> values = HeatMapValues(report);
    const double largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            image.Fill(HeatMapSquareLeft(column), HeatMapSquareTop(row), kHeatMapSquare, kHeatMapSquare,
                       ColourOf(values[static_cast<std::size_t>(row * columns + column)], largest));
    for (const std::size_t node : HeatMapWorstNodes(report)) {
        const int row = static_cast<int>(node) / columns;
        const int column = static_cast<int>(node) % columns;
        Frame(image, HeatMapSquareLeft(column), HeatMapSquareTop(row), kHeatMapSquare, kHeatMapMarkWidth,
              kHeatMapMarkColour);
    }

    // The scale runs from 0 at the left to the largest value at the right, in the squares' colours.
    for (int x = 0; x < mapWidth; ++x) {
        const double share = mapWidth > 1 ? static_cast<double>(x) / (mapWidth - 1) : 1.0;
        image.Fill(kHeatMapMargin + x, scaleTop, 1, kHeatMapScaleHeight, ColourOf(share, 1.0));
    }
    for (int tick = 0; tick < kHeatMapTicks; ++tick) {
        const int x = kHeatMapMargin + (mapWidth - 1) * tick / (kHeatMapTicks - 1);
        image.Fill(x, scaleTop + kHeatMapScaleHeight, 1, kHeatMapTickLength, kHeatMapMarkColour);
    }
    return image;
}

}  // namespace nimbra::noise
