#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace nimbra {

// A 32-bit bottom-up BMP of width × height pixels: 54 header bytes (file header and 40-byte info
// header, little-endian), then the rows from the bottom row up, each pixel blue, green, red, 0.
// `topDownRows` holds 0xAARRGGBB words, row after row from the top, `strideWords` apart.
std::vector<std::uint8_t> EncodeBmp32(int width, int height, const std::uint32_t* topDownRows,
                                      std::size_t strideWords);

// The capture's file name for a local time: "[%y%m%d_%H%M%S].bmp".
std::string CaptureFileName(const std::tm& localTime);

}  // namespace nimbra
