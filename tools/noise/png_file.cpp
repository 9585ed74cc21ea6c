#include "tools/noise/png_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace nimbra::noise {

namespace {

constexpr std::size_t kMaxStoredBlock = 65535;

bool InsideLimits(int width, int height) {
    return width >= 1 && height >= 1 && width <= RgbImage::kMaxSide && height <= RgbImage::kMaxSide;
}

std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::string_view bytes) {
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<std::uint8_t>(byte)) % kModulus;
        b = (b + a) % kModulus;
    }
    return (b << 16) | a;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.append(type);
    out.append(data);
    AppendBigEndian(out, Crc32(std::string_view(out).substr(typeStart)));
}

// Every row starts with filter type 0 (none), followed by its pixels.
std::string FilteredRows(const RgbImage& image) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 3;
    std::string rows;
    rows.reserve((rowBytes + 1) * static_cast<std::size_t>(image.Height()));
    const auto* pixels = reinterpret_cast<const char*>(image.Pixels().data());
    for (int y = 0; y < image.Height(); ++y) {
        rows.push_back('\0');
        rows.append(pixels + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
    return rows;
}

std::string StoredZlibStream(std::string_view data) {
    std::string stream;
    stream.push_back(static_cast<char>(0x78));  // deflate, 32 KiB window
    stream.push_back(static_cast<char>(0x01));  // no dictionary, fastest; (0x78 << 8 | 0x01) % 31 == 0
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(kMaxStoredBlock, data.size() - offset);
        const bool last = offset + length == data.size();
        stream.push_back(static_cast<char>(last ? 1 : 0));  // BFINAL, BTYPE 00: stored
        const auto len = static_cast<std::uint16_t>(length);
        const auto nlen = static_cast<std::uint16_t>(~len);
        stream.push_back(static_cast<char>(len & 0xFF));
        stream.push_back(static_cast<char>(len >> 8));
        stream.push_back(static_cast<char>(nlen & 0xFF));
        stream.push_back(static_cast<char>(nlen >> 8));
        stream.append(data.substr(offset, length));
        offset += length;
    } while (offset < data.size());
    AppendBigEndian(stream, Adler32(data));
    return stream;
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
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(image.Width()));
    AppendBigEndian(header, static_cast<std::uint32_t>(image.Height()));
    header.push_back(8);     // bits per sample
    header.push_back(2);     // colour type: RGB
    header.push_back('\0');  // compression: deflate
    header.push_back('\0');  // filter method 0
    header.push_back('\0');  // no interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", StoredZlibStream(FilteredRows(image)));
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace nimbra::noise
