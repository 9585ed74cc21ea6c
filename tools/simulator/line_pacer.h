#pragma once

#include <chrono>
#include <cstddef>

namespace nimbra::sim {

// When bytes handed to a serial line arrive at its far end: ten bits a byte (start bit, eight data
// bits, stop bit) at the line's baud rate, each message after the one before it. A pseudo-terminal
// passes bytes on at once whatever its baud rate; a device that schedules its output here answers as
// slowly as real hardware on that line would.
class LinePacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBitsPerByte = 10;

    // How long the line takes to carry this many bytes; nothing for a baud rate of 0 (not known).
    static Clock::duration LineTime(std::size_t bytes, int baudRate);

    // The moment the last of these bytes arrives when they are handed to the line at now.
    Clock::time_point Schedule(std::size_t bytes, int baudRate, Clock::time_point now);

  private:
    Clock::time_point lineFreeAt_{};
};

}  // namespace nimbra::sim
