#pragma once

#include <cstdint>
#include <string>

#include "views/screen/panel_point.h"

namespace nimbra {

// What the screen view's cycles and its drawing ask of the key panel, the gesture recognizer and the
// picture viewer. Every call comes from the view's updater thread, or from a window handler run through
// the updater, one at a time. The defaults do nothing, so a view without these functions still draws.
class ScreenFunctions {
  public:
    static constexpr int kNoKey = 255;

    virtual ~ScreenFunctions() = default;

    // Key panel. Lights the key under the panel point (x, y) and returns its number, kNoKey when there
    // is none; puts the key out again by itself after 300 ms, so the caller never waits for it. A point
    // with a zero coordinate lights nothing.
    virtual int LightKey(std::int32_t /*x*/, std::int32_t /*y*/) { return kNoKey; }

    // Gesture recognizer. The entry rule, with the cycle's finger count.
    virtual void GestureEntry(int /*touchCount*/) {}
    // The first cycle without a finger after a touching one.
    virtual void GestureRelease() {}
    // The name of the last logged gesture, "ENTER-1st" while none was logged.
    virtual std::string GestureName() const { return "ENTER-1st"; }
    // A new stroke of finger 0 at this window position.
    virtual void StartGesture(std::int32_t /*windowX*/, std::int32_t /*windowY*/) {}
    // A touching binary-mode cycle: the entry rule and the tracker's restart; fills the record's EVENT
    // and STATE.
    virtual void BinaryGestureStep(int /*touchCount*/, std::string& event, std::string& state) {
        event = GestureName();
        state = "Gesture";
    }

    // Picture viewer. A cycle without touch.
    virtual void PictureNoTouch() {}
    // A touching cycle, before PictureStep: a pinch starts when the cycle has exactly two points.
    virtual void PinchStart(int /*touchCount*/, PanelPoint /*p0*/, PanelPoint /*p1*/) {}
    // One touch step with the cycle's first two points; touchCount is the shared report's point count.
    virtual void PictureStep(int /*touchCount*/, PanelPoint /*p0*/, PanelPoint /*p1*/) {}
    // Whether the zoom bar moved or changed colour since the last call, for the window to show it.
    virtual bool TakeZoomBarMoved() { return false; }
};

}  // namespace nimbra
