/*
 * Plays a replay source into the shared acquisition state on a thread of its own, or holds it for
 * browsing without a thread. Callers and the thread share mutex_. Every public call except the
 * atomic reads takes it through CallerLock, which the thread yields to and which wakes the thread
 * when released. Open attaches a ReplayCursor whose checkpoints make seeks quick; SeekLocked sets
 * the whole state from it, while playing decodes one frame after another with the player's own
 * decoder. Frame times go through schedule_, re-anchored after seeks, steps, speed changes and
 * resumption. The position is copied under its own lock for readers.
 */
#include "link/replay_player.h"

#include <algorithm>
#include <cstdio>

#include "diag/console_log.h"

namespace nimbra {

namespace {

using Clock = ReplaySchedule::Clock;

// The main window sets the run's pause without waking the player, so a paused player looks again this
// often; so does a player waiting for a frame far ahead.
constexpr std::chrono::milliseconds kPauseCheck{10};

// Between the last frame and the first when looping a recording whose frames carry no time between
// them: the pace of a recording without times.
constexpr std::uint64_t kUntimedFrameMicroseconds = 12'000;

// "m:ss"
std::string MinutesAndSeconds(std::uint64_t microseconds) {
    const std::uint64_t seconds = microseconds / 1'000'000;
    char text[32];
    // For example 125 000 000 µs is 125 s, printed "2:05"; minutes are not wrapped into hours.
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

}  // namespace

// Takes the player's lock ahead of its thread, which would otherwise keep it while it catches up on
// late frames; wakes the thread on the way out, to look at what changed.
class ReplayPlayer::CallerLock {
  public:
    explicit CallerLock(ReplayPlayer& player) : player_(player) {
        // Raised before locking, so that Run, seeing it nonzero, waits on wake_ and releases
        // mutex_ for this caller.
        ++player_.callersWaiting_;
        lock_ = std::unique_lock(player_.mutex_);
        --player_.callersWaiting_;
    }
    ~CallerLock() {
        // Unlocks before notifying, so the woken thread can take the mutex at once.
        lock_.unlock();
        player_.wake_.notify_all();
    }
    CallerLock(const CallerLock&) = delete;
    CallerLock& operator=(const CallerLock&) = delete;

  private:
    ReplayPlayer& player_;
    std::unique_lock<std::mutex> lock_;
};

ReplayPlayer::ReplayPlayer(RunFlags& flags, SharedDeclaredLength& declaredLength, AcquisitionState& state,
                           ConsoleOutput& console, ReplayPlayerView& view)
    : flags_(flags),
      declaredLength_(declaredLength),
      state_(state),
      console_(console),
      view_(view),
      decoder_(state, console) {}

ReplayPlayer::~ReplayPlayer() {
    Stop();
}

void ReplayPlayer::Start(std::unique_ptr<ReplaySource> source, std::size_t startFrame) {
    // Stop joins any earlier thread and drops the old source and cursor, so a new thread always
    // starts on a fresh cursor.
    Stop();
    CallerLock lock(*this);
    Open(std::move(source));
    const std::size_t count = source_->FrameCount();
    // A start frame past the end is clamped to the last frame; with 0 nothing is shown yet and Run
    // decodes frame 0 first.
    if (startFrame > 0 && count > 0) SeekLocked(std::min(startFrame, count - 1));
    stopRequested_ = false;
    playing_ = true;
    flags_.stopped = 0;
    thread_ = std::thread([this] { Run(); });
}

void ReplayPlayer::Browse(std::unique_ptr<ReplaySource> source) {
    Stop();
    CallerLock lock(*this);
    Open(std::move(source));
    browsing_ = true;
    const std::size_t count = source_->FrameCount();
    // Browsing starts no thread; it only shows the last frame.
    if (count > 0) SeekLocked(count - 1);
}

void ReplayPlayer::EndBrowsing() {
    CallerLock lock(*this);
    if (!browsing_) return;
    const std::size_t count = source_->FrameCount();
    // Leaves the state at the last frame, seeking only when another frame is shown, before
    // dropping cursor and source.
    if (count > 0 && shown_ != count - 1) SeekLocked(count - 1);
    browsing_ = false;
    cursor_.reset();
    source_.reset();
}

bool ReplayPlayer::IsBrowsing() const {
    return browsing_.load();
}

void ReplayPlayer::Stop() {
    {
        CallerLock lock(*this);
        stopRequested_ = true;
        // The exchange sets the stopped flag only if playback was still running, so Stop and Run
        // never both set it.
        if (playing_.exchange(false)) flags_.stopped = 1;
    }
    // Joined outside the lock, since Run needs mutex_ to finish; JoinThread skips the join when
    // called from the player's own thread.
    JoinThread();
    CallerLock lock(*this);
    browsing_ = false;
    cursor_.reset();
    source_.reset();
}

void ReplayPlayer::JoinThread() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool ReplayPlayer::IsPlaying() const {
    return playing_.load();
}

void ReplayPlayer::SetSpeed(ReplaySpeed speed) {
    CallerLock lock(*this);
    const ReplaySpeed was = speed_;
    speed_ = speed;
    paintsPending_ = 0;
    // The shown frame keeps the time it was shown at, so that a frame due soon is not put off.
    if (source_ && shown_) {
        // When the old speed was AsFastAsViewsPaint, the new schedule counts from now.
        const Clock::time_point from = was == ReplaySpeed::AsFastAsViewsPaint ? Clock::now() : shownAt_;
        Reanchor(from);
    }
}

void ReplayPlayer::SetLoop(bool loop) {
    CallerLock lock(*this);
    loop_ = loop;
}

void ReplayPlayer::Seek(std::size_t frame) {
    CallerLock lock(*this);
    if (!source_ || source_->FrameCount() == 0) return;
    SeekLocked(std::min(frame, source_->FrameCount() - 1));
}

void ReplayPlayer::Step(int frames) {
    CallerLock lock(*this);
    if (!source_ || frames == 0) return;
    const std::size_t count = source_->FrameCount();
    if (frames < 0) {
        if (!shown_) return;
        // Negated through int64 so INT_MIN cannot overflow; stepping back 5 from frame 3 goes to
        // frame 0.
        const auto back = static_cast<std::size_t>(-static_cast<std::int64_t>(frames));
        SeekLocked(*shown_ > back ? *shown_ - back : 0);
    } else {
        for (int step = 0; step < frames; ++step) {
            const std::size_t next = shown_ ? *shown_ + 1 : 0;
            // Stops at the last frame or at an unreadable one; frames already stepped stay shown.
            if (next >= count || !DecodeLocked(next)) break;
            Show(next, Clock::now());
        }
        Reanchor(Clock::now());
    }
}

void ReplayPlayer::ViewsPainted() {
    CallerLock lock(*this);
    // Each paint counted here lets Run show one frame at the paint-driven speed.
    if (speed_ != ReplaySpeed::AsFastAsViewsPaint || !playing_ || flags_.paused) return;
    ++paintsPending_;
}

ReplayPosition ReplayPlayer::Position() const {
    ReplayPosition position;
    {
        std::lock_guard lock(positionMutex_);
        position = position_;
    }
    // Reported as not playing while paused or after the end.
    position.playing = playing_.load() && !flags_.paused.load() && !position.ended;
    return position;
}

void ReplayPlayer::Open(std::unique_ptr<ReplaySource> source) {
    source_ = std::move(source);
    const std::optional<AcquisitionData> start = source_->StartState();
    // Without a start state in the source, the cursor starts from what the state holds now.
    cursor_ = std::make_unique<ReplayCursor>(*source_, start ? *start : state_.Snapshot());
    cursor_->BuildCheckpointsAhead();
    shown_.reset();
    paintsPending_ = 0;
    PublishPosition(false);
}

void ReplayPlayer::SeekLocked(std::size_t frame) {
    ReplayState sought;
    std::string problem;
    // On failure the state still takes what the frames before gave, and the frame is shown.
    if (!cursor_->StateAfter(frame, sought, problem))
        console_.Console(" Playback: frame " + std::to_string(frame + 1) +
                         " cannot be shown whole: " + problem + "\n");
    state_.Modify([&](AcquisitionData& data) { data = sought.data; });
    std::string ignored;
    // Only the declared length is wanted here; a read failure just leaves it as it was.
    if (source_->ReadPayload(frame, payload_, ignored))
        declaredLength_.Publish(static_cast<std::int32_t>(payload_.size()));
    const Clock::time_point now = Clock::now();
    Show(frame, now);
    Reanchor(now);
    view_.ReplaySought(sought.extremes);
}

bool ReplayPlayer::DecodeLocked(std::size_t frame) {
    std::string problem;
    if (!source_->ReadPayload(frame, payload_, problem)) {
        console_.Console(" Playback: frame " + std::to_string(frame + 1) + " cannot be read: " + problem +
                         "\n");
        return false;
    }
    declaredLength_.Publish(static_cast<std::int32_t>(payload_.size()));
    // An empty frame is no frame, live as in a recording.
    if (!payload_.empty()) decoder_.DecodePayload(payload_);
    return true;
}

void ReplayPlayer::Show(std::size_t frame, Clock::time_point shownAt) {
    shown_ = frame;
    shownAt_ = shownAt;
    PublishPosition(false);
}

void ReplayPlayer::Reanchor(Clock::time_point shownAt) {
    if (!shown_) return;
    shownAt_ = shownAt;
    schedule_.Anchor(source_->Microseconds(*shown_), shownAt, speed_);
}

std::optional<Clock::time_point> ReplayPlayer::NextDue(std::size_t nextFrame) const {
    // No due time means the pace is set by ViewsPainted.
    if (speed_ == ReplaySpeed::AsFastAsViewsPaint) return std::nullopt;
    if (!shown_) return Clock::now();
    const std::size_t count = source_->FrameCount();
    if (nextFrame < count) return schedule_.Due(source_->Microseconds(nextFrame));
    // Starting over: one mean frame after the last.
    const std::uint64_t last = source_->Microseconds(count - 1);
    // When looping, 100 frames with the last at 990 000 µs give a mean gap of 990 000 / 99 = 10
    // 000 µs, due at 1 000 000; all-zero times fall back to 12 000.
    const std::uint64_t meanGap = count > 1 ? last / (count - 1) : 0;
    return schedule_.Due(last + (meanGap > 0 ? meanGap : kUntimedFrameMicroseconds));
}

void ReplayPlayer::PublishPosition(bool ended) {
    ReplayPosition position;
    position.frameCount = source_->FrameCount();
    position.hasRecordedTimes = source_->HasRecordedTimes();
    if (position.frameCount > 0) position.totalMicroseconds = source_->Microseconds(position.frameCount - 1);
    if (shown_) {
        position.frame = *shown_;
        position.anyFrameShown = true;
        position.microseconds = source_->Microseconds(*shown_);
    }
    position.ended = ended;
    std::lock_guard lock(positionMutex_);
    position_ = position;
}

std::string ReplayPlayer::EndLine() const {
    const std::size_t count = source_->FrameCount();
    std::string line =
        " Playback: end of the recording, " + std::to_string(count) + (count == 1 ? " frame" : " frames");
    if (source_->HasRecordedTimes() && count > 0)
        line += ", " + MinutesAndSeconds(source_->Microseconds(count - 1));
    return line + "\n";
}

void ReplayPlayer::Run() {
    console_.Colour(diag::kConsoleYellow, diag::kConsoleKeepBackground);
    std::unique_lock lock(mutex_);
    bool wasPaused = false;
    bool reachedEnd = false;
    bool unreadable = false;
    while (!stopRequested_) {
        // Yields mutex_ to callers taking CallerLock, resuming once none waits.
        if (callersWaiting_ > 0) {
            wake_.wait(lock, [this] { return callersWaiting_ == 0 || stopRequested_; });
            continue;
        }
        if (flags_.paused) {
            wasPaused = true;
            wake_.wait_for(lock, kPauseCheck);
            continue;
        }
        if (wasPaused) {
            wasPaused = false;
            // After a pause the schedule restarts from now, so the paused time is not owed as late
            // frames.
            Reanchor(Clock::now());
        }
        const std::size_t count = source_->FrameCount();
        const std::size_t next = shown_ ? *shown_ + 1 : 0;
        // Playback ends when there are no frames, or when the last is shown and looping is off.
        if (count == 0 || (next >= count && !loop_)) {
            reachedEnd = true;
            break;
        }
        const std::optional<Clock::time_point> due = NextDue(next);
        if (!due) {
            if (paintsPending_ == 0) {
                wake_.wait(lock);
                continue;
            }
            --paintsPending_;
        } else if (const Clock::time_point now = Clock::now(); now < *due) {
            // Waits at most kPauseCheck, so a pause or a frame far ahead is looked at again.
            wake_.wait_until(lock, std::min(*due, now + kPauseCheck));
            continue;
        }
        // The due time, not now, becomes the frame's time, so late frames do not shift the
        // schedule of those after them.
        const Clock::time_point shownAt = due.value_or(Clock::now());
        if (next >= count) {
            // Looping goes back to frame 0 through the cursor, then anchors at the looped due
            // time.
            SeekLocked(0);
            Reanchor(shownAt);
            continue;
        }
        const bool first = !shown_;
        if (!DecodeLocked(next)) {
            unreadable = true;
            break;
        }
        Show(next, shownAt);
        // The first frame shown anchors the schedule.
        if (first) Reanchor(shownAt);
    }
    // The exchange leaves a stop by Stop to Stop: only an end or read failure the thread reached
    // itself is reported.
    const bool ended = (reachedEnd || unreadable) && playing_.exchange(false);
    if (ended) {
        if (reachedEnd) {
            PublishPosition(true);
            console_.Console(EndLine());
        }
        flags_.stopped = 1;
    }
    lock.unlock();
    // Called after mutex_ is released, so the view may call the player's methods; Stop then does
    // not join this thread.
    if (ended) view_.PlaybackEnded();
    console_.Colour(diag::kConsoleWhite, diag::kConsoleKeepBackground);
}

}  // namespace nimbra
