#pragma once

namespace nimbra {

// The screen view's numbered window timers, asked for by the functions behind the view (gestures, keys,
// pictures). The window runs one timer per id on its own thread and calls the function's OnTimer(id) under
// the updater's lock, so timer callbacks never overlap the update cycles. Starting a running timer
// restarts it with the new interval; stopping one that is not running does nothing.
class FunctionTimers {
  public:
    virtual ~FunctionTimers() = default;
    virtual void StartTimer(int id, int intervalMs) = 0;
    virtual void StopTimer(int id) = 0;
};

}  // namespace nimbra
