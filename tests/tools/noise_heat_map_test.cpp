#include "tools/noise/noise_heat_map.h"

#include <gtest/gtest.h>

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

std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return value;
}

// Bit by bit, independent of the encoder's table.
std::uint32_t ReferenceCrc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t ReferenceAdler32(std::string_view bytes) {
    std::uint64_t a = 1;
    std::uint64_t b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return static_cast<std::uint32_t>((b << 16) | a);
}

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::string> chunkTypes;
    std::size_t storedBlocks = 0;
    std::string rows;  // each row's filter byte, then its pixels
};

// Reads back what the encoder writes (stored blocks only), checking every length, CRC and checksum.
DecodedPng Decode(std::string_view png) {
    DecodedPng decoded;
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1A\n", 8));
    std::string idat;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian(png, at);
        const std::string_view typeAndData = png.substr(at + 4, 4 + length);
        const std::string type(typeAndData.substr(0, 4));
        EXPECT_EQ(BigEndian(png, at + 8 + length), ReferenceCrc32(typeAndData)) << type;
        decoded.chunkTypes.push_back(type);
        if (type == "IHDR") {
            EXPECT_EQ(length, 13u);
            decoded.width = BigEndian(png, at + 8);
            decoded.height = BigEndian(png, at + 12);
            EXPECT_EQ(typeAndData.substr(12), std::string_view("\x08\x02\x00\x00\x00", 5));
        }
        if (type == "IDAT") idat += typeAndData.substr(4);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(((static_cast<std::uint8_t>(idat.at(0)) << 8) | static_cast<std::uint8_t>(idat.at(1))) % 31, 0);
    std::size_t block = 2;
    bool last = false;
    while (!last) {
        last = (idat.at(block) & 1) != 0;
        EXPECT_EQ(idat.at(block) & 6, 0) << "not a stored block";
        const unsigned len = static_cast<std::uint8_t>(idat.at(block + 1)) |
                             (static_cast<unsigned>(static_cast<std::uint8_t>(idat.at(block + 2))) << 8);
        const unsigned nlen = static_cast<std::uint8_t>(idat.at(block + 3)) |
                              (static_cast<unsigned>(static_cast<std::uint8_t>(idat.at(block + 4))) << 8);
        EXPECT_EQ(len ^ nlen, 0xFFFFu);
        decoded.rows += idat.substr(block + 5, len);
        block += 5 + len;
        ++decoded.storedBlocks;
    }
    EXPECT_EQ(BigEndian(idat, block), ReferenceAdler32(decoded.rows));
    EXPECT_EQ(block + 4, idat.size());
    return decoded;
}

TEST(PngFileTest, PixelsDecodeBackFromValidChunksAndStoredBlocks) {
    // 200 × 150 pixels need more than one stored block of 65535 bytes.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{200, 150}}) {
        RgbImage image(width, height, kWhite);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.Set(x, y,
                          Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                              static_cast<std::uint8_t>(x * 7 + y)});
        const std::optional<std::string> png = EncodePng(image);
        ASSERT_TRUE(png);
        const DecodedPng decoded = Decode(*png);
        EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(decoded.height, static_cast<std::uint32_t>(height));
        EXPECT_EQ(decoded.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        EXPECT_EQ(decoded.storedBlocks, (decoded.rows.size() + 65534) / 65535);
        ASSERT_EQ(decoded.rows.size(), (rowBytes + 1) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const std::size_t rowStart = (rowBytes + 1) * static_cast<std::size_t>(y);
            EXPECT_EQ(decoded.rows[rowStart], '\0');
            const auto* pixels = reinterpret_cast<const char*>(image.Pixels().data());
            EXPECT_EQ(decoded.rows.substr(rowStart + 1, rowBytes),
                      std::string_view(pixels + rowBytes * static_cast<std::size_t>(y), rowBytes));
        }
    }
    EXPECT_GT(EncodePng(RgbImage(200, 150, kWhite))->size(), 0u);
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
    EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(2 * kHeatMapSquare + 2 * kHeatMapMargin));
    const std::size_t rowBytes = decoded.width * 3 + 1;
    const auto pixel = [&](int x, int y) {
        const std::size_t at = rowBytes * static_cast<std::size_t>(y) + 1 + static_cast<std::size_t>(x) * 3;
        return Rgb{static_cast<std::uint8_t>(decoded.rows.at(at)),
                   static_cast<std::uint8_t>(decoded.rows.at(at + 1)),
                   static_cast<std::uint8_t>(decoded.rows.at(at + 2))};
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
