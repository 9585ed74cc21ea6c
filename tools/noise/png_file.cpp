#include "tools/noise/png_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>

namespace nimbra::noise {

namespace {

bool InsideLimits(int width, int height) {
    return width >= 1 && height >= 1 && width <= RgbImage::kMaxSide && height <= RgbImage::kMaxSide;
}

// libpng reports a failure by calling this, which must not return: it jumps back to the setjmp in
// CompressInto. Nothing is printed; the caller only learns that there is no PNG.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// Appends what libpng writes to the string given to png_set_write_fn. An exception must not pass
// through libpng's C frames, so a failed append becomes a libpng error once the catch has ended.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    bool appended = true;
    try {
        static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        appended = false;
    }
    if (!appended) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// Owns libpng's write state so that it is freed however the encoding ends.
class PngWriteState {
  public:
    PngWriteState()
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, IgnorePngWarning)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~PngWriteState() { png_destroy_write_struct(&png_, &info_); }
    PngWriteState(const PngWriteState&) = delete;
    PngWriteState& operator=(const PngWriteState&) = delete;

    bool Usable() const { return png_ != nullptr && info_ != nullptr; }
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

// The longjmp of a libpng error lands here; this function holds nothing that needs destroying, so
// jumping over the frames between is safe. The row pointers and the output belong to the caller.
bool CompressInto(const PngWriteState& state, const RgbImage& image, png_bytepp rows, std::string& out) {
    png_structp png = state.Png();
    png_infop info = state.Info();
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, &out, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The maps are a few hundred pixels of flat colour: the strongest compression costs nothing noticeable.
    png_set_compression_level(png, 9);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

RgbImage::RgbImage(int width, int height, Rgb background) {
    if (!InsideLimits(width, height)) return;
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    Fill(0, 0, width, height, background);
}

void RgbImage::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    pixels_[at] = colour.red;
    pixels_[at + 1] = colour.green;
    pixels_[at + 2] = colour.blue;
}

void RgbImage::Fill(int left, int top, int width, int height, Rgb colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, width_); ++x) Set(x, y, colour);
}

Rgb RgbImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

std::optional<std::string> EncodePng(const RgbImage& image) {
    if (image.Empty()) return std::nullopt;
    const PngWriteState state;
    if (!state.Usable()) return std::nullopt;
    // libpng takes the rows as non-const pointers but only reads them.
    auto* pixels = const_cast<png_byte*>(image.Pixels().data());
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 3;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height()));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels + rowBytes * y;
    std::string png;
    if (!CompressInto(state, image, rows.data(), png)) return std::nullopt;
    return png;
}

}  // namespace nimbra::noise
