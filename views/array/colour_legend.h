#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palette/rgb.h"

namespace nimbra {

// The array view's colour scale. A cell's shade grows with its value only up to a point and then
// starts again from white, so the scale shows two whole cycles of shades below zero and two above,
// marks the values where a cycle starts again, and says how many values one cycle spans: that is what
// it takes to read a cell's colour back as a value.
class ColourLegend {
  public:
    struct Mark {
        int x = 0;  // pixel boundary of the bar the text is centred on, 0 .. 4 × cycle width
        std::string text;
        bool tick = true;  // false for a text that names a stretch of the bar rather than a value
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    // `cycleWidth` pixels of the bar show one cycle of shades; the bar is four of them wide.
    ColourLegend(std::int32_t colorRange, bool whiteMinus, bool invert, int cycleWidth);

    // One colour per pixel, from the most negative value at the left to the largest at the right.
    const std::vector<Rgb>& Colours() const { return colours_; }
    const std::vector<Mark>& Marks() const { return marks_; }
    const std::string& Caption() const { return caption_; }

  private:
    std::vector<Rgb> colours_;
    std::vector<Mark> marks_;
    std::string caption_;
};

}  // namespace nimbra
