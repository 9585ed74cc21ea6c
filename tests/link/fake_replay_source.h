/*
 * Serves frames from memory through the ReplaySource interface. Payloads and microseconds are
 * parallel vectors indexed by frame number, and FrameCount comes from payloads alone. The setters
 * change how later reads behave, and reads consult unreadable_, readTime_ and start_ without any
 * lock.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/replay_source.h"

namespace nimbra::testing {

// Frames held in memory, at the times the test chooses; frames listed as unreadable fail to read.
class FakeReplaySource final : public ReplaySource {
  public:
    FakeReplaySource(std::vector<std::vector<std::uint8_t>> payloads, std::vector<std::uint64_t> microseconds,
                     bool recordedTimes = true)
        : payloads_(std::move(payloads)),
          microseconds_(std::move(microseconds)),
          recordedTimes_(recordedTimes) {}

    // Every later ReadPayload of this frame index fails; marking it twice changes nothing because
    // the set keeps one entry.
    void MakeUnreadable(std::size_t frame) { unreadable_.insert(frame); }
    void SetStartState(const AcquisitionData& start) { start_ = start; }
    // Each read takes this long, as from a slow disk.
    void SlowDown(std::chrono::microseconds perRead) { readTime_ = perRead; }

    std::size_t FrameCount() const override { return payloads_.size(); }
    bool HasRecordedTimes() const override { return recordedTimes_; }
    // at() throws std::out_of_range when fewer times than payloads were passed and a frame past
    // the times is asked for.
    std::uint64_t Microseconds(std::size_t frame) const override { return microseconds_.at(frame); }
    bool ReadPayload(std::size_t frame, std::vector<std::uint8_t>& payload,
                     std::string& problem) const override {
        // The delay comes before the unreadable check, so a failing frame costs the same time as a
        // good one.
        if (readTime_ > readTime_.zero()) std::this_thread::sleep_for(readTime_);
        if (unreadable_.contains(frame)) {
            problem = "the file ends before this frame";
            return false;
        }
        // Replaces the caller's buffer with a copy of the stored payload.
        payload = payloads_.at(frame);
        return true;
    }
    std::optional<AcquisitionData> StartState() const override { return start_; }

  private:
    std::vector<std::vector<std::uint8_t>> payloads_;
    std::vector<std::uint64_t> microseconds_;
    bool recordedTimes_;
    std::set<std::size_t> unreadable_;
    std::optional<AcquisitionData> start_;
    std::chrono::microseconds readTime_{0};
};

// Times of `count` frames, `gap` microseconds apart from 0.
inline std::vector<std::uint64_t> EvenTimes(std::size_t count, std::uint64_t gap) {
    // EvenTimes(3, 100) gives 0, 100, 200.
    std::vector<std::uint64_t> times(count);
    for (std::size_t i = 0; i < count; ++i) times[i] = i * gap;
    return times;
}

}  // namespace nimbra::testing
