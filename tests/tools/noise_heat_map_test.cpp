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
#include "tools/noise/compare_heat_map.h"
#include "tools/noise/noise_command.h"
#include "tools/noise/png_file.h"
#include "views/array/array_analysis.h"

namespace nimbra::noise {
namespace {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // three bytes per pixel, row by row from the top
};

// Read back by libpng, which checks every chunk's CRC and the deflate stream; the file must already be
// 8-bit RGB without alpha, so that reading it converts nothing.
DecodedPng Decode(std::string_view png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return {};
    }
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    image.format = PNG_FORMAT_RGB;
    DecodedPng decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << image.message;
        png_image_free(&image);
        return {};
    }
    return decoded;
}

RgbImage Pattern(int width, int height) {
    RgbImage image(width, height, kWhite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Set(x, y,
                      Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(x * 7 + y)});
    return image;
}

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

TEST(PngFileTest, TheSamePixelsAsTheUncompressedFilesWrittenBefore) {
    // The 3 × 2 pattern as the earlier encoder wrote it, its rows in one stored deflate block.
    const std::string_view stored(
        "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02\x00\x00\x00\x12\x16"
        "\xF1"
        "\x4D\x00\x00\x00\x1FIDAT\x78\x01\x01\x14\x00\xEB\xFF\x00\x00\x00\x00\x01\x00\x07\x02\x00\x0E\x00\x00"
        "\x01\x01\x01\x01\x08\x02\x01\x0F\x01\x8B\x00\x37\x9C\x88\x27\x39\x00\x00\x00\x00IEND\xAE\x42\x60"
        "\x82",
        88);
    const DecodedPng before = Decode(stored);
    EXPECT_EQ(before.pixels, Pattern(3, 2).Pixels());
    const DecodedPng now = Decode(*EncodePng(Pattern(3, 2)));
    EXPECT_EQ(now.width, before.width);
    EXPECT_EQ(now.height, before.height);
    EXPECT_EQ(now.pixels, before.pixels);
}

TEST(PngFileTest, AHeatMapIsCompressedToAFractionOfItsPixels) {
    // Flat squares, as the maps draw them: the earlier encoder stored all 3 × 400 × 300 bytes.
    RgbImage image(400, 300, kWhite);
    for (int square = 0; square < 12; ++square)
        image.Fill(square * 24 % 400, square * 24 % 300, 24, 24,
                   Rgb{255, static_cast<std::uint8_t>(square * 20), 0});
    const std::optional<std::string> png = EncodePng(image);
    ASSERT_TRUE(png);
    EXPECT_LT(png->size(), image.Pixels().size() / 20);
    EXPECT_EQ(Decode(*png).pixels, image.Pixels());
}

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

Rgb SquareCentre(const RgbImage& image, int row, int column) {
    return image.At(HeatMapSquareLeft(column) + kHeatMapSquare / 2,
                    HeatMapSquareTop(row) + kHeatMapSquare / 2);
}

bool Framed(const RgbImage& image, int row, int column) {
    const int left = HeatMapSquareLeft(column);
    const int top = HeatMapSquareTop(row);
    const int last = kHeatMapSquare - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, last}, std::pair{last / 2, 0},
                               std::pair{0, last / 2}, std::pair{last, last / 2}, std::pair{last / 2, last}})
        if (image.At(left + x, top + y) != kHeatMapMarkColour) return false;
    return true;
}

const Rgb kFullColour = ColoursForValue(255, 1001 - 255, false, false).background;
const Rgb kLowColour = ColoursForValue(0, 1001 - 255, false, false).background;

TEST(NoiseHeatMapTest, SquaresFollowTheArrayViewColoursUpToTheLargestNoise) {
    const RgbImage image = DrawNoiseHeatMap(NoiseOnly({0, 8, 2, 4, 0, 0}));
    EXPECT_EQ(image.Width(), 3 * kHeatMapSquare + 2 * kHeatMapMargin);
    EXPECT_EQ(image.Height(),
              2 * kHeatMapSquare + 3 * kHeatMapMargin + kHeatMapScaleHeight + kHeatMapTickLength);
    EXPECT_EQ(kFullColour, (Rgb{255, 0, 0}));
    EXPECT_EQ(SquareCentre(image, 0, 1), kFullColour);
    EXPECT_EQ(SquareCentre(image, 0, 0), kLowColour);
    // Half the largest noise: the array view's colour of half the full shade.
    EXPECT_EQ(SquareCentre(image, 1, 0), ColoursForValue(128, 1001 - 255, false, false).background);
    // The scale runs from the low colour to full colour under the map.
    const int scaleMiddle = HeatMapScaleTop(2) + kHeatMapScaleHeight / 2;
    EXPECT_EQ(image.At(kHeatMapMargin, scaleMiddle), kLowColour);
    EXPECT_EQ(image.At(kHeatMapMargin + 3 * kHeatMapSquare - 1, scaleMiddle), kFullColour);
}

TEST(NoiseHeatMapTest, TheTenNoisiestNodesAreFramedAndStillNodesNever) {
    std::vector<std::int64_t> noise(4 * 3);
    for (std::size_t node = 0; node < noise.size(); ++node) noise[node] = static_cast<std::int64_t>(node);
    const NoiseReport report = NoiseOnly(noise, 4, 3);
    // Node 0 is still; node 1 is the 11th noisiest.
    EXPECT_EQ(HeatMapWorstNodes(report), (std::vector<std::size_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    const RgbImage image = DrawNoiseHeatMap(report);
    for (std::size_t node = 0; node < noise.size(); ++node)
        EXPECT_EQ(Framed(image, static_cast<int>(node) / 4, static_cast<int>(node) % 4), node >= 2) << node;
    EXPECT_EQ(SquareCentre(image, 2, 3), kFullColour);

    EXPECT_TRUE(HeatMapWorstNodes(NoiseOnly({0, 0, 0, 0, 0, 0})).empty());
}

TEST(NoiseHeatMapTest, WithATouchTheSquaresShowSnrAndTheWorstAreTheWeakestUnderTheFinger) {
    NoiseReport report = NoiseOnly({1, 1, 1, 1, 1, 1});
    report.touched = FrameCounts{};
    const std::vector<std::optional<double>> snr = {
        2.0, 40.0, 25.0, std::nullopt, 0.5, std::numeric_limits<double>::infinity()};
    for (std::size_t node = 0; node < snr.size(); ++node) {
        report.nodes[node].snr = snr[node];
        report.nodes[node].underFinger = node == 1 || node == 2 || node == 5;
    }
    EXPECT_EQ(HeatMapValues(report), (std::vector<double>{2.0, 40.0, 25.0, 0.0, 0.5, 40.0}));
    EXPECT_EQ(HeatMapWorstNodes(report), (std::vector<std::size_t>{2, 1, 5}));
    const RgbImage image = DrawNoiseHeatMap(report);
    EXPECT_EQ(SquareCentre(image, 0, 1), kFullColour);
    EXPECT_EQ(SquareCentre(image, 1, 2), kFullColour);
    EXPECT_EQ(SquareCentre(image, 1, 0), kLowColour);
    EXPECT_TRUE(Framed(image, 0, 2));
    EXPECT_FALSE(Framed(image, 1, 1));  // the lowest SNR, but away from the finger
}

// Idle frames of a 2 × 2 window of 16-bit samples: node (0, 1) of the window swings by 6, the others by 1
// or not at all.
CompareReport ChangesOnly(const std::vector<std::int64_t>& noisePpChange, int columns, int rows) {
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

TEST(CompareHeatMapTest, MoreNoiseIsRedLessIsBlueAndTheLargestIncreasesAreFramed) {
    // 12 nodes: one unchanged, one quieter by the largest change, ten louder, the largest by 8.
    const CompareReport report = ChangesOnly({0, -8, 8, 4, 1, 1, 1, 1, 1, 1, 1, 2}, 4, 3);
    EXPECT_EQ(CompareHeatMapMarks(report), (std::vector<std::size_t>{2, 3, 11, 4, 5, 6, 7, 8, 9, 10}));
    const RgbImage image = DrawCompareHeatMap(report);
    EXPECT_EQ(SquareCentre(image, 0, 2), kFullColour);
    EXPECT_EQ(SquareCentre(image, 0, 3), ColoursForValue(128, 1001 - 255, false, false).background);
    EXPECT_EQ(SquareCentre(image, 0, 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(SquareCentre(image, 0, 0), kLowColour);
    EXPECT_FALSE(Framed(image, 0, 0));
    EXPECT_FALSE(Framed(image, 0, 1)) << "less noise is never marked";
    EXPECT_TRUE(Framed(image, 2, 3));
    // The scale runs from full blue through white to full red, its middle tick at no change.
    const int scaleMiddle = HeatMapScaleTop(3) + kHeatMapScaleHeight / 2;
    const int scaleWidth = 4 * kHeatMapSquare;
    EXPECT_EQ(image.At(kHeatMapMargin, scaleMiddle), (Rgb{0, 0, 255}));
    EXPECT_EQ(image.At(kHeatMapMargin + scaleWidth - 1, scaleMiddle), kFullColour);
    const Rgb middle = image.At(kHeatMapMargin + scaleWidth / 2, scaleMiddle);
    EXPECT_GE(std::min({middle.red, middle.green, middle.blue}), 250) << "nearly white";

    EXPECT_TRUE(CompareHeatMapMarks(ChangesOnly({0, -3, 0, 0}, 2, 2)).empty());
}

class HeatMapCommandTest : public ::testing::Test {
  protected:
    HeatMapCommandTest() {
        std::vector<std::uint8_t> bytes;
        for (const std::vector<std::int32_t>& cells :
             {std::vector<std::int32_t>{100, 203, 300, 400}, std::vector<std::int32_t>{101, 197, 300, 400}}) {
            const std::vector<std::uint8_t> frame =
                EncodeFrame(RecordEncoder().Geometry(2, 4, 3, 1, 0, 2, 2).RawArrayBlock(cells, 2).Take());
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        testing::WriteBytes(idle, bytes);
    }
    int Run(const std::string& png) {
        const std::vector<std::string_view> arguments = {idle, "--png", png};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int exitCode = testing::RunNoiseOnFiles(arguments);
        ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return exitCode;
    }

    testing::TempFolder folder;
    std::string idle = (folder / "idle.dat").string();
    std::string err;
};

TEST_F(HeatMapCommandTest, PngFileHoldsTheHeatMapOfTheRecording) {
    const std::string png = (folder / "noise.png").string();
    ASSERT_EQ(Run(png), 0) << err;
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(png);
    const DecodedPng decoded =
        Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(HeatMapSquareLeft(2) + kHeatMapMargin));
    const auto pixel = [&](int x, int y) {
        const std::size_t at =
            (static_cast<std::size_t>(y) * decoded.width + static_cast<std::size_t>(x)) * 3;
        return Rgb{decoded.pixels.at(at), decoded.pixels.at(at + 1), decoded.pixels.at(at + 2)};
    };
    const int centre = kHeatMapSquare / 2;
    EXPECT_EQ(pixel(HeatMapSquareLeft(1) + centre, HeatMapSquareTop(0) + centre), kFullColour);
    EXPECT_EQ(pixel(HeatMapSquareLeft(1) + centre, HeatMapSquareTop(1) + centre), kLowColour);
    EXPECT_EQ(pixel(HeatMapSquareLeft(1), HeatMapSquareTop(0)), kHeatMapMarkColour);
}

TEST_F(HeatMapCommandTest, APngThatCannotBeWrittenIsUnusableAndLeavesNoFile) {
    const std::string png = (folder / "no-such-folder" / "noise.png").string();
    EXPECT_EQ(Run(png), 2);
    EXPECT_NE(err.find(png), std::string::npos) << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // the recording
}

}  // namespace
}  // namespace nimbra::noise
