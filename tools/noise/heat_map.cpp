/*
 * Draws a noise heat map as an RGB image. It holds one coloured square per window node in
 * row-major order, framed marks on chosen nodes, the array's row and column numbers, and a colour
 * scale with value labels beneath it. The layout functions place each part from the margins, the
 * label sizes and the square size. DrawHeatMap and PlaceScaleLabels share the same tick positions.
 * Colours come from the array view's palette through HeatMapColour, and WriteReportFiles builds
 * the CSV and the PNG through their callbacks only when each file is named.
 */
#include "tools/noise/heat_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "palette/cell_colours.h"
#include "tools/noise/bitmap_digits.h"
#include "tools/noise/replacing_file.h"

namespace nimbra::noise {

namespace {

// The array view's shade is |value| × (1001 − colour range) / 255; with this range the shade equals
// the value, so values scaled to -255 .. 255 run from full blue through the palest shades to full red.
constexpr std::int32_t kFullShade = 255;
// 1001 − 746 = 255, so the shade is |value| × 255 / 255, which is the value itself.
constexpr std::int32_t kShadeEqualsValueRange = 1001 - kFullShade;
constexpr Rgb kPaper = kWhite;
// Labels closer than this read as one number.
constexpr int kLabelSpacing = 2 * kGlyphAdvance;

// Draws four bars of the given thickness along the square's inner edges; the centre keeps its fill
// colour.
void Frame(RgbImage& image, int left, int top, int size, int thickness, Rgb colour) {
    image.Fill(left, top, size, thickness, colour);
    image.Fill(left, top + size - thickness, size, thickness, colour);
    image.Fill(left, top, thickness, size, colour);
    image.Fill(left + size - thickness, top, thickness, size, colour);
}

// Non-finite values are ignored, so an infinite or NaN node does not flatten the scale. Unsigned
// maps take the largest value as it is, and empty or all-negative maps give 0.
double LargestMagnitude(const HeatMap& map) {
    double largest = 0;
    for (const double value : map.values)
        if (std::isfinite(value)) largest = std::max(largest, map.signedValues ? std::abs(value) : value);
    return largest;
}

// Three significant digits for the values the maps show (counts and ratios up to a few thousand).
std::string ScaleText(double value, double largest) {
    // Decimals shrink as the scale grows, so largest 42 gives one decimal. Trailing zeros are then
    // trimmed, so 5.0 prints as 5.
    const int decimals = largest >= 100 ? 0 : largest >= 10 ? 1 : 2;
    // Room for the largest double written out in full.
    char digits[std::numeric_limits<double>::max_exponent10 + 8];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return {};
    std::string text(digits, written.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A small negative value that rounds to zero would otherwise print as -0.
    return text == "-0" ? "0" : text;
}

struct PlacedLabel {
    int left = 0;
    std::string text;
};

// Both ends always, inside the scale's ends; the ticks between centred under them where they have
// room and name a value of their own.
std::vector<PlacedLabel> PlaceScaleLabels(const std::vector<std::string>& texts, int scaleLeft,
                                          int scaleWidth) {
    // texts must not be empty. The last label is right-aligned to the scale's end, but it never
    // starts within kLabelSpacing of the first label's right edge.
    const int lastTick = static_cast<int>(texts.size()) - 1;
    const PlacedLabel first{scaleLeft, texts.front()};
    const int firstRight = first.left + TextWidth(first.text);
    const PlacedLabel last{
        std::max(scaleLeft + scaleWidth - TextWidth(texts.back()), firstRight + kLabelSpacing), texts.back()};
    std::vector<PlacedLabel> labels = {first};
    for (int tick = 1; tick < lastTick; ++tick) {
        const std::string& text = texts[static_cast<std::size_t>(tick)];
        // Uses the same spacing as the tick marks DrawHeatMap draws: width 101 with five ticks
        // puts tick 2 at 50 pixels in.
        const int centre = scaleLeft + (scaleWidth - 1) * tick / lastTick;
        const int left = centre - TextWidth(text) / 2;
        const PlacedLabel& before = labels.back();
        const bool room = left >= before.left + TextWidth(before.text) + kLabelSpacing &&
                          left + TextWidth(text) + kLabelSpacing <= last.left;
        // A middle label is dropped when it would crowd its neighbours, or when it repeats the
        // previous or the last text, as happens when rounding makes neighbouring ticks equal.
        if (room && text != before.text && text != last.text) labels.push_back({left, text});
    }
    labels.push_back(last);
    return labels;
}

}  // namespace

Rgb HeatMapColour(double share) {
    // NaN gets the palest shade, and shares beyond ±1 are clamped. A share of 0.5 gives shade 128,
    // and a share of 3 gives full red.
    if (std::isnan(share)) share = 0;
    const auto shade = static_cast<std::int32_t>(std::lround(std::clamp(share, -1.0, 1.0) * kFullShade));
    return ColoursForValue(shade, kShadeEqualsValueRange, false, false).background;
}

int HeatMapSquareLeft(int windowColumn) {
    // Left margin, then the row-label column and a gap, then the squares.
    return kHeatMapMargin + kHeatMapRowLabelWidth + kHeatMapLabelGap + windowColumn * kHeatMapSquare;
}

int HeatMapSquareTop(int windowRow) {
    // Top margin, one glyph line of column labels and a gap, then the squares.
    return kHeatMapMargin + kGlyphHeight + kHeatMapLabelGap + windowRow * kHeatMapSquare;
}

int HeatMapScaleTop(int windowRows) {
    return HeatMapSquareTop(windowRows) + kHeatMapMargin;
}

int HeatMapScaleLabelTop(int windowRows) {
    return HeatMapScaleTop(windowRows) + kHeatMapScaleHeight + kHeatMapTickLength + kHeatMapLabelGap;
}

std::vector<std::string> HeatMapScaleTexts(const HeatMap& map) {
    const double largest = LargestMagnitude(map);
    const double lowest = map.signedValues ? -largest : 0.0;
    std::vector<std::string> texts;
    for (int tick = 0; tick < kHeatMapTicks; ++tick) {
        // Only an odd tick count has a middle tick, and for signed maps that tick is set to
        // exactly 0. Largest 10 with five ticks gives -10, -5, 0, 5, 10.
        const bool middle = 2 * tick == kHeatMapTicks - 1;
        const double value =
            middle && map.signedValues ? 0.0 : lowest + (largest - lowest) * tick / (kHeatMapTicks - 1);
        texts.push_back(ScaleText(value, largest));
    }
    return texts;
}

RgbImage DrawHeatMap(const HeatMap& map) {
    const int columns = map.columns;
    const int rows = map.rows;
    // An empty image is the failure result. It is returned for no nodes, for more than kMaxSide /
    // kHeatMapSquare squares on a side, or for a value count that does not match columns × rows;
    // WriteReportFiles reports it as an error.
    if (columns < 1 || rows < 1 || columns > RgbImage::kMaxSide / kHeatMapSquare ||
        rows > RgbImage::kMaxSide / kHeatMapSquare ||
        map.values.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        return RgbImage(0, 0, kPaper);

    const int mapLeft = HeatMapSquareLeft(0);
    const int mapWidth = columns * kHeatMapSquare;
    const int scaleTop = HeatMapScaleTop(rows);
    const std::vector<PlacedLabel> scaleLabels = PlaceScaleLabels(HeatMapScaleTexts(map), mapLeft, mapWidth);
    // The last scale label may overhang the map, so the image is widened to hold it.
    const int contentRight =
        std::max(mapLeft + mapWidth, scaleLabels.back().left + TextWidth(scaleLabels.back().text));
    RgbImage image(contentRight + kHeatMapMargin, HeatMapScaleLabelTop(rows) + kGlyphHeight + kHeatMapMargin,
                   kPaper);

    const double largest = LargestMagnitude(map);
    // Shares are taken of the largest finite magnitude. With largest 0 every node gets share 0,
    // and unsigned maps clamp negative shares to 0.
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
        // Marks outside the values are skipped; the others are row-major node indices.
        if (node >= map.values.size()) continue;
        const int row = static_cast<int>(node) / columns;
        const int column = static_cast<int>(node) % columns;
        Frame(image, HeatMapSquareLeft(column), HeatMapSquareTop(row), kHeatMapSquare, kHeatMapMarkWidth,
              kHeatMapMarkColour);
    }

    // Rows and columns numbered as the array numbers them, like the report's tables.
    for (int column = 0; column < columns; ++column) {
        const std::string label = std::to_string(map.firstColumn + column);
        DrawText(image, HeatMapSquareLeft(column) + (kHeatMapSquare - TextWidth(label)) / 2, kHeatMapMargin,
                 label, kHeatMapTextColour);
    }
    for (int row = 0; row < rows; ++row) {
        const std::string label = std::to_string(map.firstRow + row);
        DrawText(image, mapLeft - kHeatMapLabelGap - TextWidth(label),
                 HeatMapSquareTop(row) + (kHeatMapSquare - kGlyphHeight) / 2, label, kHeatMapTextColour);
    }

    // The scale runs from its lowest value at the left to the largest at the right.
    const double lowestShare = map.signedValues ? -1.0 : 0.0;
    for (int x = 0; x < mapWidth; ++x) {
        // A map one pixel wide shows only the top colour.
        const double along = mapWidth > 1 ? static_cast<double>(x) / (mapWidth - 1) : 1.0;
        image.Fill(mapLeft + x, scaleTop, 1, kHeatMapScaleHeight,
                   HeatMapColour(lowestShare + along * (1.0 - lowestShare)));
    }
    for (int tick = 0; tick < kHeatMapTicks; ++tick) {
        const int x = mapLeft + (mapWidth - 1) * tick / (kHeatMapTicks - 1);
        image.Fill(x, scaleTop + kHeatMapScaleHeight, 1, kHeatMapTickLength, kHeatMapMarkColour);
    }
    for (const PlacedLabel& label : scaleLabels)
        DrawText(image, label.left, HeatMapScaleLabelTop(rows), label.text, kHeatMapTextColour);
    return image;
}

std::optional<std::string> WriteReportFiles(const std::string& csvFile,
                                            const std::function<std::string()>& csv,
                                            const std::string& pngFile,
                                            const std::function<RgbImage()>& heatMap) {
    if (!csvFile.empty()) {
        // The CSV is written first. The first failure is returned and later files are not
        // attempted, and each callback runs only when its file is named.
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
