#pragma once

#include <cstdint>

namespace nimbra {

// The four function boxes act as one exclusive group.
enum class ScreenFunction : std::uint8_t { Draw, Button, Gesture, Picture };
// The Draw group's radios; the choice stays while another function is on.
enum class DrawMode : std::uint8_t { Dot, Line, Mouse };

// The window's choices that the screen view's cycles and drawing read.
struct ScreenChoices {
    ScreenFunction function = ScreenFunction::Draw;
    DrawMode drawMode = DrawMode::Dot;
    // Pen width of DOT and Line strokes in pixels (the Size field).
    std::int32_t lineSize = 10;
    // A History window exists and the History box is checked: the cycles hand it their records.
    bool historyOn = false;
    // The canvas takes the panel range instead of the X and Y fields.
    bool autoSize = false;
    // The X and Y fields read as signed numbers; empty or invalid text reads 0.
    std::int32_t sizeFieldX = 0;
    std::int32_t sizeFieldY = 0;

    bool Draws() const { return function == ScreenFunction::Draw; }
};

}  // namespace nimbra
