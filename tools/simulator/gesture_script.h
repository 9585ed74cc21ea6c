#pragma once

#include <chrono>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::sim {

// The simulated panel's coordinate range and the code its size record carries.
inline constexpr int kPanelWidth = 800;
inline constexpr int kPanelHeight = 480;
inline constexpr int kPanelSizeCode = 2;

// The most fingers the script puts on the panel at once.
inline constexpr int kMaxScriptFingers = 3;

// The pressure every finger of the script reports in 3D touch reports.
inline constexpr int kFingerPressure = 200;

// A looping demonstration of what a touch panel sees: one-finger swipes right, left, up and down, a
// tap, a double tap, a two-finger pinch out and in and a three-finger touch, with every finger lifted
// between strokes. Both the stream and the bridge replies follow it, so the views show the same play.
class GestureScript {
  public:
    // The fingers on the panel at this time since the script began; empty while they are lifted.
    static std::vector<TouchPoint> TouchesAt(std::chrono::nanoseconds elapsed);
    static std::chrono::nanoseconds LoopDuration();
};

}  // namespace nimbra::sim
