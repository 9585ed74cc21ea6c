/*
 * Records each RunView and ReplayPlayerView call as a short text in call order, so tests can check
 * what a run or a playback showed. Add appends under the mutex and then wakes every WaitFor, which
 * rescans the whole list. An event shown before a wait began therefore still counts, until Clear
 * removes it.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "link/replay_player.h"
#include "link/run_view.h"

namespace nimbra::testing {

// Keeps what a run showed, in order, as short texts: "running", "idle", "paused", "unpaused",
// "controls", "error:<message>", "countdown:<text>", "sound", "playback ended", "sought".
class RecordingRunView final : public RunView, public ReplayPlayerView {
  public:
    void ShowRunning(bool running) override { Add(running ? "running" : "idle"); }
    void ShowPaused(bool paused) override { Add(paused ? "paused" : "unpaused"); }
    void EnableControls() override { Add("controls"); }
    void ShowError(const std::string& message) override { Add("error:" + message); }
    void ShowCountdown(const std::string& text) override { Add("countdown:" + text); }
    void PlayCountdownSound() override { Add("sound"); }
    void PlaybackEnded() override { Add("playback ended"); }
    // The extremes passed with a seek are not kept, only the fact that a seek happened.
    void ReplaySought(const CellExtremes&) override { Add("sought"); }

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const std::string& event : Events())
            if (event.starts_with("error:")) errors.push_back(event.substr(6));
        return errors;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    // Waits until the event has been shown; false after timeout.
    bool WaitFor(const std::string& event, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakes; the call returns false only when the
        // timeout passes without the event.
        return changed_.wait_for(lock, timeout, [&] {
            for (const std::string& seen : events_)
                if (seen == event) return true;
            return false;
        });
    }

  private:
    void Add(std::string event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        // Notified after the lock is released, so woken waiters can take it at once.
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

}  // namespace nimbra::testing
