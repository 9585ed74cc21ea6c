/*
 * Tests the heat map drawing and PNG output of the noise tools: the PNG encoder is checked by
 * decoding its files with libpng, and the maps are checked by reading single pixels and the drawn
 * labels back out of the image. The noise map colours each node's square by its peak-to-peak
 * noise, or by its SNR once a touched recording is given, and frames the worst nodes; the compare
 * map colours changes in noise from blue through white to red and frames only increases. Labels
 * are read back by matching each glyph box against the bitmap font, which shows that numbers are
 * both placed where expected and drawn in full. The last fixture runs the command itself on a
 * two-frame recording to check the written PNG file.
 */
#include "tools/noise/noise_heat_map.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/bitmap_digits.h"
#include "tools/noise/compare_heat_map.h"
#include "tools/noise/noise_command.h"
#include "tools/noise/png_file.h"
#include "views/array/array_analysis.h"

namespace nimbra::noise {
namespace {

// What libpng gives back from a PNG: its size and its pixels.
struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // three bytes per pixel, row by row from the top
};

// Read back by libpng, which checks every chunk's CRC and the deflate stream; the file must already be
// 8-bit RGB without alpha, so that reading it converts nothing.
DecodedPng Decode(std::string_view png) {
    // Zero-initialising the structure and setting its version is what libpng's simplified reading
    // interface requires before it begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // The file must already be 8-bit RGB; the format is set to RGB afterwards anyway, so the
    // pixels still come out three bytes each when this check fails.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE gives the buffer size for the chosen format with the default row stride, the
    // same stride that a 0 asks for in the call below.
    DecodedPng decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // An empty DecodedPng on failure makes the callers' size and pixel comparisons fail as well.
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << image.message;
        png_image_free(&image);
        return {};
    }
    return decoded;
}

// Each pixel gets a colour from its own position, so pixels that are moved, swapped or dropped
// change the result; past 255 the casts wrap modulo 256.
RgbImage Pattern(int width, int height) {
    RgbImage image(width, height, kWhite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Set(x, y,
                      Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(x * 7 + y)});
    return image;
}

// Sizes of one pixel, an odd width, and a larger image that spans many rows.
TEST(PngFileTest, PixelsDecodeBackExactly) {
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{200, 150}}) {
        const RgbImage image = Pattern(width, height);
        const std::optional<std::string> png = EncodePng(image);
        ASSERT_TRUE(png);
        const DecodedPng decoded = Decode(*png);
        EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(decoded.height, static_cast<std::uint32_t>(height));
        EXPECT_EQ(decoded.pixels, image.Pixels()) << width << " × " << height;
    }
}

// The bytes below were written with uncompressed rows; today's file may compress differently, so
// only the decoded size and pixels are compared.
TEST(PngFileTest, TheSamePixelsAsTheUncompressedFilesWrittenBefore) {
    // The 3 × 2 pattern as the earlier encoder wrote it, its rows in one stored deflate block.
    const std::string_view stored(
        "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02\x00\x00\x00\x12\x16"
        "\xF1"
        "\x4D\x00\x00\x00\x1FIDAT\x78\x01\x01\x14\x00\xEB\xFF\x00\x00\x00\x00\x01\x00\x07\x02\x00\x0E\x00\x00"
        "\x01\x01\x01\x01\x08\x02\x01\x0F\x01\x8B\x00\x37\x9C\x88\x27\x39\x00\x00\x00\x00IEND\xAE\x42\x60"
        "\x82",
        88);
    // The length 88 is given to the view explicitly because the bytes hold zeros, at which a plain
    // C string would end.
    const DecodedPng before = Decode(stored);
    EXPECT_EQ(before.pixels, Pattern(3, 2).Pixels());
    const DecodedPng now = Decode(*EncodePng(Pattern(3, 2)));
    EXPECT_EQ(now.width, before.width);
    EXPECT_EQ(now.height, before.height);
    EXPECT_EQ(now.pixels, before.pixels);
}

// Large one-colour areas, like the maps' squares, must deflate well and still decode to the very
// same pixels.
TEST(PngFileTest, AHeatMapIsCompressedToAFractionOfItsPixels) {
    // Flat squares, as the maps draw them: the earlier encoder stored all 3 × 400 × 300 bytes.
    RgbImage image(400, 300, kWhite);
    // Twelve 24-pixel squares down the diagonal, from (0, 0) to (264, 264), each a different shade
    // of green mixed with full red.
    for (int square = 0; square < 12; ++square)
        image.Fill(square * 24 % 400, square * 24 % 300, 24, 24,
                   Rgb{255, static_cast<std::uint8_t>(square * 20), 0});
    const std::optional<std::string> png = EncodePng(image);
    ASSERT_TRUE(png);
    // 400 × 300 × 3 = 360000 bytes, so the file must be smaller than 18000 bytes.
    EXPECT_LT(png->size(), image.Pixels().size() / 20);
    EXPECT_EQ(Decode(*png).pixels, image.Pixels());
}

// Sizes of zero, negative sizes, a side beyond kMaxSide and a height of 2^30 make an empty image,
// which the encoder refuses.
TEST(PngFileTest, AbsurdSizesAreRefused) {
    for (const auto& [width, height] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-5, 3},
                                        std::pair{RgbImage::kMaxSide + 1, 1}, std::pair{1, 1 << 30}}) {
        const RgbImage image(width, height, kWhite);
        EXPECT_TRUE(image.Empty());
        EXPECT_FALSE(EncodePng(image));
    }
}

// A 3 × 2 window: noise peak-to-peak given per node, row by row.
NoiseReport NoiseOnly(const std::vector<std::int64_t>& noisePp, int columns = 3, int rows = 2) {
    // Node n lands in row n / columns and column n % columns; with 3 columns, node 4 is row 1,
    // column 1.
    NoiseReport report;
    report.geometry.arrayWindowColumns = columns;
    report.geometry.arrayWindowRows = rows;
    for (std::size_t node = 0; node < noisePp.size(); ++node) {
        NodeFigures figures;
        figures.row = static_cast<int>(node) / columns;
        figures.column = static_cast<int>(node) % columns;
        figures.noisePp = noisePp[node];
        report.nodes.push_back(figures);
    }
    return report;
}

// The centre pixel stays clear of any frame drawn round the square's edges.
Rgb SquareCentre(const RgbImage& image, int row, int column) {
    return image.At(HeatMapSquareLeft(column) + kHeatMapSquare / 2,
                    HeatMapSquareTop(row) + kHeatMapSquare / 2);
}

// True when all four edges are drawn in the mark colour, tested at two corners and at the middle
// of each edge.
bool Framed(const RgbImage& image, int row, int column) {
    const int left = HeatMapSquareLeft(column);
    const int top = HeatMapSquareTop(row);
    const int last = kHeatMapSquare - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, last}, std::pair{last / 2, 0},
                               std::pair{0, last / 2}, std::pair{last, last / 2}, std::pair{last / 2, last}})
        if (image.At(left + x, top + y) != kHeatMapMarkColour) return false;
    return true;
}

// The array view's colours at the highest and lowest shade, which the maps must match.
const Rgb kFullColour = ColoursForValue(255, 1001 - 255, false, false).background;
const Rgb kLowColour = ColoursForValue(0, 1001 - 255, false, false).background;

// Values {0, 8, 2, 4, 0, 0}: the largest, 8, gets the full shade, 0 the lowest, and 4 half of it,
// 4 / 8 × 255 = 127.5, coloured as shade 128.
TEST(NoiseHeatMapTest, SquaresFollowTheArrayViewColoursUpToTheLargestNoise) {
    // One square per node and a colour scale with its labels below the last row set the image's
    // size.
    const RgbImage image = DrawNoiseHeatMap(NoiseOnly({0, 8, 2, 4, 0, 0}));
    EXPECT_EQ(image.Width(), HeatMapSquareLeft(3) + kHeatMapMargin);
    EXPECT_EQ(image.Height(), HeatMapScaleLabelTop(2) + kGlyphHeight + kHeatMapMargin);
    EXPECT_EQ(kFullColour, (Rgb{255, 0, 0}));
    EXPECT_EQ(SquareCentre(image, 0, 1), kFullColour);
    EXPECT_EQ(SquareCentre(image, 0, 0), kLowColour);
    // Half the largest noise: the array view's colour of half the full shade.
    EXPECT_EQ(SquareCentre(image, 1, 0), ColoursForValue(128, 1001 - 255, false, false).background);
    // The scale runs from the low colour to full colour under the map.
    const int scaleMiddle = HeatMapScaleTop(2) + kHeatMapScaleHeight / 2;
    // The scale spans the squares' width, from the first square's left edge to just before the
    // fourth square's.
    EXPECT_EQ(image.At(HeatMapSquareLeft(0), scaleMiddle), kLowColour);
    EXPECT_EQ(image.At(HeatMapSquareLeft(3) - 1, scaleMiddle), kFullColour);
}

// With twelve nodes whose noise equals their index, the ten largest, 11 down to 2, are framed,
// noisiest first; node 0 has no noise and is never framed.
TEST(NoiseHeatMapTest, TheTenNoisiestNodesAreFramedAndStillNodesNever) {
    std::vector<std::int64_t> noise(4 * 3);
    for (std::size_t node = 0; node < noise.size(); ++node) noise[node] = static_cast<std::int64_t>(node);
    const NoiseReport report = NoiseOnly(noise, 4, 3);
    // Node 0 is still; node 1 is the 11th noisiest.
    EXPECT_EQ(HeatMapWorstNodes(report), (std::vector<std::size_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    // Each node's frame is checked, so framing the wrong square fails as well as leaving one out.
    const RgbImage image = DrawNoiseHeatMap(report);
    for (std::size_t node = 0; node < noise.size(); ++node)
        EXPECT_EQ(Framed(image, static_cast<int>(node) / 4, static_cast<int>(node) % 4), node >= 2) << node;
    EXPECT_EQ(SquareCentre(image, 2, 3), kFullColour);

    // With no noise anywhere no node is framed.
    EXPECT_TRUE(HeatMapWorstNodes(NoiseOnly({0, 0, 0, 0, 0, 0})).empty());
}

// With touched frames the squares show SNR: no SNR counts as 0, and an infinite SNR takes the
// largest finite one, 40; only nodes under the finger are framed, weakest first.
TEST(NoiseHeatMapTest, WithATouchTheSquaresShowSnrAndTheWorstAreTheWeakestUnderTheFinger) {
    NoiseReport report = NoiseOnly({1, 1, 1, 1, 1, 1});
    // Any touched counts switch the map from noise to SNR.
    report.touched = FrameCounts{};
    const std::vector<std::optional<double>> snr = {
        2.0, 40.0, 25.0, std::nullopt, 0.5, std::numeric_limits<double>::infinity()};
    for (std::size_t node = 0; node < snr.size(); ++node) {
        report.nodes[node].snr = snr[node];
        report.nodes[node].underFinger = node == 1 || node == 2 || node == 5;
    }
    // Node 3 has no SNR and shows 0; node 5's infinity shows as 40.
    EXPECT_EQ(HeatMapValues(report), (std::vector<double>{2.0, 40.0, 25.0, 0.0, 0.5, 40.0}));
    // Under the finger are nodes 1, 2 and 5, whose SNRs 40, 25 and infinity sort as 2, 1, 5.
    EXPECT_EQ(HeatMapWorstNodes(report), (std::vector<std::size_t>{2, 1, 5}));
    const RgbImage image = DrawNoiseHeatMap(report);
    EXPECT_EQ(SquareCentre(image, 0, 1), kFullColour);
    EXPECT_EQ(SquareCentre(image, 1, 2), kFullColour);
    EXPECT_EQ(SquareCentre(image, 1, 0), kLowColour);
    EXPECT_TRUE(Framed(image, 0, 2));
    // Node 4 has the lowest SNR, 0.5, but is not under the finger.
    EXPECT_FALSE(Framed(image, 1, 1));  // the lowest SNR, but away from the finger
}

// Idle frames of a 2 × 2 window of 16-bit samples: node (0, 1) of the window swings by 6, the others by 1
// or not at all.
CompareReport ChangesOnly(const std::vector<std::int64_t>& noisePpChange, int columns, int rows) {
    // Builds a compare report with one change in noise peak-to-peak per node, placed row by row as
    // in NoiseOnly.
    CompareReport report;
    report.geometry.arrayWindowColumns = columns;
    report.geometry.arrayWindowRows = rows;
    for (std::size_t node = 0; node < noisePpChange.size(); ++node) {
        NodeChange change;
        change.row = static_cast<int>(node) / columns;
        change.column = static_cast<int>(node) % columns;
        change.noisePpChange = noisePpChange[node];
        report.nodes.push_back(change);
    }
    return report;
}

// Ten nodes grow louder, so all ten are framed; node 1 grows quieter by as much as the loudest
// grows, so the scale runs from −8 to +8.
TEST(CompareHeatMapTest, MoreNoiseIsRedLessIsBlueAndTheLargestIncreasesAreFramed) {
    // 12 nodes: one unchanged, one quieter by the largest change, ten louder, the largest by 8.
    const CompareReport report = ChangesOnly({0, -8, 8, 4, 1, 1, 1, 1, 1, 1, 1, 2}, 4, 3);
    // Largest increase first: 8, 4, 2, then the seven nodes of +1 in node order.
    EXPECT_EQ(CompareHeatMapMarks(report), (std::vector<std::size_t>{2, 3, 11, 4, 5, 6, 7, 8, 9, 10}));
    const RgbImage image = DrawCompareHeatMap(report);
    // +8 is the top of the scale: full red.
    EXPECT_EQ(SquareCentre(image, 0, 2), kFullColour);
    // +4 is half the scale's upper half, shade 128 as on the noise map.
    EXPECT_EQ(SquareCentre(image, 0, 3), ColoursForValue(128, 1001 - 255, false, false).background);
    // −8 is the bottom of the scale: full blue.
    EXPECT_EQ(SquareCentre(image, 0, 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(SquareCentre(image, 0, 0), kLowColour);
    EXPECT_FALSE(Framed(image, 0, 0));
    EXPECT_FALSE(Framed(image, 0, 1)) << "less noise is never marked";
    EXPECT_TRUE(Framed(image, 2, 3));
    // The scale runs from full blue through white to full red, its middle tick at no change.
    const int scaleMiddle = HeatMapScaleTop(3) + kHeatMapScaleHeight / 2;
    const int scaleWidth = 4 * kHeatMapSquare;
    EXPECT_EQ(image.At(HeatMapSquareLeft(0), scaleMiddle), (Rgb{0, 0, 255}));
    EXPECT_EQ(image.At(HeatMapSquareLeft(0) + scaleWidth - 1, scaleMiddle), kFullColour);
    const Rgb middle = image.At(HeatMapSquareLeft(0) + scaleWidth / 2, scaleMiddle);
    // The very middle may fall a step either side of zero, so it need only be close to white.
    EXPECT_GE(std::min({middle.red, middle.green, middle.blue}), 250) << "nearly white";

    // Changes of zero or less are never marked, so none here.
    EXPECT_TRUE(CompareHeatMapMarks(ChangesOnly({0, -3, 0, 0}, 2, 2)).empty());
}

// Every character the bitmap font draws.
constexpr std::string_view kFontCharacters = "0123456789-.";

// The characters of `count` glyphs drawn in the text colour from (left, top) on, '?' for a box that
// matches no glyph of the font.
std::string ReadText(const RgbImage& image, int left, int top, std::size_t count) {
    // Exact pixel matching: a glyph must set every pixel its bitmap sets and no other in its box,
    // so stray or overlapping ink shows up as '?'.
    std::string text;
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
        // Glyphs follow one another kGlyphAdvance pixels apart.
        const int glyphLeft = left + static_cast<int>(glyph) * kGlyphAdvance;
        const auto matches = [&](char character) {
            for (int y = 0; y < kGlyphHeight; ++y)
                for (int x = 0; x < kGlyphWidth; ++x)
                    if ((image.At(glyphLeft + x, top + y) == kHeatMapTextColour) !=
                        GlyphPixel(character, x, y))
                        return false;
            return true;
        };
        // The first character whose bitmap matches the box.
        const auto found = std::find_if(kFontCharacters.begin(), kFontCharacters.end(), matches);
        text.push_back(found == kFontCharacters.end() ? '?' : *found);
    }
    return text;
}

// Each glyph draws at least one pixel and no two glyphs are alike, so ReadText can tell every
// character apart.
TEST(BitmapDigitsTest, EveryCharacterHasAGlyphOfItsOwn) {
    for (const char a : kFontCharacters) {
        bool anyPixel = false;
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = 0; x < kGlyphWidth; ++x) anyPixel = anyPixel || GlyphPixel(a, x, y);
        EXPECT_TRUE(anyPixel) << a;
        for (const char b : kFontCharacters) {
            if (a == b) continue;
            bool differ = false;
            for (int y = 0; y < kGlyphHeight; ++y)
                for (int x = 0; x < kGlyphWidth; ++x)
                    differ = differ || GlyphPixel(a, x, y) != GlyphPixel(b, x, y);
            EXPECT_TRUE(differ) << a << " and " << b;
        }
    }
    // 40 × 9 pixels leave room for five glyphs with a one-pixel border.
    RgbImage image(40, 9, kWhite);
    DrawText(image, 1, 1, "-12.5", kHeatMapTextColour);
    EXPECT_EQ(ReadText(image, 1, 1, 5), "-12.5");
    // Five glyphs with four one-pixel gaps between them, none after the last.
    EXPECT_EQ(TextWidth("-12.5"), 5 * kGlyphWidth + 4);
    EXPECT_EQ(TextWidth(""), 0);
}

// Labels count from the window's offsets in the array: columns 98, 99 and 100, rows 7 and 8, on
// both kinds of map.
TEST(HeatMapLabelTest, RowsAndColumnsAreNumberedAsTheArrayNumbersThem) {
    NoiseReport noise = NoiseOnly({1, 2, 3, 4, 5, 6});
    noise.geometry.arrayColumnOffset = 98;
    noise.geometry.arrayRowOffset = 7;
    CompareReport changes = ChangesOnly({1, -2, 3, 0, 0, 0}, 3, 2);
    changes.geometry.arrayColumnOffset = 98;
    changes.geometry.arrayRowOffset = 7;
    // The same checks hold for the noise map and the compare map.
    for (const RgbImage& image : {DrawNoiseHeatMap(noise), DrawCompareHeatMap(changes)}) {
        // Column numbers centred above their squares, row numbers ending just left of them.
        for (const auto& [column, label] : {std::pair{0, "98"}, std::pair{1, "99"}, std::pair{2, "100"}}) {
            // A label is centred over its square; "100" is wider than "98", so it starts further
            // left.
            const int left = HeatMapSquareLeft(column) + (kHeatMapSquare - TextWidth(label)) / 2;
            EXPECT_EQ(ReadText(image, left, kHeatMapMargin, std::string_view(label).size()), label);
        }
        // A row label sits vertically centred on its square, ending kHeatMapLabelGap pixels left
        // of the first column.
        for (const auto& [row, label] : {std::pair{0, "7"}, std::pair{1, "8"}}) {
            const int top = HeatMapSquareTop(row) + (kHeatMapSquare - kGlyphHeight) / 2;
            EXPECT_EQ(ReadText(image, HeatMapSquareLeft(0) - kHeatMapLabelGap - TextWidth(label), top, 1),
                      label);
        }
    }
}

// A single row with one square per value.
HeatMap Values(std::vector<double> values, bool signedValues) {
    const int columns = static_cast<int>(values.size());
    return {.columns = columns,
            .rows = 1,
            .values = std::move(values),
            .marks = {},
            .signedValues = signedValues};
}

// The scale is labelled at kHeatMapTicks evenly spaced ticks: from 0 to the largest value for
// plain values, negative ones leaving the range unchanged, and from −m to +m for signed ones,
// where m is the largest size of change.
TEST(HeatMapLabelTest, TheScaleNamesTheValuesAtItsTicks) {
    struct Case {
        const char* name;
        HeatMap map;
        std::vector<std::string> texts;
    };
    // SNR case: 37.5 / 4 = 9.375, 18.75 and 28.125, written to one decimal as 9.4, 18.8 and 28.1.
    const std::vector<Case> cases = {
        {"noise counts", Values({0, 8, 2}, false), {"0", "2", "4", "6", "8"}},
        {"SNR", Values({37.5, 10, 0.5}, false), {"0", "9.4", "18.8", "28.1", "37.5"}},
        {"small values", Values({0.4, 0.1}, false), {"0", "0.1", "0.2", "0.3", "0.4"}},
        {"large values", Values({1200, -50}, false), {"0", "300", "600", "900", "1200"}},
        {"changes either way", Values({-8, 3, 0}, true), {"-8", "-4", "0", "4", "8"}},
        {"nothing changed", Values({0, 0}, true), {"0", "0", "0", "0", "0"}},
    };
    // The texts are checked both as returned and as actually drawn.
    for (const Case& c : cases) {
        EXPECT_EQ(HeatMapScaleTexts(c.map), c.texts) << c.name;
        // Both ends are drawn inside the scale's ends.
        const RgbImage image = DrawHeatMap(c.map);
        // The scale's labels sit below the scale under a single row.
        const int top = HeatMapScaleLabelTop(1);
        EXPECT_EQ(ReadText(image, HeatMapSquareLeft(0), top, c.texts.front().size()), c.texts.front())
            << c.name;
        // The last text ends where the last square ends.
        const int lastLeft = HeatMapSquareLeft(c.map.columns) - TextWidth(c.texts.back());
        EXPECT_EQ(ReadText(image, lastLeft, top, c.texts.back().size()), c.texts.back()) << c.name;
    }
}

// Twelve squares leave room for the inner ticks' labels; a single square does not, and then only
// the two end labels are drawn.
TEST(HeatMapLabelTest, TicksBetweenAreNamedUnderThemWhereThereIsRoom) {
    // The largest value is 8, so the five ticks read 0, 2, 4, 6 and 8.
    const HeatMap map = Values({0, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, false);
    const RgbImage wide = DrawHeatMap(map);
    const int scaleWidth = 12 * kHeatMapSquare;
    for (const auto& [tick, label] : {std::pair{1, "2"}, std::pair{2, "4"}, std::pair{3, "6"}}) {
        // Tick positions divide the scale's pixels from its first to its last evenly; the label is
        // centred on that position.
        const int centre = HeatMapSquareLeft(0) + (scaleWidth - 1) * tick / (kHeatMapTicks - 1);
        EXPECT_EQ(ReadText(wide, centre - TextWidth(label) / 2, HeatMapScaleLabelTop(1), 1), label);
    }
    // One square leaves no room between the ends, whose texts sit side by side, the image widened for them.
    const RgbImage narrow = DrawHeatMap(Values({-12345}, true));
    // A signed value of −12345 gives the ends −12345 and 12345, each wider than the square.
    const int top = HeatMapScaleLabelTop(1);
    EXPECT_EQ(ReadText(narrow, HeatMapSquareLeft(0), top, 6), "-12345");
    // The second label starts two glyph advances after the first one ends.
    const int lastLeft = HeatMapSquareLeft(0) + TextWidth("-12345") + 2 * kGlyphAdvance;
    EXPECT_EQ(ReadText(narrow, lastLeft, top, 5), "12345");
    // The image is widened to fit the second label plus the margin.
    EXPECT_EQ(narrow.Width(), lastLeft + TextWidth("12345") + kHeatMapMargin);
    // Nothing is drawn between the two labels, so the inner ticks' texts are left out.
    for (int x = HeatMapSquareLeft(0) + TextWidth("-12345"); x < lastLeft; ++x)
        for (int y = top; y < top + kGlyphHeight; ++y) EXPECT_EQ(narrow.At(x, y), kWhite) << x << ", " << y;
}

// Labels lie wholly outside the squares and the scale bar, so neither shows any text colour.
TEST(HeatMapLabelTest, LabelsLeaveTheSquaresAndTheScaleTheirColours) {
    // Unframed squares, numbered with the longest labels there are.
    const RgbImage image = DrawHeatMap({.columns = 3,
                                        .rows = 2,
                                        .values = {0, 8, 2, 4, 6, 1},
                                        .marks = {},
                                        .firstRow = 1999,
                                        .firstColumn = 1000});
    // Every pixel of each square equals the square's centre, so no label ink falls on a square;
    // with no marks there are no frames either.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            for (int y = 0; y < kHeatMapSquare; ++y)
                for (int x = 0; x < kHeatMapSquare; ++x)
                    ASSERT_EQ(image.At(HeatMapSquareLeft(column) + x, HeatMapSquareTop(row) + y),
                              SquareCentre(image, row, column))
                        << row << ", " << column;
    // The longest row label still fits left of the squares.
    EXPECT_EQ(ReadText(image, HeatMapSquareLeft(0) - kHeatMapLabelGap - TextWidth("1999"),
                       HeatMapSquareTop(0) + (kHeatMapSquare - kGlyphHeight) / 2, 4),
              "1999");
    // Each of the scale's pixel columns is one colour from top to bottom, so no label ink falls on
    // the bar.
    for (int x = 0; x < 3 * kHeatMapSquare; ++x)
        for (int y = 0; y < kHeatMapScaleHeight; ++y)
            ASSERT_EQ(image.At(HeatMapSquareLeft(0) + x, HeatMapScaleTop(2) + y),
                      image.At(HeatMapSquareLeft(0) + x, HeatMapScaleTop(2)))
                << x << ", " << y;
}

// Runs the noise command on a recording of two frames and asks for a PNG.
class HeatMapCommandTest : public ::testing::Test {
  protected:
    // Geometry(2, 4, 3, 1, 0, 2, 2) matches the export's fields: 16-bit samples of a 4 × 3 array,
    // a 2 × 2 window from column 1, row 0.
    HeatMapCommandTest() {
        std::vector<std::uint8_t> bytes;
        // Node (0, 1) reads 203 then 197, a swing of 6; node (0, 0) swings by 1 and the second row
        // not at all.
        for (const std::vector<std::int32_t>& cells :
             {std::vector<std::int32_t>{100, 203, 300, 400}, std::vector<std::int32_t>{101, 197, 300, 400}}) {
            const std::vector<std::uint8_t> frame =
                EncodeFrame(RecordEncoder().Geometry(2, 4, 3, 1, 0, 2, 2).RawArrayBlock(cells, 2).Take());
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        testing::WriteBytes(idle, bytes);
    }
    // Runs with both outputs captured, so the report stays off the test log; only standard error
    // is kept for the messages.
    int Run(const std::string& png) {
        const std::vector<std::string_view> arguments = {idle, "--png", png};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // RunNoiseOnFiles takes views, which stay valid because idle and png outlive the call.
        const int exitCode = testing::RunNoiseOnFiles(arguments);
        ::testing::internal::GetCapturedStdout();
        // Kept so a failing test can show why the command refused.
        err = ::testing::internal::GetCapturedStderr();
        return exitCode;
    }

    // Declared before idle, whose initialiser reads it; members are initialised in declaration
    // order.
    testing::TempFolder folder;
    std::string idle = (folder / "idle.dat").string();
    std::string err;
};

// The written file decodes to the map of this recording: two squares wide, node (0, 1) at full
// colour and framed, node (1, 1) at the lowest shade.
TEST_F(HeatMapCommandTest, PngFileHoldsTheHeatMapOfTheRecording) {
    const std::string png = (folder / "noise.png").string();
    ASSERT_EQ(Run(png), 0) << err;
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(png);
    const DecodedPng decoded =
        Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Two squares across plus the right margin.
    EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(HeatMapSquareLeft(2) + kHeatMapMargin));
    // Reads one pixel from the decoded bytes, three to a pixel, row by row; at() turns an
    // out-of-range read into an exception rather than a wrong colour.
    const auto pixel = [&](int x, int y) {
        const std::size_t at =
            (static_cast<std::size_t>(y) * decoded.width + static_cast<std::size_t>(x)) * 3;
        return Rgb{decoded.pixels.at(at), decoded.pixels.at(at + 1), decoded.pixels.at(at + 2)};
    };
    const int centre = kHeatMapSquare / 2;
    // A swing of 6 is the largest, so it takes the full colour.
    EXPECT_EQ(pixel(HeatMapSquareLeft(1) + centre, HeatMapSquareTop(0) + centre), kFullColour);
    EXPECT_EQ(pixel(HeatMapSquareLeft(1) + centre, HeatMapSquareTop(1) + centre), kLowColour);
    // The square's top-left corner lies on its frame: node (0, 1) is among the noisiest nodes,
    // since only two nodes swing at all.
    EXPECT_EQ(pixel(HeatMapSquareLeft(1), HeatMapSquareTop(0)), kHeatMapMarkColour);
    // The recording's window starts at the array's column 1.
    RgbImage labels(static_cast<int>(decoded.width), static_cast<int>(decoded.height), kWhite);
    // Copies the decoded pixels into an image so ReadText can read the labels from it.
    for (int y = 0; y < labels.Height(); ++y)
        for (int x = 0; x < labels.Width(); ++x) labels.Set(x, y, pixel(x, y));
    // A one-digit label is centred over its square, which places it (kHeatMapSquare − kGlyphWidth)
    // / 2 pixels in.
    EXPECT_EQ(ReadText(labels, HeatMapSquareLeft(0) + (kHeatMapSquare - kGlyphWidth) / 2, kHeatMapMargin, 1),
              "1");
}

// A PNG path inside a missing folder makes the run unusable and names the path and the system's
// error.
TEST_F(HeatMapCommandTest, APngThatCannotBeWrittenIsUnusableAndLeavesNoFile) {
    const std::string png = (folder / "no-such-folder" / "noise.png").string();
    EXPECT_EQ(Run(png), 2);
    EXPECT_NE(err.find(png), std::string::npos) << err;
    // The operating system's reason for the failed open is passed on.
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    // The command creates no folder for its output.
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // the recording
}

}  // namespace
}  // namespace nimbra::noise
