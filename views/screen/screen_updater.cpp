#include "views/screen/screen_updater.h"

#include <chrono>
#include <string>
#include <utility>

namespace nimbra {

ScreenUpdater::ScreenUpdater(ScreenCycleSources sources, const ReplyAssembler& replies,
                             const std::atomic<int>& protocolMode, CycleClock* clock)
    : sources_(sources),
      replies_(replies),
      protocolMode_(protocolMode),
      cycles_(std::move(sources)),
      clock_(clock != nullptr ? *clock : ownClock_) {}

ScreenUpdater::~ScreenUpdater() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void ScreenUpdater::Start() {
    Stop();
    if (thread_.joinable()) thread_.join();
    const int mode = protocolMode_.load();
    running_ = true;
    thread_ = std::thread([this, readReplies = mode == 1 || mode == 2] { Run(readReplies); });
}

void ScreenUpdater::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
}

bool ScreenUpdater::TakeFields(ScreenFields& fields) {
    std::lock_guard lock(mutex_);
    if (cycles_.Fields() == takenFields_) return false;
    takenFields_ = cycles_.Fields();
    fields = takenFields_;
    return true;
}

void ScreenUpdater::Run(bool readReplies) {
    if (!readReplies) {
        // The panel range may have changed while the view was stopped.
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        cycles_.ResizeCanvas();
    }
    const std::function<bool()> stopped = [this] { return !running_; };
    while (running_) {
        const std::chrono::milliseconds pause = Cycle(readReplies);
        // Waiting holds none of the cycles' state: the window's changes and paints go on meanwhile.
        std::unique_lock lock(wakeMutex_);
        clock_.Wait(wake_, lock, pause, stopped);
    }
}

std::chrono::milliseconds ScreenUpdater::Cycle(bool readReplies) {
    bool keyCycle = false;
    if (readReplies) {
        // Read before taking the cycles' lock: the reply has a lock of its own.
        const std::string reply = replies_.ReplyText();
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        cycles_.UpdateFromReply(reply);
        keyCycle = cycles_.KeyCycle();
    } else {
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        cycles_.UpdateFromFrames();
        keyCycle = cycles_.KeyCycle();
    }
    ++cycleCount_;
    return keyCycle ? kKeyCyclePause : kCyclePause;
}

}  // namespace nimbra
