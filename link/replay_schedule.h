#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/replay_source.h"

namespace nimbra {

// How fast the player goes through the frames: a multiple of the recorded timing, or one frame each
// time the views have painted.
enum class ReplaySpeed { Quarter, Half, One, Two, Four, Eight, AsFastAsViewsPaint };

// When each frame of a source is due while playing: frame n at the anchor's time plus the recorded
// time between the anchor frame and n, divided by the speed. Every deadline is taken from the one
// anchor rather than from the previous frame, so a late frame does not delay the ones after it. The
// player anchors again where the timing restarts: a seek, a resume, a change of speed.
class ReplaySchedule {
  public:
    using Clock = std::chrono::steady_clock;

    // The frame recorded at `frameMicroseconds` was shown at `shownAt`; later frames go at `speed`
    // (a timed speed, not AsFastAsViewsPaint).
    void Anchor(std::uint64_t frameMicroseconds, Clock::time_point shownAt, ReplaySpeed speed);
    Clock::time_point Due(std::uint64_t frameMicroseconds) const;

    // The recorded time from the anchor frame to a frame at `frameMicroseconds`, at `speed`; a frame
    // recorded before the anchor is due at once.
    static Clock::duration Delay(std::uint64_t anchorMicroseconds, std::uint64_t frameMicroseconds,
                                 ReplaySpeed speed);

  private:
    std::uint64_t anchorMicroseconds_ = 0;
    Clock::time_point anchorTime_{};
    ReplaySpeed speed_ = ReplaySpeed::One;
};

// Where a recording starts to play when asked for a frame or a time: frame numbers count from 1 as
// the player shows them and stop at the last frame; a time picks the last frame recorded at or before
// it. 0 for a source without frames.
std::size_t StartFrameFor(bool isTime, std::uint64_t value, const ReplaySource& source);

}  // namespace nimbra
