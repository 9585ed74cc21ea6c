/*
 * Builds the payloads of the UART stream's frames and reads their sequence numbers back. Each
 * payload opens with a sequence record from AppendSequence. An introduction then carries message,
 * geometry and screen-size records, and a measurement carries its raw array and touch report, all
 * written by RecordEncoder. MeasurementPayloadBytes predicts a measurement's size without building
 * it, so options can be checked before any frame exists.
 */
#include "tools/simulator/uart_frame_payloads.h"

#include "link/record_encoder.h"
#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {

namespace {

// A record header is a one-byte type and a two-byte big-endian length, as SequenceNumberOf reads
// it.
constexpr std::size_t kRecordHeaderBytes = 3;

void AppendSequence(RecordEncoder& encoder, std::uint32_t sequence) {
    // Most significant byte first: 258 becomes 00 00 01 02.
    const std::uint8_t value[kSequenceValueBytes] = {
        static_cast<std::uint8_t>(sequence >> 24), static_cast<std::uint8_t>(sequence >> 16),
        static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)};
    encoder.Record(kSequenceRecordType, value);
}

}  // namespace

std::vector<std::uint8_t> IntroductionPayload(std::uint32_t sequence, const ArrayShape& shape) {
    RecordEncoder encoder;
    AppendSequence(encoder, sequence);
    encoder.Message(kDeviceMessageText)
        .Geometry(shape.sampleWidth, shape.columns, shape.rows)
        .ScreenSize(kPanelSizeCode, kPanelWidth, kPanelHeight);
    return encoder.Take();
}

std::vector<std::uint8_t> MeasurementPayload(std::uint32_t sequence, const ArrayShape& shape,
                                             std::span<const std::int32_t> samples,
                                             std::span<const TouchPoint> touches, bool touch3D) {
    RecordEncoder encoder;
    AppendSequence(encoder, sequence);
    encoder.RawArrayBlock(samples, shape.sampleWidth).TouchReport(touches, touch3D);
    return encoder.Take();
}

std::size_t MeasurementPayloadBytes(const ArrayShape& shape, int fingers, bool touch3D) {
    const std::size_t cells = static_cast<std::size_t>(shape.columns) * static_cast<std::size_t>(shape.rows);
    const std::size_t pointBytes = touch3D ? 6 : 4;
    // Three records, each with a header: sequence, raw array (cells × width), touch report (2
    // bytes plus 4 or 6 per finger). For 21 × 13 at width 2 with two 2D fingers: 3+4 + 3+546 +
    // 3+2+8 = 569.
    return kRecordHeaderBytes + kSequenceValueBytes + kRecordHeaderBytes +
           cells * static_cast<std::size_t>(shape.sampleWidth) + kRecordHeaderBytes + 2 +
           pointBytes * static_cast<std::size_t>(fingers);
}

std::optional<std::uint32_t> SequenceNumberOf(std::span<const std::uint8_t> payload) {
    std::size_t position = 0;
    while (position + kRecordHeaderBytes <= payload.size()) {
        const std::uint8_t type = payload[position];
        const std::size_t length =
            static_cast<std::size_t>(payload[position + 1] << 8 | payload[position + 2]);
        const std::size_t value = position + kRecordHeaderBytes;
        // A length that runs past the end makes the payload malformed, so the search gives up
        // instead of reading beyond it.
        if (value + length > payload.size()) return std::nullopt;
        // A record of this type with any other length is skipped like any other record.
        if (type == kSequenceRecordType && length == kSequenceValueBytes) {
            return static_cast<std::uint32_t>(payload[value]) << 24 |
                   static_cast<std::uint32_t>(payload[value + 1]) << 16 |
                   static_cast<std::uint32_t>(payload[value + 2]) << 8 |
                   static_cast<std::uint32_t>(payload[value + 3]);
        }
        position = value + length;
    }
    return std::nullopt;
}

}  // namespace nimbra::sim
