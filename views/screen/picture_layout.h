#pragma once

#include "palette/rgb.h"
#include "views/screen/touch_canvas.h"

namespace nimbra {

// A picture's size in pixels.
struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Where the picture viewer draws, in the window's pixels. Everything starts inside the canvas of the
// smallest default size (400 × 320 at 127,140): the thumbnail strip across the top, a line for the
// position of an inserted picture under it, and the viewer below, so that a picture growing right and
// down from the viewer's corner never covers the strip.
namespace picture_layout {

inline constexpr int kStripLeft = TouchCanvas::kLeft + 14;
inline constexpr int kStripTop = TouchCanvas::kTop + 14;
inline constexpr int kThumbSide = 50;
inline constexpr int kThumbPitch = 60;
inline constexpr int kThumbFrameWidth = 2;

inline constexpr int kPositionLeft = TouchCanvas::kLeft + 12;
inline constexpr int kPositionTop = kStripTop + kThumbSide + 6;
inline constexpr int kPositionWidth = 160;
inline constexpr int kPositionHeight = 20;

inline constexpr int kViewerLeft = kPositionLeft;
inline constexpr int kViewerTop = kPositionTop + kPositionHeight + 4;
// The grey area around a picture reaches this far past its own size, so that a picture shown smaller
// leaves no trace of a larger one.
inline constexpr int kViewerMargin = 20;

inline constexpr Rgb kMarginColour{192, 192, 192};
inline constexpr Rgb kCurrentFrameColour{255, 0, 0};
inline constexpr Rgb kOtherFrameColour{192, 192, 192};
// The canvas's own background, for a slot without a picture and behind the position text.
inline constexpr Rgb kEmptyColour{30, 30, 30};

}  // namespace picture_layout
}  // namespace nimbra
