#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/replay_source.h"

namespace nimbra {

// The state after any frame of a source, as playing the source from its first frame would leave it.
// Keeps a checkpoint of the state every few frames, so that reaching a frame decodes at most a
// checkpoint's distance; the checkpoints are built ahead by a thread of the cursor's own, and a request
// beyond them decodes from the last one. Memory is bounded (stated by CheckpointBytes()).
class ReplayCursor {
  public:
    // `start` is the state before the source's first frame: what the views showed when the source was
    // opened.
    ReplayCursor(const ReplaySource& source, const AcquisitionData& start);
    ~ReplayCursor();
    ReplayCursor(const ReplayCursor&) = delete;
    ReplayCursor& operator=(const ReplayCursor&) = delete;

    // Starts building checkpoints ahead on the cursor's thread; stopped by the destructor.
    void BuildCheckpointsAhead();

    // The state after frames 0 … frame have been decoded (frame < FrameCount()). False, with why, when a
    // frame on the way cannot be read; state then holds what the frames before it gave.
    bool StateAfter(std::size_t frame, ReplayState& state, std::string& problem);

    std::size_t CheckpointBytes() const;
    // Checkpoints made so far, and how many the source needs in all.
    std::size_t CheckpointsBuilt() const;
    std::size_t CheckpointsWanted() const { return checkpointsWanted_; }
    // Frames between two checkpoints: chosen from the source's length so that the checkpoints of even
    // an hour of frames stay within a few tens of megabytes.
    std::size_t CheckpointInterval() const { return interval_; }

  private:
    struct Checkpoint;
    class Decoding;

    void BuildAhead();
    // Adds the checkpoint after frame interval_ × checkpoints_.size() − 1; called with mutex_ held.
    void Publish(std::unique_ptr<const Checkpoint> checkpoint);

    const ReplaySource& source_;
    const std::size_t interval_;
    // The checkpoint after the source's last whole interval is the last one worth keeping.
    const std::size_t checkpointsWanted_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Checkpoint n holds the state after frames 0 … n × interval_ − 1; checkpoint 0 the start. Once added,
    // a checkpoint never changes, so it is read outside the lock.
    std::vector<std::unique_ptr<const Checkpoint>> checkpoints_;
    // A seek is decoding past the last checkpoint, adding checkpoints; the builder keeps off meanwhile.
    bool seekExtending_ = false;
    // The builder stopped at a frame it could not read.
    bool buildBlocked_ = false;
    bool stopping_ = false;
    // Raised by a seek that takes over the frames past the last checkpoint: the builder drops the
    // checkpoint it was making when the number differs from the one it took.
    std::atomic<std::uint64_t> buildClaim_{0};
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::size_t> checkpointBytes_{0};
    std::thread builder_;
};

}  // namespace nimbra
