#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::sim {

// Every streamed frame numbers itself in a record of this type (value: 4 bytes, big-endian, counting
// from 0). The program's decoder skips the type; a reader that wants to prove that no frame was lost
// looks for it.
inline constexpr std::uint8_t kSequenceRecordType = 0xA5;
inline constexpr std::size_t kSequenceValueBytes = 4;

inline constexpr std::string_view kDeviceMessageText = "NIMBRA simulator 1.0";

struct ArrayShape {
    int columns = 21;
    int rows = 13;
    int sampleWidth = 2;
};

// The frame that opens a stream: the device's message, the array geometry and the panel size.
std::vector<std::uint8_t> IntroductionPayload(std::uint32_t sequence, const ArrayShape& shape);

// One measurement: the whole raw array, then the touch report (2D or 3D) of the same instant.
std::vector<std::uint8_t> MeasurementPayload(std::uint32_t sequence, const ArrayShape& shape,
                                             std::span<const std::int32_t> samples,
                                             std::span<const TouchPoint> touches, bool touch3D);

// Payload bytes of a measurement with this many fingers.
std::size_t MeasurementPayloadBytes(const ArrayShape& shape, int fingers, bool touch3D);

// The frame's number, when its payload carries a well-formed sequence record.
std::optional<std::uint32_t> SequenceNumberOf(std::span<const std::uint8_t> payload);

}  // namespace nimbra::sim
