#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/replay_cursor.h"
#include "link/replay_source.h"
#include "link/run_flags.h"
#include "link/shared_declared_length.h"

namespace nimbra {

// How fast the player goes through the frames: a multiple of the recorded timing, or one frame each
// time the views have painted.
enum class ReplaySpeed { Quarter, Half, One, Two, Four, Eight, AsFastAsViewsPaint };

// Where the player is, for its window to show.
struct ReplayPosition {
    std::size_t frame = 0;       // the frame the views show (0-based); 0 before any frame
    std::size_t frameCount = 0;
    bool anyFrameShown = false;  // false until the first frame has been decoded or sought
    std::uint64_t microseconds = 0;       // of the shown frame, after the first frame
    std::uint64_t totalMicroseconds = 0;  // of the last frame
    bool hasRecordedTimes = false;
    bool playing = false;  // frames are being played (not paused, not ended)
    bool ended = false;    // the last frame was played and loop is off
};

class ReplayPlayerView {
  public:
    virtual ~ReplayPlayerView() = default;
    // The player reached the end of the recording with loop off; the run is idle again. Called on the
    // player's thread.
    virtual void PlaybackEnded() = 0;
    // A seek or step replaced the shared state: the views' accumulated figures are `extremes` now.
    // Called on the thread that asked for the seek.
    virtual void ReplaySought(const CellExtremes& extremes) = 0;
};

// Plays a source's frames into the shared acquisition state on a thread of its own, at the recorded
// timing times the speed, and moves to any frame on request. Pausing is the run's pause (RunFlags), so
// the main window's PAUSE and the player's pause are one state.
class ReplayPlayer {
  public:
    ReplayPlayer(RunFlags& flags, SharedDeclaredLength& declaredLength, AcquisitionState& state,
                 ConsoleOutput& console, ReplayPlayerView& view);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Starts playing the source from its first frame (or from `startFrame`); the run is active until
    // Stop() or the end.
    void Start(std::unique_ptr<ReplaySource> source, std::size_t startFrame = 0);
    // Moves over the frames a paused live run kept: seeks and steps only, showing the newest frame
    // first; the run's flags are left to the run. Ended by EndBrowsing() or Stop().
    void Browse(std::unique_ptr<ReplaySource> source);
    void EndBrowsing();
    bool IsBrowsing() const;
    // Ends playing and marks the run stopped; returns once the player's thread has ended.
    void Stop();
    bool IsPlaying() const;

    void SetSpeed(ReplaySpeed speed);
    void SetLoop(bool loop);
    // Shows frame `frame` as if the source had been played to it from the start; the pause is kept.
    void Seek(std::size_t frame);
    // One frame forward (+1) or back (-1), and pauses.
    void Step(int frames);
    // For AsFastAsViewsPaint: the views have painted once since the last call.
    void ViewsPainted();

    ReplayPosition Position() const;
};

}  // namespace nimbra
