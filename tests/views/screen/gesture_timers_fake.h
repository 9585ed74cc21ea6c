#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "views/screen/function_timers.h"

namespace nimbra::testing {

// The window's numbered timers on a clock the test moves: each started timer fires every interval
// until stopped, and starting a running timer restarts its period.
class ScheduledTimers final : public FunctionTimers {
  public:
    void StartTimer(int id, int intervalMs) override {
        running_[id] = {intervalMs, now_ + intervalMs};
        starts.emplace_back(id, intervalMs);
    }
    void StopTimer(int id) override { running_.erase(id); }

    // Moves the clock on, firing each timer that falls due, in time order (the lower id first at the
    // same instant).
    void Advance(int ms, const std::function<void(int)>& fire) {
        const long end = now_ + ms;
        for (;;) {
            auto due = running_.end();
            for (auto it = running_.begin(); it != running_.end(); ++it) {
                if (it->second.interval > 0 && it->second.due <= end &&
                    (due == running_.end() || it->second.due < due->second.due)) {
                    due = it;
                }
            }
            if (due == running_.end()) break;
            now_ = due->second.due;
            due->second.due += due->second.interval;
            fire(due->first);
        }
        now_ = end;
    }

    bool Running(int id) const { return running_.count(id) != 0; }

    // Every StartTimer call: (id, interval).
    std::vector<std::pair<int, int>> starts;

  private:
    struct Timer {
        int interval = 0;
        long due = 0;
    };
    long now_ = 0;
    std::map<int, Timer> running_;
};

}  // namespace nimbra::testing
