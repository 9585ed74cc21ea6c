#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "link/reply_assembler.h"
#include "views/screen/screen_cycles.h"
#include "views/screen/screen_fields.h"

namespace nimbra {

// How the screen view's updater passes the time between two cycles. Tests give a clock of their own.
class CycleClock {
  public:
    virtual ~CycleClock() = default;
    // Waits on `wake`, with `lock` held, until `pause` has passed or `stopped()` holds when woken.
    virtual void Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                      std::chrono::milliseconds pause, const std::function<bool()>& stopped) {
        wake.wait_for(lock, pause, stopped);
    }
};

// Runs the screen view's update cycles on a thread of its own while started, and serialises them with
// the window's handlers: the cycles' state is only ever touched under one lock, by a cycle or by
// Change(). The drawing happens on the updater's thread through the TouchCanvas, each cycle and each
// change between the canvas's BeginFrame() and EndFrame(). The window takes the field texts with
// TakeFields() on its own thread.
// Lock order: the updater's lock is held while the cycles call the canvas, the history sink and the
// screen functions, so none of those may call Change() or TakeFields(), nor wait for a thread that does.
class ScreenUpdater {
  public:
    static constexpr std::chrono::milliseconds kCyclePause{3};
    // After a cycle that looked up a key: a held key makes one record per 600 ms, not one per cycle.
    static constexpr std::chrono::milliseconds kKeyCyclePause{600};

    // protocolMode: 0 reads decoded frames; 1 and 2 (the I2C protocols) read the bridge board's replies.
    // The pauses pass on `clock` when one is given (it must outlive the updater).
    ScreenUpdater(ScreenCycleSources sources, const ReplyAssembler& replies,
                  const std::atomic<int>& protocolMode, CycleClock* clock = nullptr);
    ~ScreenUpdater();
    ScreenUpdater(const ScreenUpdater&) = delete;
    ScreenUpdater& operator=(const ScreenUpdater&) = delete;

    // Starts cycling; the kind of cycle follows the protocol mode at this moment, and a binary-mode
    // thread first sizes the canvas. A thread still finishing its last cycle after a Stop() is waited
    // for first, so there is never more than one.
    void Start();
    // Cycling ends after the current cycle, or at once while the updater waits between cycles; returns
    // at once.
    void Stop();
    bool Running() const { return running_.load(); }

    // Runs `change` on the cycles' state between two cycles, on the caller's thread.
    template <typename Action>
    auto Change(Action&& change) {
        std::lock_guard lock(mutex_);
        FrameGuard frame(sources_.canvas);
        return change(cycles_);
    }

    // Copies the field texts when they changed since the last take; false when they did not.
    bool TakeFields(ScreenFields& fields);

    // Cycles completed since the updater was made.
    std::uint64_t Cycles() const { return cycleCount_.load(); }

  private:
    // Brackets the drawing of one cycle or change, so that a canvas can show only whole frames.
    class FrameGuard {
      public:
        explicit FrameGuard(TouchCanvas& canvas) : canvas_(canvas) { canvas_.BeginFrame(); }
        ~FrameGuard() { canvas_.EndFrame(); }
        FrameGuard(const FrameGuard&) = delete;
        FrameGuard& operator=(const FrameGuard&) = delete;

      private:
        TouchCanvas& canvas_;
    };

    void Run(bool readReplies);
    // Returns the pause before the next cycle.
    std::chrono::milliseconds Cycle(bool readReplies);

    ScreenCycleSources sources_;
    const ReplyAssembler& replies_;
    const std::atomic<int>& protocolMode_;
    std::mutex mutex_;  // the cycles' state and the last taken fields
    ScreenCycles cycles_;
    ScreenFields takenFields_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> cycleCount_{0};
    CycleClock ownClock_;
    CycleClock& clock_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace nimbra
