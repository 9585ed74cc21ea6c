#pragma once

#include <string>

#include "link/acquisition_state.h"
#include "palette/rgb.h"

namespace nimbra {

// Where the screen view draws, in the window's pixels: the canvas stands for the touch panel with its
// top-left corner at (127, 140). The view's own picture keeps what is drawn until it is cleared.
class TouchCanvas {
  public:
    static constexpr int kLeft = 127;
    static constexpr int kTop = 140;

    virtual ~TouchCanvas() = default;
    // The canvas is now width × height pixels, and the window (width + 180) × (height + 250); all that
    // was drawn is gone.
    virtual void Resize(int width, int height) = 0;
    // Fills the rectangle from (left, top) to (right, bottom) with RGB(30,30,30) inside a 2-pixel
    // RGB(250,250,250) border.
    virtual void FillBackground(int left, int top, int right, int bottom) = 0;
    // A solid line of the width; equal ends paint a dot of that width.
    virtual void Line(int x1, int y1, int x2, int y2, int width, Rgb colour) = 0;
    // The ellipse bounded by (left, top) and (right, bottom), outlined with a pen of the width and
    // colour, filled with the fill colour unless hollow.
    virtual void Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill,
                         bool hollow) = 0;
    // Pictures the canvas knows by number: kGesturePictures + a gesture code (0..20), kViewerPictures +
    // a picture viewer index (0..4, 0 the built-in one), kKeyFace and kLitKeyFace (58 x 58).
    static constexpr int kGesturePictures = 0;
    static constexpr int kViewerPictures = 100;
    static constexpr int kKeyFace = 200;
    static constexpr int kLitKeyFace = 201;
    // The part (sourceX, sourceY, sourceWidth, sourceHeight) of the picture, scaled into the target
    // rectangle; a picture the canvas does not know draws nothing.
    virtual void Picture(int /*picture*/, int /*sourceX*/, int /*sourceY*/, int /*sourceWidth*/,
                         int /*sourceHeight*/, int /*targetX*/, int /*targetY*/, int /*targetWidth*/,
                         int /*targetHeight*/) {}
    // A solid rectangle from (left, top) to (right, bottom), right and bottom edges excluded.
    virtual void FillRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, Rgb /*colour*/) {}
    // The outline of that rectangle with a pen of the width, drawn inside it.
    virtual void FrameRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, int /*penWidth*/,
                           Rgb /*colour*/) {}
    // Text with its top-left corner at (x, y), no background.
    virtual void Text(int /*x*/, int /*y*/, const std::string& /*text*/, Rgb /*colour*/) {}

    // The drawing calls of one update cycle or one window change come between these two, so that a
    // canvas may show only whole frames: a cycle that clears and redraws never shows half drawn.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    // Within a frame: what the frame draws comes from input that arrived then.
    virtual void FrameInput(InputClock::time_point /*arrived*/) {}
};

}  // namespace nimbra
