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
#include <vector>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_decoder.h"
#include "link/replay_cursor.h"
#include "link/replay_schedule.h"
#include "link/replay_source.h"
#include "link/run_flags.h"
#include "link/shared_declared_length.h"

namespace nimbra {

// Where the player is, for its window to show.
struct ReplayPosition {
    std::size_t frame = 0;  // the frame the views show (0-based); 0 before any frame
    std::size_t frameCount = 0;
    bool anyFrameShown = false;           // false until the first frame has been decoded or sought
    std::uint64_t microseconds = 0;       // of the shown frame, after the first frame
    std::uint64_t totalMicroseconds = 0;  // of the last frame
    bool hasRecordedTimes = false;
    bool playing = false;  // frames are being played (not paused, not ended)
    bool ended = false;    // the last frame was played and loop is off
};

class ReplayPlayerView {
  public:
    virtual ~ReplayPlayerView() = default;
    // The player reached the end of the recording with loop off, or a frame it could not read; the
    // run is idle again. Called on the player's thread.
    virtual void PlaybackEnded() = 0;
    // A seek or a step back replaced the shared state: the views' accumulated figures are `extremes`
    // now (a step forward is a frame played, which the views take in as they do while playing).
    // Called on the thread that asked for the seek, and on the player's thread when a loop starts the
    // recording over; the player waits meanwhile, so this must not call the player back (Position()
    // excepted).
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

    // Starts playing the source from its first frame (or from `startFrame`, sought on the calling
    // thread); the run is active until Stop() or the end. After the end, seeks and steps still show
    // the source's frames until Stop().
    void Start(std::unique_ptr<ReplaySource> source, std::size_t startFrame = 0);
    // Moves over the frames a paused live run kept: seeks and steps only, showing the newest frame
    // first; the run's flags are left to the run. EndBrowsing() shows the newest frame again, for the
    // run to continue from, and lets the frames go; Stop() lets them go as they are.
    void Browse(std::unique_ptr<ReplaySource> source);
    void EndBrowsing();
    bool IsBrowsing() const;
    // Ends playing or browsing and marks a playing run stopped; returns once the player's thread has
    // ended. Seeks and steps do nothing until the next Start or Browse.
    void Stop();
    bool IsPlaying() const;

    void SetSpeed(ReplaySpeed speed);
    void SetLoop(bool loop);
    // Shows frame `frame` (the last one when beyond it) as if the source had been played to it from
    // the start; the pause is kept.
    void Seek(std::size_t frame);
    // Frames forward (decoded as playing would) or back (sought), stopping at the first and the last
    // frame; the pause is kept, so a window that steps pauses first.
    void Step(int frames);
    // For AsFastAsViewsPaint: the views have painted once since the last call; one frame follows.
    void ViewsPainted();

    ReplayPosition Position() const;

  private:
    class CallerLock;

    void Run();
    // The rest hold mutex_.
    void Open(std::unique_ptr<ReplaySource> source);
    void SeekLocked(std::size_t frame);
    // False, with the problem on the console, when the frame cannot be read.
    bool DecodeLocked(std::size_t frame);
    void Show(std::size_t frame, ReplaySchedule::Clock::time_point shownAt);
    void Reanchor(ReplaySchedule::Clock::time_point shownAt);
    // The next frame's due time, or none when it waits for the views to paint.
    std::optional<ReplaySchedule::Clock::time_point> NextDue(std::size_t nextFrame) const;
    void PublishPosition(bool ended);
    std::string EndLine() const;
    void JoinThread();

    RunFlags& flags_;
    SharedDeclaredLength& declaredLength_;
    AcquisitionState& state_;
    ConsoleOutput& console_;
    ReplayPlayerView& view_;
    FrameDecoder decoder_;

    // Taken by every decode and seek, so that the shared state changes a whole frame at a time.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int> callersWaiting_{0};
    std::unique_ptr<ReplaySource> source_;
    std::unique_ptr<ReplayCursor> cursor_;
    std::optional<std::size_t> shown_;
    ReplaySchedule::Clock::time_point shownAt_{};
    ReplaySchedule schedule_;
    ReplaySpeed speed_ = ReplaySpeed::One;
    bool loop_ = false;
    bool stopRequested_ = false;
    std::uint64_t paintsPending_ = 0;
    std::vector<std::uint8_t> payload_;

    std::atomic<bool> playing_{false};
    std::atomic<bool> browsing_{false};
    std::thread thread_;

    mutable std::mutex positionMutex_;
    ReplayPosition position_;
};

}  // namespace nimbra
