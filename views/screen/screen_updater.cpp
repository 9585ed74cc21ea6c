#include "views/screen/screen_updater.h"

#include <chrono>
#include <string>
#include <utility>

namespace nimbra {

namespace {

// News wakes a sleeping thread at once; the bound only matters to a sleep that nothing woke.
constexpr std::chrono::minutes kLongestSleep{1};

}  // namespace

ScreenUpdater::ScreenUpdater(ScreenCycleSources sources, const ReplyAssembler& replies,
                             const std::atomic<int>& protocolMode, CycleClock* clock,
                             std::function<void()> news)
    : sources_(sources),
      replies_(replies),
      protocolMode_(protocolMode),
      cycles_(std::move(sources)),
      news_(std::move(news)),
      clock_(clock != nullptr ? *clock : ownClock_) {}

ScreenUpdater::~ScreenUpdater() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void ScreenUpdater::Start() {
    Stop();
    if (thread_.joinable()) thread_.join();
    const int mode = protocolMode_.load();
    const bool readReplies = mode == 1 || mode == 2;
    if (!readReplies) {
        // The panel range may have changed while the view was stopped. Sized here rather than by the
        // new thread, which may start late: a change made right after Start (a seek's drawing) stays.
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        cycles_.ResizeCanvas();
    }
    running_ = true;
    thread_ = std::thread([this, readReplies] { Run(readReplies); });
}

void ScreenUpdater::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
    sources_.state.WakeReaders();
}

void ScreenUpdater::Announce() {
    sources_.state.WakeReaders();
    if (news_) news_();
}

bool ScreenUpdater::TakeFields(ScreenFields& fields) {
    std::lock_guard lock(mutex_);
    if (cycles_.Fields() == takenFields_) return false;
    takenFields_ = cycles_.Fields();
    fields = takenFields_;
    return true;
}

void ScreenUpdater::Run(bool readReplies) {
    const std::function<bool()> stopped = [this] { return !running_; };
    while (running_) {
        const std::uint64_t seenVersion = sources_.state.Version();
        const CycleOutcome outcome = Cycle(readReplies);
        std::chrono::milliseconds pause = outcome.pause;
        if (outcome.settled) {
            const auto cycleEnd = std::chrono::steady_clock::now();
            SleepUntilNews(seenVersion);
            // However soon news comes, cycles keep at least the pause between them.
            pause = std::chrono::duration_cast<std::chrono::milliseconds>(cycleEnd + outcome.pause -
                                                                          std::chrono::steady_clock::now());
            if (pause <= std::chrono::milliseconds::zero()) continue;
        }
        // Waiting holds none of the cycles' state: the window's changes and paints go on meanwhile.
        std::unique_lock lock(wakeMutex_);
        clock_.Wait(wake_, lock, pause, stopped);
    }
}

void ScreenUpdater::SleepUntilNews(std::uint64_t seenVersion) {
    ++sleeps_;
    const auto news = [this] { return !running_ || cycleRequested_; };
    while (sources_.state.WaitForChangeOr(seenVersion, kLongestSleep, news) == seenVersion && !news()) {
    }
}

ScreenUpdater::CycleOutcome ScreenUpdater::Cycle(bool readReplies) {
    bool keyCycle = false;
    bool touching = false;
    bool fieldsChanged = false;
    bool zoomBarMoved = false;
    {
        // Bridge mode reads the reply before taking the cycles' lock: the reply has a lock of its own.
        // The stamp before the text, so that a reply completing in between is never taken for older.
        const InputClock::time_point replyArrived =
            readReplies ? replies_.ReplyStamp() : InputClock::time_point{};
        const std::string reply = readReplies ? replies_.ReplyText() : std::string();
        std::lock_guard lock(mutex_);
        cycleRequested_ = false;
        FrameGuard frame(sources_.canvas);
        if (readReplies)
            cycles_.UpdateFromReply(reply, replyArrived);
        else
            cycles_.UpdateFromFrames();
        keyCycle = cycles_.KeyCycle();
        touching = cycles_.Touching();
        fieldsChanged = cycles_.Fields() != takenFields_;
        zoomBarMoved = sources_.functions.TakeZoomBarMoved();
    }
    ++cycleCount_;
    // Only what the window would show differently is news: a prompt for nothing would hold back the
    // next one by a screen refresh.
    if ((fieldsChanged || zoomBarMoved) && news_) news_();
    // The bridge board's replies are not announced by the state: those cycles keep their pace.
    return {.pause = keyCycle ? kKeyCyclePause : kCyclePause, .settled = !readReplies && !touching};
}

}  // namespace nimbra
