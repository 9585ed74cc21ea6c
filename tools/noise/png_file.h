#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "palette/rgb.h"

namespace nimbra::noise {

// An 8-bit RGB picture, row by row from the top, three bytes per pixel.
class RgbImage {
  public:
    // Sizes beyond this are refused: a heat map of the largest array is a few hundred pixels wide.
    static constexpr int kMaxSide = 8192;

    // An empty image when either side is not in 1 .. kMaxSide.
    RgbImage(int width, int height, Rgb background);

    bool Empty() const { return pixels_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Points outside the image are ignored when setting and read as black.
    void Set(int x, int y, Rgb colour);
    void Fill(int left, int top, int width, int height, Rgb colour);
    Rgb At(int x, int y) const;
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// The bytes of a PNG file of the image, compressed by libpng: 8-bit RGB, no interlace. Nothing for an empty
// image, or when libpng fails (it can only run out of memory).
std::optional<std::string> EncodePng(const RgbImage& image);

}  // namespace nimbra::noise
