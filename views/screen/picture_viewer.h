#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "palette/rgb.h"
#include "views/screen/function_timers.h"
#include "views/screen/history_record.h"
#include "views/screen/panel_point.h"
#include "views/screen/picture_layout.h"
#include "views/screen/touch_canvas.h"

namespace nimbra {

// What the picture viewer draws on, asks timers of and logs to.
struct PictureViewerSources {
    TouchCanvas& canvas;
    FunctionTimers& timers;
    HistorySink& history;
    // A History window exists and the History box is checked: page turns and zoom steps are logged.
    // Empty: never.
    std::function<bool()> historyOn;
    // The TIME of the records; empty: LocalTimeText.
    std::function<std::string()> timeText;
};

// The zoom indicator as the window shows it: a position in 0..100 and the bar's colour.
struct ZoomBar {
    int value = 0;
    Rgb colour{200, 0, 0};
    friend bool operator==(const ZoomBar&, const ZoomBar&) = default;
};

// What Insert Pic made of a new picture: its slot, or the words the window shows when the list is full.
struct PictureInsertion {
    std::optional<int> index;
    std::string refusal;
};

// The Picture function of the screen view: a short list of pictures (the built-in one first) paged by a
// one-finger swipe and zoomed by a two-finger pinch, with a strip of thumbnails and a zoom indicator.
// The core keeps each picture's pixel size; the window keeps the images and gives them to the canvas as
// TouchCanvas::kViewerPictures + index. Not thread-safe by itself: the cycles' hooks and the window's
// handlers and timers reach it through the screen updater, one at a time.
class PictureViewer {
  public:
    static constexpr int kMaxPictures = 5;
    static constexpr int kBuiltInSide = 200;
    // An inserted picture's side is kept within what a JPEG can hold, so that every sum and product of
    // the drawing fits in 32 bits.
    static constexpr int kMaxPictureSide = 65535;

    // The window's numbered timers this function runs.
    static constexpr int kPinchHoldTimer = 2;  // two fingers held: the pinch begins
    static constexpr int kZoomDelayTimer = 3;  // the pause before the zoom steps
    static constexpr int kZoomStepTimer = 4;   // one zoom step, periodic
    static constexpr int kSwipeHoldTimer = 5;  // one finger held: the swipe begins
    static constexpr int kHoldMs = 200;
    static constexpr int kHoldAfterPinchMs = 100;
    static constexpr int kZoomDelayMs = 100;
    static constexpr int kZoomStepMs = 10;

    static constexpr int kMinOpacity = 150;
    static constexpr int kMaxOpacity = 255;

    static constexpr Rgb kZoomInColour{200, 0, 0};
    static constexpr Rgb kZoomOutColour{0, 200, 0};

    enum class State : std::uint8_t { Idle, OneFingerWaiting, Swiping, TwoFingersWaiting, Pinching };

    explicit PictureViewer(PictureViewerSources sources);

    // A cycle without touch: the next pinch starts from the size shown now.
    void PictureNoTouch();
    // A touching cycle, before PictureStep: with exactly two points, a pending pinch takes their
    // distance as its start.
    void PinchStart(int touchCount, PanelPoint p0, PanelPoint p1);
    // One touch step with the cycle's first two points; touchCount is the shared report's point count.
    void PictureStep(int touchCount, PanelPoint p0, PanelPoint p1);
    // One of this function's timers fired. A zoom step writes its rate at the end of the status line.
    void OnTimer(int id, std::string& statusLine);

    // The Picture box was clicked: the list falls back to the built-in picture, shown at its own size.
    void SwitchOn();
    // A picture of this pixel size (0 × 0 for a file that cannot be decoded) joins the list and becomes
    // current, shown at its own size.
    PictureInsertion InsertPicture(int width, int height);
    // Removes the current picture unless it is the built-in one. The picture after it becomes current,
    // or the one before when it was the last, shown at its own size. Returns the removed slot: the
    // window moves its images of the later slots down by one before the frame ends.
    std::optional<int> DeletePicture();
    // Forgets the inserted pictures and every touch in progress; the shown size stays.
    void ResetTouchState();

    // The current picture at the current size in the viewer, then the thumbnail strip.
    void DrawPicture();

    int PictureCount() const { return pictureCount_; }
    int CurrentIndex() const { return pictureIndex_; }
    PictureSize PictureSizeAt(int index) const;
    PictureSize ShownSize() const { return shown_; }
    State CurrentState() const { return state_; }
    double ZoomRate() const { return zoomRate_; }
    ZoomBar ZoomBarState() const { return zoomBar_; }

    // The hidden opacity trackbar: 150 (most transparent) .. 255 (opaque), 255 at first.
    int Opacity() const { return opacity_; }
    void SetOpacity(int position);

  private:
    void Swipe(PanelPoint p0);
    void TurnPage(int step, const char* event);
    void ZoomStep(std::string& statusLine);
    void LeaveTouch();
    void DrawStrip();
    void ShowCurrentAtOwnSize();
    void Log(const std::string& event);

    PictureViewerSources sources_;
    std::array<PictureSize, kMaxPictures> pictures_{};
    int pictureCount_ = 1;
    int pictureIndex_ = 0;
    PictureSize shown_{kBuiltInSide, kBuiltInSide};
    PictureSize pinchBase_{kBuiltInSide, kBuiltInSide};
    double startDistance_ = 0.0;
    double zoomRate_ = 1.0;
    bool pinchPending_ = false;
    State state_ = State::Idle;
    std::int32_t swipeSum_ = 0;
    int rightSteps_ = 0;
    int leftSteps_ = 0;
    PanelPoint swipeFrom_{};
    PanelPoint pinch0_{};
    PanelPoint pinch1_{};
    ZoomBar zoomBar_{};
    int opacity_ = kMaxOpacity;
};

}  // namespace nimbra
