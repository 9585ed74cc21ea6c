#include "views/graph/graph_feed.h"

#include <utility>

namespace nimbra {

GraphFeed::GraphFeed(std::shared_ptr<MLineChartData> series) : series_(std::move(series)) {}

bool GraphFeed::Offer(std::int32_t v, InputClock::time_point arrived) {
    if (Paused()) return false;
    return AddValue(v, arrived);
}

bool GraphFeed::AddValue(std::int32_t v, InputClock::time_point arrived) {
    // Compared without negating, so that INT32_MIN is dropped like every other large value.
    if (v > kLargestMagnitude || v < -kLargestMagnitude) return false;
    series_->AddPointKeeping(0, static_cast<float>(v), XMax(), arrived);
    return true;
}

bool GraphFeed::TogglePause() {
    bool was = paused_.load();
    while (!paused_.compare_exchange_weak(was, !was)) {
    }
    return !was;
}

}  // namespace nimbra
