#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "palette/rgb.h"
#include "views/array/overlay_inputs.h"

namespace nimbra {

inline constexpr Rgb kXBarColour{2, 163, 94};
inline constexpr Rgb kYBarColour{254, 65, 5};
inline constexpr Rgb kBarOverlapColour{27, 108, 10};
inline constexpr Rgb kGuideColour{255, 0, 0};
inline constexpr std::int32_t kGuidePenWidth = 1;
// The graphs and the touch trace share this width: the graphs draw with finger 0's pen.
inline constexpr std::int32_t kTracePenWidth = 2;
inline constexpr std::array<Rgb, kMaxTouchPoints> kTraceColours{{{255, 255, 0},
                                                                 {0, 255, 0},
                                                                 {0, 0, 255},
                                                                 {255, 0, 255},
                                                                 {255, 255, 255},
                                                                 {0, 255, 255},
                                                                 {255, 255, 0},
                                                                 {100, 100, 255},
                                                                 {100, 255, 100},
                                                                 {180, 180, 180}}};

// No shape reaches beyond this many pixels from the origin in either direction. Values from the
// device can put a point billions of pixels away; far past any window, but near enough that a drawing
// library's fixed-point arithmetic still holds. Lines are cut where they leave this square (so their
// direction stays), rectangles, circles and labels are pressed into it.
inline constexpr std::int32_t kOverlayPixelLimit = 1 << 20;

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// Filled without an outline; the right and bottom edges are outside. Never empty.
struct FilledRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    Rgb colour;
    friend bool operator==(const FilledRect&, const FilledRect&) = default;
};

// Both end points belong to the line.
struct Line {
    PixelPoint from;
    PixelPoint to;
    Rgb colour;
    std::int32_t penWidth = 1;
    friend bool operator==(const Line&, const Line&) = default;
};

// At least two points, joined in order.
struct Polyline {
    std::vector<PixelPoint> points;
    Rgb colour;
    std::int32_t penWidth = 1;
    friend bool operator==(const Polyline&, const Polyline&) = default;
};

// The ellipse inside the box from (left, top) to (right, bottom), outlined; filled only with `fill`.
struct Ellipse {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    Rgb outline;
    std::int32_t penWidth = 1;
    std::optional<Rgb> fill;
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

// Text whose box has its top left corner at `topLeft`, drawn without a background.
struct Label {
    PixelPoint topLeft;
    std::string text;
    Rgb colour;
    friend bool operator==(const Label&, const Label&) = default;
};

using OverlayShape = std::variant<FilledRect, Line, Polyline, Ellipse, Label>;

// What the overlay draws, in drawing order.
struct OverlayPlan {
    std::vector<OverlayShape> shapes;
};

// The shapes of every checked overlay box. Reads only the cells that lie both in the columns × rows
// grid and in `display`, and only the first 1200 history entries, whatever the counts claim. A panel
// size below 1 leaves out the whole touch trace and its cross-hair: there is no panel to map onto.
OverlayPlan BuildOverlayPlan(const OverlayInputs& inputs);

}  // namespace nimbra
