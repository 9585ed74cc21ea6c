#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "link/acquisition_state.h"
#include "link/frame_decoder.h"

namespace nimbra {

// Builds frame payloads the way the touch controller lays them out; used by the simulated device, the
// benchmarks and the tests. Each function appends one record to payload.
class RecordEncoder {
  public:
    RecordEncoder& Record(std::uint8_t type, std::span<const std::uint8_t> value);
    // Coordinates are sent as unsigned 16-bit numbers.
    RecordEncoder& TouchReport(std::span<const TouchPoint> points, bool withZ, std::uint8_t auxByte = 0);
    // Samples row by row; 1-byte samples keep their low 8 bits.
    RecordEncoder& RawArrayBlock(std::span<const std::int32_t> samples, int sampleWidth);
    RecordEncoder& Message(std::string_view text);
    RecordEncoder& Geometry(int sampleWidth, int columns, int rows);
    RecordEncoder& Geometry(int sampleWidth, int columns, int rows, int columnOffset, int rowOffset,
                            int windowColumns, int windowRows);
    RecordEncoder& ScreenSize(int code, int sizeX, int sizeY);

    const std::vector<std::uint8_t>& Payload() const { return payload_; }
    std::vector<std::uint8_t> Take() { return std::move(payload_); }

  private:
    std::vector<std::uint8_t> payload_;
};

}  // namespace nimbra
