#pragma once

#include <functional>

#include "diag/latency_histogram.h"
#include "link/acquisition_state.h"

class QWidget;

namespace nimbra {

// How old the newest input a view shows is when its paint reaches the window system. The view tells
// what its next paint shows (Showing), its top-level window tells when that paint has been flushed
// (Flushed, see RecordFlushes); each new input counts once, at its first flush. Windows that share one
// PaintLatency (a view's graph windows) count a new input at the first of them that shows it.
// GUI thread only.
class PaintLatency {
  public:
    using Clock = std::function<InputClock::time_point()>;

    explicit PaintLatency(Clock clock = InputClock::now);

    // The view has taken content for its next paint whose newest input arrived at `newestInput`. Call
    // it while painting, or when taking the content the next paint draws.
    void Showing(InputClock::time_point newestInput);
    // The window's paint has been flushed to the window system.
    void Flushed();

    // Every latency recorded since this was made.
    const LatencyHistogram& SinceStart() const { return sinceStart_; }

  private:
    Clock clock_;
    InputClock::time_point shown_{};
    InputClock::time_point recorded_{};
    LatencyHistogram sinceStart_;
};

// Calls latency.Flushed() each time `window` (a top-level window) has painted and flushed, after the
// window's own handling of its update request. `latency` must outlive the window.
void RecordFlushes(QWidget& window, PaintLatency& latency);

}  // namespace nimbra
