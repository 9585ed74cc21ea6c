#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/acquisition_state.h"
#include "views/screen/panel_point.h"
#include "views/screen/screen_choices.h"
#include "views/screen/screen_functions.h"
#include "views/screen/touch_canvas.h"

namespace nimbra {

// Where one finger's stroke stands: the window position of its last drawn point (0 = none) and
// whether its next point starts a new stroke.
struct FingerStroke {
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    bool penUp = true;
};

// What the binary-mode drawing reads from the shared state, copied in one look.
struct TouchFrames {
    TouchReport current;
    std::int32_t historyCount = 0;
    std::int32_t historyWriteIndex = 0;
    std::int32_t screenSizeX = 0;
    std::int32_t screenSizeY = 0;
    std::array<TouchReport, kTouchHistoryEntries> history{};
};

// The screen view's drawing: the canvas size, the fingers' strokes, and the Draw function's three
// modes in bridge mode (points drawn unscaled) and binary mode (the history ring scaled to the canvas).
// Not thread-safe by itself: the updater serialises its cycles with the window's handlers.
class TouchDrawing {
  public:
    static constexpr std::int32_t kDefaultCanvasWidth = 400;
    static constexpr std::int32_t kDefaultCanvasHeight = 320;
    static constexpr std::int32_t kWindowExtraWidth = 180;
    static constexpr std::int32_t kWindowExtraHeight = 250;
    // The largest canvas side: the panel range is a 16-bit number.
    static constexpr std::int32_t kMaxCanvasSide = 32767;
    // No coordinate given to the canvas lies further than this from the window's origin, whatever the
    // device sends: far past any window, near enough for a drawing library's fixed-point arithmetic.
    static constexpr std::int32_t kPixelLimit = 1 << 20;

    static constexpr Rgb kPointColour{229, 85, 43};
    static constexpr Rgb kLineColour{255, 255, 0};
    static constexpr Rgb kSpokeColour{200, 200, 200};

    TouchDrawing(TouchCanvas& canvas, ScreenFunctions& functions);

    // Sizes the canvas from the panel range (Auto Size) or the X and Y fields, 400 × 320 for a zero
    // side, resizes the window around it and clears it.
    void ResizeCanvas(const ScreenChoices& choices, std::int32_t screenSizeX, std::int32_t screenSizeY);
    // Paints the canvas background: the canvas with Draw on, else the window's whole drawing area.
    void ClearCanvas(const ScreenChoices& choices);

    // Bridge mode: one cycle's points (at most ten are drawn); touchCount is the shared report's count.
    void DrawPoints(const ScreenChoices& choices, std::span<const PanelPoint> points, int touchCount);
    // Bridge mode: one point of one finger (0..9; others are ignored), in panel units.
    void DrawPoint(const ScreenChoices& choices, std::int32_t x, std::int32_t y, int finger, int touchCount);
    // Binary mode: every stored history entry of every finger, scaled from the panel range to the
    // canvas. Nothing is drawn while the panel range has a zero side.
    void RenderHistory(const ScreenChoices& choices, const TouchFrames& frames);

    // No finger any more: every stroke ends and forgets its last position.
    void LiftAllFingers();
    // Every finger forgets its last position; strokes stay as they are.
    void ForgetLastPositions();

    std::array<FingerStroke, kMaxTouchPoints>& Fingers() { return fingers_; }
    const std::array<FingerStroke, kMaxTouchPoints>& Fingers() const { return fingers_; }
    std::int32_t CanvasWidth() const { return canvasWidth_; }
    std::int32_t CanvasHeight() const { return canvasHeight_; }
    std::int32_t WindowWidth() const { return canvasWidth_ + kWindowExtraWidth; }
    std::int32_t WindowHeight() const { return canvasHeight_ + kWindowExtraHeight; }

  private:
    TouchCanvas& canvas_;
    ScreenFunctions& functions_;
    std::int32_t canvasWidth_ = kDefaultCanvasWidth;
    std::int32_t canvasHeight_ = kDefaultCanvasHeight;
    std::array<FingerStroke, kMaxTouchPoints> fingers_{};
    // Window position of the last bridge cycle's centroid, the hub of the Mouse spokes.
    std::int32_t centroidX_ = 0;
    std::int32_t centroidY_ = 0;
};

}  // namespace nimbra
