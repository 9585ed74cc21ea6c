#include "views/channel/bmp_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra {
namespace {

constexpr std::uint32_t kCaptureFileSize = 54 + 400 * 600 * 4;

TEST(EncodeBmp32Test, HeaderOfA400By600Capture) {
    const std::vector<std::uint32_t> pixels(400 * 600, 0xFF204060);
    const std::vector<std::uint8_t> bytes = EncodeBmp32(400, 600, pixels.data(), 400);

    ASSERT_EQ(bytes.size(), kCaptureFileSize);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 54);
    const std::vector<std::uint8_t> expected = {
        'B',  'M',                                                   // signature
        0x36, 0xA6, 0x0E, 0x00,                                      // file size 960054
        0,    0,    0,    0,                                         // reserved
        54,   0,    0,    0,                                         // offset of pixels
        40,   0,    0,    0,                                         // header size
        0x90, 0x01, 0,    0,                                         // width 400
        0x58, 0x02, 0,    0,                                         // height 600
        1,    0,                                                     // planes
        32,   0,                                                     // bits per pixel
        0,    0,    0,    0,                                         // compression
        0x00, 0xA6, 0x0E, 0x00,                                      // image size 960000
        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolutions, colours
    };
    EXPECT_EQ(header, expected);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 58),
              (std::vector<std::uint8_t>{0x60, 0x40, 0x20, 0}));
}

// Rows go bottom-up, each pixel blue, green, red and a zero byte; words past the width in each row of
// the source are not part of the picture.
TEST(EncodeBmp32Test, PixelsBottomRowFirstInBlueGreenRedOrder) {
    const std::uint32_t rows[] = {
        0x00112233, 0xFF445566, 0xDEADBEEF,  //  top row and one word of padding
        0x80778899, 0x00AABBCC, 0xDEADBEEF,  //  bottom row
    };
    const std::vector<std::uint8_t> bytes = EncodeBmp32(2, 2, rows, 3);

    ASSERT_EQ(bytes.size(), 54u + 16u);
    EXPECT_EQ(bytes[2], 54 + 16);
    const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
    const std::vector<std::uint8_t> expected = {
        0x99, 0x88, 0x77, 0, 0xCC, 0xBB, 0xAA, 0,  // bottom row
        0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0,  // top row
    };
    EXPECT_EQ(pixels, expected);
}

struct RefusedCase {
    const char* name;
    int width;
    int height;
    std::size_t strideWords;
};

class EncodeBmp32RefusalTest : public ::testing::TestWithParam<RefusedCase> {};

// Nothing is read from the pixels when the picture is refused.
TEST_P(EncodeBmp32RefusalTest, GivesNoBytes) {
    const RefusedCase& test = GetParam();
    const std::uint32_t pixel = 0;
    EXPECT_TRUE(EncodeBmp32(test.width, test.height, &pixel, test.strideWords).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refused, EncodeBmp32RefusalTest,
    ::testing::Values(RefusedCase{"NoWidth", 0, 10, 10}, RefusedCase{"NoHeight", 10, 0, 10},
                      RefusedCase{"NegativeWidth", -1, 10, 10}, RefusedCase{"NegativeHeight", 10, -600, 10},
                      RefusedCase{"RowsOverlap", 10, 10, 9},
                      // 54 + 32768 × 32768 × 4 does not fit the 32-bit file size.
                      RefusedCase{"FileSizeOverflows", 32768, 32768, 32768},
                      RefusedCase{"LargestSides", 2147483647, 2147483647, 2147483647}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(EncodeBmp32Test, NoPixelsNoPicture) {
    EXPECT_TRUE(EncodeBmp32(2, 2, nullptr, 2).empty());
}

TEST(CaptureFileNameTest, DateAndTimeInBrackets) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 12;
    time.tm_hour = 0;
    time.tm_min = 15;
    time.tm_sec = 30;
    EXPECT_EQ(CaptureFileName(time), "[261212_001530].bmp");
}

}  // namespace
}  // namespace nimbra
