#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nimbra {

// Remembers the records that tell a reader how to decode the rest of a stream: the latest array
// geometry and the latest screen size among the verified frames seen so far. A device sends them once,
// when it starts streaming, so a recording that begins later needs them written at its start.
class StreamDescription {
  public:
    // Takes the geometry and screen-size records of one complete frame (start byte to end byte). A
    // frame whose checksum is wrong never reaches the decoder, so its records are not taken either.
    void Note(std::span<const std::uint8_t> frame);

    // One frame holding the records seen (geometry first, then screen size), laid out as the device
    // sends them; empty when the stream has given neither.
    std::vector<std::uint8_t> Frame() const;

  private:
    // A record as the decoder would have read it: a value cut off by the end of the payload reads as
    // zero bytes, so the stored record decodes to the same values as the one received.
    std::vector<std::uint8_t> geometry_;
    std::vector<std::uint8_t> screenSize_;
};

}  // namespace nimbra
