/*
 * Tests RasteriseCells, which paints a range of GridModel cells from the top-left corner of a
 * PixelRows target. Each cell is filled with its background, its last column and last row of
 * pixels are drawn in the line colour, and a looked-up text mask is blended in, centred and cut at
 * the lines. Canvas adds a margin of untouched words around the target and passes only the target
 * size, along with the full stride, so that a write past the target shows up in the margin.
 * Picture turns the pixels into one letter per colour, so each expected image can be written out
 * as a string.
 */
#include "views/array/array_grid_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace nimbra {
namespace {

constexpr Rgb kLine{192, 192, 192};
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kGreen{0, 200, 0};
constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kGrey{90, 90, 90};
constexpr Rgb kYellow{255, 255, 0};
// The fill value for every word of a canvas; a margin word that no longer holds it was written.
constexpr std::uint32_t kUntouched = 0x12345678;

// Packs a colour as the 0xAARRGGBB word the rasteriser writes, with the alpha byte at FF. kRed
// (200, 0, 0) becomes 0xFFC80000.
std::uint32_t Word(Rgb colour) {
    return 0xFF000000u | static_cast<std::uint32_t>(colour.red) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

GridModel Model(const std::vector<int>& widths, const std::vector<int>& heights) {
    GridModel model;
    model.SetColumnCount(static_cast<int>(widths.size()));
    model.SetRowCount(static_cast<int>(heights.size()));
    for (std::size_t column = 0; column < widths.size(); ++column)
        model.SetColumnWidth(static_cast<int>(column), widths[column]);
    for (std::size_t row = 0; row < heights.size(); ++row)
        model.SetRowHeight(static_cast<int>(row), heights[row]);
    return model;
}

// Pixels with a margin of untouched words right of and below the `width` × `height` target.
struct Canvas {
    // With the default margin of 3, a 9 × 6 target gets a stride of 12 and 9 rows, 108 words in
    // all.
    Canvas(int width, int height, int margin = 3)
        : width(width),
          height(height),
          stride(width + margin),
          words(static_cast<std::size_t>(stride * (height + margin)), kUntouched) {}
    // Only `width` × `height` is handed to the rasteriser; the stride steps over the margin words
    // at the end of each row.
    PixelRows Rows() { return {words.data(), width, height, stride}; }
    std::uint32_t At(int x, int y) const { return words[static_cast<std::size_t>(y * stride + x)]; }
    // Walks every word of the buffer, including the rows below the target, and checks only those
    // outside it.
    bool MarginUntouched() const {
        for (int y = 0; y < static_cast<int>(words.size()) / stride; ++y)
            for (int x = 0; x < stride; ++x)
                if ((x >= width || y >= height) && At(x, y) != kUntouched) return false;
        return true;
    }

    int width;
    int height;
    int stride;
    std::vector<std::uint32_t> words;
};

// The canvas as one letter per pixel, rows separated by '|'; '?' for a colour not in `letters`.
std::string Picture(const Canvas& canvas, const std::map<std::uint32_t, char>& letters) {
    std::string picture;
    for (int y = 0; y < canvas.height; ++y) {
        if (y > 0) picture += '|';
        for (int x = 0; x < canvas.width; ++x) {
            const auto found = letters.find(canvas.At(x, y));
            picture += found == letters.end() ? '?' : found->second;
        }
    }
    return picture;
}

const std::map<std::uint32_t, char> kLetters{{Word(kRed), 'r'},  {Word(kGreen), 'g'}, {Word(kBlue), 'b'},
                                             {Word(kGrey), 'e'}, {Word(kLine), 'L'},  {Word(kYellow), 'Y'}};

// A lookup with no masks, so cells are drawn as background and lines only.
TextMaskLookup NoTexts() {
    return [](const std::string&) -> const TextMask* { return nullptr; };
}

// Column widths 4, 3 and 2 put vertical lines at x = 3, 6 and 8. Row heights 3, 2 and 1 put
// horizontal lines at y = 2, 4 and 5. Row 2 is a single pixel high, so it is nothing but line and
// its blue cell never shows.
TEST(ArrayGridRaster, CellsGetTheirBackgroundAndGridLinesAlongTheirRightAndBottomEdges) {
    GridModel model = Model({4, 3, 2}, {3, 2, 1});
    model.SetItemBackground(0, 0, kRed);
    model.SetItemBackground(0, 1, kGreen);
    model.SetItemBackground(0, 2, kBlue);
    model.SetItemBackground(1, 0, kGrey);
    model.SetItemBackground(1, 1, kRed);
    model.SetItemBackground(1, 2, kGreen);
    model.SetItemBackground(2, 1, kBlue);
    Canvas canvas(9, 6);

    // The first range picks columns and the second picks rows, each as a half-open span: {0, 3}
    // here means 0, 1 and 2.
    RasteriseCells(model, {0, 3}, {0, 3}, kLine, NoTexts(), canvas.Rows());

    EXPECT_EQ(Picture(canvas, kLetters),
              "rrrLggLbL|"
              "rrrLggLbL|"
              "LLLLLLLLL|"
              "eeeLrrLgL|"
              "LLLLLLLLL|"
              "LLLLLLLLL");
    EXPECT_TRUE(canvas.MarginUntouched());
}

TEST(ArrayGridRaster, DrawsOnlyTheCellsAskedForFromTheTargetsCorner) {
    GridModel model = Model({2, 3, 2}, {2, 3});
    model.SetItemBackground(1, 1, kRed);
    model.SetItemBackground(1, 2, kGreen);
    Canvas canvas(5, 3);

    // Columns 1 and 2 of row 1 are drawn starting at the target's (0, 0), not at their place in
    // the model. That is why a 5 × 3 canvas holds exactly a 3-wide red cell and a 2-wide green
    // cell, each with its line.
    RasteriseCells(model, {1, 3}, {1, 2}, kLine, NoTexts(), canvas.Rows());

    EXPECT_EQ(Picture(canvas, kLetters), "rrLgL|rrLgL|LLLLL");
}

TEST(ArrayGridRaster, NothingIsWrittenBeyondTheTarget) {
    GridModel model = Model({5, 5, 5}, {4, 4});
    // The mask reaches 3 pixels left of and 2 above its box, and covers far more than a 5 × 4
    // cell. Every cell carries it at full coverage, so any failure to cut at the cell edges would
    // reach the margin.
    TextMask wide{.textWidth = 30,
                  .textHeight = 20,
                  .left = -3,
                  .top = -2,
                  .width = 40,
                  .height = 30,
                  .coverage = std::vector<std::uint8_t>(40 * 30, 255)};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) model.SetItemText(row, column, "wide");
    // The target ends inside the second column and the first row's grid line.
    Canvas canvas(7, 3);

    RasteriseCells(
        model, {0, 3}, {0, 2}, kLine, [&](const std::string&) { return &wide; }, canvas.Rows());

    EXPECT_TRUE(canvas.MarginUntouched());
}

// The 6 × 5 cell loses its last column and row to lines, which leaves 5 × 4. (5 − 3) / 2 = 1 and
// (4 − 2) / 2 = 1 place the mask. Coverage 255 gives pure yellow and 0 leaves blue. The 128 and 64
// pixels are blends, which Picture shows as '?'.
TEST(ArrayGridRaster, TextIsCentredInsideTheGridLinesBlendedByItsCoverageAndCutAtThem) {
    // Inside the grid lines the cell is 5 × 4 pixels; the 3 × 2 text box goes to (1, 1).
    GridModel model = Model({6, 2}, {5});
    model.SetCellColours(0, 0, kBlue, kYellow);
    model.SetItemText(0, 0, "t");
    model.SetItemBackground(0, 1, kGreen);
    const TextMask mask{.textWidth = 3,
                        .textHeight = 2,
                        .left = 0,
                        .top = 0,
                        .width = 3,
                        .height = 2,
                        .coverage = {255, 128, 0, 0, 255, 64}};
    Canvas canvas(8, 5);

    std::vector<std::string> asked;
    RasteriseCells(
        model, {0, 2}, {0, 1}, kLine,
        [&](const std::string& text) {
            asked.push_back(text);
            return &mask;
        },
        canvas.Rows());

    // The green cell has no text, so the lookup is called only for the cell that has one.
    EXPECT_EQ(asked, std::vector<std::string>{"t"});
    EXPECT_EQ(Picture(canvas, kLetters),
              "bbbbbLgL|"
              "bY?bbLgL|"
              "bbY?bLgL|"
              "bbbbbLgL|"
              "LLLLLLLL");
    const auto expectBlend = [&](int x, int y, int coverage) {
        const std::uint32_t shown = canvas.At(x, y);
        for (const auto& [shift, text, background] :
             {std::tuple{16, kYellow.red, kBlue.red}, std::tuple{8, kYellow.green, kBlue.green},
              std::tuple{0, kYellow.blue, kBlue.blue}}) {
            // The expected value is the coverage-weighted blend, rounded to nearest. For the red
            // channel at coverage 128 that is (255·128 + 127) / 255 = 128. A difference of 1 is
            // allowed for the rasteriser's own rounding.
            const int expected = (text * coverage + background * (255 - coverage) + 127) / 255;
            EXPECT_LE(std::abs(static_cast<int>((shown >> shift) & 0xFF) - expected), 1)
                << "pixel " << x << "," << y << " channel at bit " << shift;
        }
        EXPECT_EQ(shown >> 24, 0xFFu);
    };
    expectBlend(2, 1, 128);
    expectBlend(3, 2, 64);
}

// The cell is 3 × 3 inside its lines and the 9-wide mask is centred on it. Its middle 3 columns,
// all at full coverage, fill the cell in yellow, and red and green stay whole on either side.
TEST(ArrayGridRaster, TextWiderThanItsCellShowsItsMiddleAndLeavesTheNeighboursAlone) {
    GridModel model = Model({4, 4, 4}, {4});
    model.SetItemBackground(0, 0, kRed);
    model.SetCellColours(0, 1, kBlue, kYellow);
    model.SetItemText(0, 1, "wide");
    model.SetItemBackground(0, 2, kGreen);
    const TextMask wide{.textWidth = 9,
                        .textHeight = 3,
                        .left = 0,
                        .top = 0,
                        .width = 9,
                        .height = 3,
                        .coverage = std::vector<std::uint8_t>(27, 255)};
    Canvas canvas(12, 4);

    RasteriseCells(
        model, {0, 3}, {0, 1}, kLine, [&](const std::string&) { return &wide; }, canvas.Rows());

    EXPECT_EQ(Picture(canvas, kLetters),
              "rrrLYYYLgggL|"
              "rrrLYYYLgggL|"
              "rrrLYYYLgggL|"
              "LLLLLLLLLLLL");
}

}  // namespace
}  // namespace nimbra
