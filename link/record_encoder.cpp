/*
 * Appends type-length-value records to one growing payload: each record is a type byte, a two-byte
 * big-endian length and then the value bytes. The builder functions pack touch points, sample
 * blocks, text, geometry and screen size into value bytes and hand them to Record, and each
 * returns the encoder so calls can chain before Payload or Take.
 */
#include "link/record_encoder.h"

namespace nimbra {

namespace {
// High byte first, and only the low 16 bits survive: 0x12345 is written as 0x23, 0x45.
void PutWord(std::vector<std::uint8_t>& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}
std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
}  // namespace

// The length field is the byte count of value alone, not counting the type byte or the length
// itself.
RecordEncoder& RecordEncoder::Record(std::uint8_t type, std::span<const std::uint8_t> value) {
    payload_.push_back(type);
    PutWord(payload_, static_cast<unsigned>(value.size()));
    payload_.insert(payload_.end(), value.begin(), value.end());
    return *this;
}

RecordEncoder& RecordEncoder::TouchReport(std::span<const TouchPoint> points, bool withZ,
                                          std::uint8_t auxByte) {
    // The value starts with the point count and the aux byte, then 4 bytes a point (6 with z): two
    // 2D points make 2 + 8 = 10 value bytes, 13 with the record header.
    std::vector<std::uint8_t> value{static_cast<std::uint8_t>(points.size()), auxByte};
    for (const TouchPoint& point : points) {
        PutWord(value, static_cast<std::uint16_t>(point.x));
        PutWord(value, static_cast<std::uint16_t>(point.y));
        if (withZ) PutWord(value, static_cast<std::uint16_t>(point.z));
    }
    return Record(withZ ? kTouchReport3D : kTouchReport2D, value);
}

RecordEncoder& RecordEncoder::RawArrayBlock(std::span<const std::int32_t> samples, int sampleWidth) {
    std::vector<std::uint8_t> value;
    value.reserve(samples.size() * static_cast<std::size_t>(sampleWidth));
    for (std::int32_t sample : samples) {
        // Any width other than 2 is written as one byte a sample.
        if (sampleWidth == 2) {
            PutWord(value, static_cast<std::uint16_t>(sample));
        } else {
            value.push_back(LowByte(sample));
        }
    }
    return Record(kRawArrayBlock, value);
}

RecordEncoder& RecordEncoder::Message(std::string_view text) {
    std::vector<std::uint8_t> value(text.begin(), text.end());
    // The text goes out with a terminating zero byte, so "hi" is 3 value bytes.
    value.push_back(0);
    return Record(kDeviceMessage, value);
}

RecordEncoder& RecordEncoder::Geometry(int sampleWidth, int columns, int rows) {
    const std::uint8_t value[] = {LowByte(sampleWidth), LowByte(columns), LowByte(rows)};
    return Record(kArrayGeometry, value);
}

RecordEncoder& RecordEncoder::Geometry(int sampleWidth, int columns, int rows, int columnOffset,
                                       int rowOffset, int windowColumns, int windowRows) {
    // The seven-byte form adds the window's offsets and size after the three bytes of the short
    // form.
    const std::uint8_t value[] = {LowByte(sampleWidth),  LowByte(columns),   LowByte(rows),
                                  LowByte(columnOffset), LowByte(rowOffset), LowByte(windowColumns),
                                  LowByte(windowRows)};
    return Record(kArrayGeometry, value);
}

// One code byte, then each size as a big-endian 16-bit word: 5 value bytes.
RecordEncoder& RecordEncoder::ScreenSize(int code, int sizeX, int sizeY) {
    std::vector<std::uint8_t> value{LowByte(code)};
    PutWord(value, static_cast<unsigned>(sizeX));
    PutWord(value, static_cast<unsigned>(sizeY));
    return Record(kScreenSize, value);
}

}  // namespace nimbra
