/*
 * Implements the pacing arithmetic: the constructor turns a frame rate into a period, Start
 * anchors the schedule at a moment, and each FrameSent moves the due time on by the longer of the
 * period and the frame's line time.
 */
#include "tools/simulator/frame_pacer.h"

#include <algorithm>
#include <cstdint>

namespace nimbra::sim {

// A rate of 0 or below counts as 1, giving a one-second period instead of a division by zero.
FramePacer::FramePacer(int framesPerSecond, int bytesPerSecond)
    : framePeriod_(std::chrono::nanoseconds(std::chrono::seconds(1)) / std::max(framesPerSecond, 1)),
      bytesPerSecond_(bytesPerSecond) {}

void FramePacer::Start(Clock::time_point now) {
    started_ = true;
    nextDue_ = now;
}

void FramePacer::FrameSent(std::size_t frameBytes, Clock::time_point now) {
    std::chrono::nanoseconds interval = framePeriod_;
    if (bytesPerSecond_ > 0) {
        const std::chrono::nanoseconds lineTime(static_cast<std::int64_t>(
            static_cast<double>(frameBytes) * 1e9 / static_cast<double>(bytesPerSecond_)));
        // E.g. at 10000 bytes/s a 500-byte frame takes 50 ms, so a 60 fps period of 16.7 ms
        // stretches to 50 ms.
        interval = std::max(interval, lineTime);
    }
    nextDue_ += interval;
    if (nextDue_ < now - kMaxLag) nextDue_ = now;
}

}  // namespace nimbra::sim
