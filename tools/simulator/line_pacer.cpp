/*
 * Converts byte counts to line time and keeps a single moment when the line is next free, so
 * messages line up back to back.
 */
#include "tools/simulator/line_pacer.h"

#include <algorithm>
#include <cstdint>

namespace nimbra::sim {

LinePacer::Clock::duration LinePacer::LineTime(std::size_t bytes, int baudRate) {
    if (baudRate <= 0) return Clock::duration::zero();
    // E.g. 12 bytes at 115200 baud are 120 bits, which take 120 · 10⁹ / 115200 = 1041666 ns.
    const auto bits = static_cast<std::int64_t>(bytes) * kBitsPerByte;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(bits * 1'000'000'000 / baudRate));
}

LinePacer::Clock::time_point LinePacer::Schedule(std::size_t bytes, int baudRate, Clock::time_point now) {
    lineFreeAt_ = std::max(lineFreeAt_, now) + LineTime(bytes, baudRate);
    return lineFreeAt_;
}

}  // namespace nimbra::sim
