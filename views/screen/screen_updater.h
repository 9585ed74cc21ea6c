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
//
// While a finger is down every cycle counts (each makes a History record), so they keep their pace.
// Reading decoded frames with no finger down, a cycle after one that saw the same state and no change
// of the window's does nothing new: the thread sleeps until the state changes, a change is made or it
// stops, and never cycles sooner than a pause after its last cycle.
// Lock order: the updater's lock is held while the cycles call the canvas, the history sink and the
// screen functions, so none of those may call Change() or TakeFields(), nor wait for a thread that does.
class ScreenUpdater {
  public:
    static constexpr std::chrono::milliseconds kCyclePause{3};
    // After a cycle that looked up a key: a held key makes one record per 600 ms, not one per cycle.
    static constexpr std::chrono::milliseconds kKeyCyclePause{600};

    // protocolMode: 0 reads decoded frames; 1 and 2 (the I2C protocols) read the bridge board's replies.
    // The pauses pass on `clock` when one is given (it must outlive the updater).
    // `news` is called, on any thread and without the updater's lock, after a cycle or a change that may
    // have brought the window something to show (fields to take, the zoom bar).
    ScreenUpdater(ScreenCycleSources sources, const ReplyAssembler& replies,
                  const std::atomic<int>& protocolMode, CycleClock* clock = nullptr,
                  std::function<void()> news = {});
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

    // Runs `change` on the cycles' state between two cycles, on the caller's thread. A sleeping thread
    // wakes for a cycle after it.
    template <typename Action>
    auto Change(Action&& change) {
        const Announcement announce(*this);
        std::lock_guard lock(mutex_);
        cycleRequested_ = true;
        FrameGuard frame(sources_.canvas);
        return change(cycles_);
    }
    // Runs `look` on the cycles' state between two cycles, for what it reads only: it draws nothing and
    // wakes nothing.
    template <typename Look>
    auto Read(Look&& look) {
        std::lock_guard lock(mutex_);
        return look(static_cast<const ScreenCycles&>(cycles_));
    }

    // Copies the field texts when they changed since the last take; false when they did not.
    bool TakeFields(ScreenFields& fields);

    // Cycles completed since the updater was made.
    std::uint64_t Cycles() const { return cycleCount_.load(); }
    // Times the thread went to sleep until there was something new to cycle for.
    std::uint64_t Sleeps() const { return sleeps_.load(); }

  private:
    // Tells the thread and the window, once the lock is released, that a change was made.
    class Announcement {
      public:
        explicit Announcement(ScreenUpdater& updater) : updater_(updater) {}
        ~Announcement() { updater_.Announce(); }
        Announcement(const Announcement&) = delete;
        Announcement& operator=(const Announcement&) = delete;

      private:
        ScreenUpdater& updater_;
    };
    // What a cycle left for the thread to decide on.
    struct CycleOutcome {
        std::chrono::milliseconds pause;
        // The next cycle over the same state would do nothing new.
        bool settled;
    };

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
    CycleOutcome Cycle(bool readReplies);
    void Announce();
    // Sleeps until the state's version differs from `seenVersion`, a change is made or the updater stops.
    void SleepUntilNews(std::uint64_t seenVersion);

    ScreenCycleSources sources_;
    const ReplyAssembler& replies_;
    const std::atomic<int>& protocolMode_;
    std::mutex mutex_;  // the cycles' state and the last taken fields
    ScreenCycles cycles_;
    ScreenFields takenFields_;
    std::function<void()> news_;
    // Set by a change, for the sleeping thread to see without the lock; cleared by the next cycle.
    std::atomic<bool> cycleRequested_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> cycleCount_{0};
    std::atomic<std::uint64_t> sleeps_{0};
    CycleClock ownClock_;
    CycleClock& clock_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace nimbra
