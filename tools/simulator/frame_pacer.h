#pragma once

#include <chrono>
#include <cstddef>

namespace nimbra::sim {

// Decides when the next frame is due. Due times are counted from the start rather than from the
// moment a frame went out, so the rate does not drift; with a byte rate set, a frame's successor is
// held back until the line would have carried it. A stream that fell far behind (a stalled machine)
// starts counting afresh instead of sending the missed frames in a burst.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kMaxLag{250};

    FramePacer(int framesPerSecond, int bytesPerSecond);

    void Start(Clock::time_point now);
    bool Started() const { return started_; }
    bool Due(Clock::time_point now) const { return started_ && now >= nextDue_; }
    Clock::time_point NextDue() const { return nextDue_; }

    // Called after a frame of this many bytes went on its way.
    void FrameSent(std::size_t frameBytes, Clock::time_point now);

  private:
    std::chrono::nanoseconds framePeriod_;
    int bytesPerSecond_;
    bool started_ = false;
    Clock::time_point nextDue_{};
};

}  // namespace nimbra::sim
