#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

#include "link/acquisition_state.h"
#include "link/replay_source.h"

namespace nimbra {

inline constexpr std::chrono::seconds kDefaultRewindSpan{60};
inline constexpr std::size_t kDefaultRewindBytes = std::size_t{64} << 20;
// Below this a single block could outgrow the limit; smaller limits are raised to it.
inline constexpr std::size_t kSmallestRewindBytes = std::size_t{1} << 20;

// How much of a live run is kept for rewinding: the frames of the last `span`, in at most `bytes`.
struct RewindLimits {
    std::chrono::seconds span = kDefaultRewindSpan;
    std::size_t bytes = kDefaultRewindBytes;
    bool operator==(const RewindLimits&) const = default;
};

// The frames a live run decoded lately, each with the time it arrived, so that a paused run can be
// stepped back through and saved as a recording.
//
// Frames are kept in blocks, each kBlockSpan long at most (and a sixteenth of the byte limit), so that
// copies of the state are few whatever the frame rate. Each block starts with a copy of the decoded
// state taken before its first frame was decoded, so the oldest kept frame always has a known state to
// decode from. When the newest frame makes the buffer hold more than the byte limit, or makes the
// oldest block's last frame older than the span, whole blocks go from the front: the buffer holds the
// frames of the last `span` and at most one block before them, and never more than the byte limit
// (Bytes() counts payloads, the frame table and the blocks' start states).
//
// Kept by one feeding thread (the run's decoder); read, frozen and restarted from any thread.
class RewindBuffer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kBlockSpan{1};

    explicit RewindBuffer(RewindLimits limits = {});
    ~RewindBuffer();
    RewindBuffer(const RewindBuffer&) = delete;
    RewindBuffer& operator=(const RewindBuffer&) = delete;

    // Empties the buffer and takes the limits for the frames to come: a new run keeps only its own.
    void Restart(RewindLimits limits);

    // Feeding thread: keeps a frame's payload (at most kMaxPayloadBytes) just before it is decoded into
    // `state`; the state is copied when the frame starts a block. A time earlier than the newest kept
    // frame's counts as that frame's, so that kept times never go back.
    void Keep(std::span<const std::uint8_t> payload, Clock::time_point arrived,
              const AcquisitionState& state);
    // The next frame starts a block of its own, with a copy of the state as it is then: for a run that
    // goes on after a pause, during which the state may have been replaced by the player.
    void EndBlock();

    // The frames kept now, as a source for the player and for saving. It shares the kept blocks and
    // stays the same while the buffer goes on (the block being filled is closed, so nothing it holds
    // changes); blocks the buffer drops later live on as long as the source does.
    std::unique_ptr<ReplaySource> Freeze();

    std::size_t FrameCount() const;
    // Bytes held for the kept frames; never more than Limit().bytes.
    std::size_t Bytes() const;
    // From the oldest to the newest kept frame's arrival.
    std::chrono::microseconds Span() const;
    // The limits in force (the byte limit as raised to kSmallestRewindBytes).
    RewindLimits Limit() const;

    // A block of kept frames with its start state; shared, never changed once closed.
    struct Block;

  private:
    bool StartsBlockLocked(Clock::time_point arrived, std::size_t payloadBytes) const;
    void AppendLocked(std::span<const std::uint8_t> payload, Clock::time_point arrived);
    void DropOldBlocksLocked();

    mutable std::mutex mutex_;
    RewindLimits limits_;
    std::deque<std::shared_ptr<Block>> blocks_;
    // The last block takes no more frames: it was frozen (and may be shared) or a block was ended.
    bool lastClosed_ = false;
    std::size_t frameCount_ = 0;
    std::size_t bytes_ = 0;
    // Grows with every Restart, so that a frame kept across one is not kept in the new run's buffer.
    std::uint64_t restarts_ = 0;
};

}  // namespace nimbra
