/*
 * Draws touch input on a TouchCanvas in two ways. DrawPoints and DrawPoint place one cycle's panel
 * points only shifted to the canvas origin, not scaled. RenderHistory replays a ring of stored
 * reports, scaled from the panel range to the canvas size. Both use the canvas size that
 * ResizeCanvas sets. DrawPoint also keeps one FingerStroke per finger, which it reads to choose
 * between starting a stroke, joining a line to the last point, or putting a dot; LiftAllFingers
 * and ForgetLastPositions reset those strokes. Coordinates pass through Pixel and widths through
 * PenWidth before they reach the canvas.
 */
#include "views/screen/touch_drawing.h"

#include <algorithm>

#include "views/array/overlay_plan.h"

namespace nimbra {

namespace {

// A window coordinate or width pressed into the range the canvas is promised, so that no value from
// the device or a field can overflow the arithmetic behind it.
int Pixel(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, -TouchDrawing::kPixelLimit, TouchDrawing::kPixelLimit));
}

// Widths are floored at 0 rather than at -kPixelLimit, so a negative line size or pressure gives a
// zero-width pen; for example, a lineSize of -3 draws with width 0.
int PenWidth(std::int64_t width) {
    return static_cast<int>(std::clamp<std::int64_t>(width, 0, TouchDrawing::kPixelLimit));
}

// The panel coordinate scaled to the canvas and moved to the window, in 32-bit unsigned arithmetic
// as the panel's range is given: a negative coordinate or range wraps instead of overflowing.
int ScaledPixel(std::int32_t coordinate, std::int32_t canvasSide, std::int32_t panelRange,
                std::uint32_t origin) {
    // The product wraps modulo 2^32. For example, coordinate 2048 on a 400-wide canvas over a
    // panel range of 4096 gives 819200 / 4096 = 200, and then the origin is added.
    const std::uint32_t product =
        static_cast<std::uint32_t>(coordinate) * static_cast<std::uint32_t>(canvasSide);
    // The division is unsigned, so panelRange must not be zero; RenderHistory returns before
    // calling this when a side of the range is zero.
    return Pixel(static_cast<std::int32_t>(product / static_cast<std::uint32_t>(panelRange) + origin));
}

// A zero side falls back to the default size. Any other value, negative ones included, is clamped
// to 1..kMaxCanvasSide, so -20 becomes 1 and 40000 becomes 32767.
std::int32_t CanvasSide(std::int32_t wanted, std::int32_t whenZero) {
    return wanted == 0 ? whenZero : std::clamp(wanted, 1, TouchDrawing::kMaxCanvasSide);
}

}  // namespace

TouchDrawing::TouchDrawing(TouchCanvas& canvas, ScreenFunctions& functions)
    : canvas_(canvas), functions_(functions) {}

void TouchDrawing::ResizeCanvas(const ScreenChoices& choices, std::int32_t screenSizeX,
                                std::int32_t screenSizeY) {
    // With Auto Size the canvas takes the panel's reported range; otherwise it takes the user's
    // size fields.
    canvasWidth_ = CanvasSide(choices.autoSize ? screenSizeX : choices.sizeFieldX, kDefaultCanvasWidth);
    canvasHeight_ = CanvasSide(choices.autoSize ? screenSizeY : choices.sizeFieldY, kDefaultCanvasHeight);
    canvas_.Resize(canvasWidth_, canvasHeight_);
    // ClearCanvas reads canvasWidth_ and canvasHeight_, so it must run after both are assigned.
    ClearCanvas(choices);
}

void TouchDrawing::ClearCanvas(const ScreenChoices& choices) {
    // With Draw on, only the canvas rectangle is painted. Otherwise the whole window area is
    // painted, less a 10 by 35 margin; the window is kWindowExtraWidth by kWindowExtraHeight
    // larger than the canvas.
    if (choices.Draws()) {
        canvas_.FillBackground(TouchCanvas::kLeft, TouchCanvas::kTop, TouchCanvas::kLeft + canvasWidth_,
                               TouchCanvas::kTop + canvasHeight_);
    } else {
        canvas_.FillBackground(TouchCanvas::kLeft, TouchCanvas::kTop, WindowWidth() - 10,
                               WindowHeight() - 35);
    }
}

void TouchDrawing::DrawPoints(const ScreenChoices& choices, std::span<const PanelPoint> points,
                              int touchCount) {
    // Copying into a fixed array caps the points drawn at kMaxTouchPoints. It also lets a gesture
    // replace the first point with the centroid without touching the caller's span.
    std::array<PanelPoint, kMaxTouchPoints> shown{};
    std::size_t count = std::min(points.size(), shown.size());
    std::copy_n(points.begin(), count, shown.begin());

    const bool gesture = choices.function == ScreenFunction::Gesture;
    const bool mouse = choices.drawMode == DrawMode::Mouse;
    // The centroid is needed in Mouse mode, as the hub of the spokes, and for a gesture with more
    // than one point, where the fingers collapse into it.
    if (mouse || (gesture && count > 1)) {
        // Mouse mode with Draw on wipes the canvas each cycle, so only the current points and
        // spokes stay visible.
        if (choices.Draws() && mouse) ClearCanvas(choices);
        if (count > 0) {
            std::uint64_t sumX = 0;
            std::uint64_t sumY = 0;
            for (std::size_t i = 0; i < count; ++i) {
                // Each value is summed as an unsigned 32-bit number into 64 bits, so ten points
                // cannot overflow the sum. For example, x values of 100 and 300 average to 200.
                sumX += static_cast<std::uint32_t>(shown[i].x);
                sumY += static_cast<std::uint32_t>(shown[i].y);
            }
            const PanelPoint centroid{static_cast<std::int32_t>(static_cast<std::uint32_t>(sumX / count)),
                                      static_cast<std::int32_t>(static_cast<std::uint32_t>(sumY / count))};
            // A gesture passes one point per cycle, the centroid, as finger 0.
            if (gesture) {
                shown[0] = centroid;
                count = 1;
            }
            // The centroid is stored in window coordinates so that this cycle's DrawPoint calls
            // can draw spokes from it.
            centroidX_ = Pixel(std::int64_t{centroid.x} + TouchCanvas::kLeft);
            centroidY_ = Pixel(std::int64_t{centroid.y} + TouchCanvas::kTop);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Each point is held at least 5 pixels inside the canvas's right and bottom edges; for
        // example, x = 398 on a 400-wide canvas is drawn at 395.
        const std::int32_t x = std::min<std::int64_t>(shown[i].x, std::int64_t{canvasWidth_} - 5);
        const std::int32_t y = std::min<std::int64_t>(shown[i].y, std::int64_t{canvasHeight_} - 5);
        // A point's index in this cycle serves as its finger number, so a stroke follows the
        // point's position in the list.
        DrawPoint(choices, x, y, static_cast<int>(i), touchCount);
    }
}

void TouchDrawing::DrawPoint(const ScreenChoices& choices, std::int32_t x, std::int32_t y, int finger,
                             int touchCount) {
    if (finger < 0 || finger >= kMaxTouchPoints) return;
    FingerStroke& stroke = fingers_[static_cast<std::size_t>(finger)];
    // The point (0, 0) lifts the pen: the stroke ends, and the finger's next point starts a new
    // one.
    if (x == 0 && y == 0) {
        stroke.penUp = true;
        return;
    }
    const int sx = Pixel(std::int64_t{x} + TouchCanvas::kLeft);
    const int sy = Pixel(std::int64_t{y} + TouchCanvas::kTop);
    const int width = PenWidth(choices.lineSize);
    // A dot is drawn as a zero-length line at the point.
    const auto dot = [&](Rgb colour) { canvas_.Line(sx, sy, sx, sy, width, colour); };
    const bool gesture = choices.function == ScreenFunction::Gesture;
    const bool line = choices.drawMode == DrawMode::Line;
    // On the first point of a stroke, a gesture starts the recognizer (only for finger 0, which
    // DrawPoints fills with the centroid), while the draw modes put a single dot.
    if (stroke.penUp) {
        if (gesture) {
            if (finger == 0) functions_.StartGesture(sx, sy);
        } else {
            dot(line ? kLineColour : kPointColour);
        }
    } else if (!gesture) {  // a gesture's stroke is followed by the recognizer, not drawn
        if (line) {
            // A stored position of 0 on either axis counts as no position; ForgetLastPositions
            // sets both to 0. In that case the stroke restarts with a dot instead of drawing a
            // line from the origin.
            if (stroke.lastX != 0 && stroke.lastY != 0) {
                canvas_.Line(stroke.lastX, stroke.lastY, sx, sy, width, kLineColour);
            } else {
                dot(kLineColour);
            }
        } else {
            // Mouse spokes join the centroid to each point only when the report holds more than
            // one touch.
            if (choices.drawMode == DrawMode::Mouse && touchCount > 1) {
                canvas_.Line(centroidX_, centroidY_, sx, sy, 2, kSpokeColour);
            }
            dot(kPointColour);
        }
    }
    // This runs after every branch, gestures included, so the finger's next point continues this
    // stroke.
    stroke.penUp = false;
    stroke.lastX = sx;
    stroke.lastY = sy;
}

void TouchDrawing::RenderHistory(const ScreenChoices& choices, const TouchFrames& frames) {
    // The ring never holds more than kTouchHistoryEntries entries, whatever count the frames
    // claim.
    const std::int32_t count = std::min(frames.historyCount, kTouchHistoryEntries);
    // A device that reports a zero panel range gives no scale to draw with.
    if (count <= 0 || frames.screenSizeX == 0 || frames.screenSizeY == 0) return;
    // Until the ring is full, its entries run from index 0. Once it is full, the oldest entry sits
    // at the write index, reduced modulo the ring size and made non-negative; a write index of -1
    // gives kTouchHistoryEntries - 1.
    const std::int32_t start =
        count == kTouchHistoryEntries
            ? (frames.historyWriteIndex % kTouchHistoryEntries + kTouchHistoryEntries) % kTouchHistoryEntries
            : 0;
    const int touchCount = frames.current.numPoints;
    const auto windowX = [&](std::int32_t x) {
        return ScaledPixel(x, canvasWidth_, frames.screenSizeX, TouchCanvas::kLeft);
    };
    const auto windowY = [&](std::int32_t y) {
        return ScaledPixel(y, canvasHeight_, frames.screenSizeY, TouchCanvas::kTop);
    };
    const TouchPoint& first = frames.current.points[0];
    const TouchPoint& second = frames.current.points[1];
    // The midpoint of the current report's first two points is the hub that Mouse mode joins to
    // when two fingers touch.
    const int midX = Pixel((first.x + second.x) / 2 + TouchCanvas::kLeft);
    const int midY = Pixel((first.y + second.y) / 2 + TouchCanvas::kTop);

    // The canvas is cleared at most once per call, by the first finger that reaches the newest
    // entry in Mouse mode, so later fingers draw over the earlier ones instead of erasing them.
    bool cleared = false;
    for (std::size_t finger = 0; finger < kMaxTouchPoints; ++finger) {
        const Rgb colour = kTraceColours[finger];
        // The circle's pen width is the current report's z divided by 10; for example, z = 45
        // gives 4.
        const int penWidth = PenWidth(frames.current.points[finger].z / 10);
        // previous starts at the oldest entry itself, so the first entry visited is its own
        // predecessor and draws a zero-length segment or a circle.
        TouchPoint previous = frames.history[static_cast<std::size_t>(start)].points[finger];
        for (std::int32_t visited = 0; visited < count; ++visited) {
            const auto index = static_cast<std::size_t>((start + visited) % kTouchHistoryEntries);
            const TouchPoint current = frames.history[index].points[finger];
            // Entries with a negative x are not drawn. When such an entry becomes previous, the
            // entry after it is not joined to it either.
            if (current.x >= 0) {
                const int sx = windowX(current.x);
                const int sy = windowY(current.y);
                if (choices.drawMode == DrawMode::Mouse) {
                    // Mouse mode draws only the newest entry of each finger.
                    if (visited == count - 1) {
                        if (!cleared) {
                            ClearCanvas(choices);
                            cleared = true;
                        }
                        if (touchCount == 1 || touchCount == 2) {
                            canvas_.Ellipse(sx - 5, sy - 5, sx + 5, sy + 5, penWidth, colour, colour, false);
                        }
                        if (touchCount == 2) canvas_.Line(sx, sy, midX, midY, 5, colour);
                    }
                } else if (previous.x >= 0) {
                    if (choices.drawMode == DrawMode::Line) {
                        // Line mode joins consecutive entries using the older point's z as the
                        // width, while circles use the current report's z / 10.
                        canvas_.Line(windowX(previous.x), windowY(previous.y), sx, sy, PenWidth(previous.z),
                                     colour);
                    } else {
                        canvas_.Ellipse(sx - 5, sy - 5, sx + 5, sy + 5, penWidth, colour, colour, false);
                    }
                }
            }
            // previous is updated even when the current entry was skipped, so a gap breaks the
            // trace.
            previous = current;
        }
    }
}

void TouchDrawing::LiftAllFingers() {
    // Each stroke goes back to its defaults: pen up and no last position.
    fingers_.fill(FingerStroke{});
}

// penUp is kept, so a finger that is still down draws its next Line-mode point as a dot, through
// the zero-position check, rather than as a line from its old position.
void TouchDrawing::ForgetLastPositions() {
    for (FingerStroke& stroke : fingers_) {
        stroke.lastX = 0;
        stroke.lastY = 0;
    }
}

}  // namespace nimbra
