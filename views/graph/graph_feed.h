#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "views/graph/chart_series.h"

namespace nimbra {

// The way into one graph window's series from the channel view's update thread: values offered while
// the window is not paused are added, and the series keeps the newest X Max of them. The feed shares
// the series, so a window may close while a pass still holds its feed.
class GraphFeed {
  public:
    static constexpr std::int32_t kLargestMagnitude = 65535;
    static constexpr std::int32_t kInitialXMax = 100;
    // The most points a window keeps: more than the widest screens have pixels across a plot, so a larger
    // X Max could show nothing more, while every value added rescans the whole series under its lock.
    static constexpr std::int32_t kLargestXMax = 4000;

    explicit GraphFeed(std::shared_ptr<MLineChartData> series);

    // Adds v when the window is not paused; returns whether it was added. `arrived`: when the input
    // behind v arrived.
    bool Offer(std::int32_t v, InputClock::time_point arrived = {});
    // Adds v unless its magnitude is above 65535, then drops the oldest points beyond X Max.
    bool AddValue(std::int32_t v, InputClock::time_point arrived = {});

    bool Paused() const { return paused_.load(); }
    void SetPaused(bool paused) { paused_.store(paused); }
    // Flips the pause; returns the new state.
    bool TogglePause();
    std::int32_t XMax() const { return xMax_.load(); }
    // At most kLargestXMax.
    void SetXMax(std::int32_t xMax) { xMax_.store(xMax < kLargestXMax ? xMax : kLargestXMax); }

    MLineChartData& Series() { return *series_; }

  private:
    std::shared_ptr<MLineChartData> series_;
    std::atomic<bool> paused_{false};
    std::atomic<std::int32_t> xMax_{kInitialXMax};
};

}  // namespace nimbra
