#include "views/screen/screen_updater.h"

#include <chrono>
#include <string>
#include <utility>

namespace nimbra {

ScreenUpdater::ScreenUpdater(ScreenCycleSources sources, const ReplyAssembler& replies,
                             const std::atomic<int>& protocolMode)
    : sources_(sources), replies_(replies), protocolMode_(protocolMode), cycles_(std::move(sources)) {}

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
    while (running_) {
        Cycle(readReplies);
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kCyclePauseMs), [this] { return !running_; });
    }
}

void ScreenUpdater::Cycle(bool readReplies) {
    if (readReplies) {
        // Read before taking the cycles' lock: the reply has a lock of its own.
        const std::string reply = replies_.ReplyText();
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        cycles_.UpdateFromReply(reply);
    } else {
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        cycles_.UpdateFromFrames();
    }
    ++cycleCount_;
}

}  // namespace nimbra
