/*
 * Tests LinePacer, which turns a message size and baud rate into the time a serial line needs to
 * carry it. It also queues each message behind the one before.
 */
#include "tools/simulator/line_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra::sim {
namespace {

using std::chrono::microseconds;
using Clock = LinePacer::Clock;

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

TEST(LinePacer, ALineCarriesTenBitsAByteAtItsBaudRate) {
    struct Case {
        std::size_t bytes;
        int baudRate;
        microseconds lineTime;
    };
    // At ten bits a byte, 26 bytes at 115200 baud take 2256.9 µs, which duration_cast truncates to
    // 2256. 1098 bytes at 500000 baud take 21960 µs. A baud rate of 0 gives no time at all.
    const std::vector<Case> cases = {
        {26, 115200, microseconds(2256)},     // a touch reply
        {1098, 115200, microseconds(95312)},  // the 21 x 13 array reply
        {1098, 500000, microseconds(21960)}, {6, 9600, microseconds(6250)},
        {1098, 0, microseconds(0)},  // baud rate not known: at once
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(LinePacer::LineTime(c.bytes, c.baudRate)),
                  c.lineTime)
            << c.bytes << " bytes at " << c.baudRate;
    }
}

TEST(LinePacer, AMessageWaitsForTheOneBeforeItToPass) {
    LinePacer line;
    // 10 bytes at 10000 baud take 10 ms from an idle start.
    EXPECT_EQ(line.Schedule(10, 10000, kStart), kStart + microseconds(10000));
    // The line is busy until 10 ms, so the second message ends at 20 ms, not at 11 ms.
    EXPECT_EQ(line.Schedule(10, 10000, kStart + microseconds(1000)), kStart + microseconds(20000))
        << "queued behind the first";
    const Clock::time_point later = kStart + microseconds(50000);
    // By 50 ms the line is idle again, so 5 bytes end 5 ms after the request.
    EXPECT_EQ(line.Schedule(5, 10000, later), later + microseconds(5000)) << "an idle line starts at once";
}

}  // namespace
}  // namespace nimbra::sim
