#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/acquisition_state.h"
#include "views/screen/function_timers.h"
#include "views/screen/gesture_classifier.h"
#include "views/screen/history_record.h"
#include "views/screen/screen_cycles.h"
#include "views/screen/touch_canvas.h"
#include "views/screen/touch_drawing.h"

namespace nimbra {

// What the gesture recognizer reads, draws on, logs to and times with. Every reference must outlive
// the recognizer.
struct GestureSources {
    TouchCanvas& canvas;
    HistorySink& history;
    FunctionTimers& timers;
    // The tap and NONE timers wait while the shared report still counts a finger.
    const AcquisitionState& state;
    // Finger 0's last drawn window position, as the bridge-mode drawing keeps it; the tracker follows
    // it (with two or more fingers the drawing keeps their centroid there).
    const FingerStroke& finger0;
    // A History window exists and its box is checked: gesture changes are logged.
    std::function<bool()> historyOn;
    // The TIME of the records; LocalTimeText unless a test fixes it.
    std::function<std::string()> timeText = LocalTimeText;
};

// The screen view's Gesture function: follows finger 0's strokes through its movement timer, counts the
// fingers put down, tells taps from double taps, and shows each gesture as a picture in a frame above
// the canvas, logging each change to the History. Not thread-safe by itself: every call (hooks and
// timers alike) must come under the updater's lock, one at a time.
class GestureRecognizer {
  public:
    // The window's timers this function runs, with their periods.
    static constexpr int kTrackTimer = 6;  // samples finger 0's position
    static constexpr int kTrackIntervalMs = 10;
    static constexpr int kTapTimer = 7;  // decides between a tap and a double tap
    static constexpr int kTapIntervalMs = 200;
    static constexpr int kNoneTimer = 8;  // returns to NONE once the finger stays off
    static constexpr int kNoneIntervalMs = 500;

    // The pictures are 250 x 167 pixels; they are shown scaled to the frame's size, right of the Data
    // group and above the canvas, in the picture's proportions.
    static constexpr int kPictureWidth = 250;
    static constexpr int kPictureHeight = 167;
    static constexpr int kFrameX = 450;
    static constexpr int kFrameY = 8;
    static constexpr int kFrameWidth = 186;
    static constexpr int kFrameHeight = 124;

    // A step shorter than this from the anchor, in the dominant axis, is not counted yet.
    static constexpr std::int64_t kStepThreshold = 10;
    // Counted steps of one axis record a direction once they add up to more than this.
    static constexpr std::int64_t kDirectionThreshold = 50;
    // Two taps closer than this in both axes make a double tap.
    static constexpr std::int64_t kDoubleTapDistance = 20;

    explicit GestureRecognizer(GestureSources sources);

    // A new stroke of finger 0 at this window position: ENTER-1st, and the tracker starts.
    void StartGesture(std::int32_t windowX, std::int32_t windowY);
    // Every cycle, with its finger count: ENTER-2nd or ENTER-3rd as fingers come and go, and a second
    // finger drops the directions recorded so far.
    void GestureEntry(int touchCount);
    // The first cycle without a finger after a touching one: a tap, a finished stroke, or NONE.
    void GestureRelease();
    // A touching binary-mode cycle: the entry rule with the report's count and the tracker's restart;
    // fills the record's EVENT and STATE.
    void BinaryGestureStep(int touchCount, std::string& event, std::string& state);
    // The window's timer `id` fired; ids other than this function's are ignored.
    void OnTimer(int id);

    // Classifies what was recorded, logs a change and draws its picture.
    void ShowGesture();
    // The gesture part of the view's touch state reset: nothing recorded, no tap counted, tracker
    // stopped. The last logged gesture, the anchor and the tap positions stay.
    void Reset();

    // The name of the last logged gesture, the EVENT of a touching cycle; "ENTER-1st" while none is
    // (nothing logged yet, or NONE logged last).
    std::string GestureName() const;

  private:
    void TrackGesture();
    // One movement step along one axis; returns whether the step counted (and so moves the anchor).
    bool CountStep(std::int64_t step, std::int64_t& sum, int& lastDirection, int towardsAnchor,
                   int awayFromAnchor);
    void DecideTap();
    void ReturnToNone();
    bool FingerDown() const;
    void Log(int code);

    GestureSources sources_;
    GestureSequence gesture_{};
    int recordedCount_ = 0;
    int lastHorizontal_ = 0;
    int lastVertical_ = 0;
    int tapCount_ = 0;
    std::int32_t firstTapX_ = 0;
    std::int32_t firstTapY_ = 0;
    std::int32_t secondTapX_ = 0;
    std::int32_t secondTapY_ = 0;
    int loggedGesture_ = 0;
    std::int32_t anchorX_ = 0;
    std::int32_t anchorY_ = 0;
    std::int64_t sumX_ = 0;
    std::int64_t sumY_ = 0;
};

}  // namespace nimbra
