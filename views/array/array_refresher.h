#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/reply_assembler.h"
#include "settings/settings_file.h"
#include "views/array/array_analysis.h"

namespace nimbra {

// Where the array view's cycles take their data from.
struct ArraySources {
    AcquisitionState& state;
    const ReplyAssembler& replies;
    // 0 reads decoded frames; 1 and 2 (the I2C protocols) read the bridge board's replies.
    const std::atomic<int>& protocolMode;
    SettingsFile& settings;
    ConsoleOutput& console;
};

// Runs the array view's refresh cycles on a thread of its own while started, and serialises them with
// the window's handlers: the analysis is only ever touched under one lock, by a cycle or by Change().
// The window takes what a cycle computed with TakeSnapshot() and paints it on its own thread.
//
// Reading decoded frames, a cycle over the input and the options of the cycle before computes what that
// one did, so the thread sleeps until the state changes, an option changes or a change is made, and
// never cycles sooner than a pause after its last cycle. Reading the bridge board's replies, which the
// state does not announce, it cycles once per pause.
class ArrayRefresher {
  public:
    static constexpr int kCyclePauseMs = 5;

    // `news` is called, on any thread and without the refresher's lock, whenever TakeSnapshot() has
    // something new to give.
    ArrayRefresher(ArraySources sources, ArrayAnalysis::Opening opening, std::function<void()> news = {});
    ~ArrayRefresher();
    ArrayRefresher(const ArrayRefresher&) = delete;
    ArrayRefresher& operator=(const ArrayRefresher&) = delete;

    // Starts cycling; the data step follows the protocol mode at this moment. A thread still finishing
    // its last cycle after a Stop() is waited for first, so there is never more than one.
    void Start();
    // Cycling ends after the current cycle, or at once while the thread sleeps; returns at once.
    void Stop();
    bool Running() const { return running_.load(); }

    void SetCellOptions(const CellOptions& options);

    // Runs `change` on the analysis between two cycles; the next TakeSnapshot() shows its result.
    template <typename Action>
    auto Change(Action&& change) {
        const Announcement announce(*this);
        std::lock_guard lock(mutex_);
        changed_ = true;
        RequestCycle();
        return change(analysis_);
    }

    // Copies the analysis's latest result when it changed since the last take; false when it did not.
    bool TakeSnapshot(ArraySnapshot& snapshot);

    // Cycles completed since the refresher was made.
    std::uint64_t Cycles() const { return cycles_.load(); }
    // Times the thread went to sleep until there was something new to cycle for.
    std::uint64_t Sleeps() const { return sleeps_.load(); }

  private:
    // Tells the thread and the window, once the lock is released, that a change was made.
    class Announcement {
      public:
        explicit Announcement(ArrayRefresher& refresher) : refresher_(refresher) {}
        ~Announcement() { refresher_.Announce(); }
        Announcement(const Announcement&) = delete;
        Announcement& operator=(const Announcement&) = delete;

      private:
        ArrayRefresher& refresher_;
    };

    void Run(bool readReplies);
    // Returns whether another cycle over the same input and options would leave everything as it is.
    bool Cycle(bool readReplies);
    // Under the lock: the next cycle shows its result whatever its input, and comes without waiting for
    // the state to change.
    void RequestCycle();
    void Announce();
    // Sleeps until the state's version differs from `seenVersion`, a cycle is requested or the refresher
    // stops.
    void SleepUntilNews(std::uint64_t seenVersion);
    // Sleeps for the pause, or until the refresher stops.
    void Pause(std::chrono::milliseconds pause);

    ArraySources sources_;
    std::function<void()> news_;
    std::mutex mutex_;  // the analysis, the options and the changed flag
    ArrayAnalysis analysis_;
    CellOptions options_;
    bool changed_ = true;
    // Set when the next cycle must be shown whatever its input: the first after a start, and the one
    // after an option or a change that the cycle's result depends on.
    bool showNextCycle_ = true;
    // The same request, for the sleeping thread to see without the lock.
    std::atomic<bool> cycleRequested_{true};
    std::uint64_t lastVersion_ = 0;
    // The boxes as the last cycle left them; assigned, not made anew, so a cycle allocates nothing.
    ArrayFigures cycleFigures_;
    std::string lastReply_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> cycles_{0};
    std::atomic<std::uint64_t> sleeps_{0};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace nimbra
