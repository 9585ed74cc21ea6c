/*
 * Encodes a 32-bit image as a bottom-up BMP file held in memory, and builds the time-stamped name
 * a capture is saved under. EncodeBmp32 checks the arguments and the file size, writes the 54
 * header bytes field by field through PutLittleEndian, then appends the pixel rows in reverse
 * order.
 */
#include "views/channel/bmp_file.h"

#include <limits>

namespace nimbra {
namespace {

constexpr std::size_t kHeaderBytes = 54;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint64_t kBytesPerPixel = 4;

// Little-endian whatever the host's byte order.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
    for (int byte = 0; byte < size; ++byte) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp32(int width, int height, const std::uint32_t* topDownRows,
                                      std::size_t strideWords) {
    // Any bad argument gives an empty vector instead of a file; a stride smaller than the width
    // would make the source rows overlap.
    if (width <= 0 || height <= 0 || topDownRows == nullptr || strideWords < static_cast<std::size_t>(width))
        return {};
    // Computed in 64 bits so it cannot wrap: 40000 × 40000 × 4 is 6.4e9 bytes, which the size
    // check below then turns away.
    const std::uint64_t pixelBytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kBytesPerPixel;
    const std::uint64_t fileBytes = kHeaderBytes + pixelBytes;
    // The file size field has 32 bits.
    if (fileBytes > std::numeric_limits<std::uint32_t>::max()) return {};

    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(fileBytes));
    PutLittleEndian(bytes, 0x4D42, 2);  // "BM"
    PutLittleEndian(bytes, fileBytes, 4);
    PutLittleEndian(bytes, 0, 2);
    PutLittleEndian(bytes, 0, 2);
    // The pixel data begins right after the two headers.
    PutLittleEndian(bytes, kHeaderBytes, 4);
    PutLittleEndian(bytes, kInfoHeaderBytes, 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(height), 4);  // positive: rows bottom-up
    PutLittleEndian(bytes, 1, 2);                                   // planes
    PutLittleEndian(bytes, 32, 2);                                  // bits per pixel
    PutLittleEndian(bytes, 0, 4);                                   // no compression
    // Fits 32 bits, since the whole file already passed the size check.
    PutLittleEndian(bytes, pixelBytes, 4);
    PutLittleEndian(bytes, 0, 4);  // horizontal resolution
    PutLittleEndian(bytes, 0, 4);  // vertical resolution
    PutLittleEndian(bytes, 0, 4);  // colours used
    PutLittleEndian(bytes, 0, 4);  // important colours

    // Reads the source from its last row upward, because a positive height makes the file's first
    // row the bottom of the picture.
    for (int row = height - 1; row >= 0; --row) {
        const std::uint32_t* pixel = topDownRows + static_cast<std::size_t>(row) * strideWords;
        for (int column = 0; column < width; ++column, ++pixel) {
            // The low byte of a 0xAARRGGBB word is blue, then green, then red; the fourth byte is
            // written as 0 whatever the alpha is.
            bytes.push_back(static_cast<std::uint8_t>(*pixel));
            bytes.push_back(static_cast<std::uint8_t>(*pixel >> 8));
            bytes.push_back(static_cast<std::uint8_t>(*pixel >> 16));
            bytes.push_back(0);
        }
    }
    return bytes;
}

std::string CaptureFileName(const std::tm& localTime) {
    char name[64];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty name.
    const std::size_t length = std::strftime(name, sizeof name, "[%y%m%d_%H%M%S].bmp", &localTime);
    return std::string(name, length);
}

}  // namespace nimbra
