#pragma once

#include <atomic>
#include <cstddef>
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
};

}  // namespace nimbra
