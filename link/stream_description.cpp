/*
 * Keeps the latest geometry and screen-size records from frames that pass every check, so they can
 * be replayed as one frame. Note walks the payload's records (a type byte, a big-endian two-byte
 * length, then the value) and stores the two kinds it keeps through KeepRecord, a later frame
 * replacing an earlier record; Frame joins them, geometry first, and encodes them.
 */
#include "link/stream_description.h"

#include "link/frame_decoder.h"
#include "link/frame_format.h"

namespace nimbra {

namespace {

// The value bytes the decoder reads from a record: bytes past the payload read as zero.
void KeepRecord(std::vector<std::uint8_t>& record, std::uint8_t type, std::span<const std::uint8_t> payload,
                std::size_t value, std::size_t valueBytes) {
    // The stored length is the count actually kept, not the one received: a geometry value of
    // length 6 is stored with length 5.
    record.assign({type, static_cast<std::uint8_t>(valueBytes >> 8), static_cast<std::uint8_t>(valueBytes)});
    // Bytes past the payload read as zero: with 10 payload bytes, value at 8 and 5 bytes, the
    // record keeps payload[8], payload[9], 0, 0, 0.
    for (std::size_t at = value; at < value + valueBytes; ++at)
        record.push_back(at < payload.size() ? payload[at] : 0);
}

// The geometry record's optional bytes come in steps; the decoder reads 3, 5 or 7 of them.
std::size_t GeometryBytesRead(std::size_t length) {
    if (length >= 7) return 7;
    if (length >= 5) return 5;
    return 3;
}

constexpr std::size_t kScreenSizeBytes = 5;

}  // namespace

void StreamDescription::Note(std::span<const std::uint8_t> frame) {
    // Guards the subtraction below from wrapping on a short frame.
    if (frame.size() < kFrameOverheadBytes) return;
    const std::size_t length = frame.size() - kFrameOverheadBytes;
    const std::span<const std::uint8_t> payload = frame.subspan(kFrameHeaderBytes, length);
    const std::uint16_t checksum = static_cast<std::uint16_t>(frame[kFrameHeaderBytes + length] << 8 |
                                                              frame[kFrameHeaderBytes + length + 1]);
    // Any mismatch drops the whole frame and leaves the stored records as they were.
    if (frame.front() != kFrameStartByte || frame.back() != kFrameEndByte || frame[1] != (length >> 8) ||
        frame[2] != (length & 0xFF) || checksum != FrameChecksum(payload))
        return;
    std::size_t position = 0;
    while (position < payload.size()) {
        const std::uint8_t type = payload[position];
        const auto byteAt = [&](std::size_t at) -> std::size_t {
            return at < payload.size() ? payload[at] : 0;
        };
        const std::size_t valueLength = byteAt(position + 1) << 8 | byteAt(position + 2);
        const std::size_t value = position + 3;
        if (type == kArrayGeometry)
            KeepRecord(geometry_, type, payload, value, GeometryBytesRead(valueLength));
        else if (type == kScreenSize)
            KeepRecord(screenSize_, type, payload, value, kScreenSizeBytes);
        // Each step advances at least three bytes, so the walk ends; a length that runs past the
        // payload ends it too.
        position = value + valueLength;
    }
}

std::vector<std::uint8_t> StreamDescription::Frame() const {
    if (geometry_.empty() && screenSize_.empty()) return {};
    std::vector<std::uint8_t> payload = geometry_;
    payload.insert(payload.end(), screenSize_.begin(), screenSize_.end());
    return EncodeFrame(payload);
}

}  // namespace nimbra
