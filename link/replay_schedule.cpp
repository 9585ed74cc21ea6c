#include "link/replay_schedule.h"

#include <algorithm>

namespace nimbra {

namespace {

struct Ratio {
    std::int64_t times;
    std::int64_t per;
};

// The speed as a fraction, so that deadlines are exact in whole nanoseconds.
Ratio RatioOf(ReplaySpeed speed) {
    switch (speed) {
        case ReplaySpeed::Quarter:
            return {1, 4};
        case ReplaySpeed::Half:
            return {1, 2};
        case ReplaySpeed::One:
        case ReplaySpeed::AsFastAsViewsPaint:
            return {1, 1};
        case ReplaySpeed::Two:
            return {2, 1};
        case ReplaySpeed::Four:
            return {4, 1};
        case ReplaySpeed::Eight:
            return {8, 1};
    }
    return {1, 1};
}

}  // namespace

void ReplaySchedule::Anchor(std::uint64_t frameMicroseconds, Clock::time_point shownAt, ReplaySpeed speed) {
    anchorMicroseconds_ = frameMicroseconds;
    anchorTime_ = shownAt;
    speed_ = speed;
}

ReplaySchedule::Clock::time_point ReplaySchedule::Due(std::uint64_t frameMicroseconds) const {
    return anchorTime_ + Delay(anchorMicroseconds_, frameMicroseconds, speed_);
}

ReplaySchedule::Clock::duration ReplaySchedule::Delay(std::uint64_t anchorMicroseconds,
                                                      std::uint64_t frameMicroseconds, ReplaySpeed speed) {
    if (frameMicroseconds <= anchorMicroseconds) return Clock::duration::zero();
    const Ratio ratio = RatioOf(speed);
    // A damaged time index can hold any number; nobody waits longer than this for a frame, and so the
    // arithmetic stays far inside 64 bits of nanoseconds.
    constexpr std::uint64_t kLongestGap = 1'000'000'000'000;  // about 11 days
    const auto recorded = std::chrono::microseconds(
        static_cast<std::int64_t>(std::min(frameMicroseconds - anchorMicroseconds, kLongestGap)));
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(recorded);
    return std::chrono::duration_cast<Clock::duration>(nanoseconds * ratio.per / ratio.times);
}

std::size_t StartFrameFor(bool isTime, std::uint64_t value, const ReplaySource& source) {
    const std::size_t count = source.FrameCount();
    if (count == 0) return 0;
    if (!isTime)
        return value == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(value - 1, count - 1));
    // The first frame recorded after the time, less one; frame 0 when even it is later.
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (source.Microseconds(middle) <= value)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? 0 : low - 1;
}

}  // namespace nimbra
