#pragma once

#include <cstdint>
#include <string>

namespace nimbra {

// The arithmetic of a text progress bar, apart from its widget. Positions and range ends compare and
// subtract as unsigned 32-bit numbers, so a negative position counts as above any maximum.
class TextProgressModel {
  public:
    void SetRange(std::int32_t lower, std::int32_t upper);
    std::int32_t Minimum() const { return minimum_; }
    std::int32_t Maximum() const { return maximum_; }
    std::int32_t Position() const { return position_; }

    struct PositionChange {
        std::int32_t position = 0;
        bool repaint = false;  // the filled width moved by at least one pixel
    };
    // The position, clamped at the maximum only; repaints when the filled width changes.
    PositionChange SetPos(std::int32_t position, int clientWidth);
    PositionChange OffsetPos(std::int32_t offset, int clientWidth);
    PositionChange StepIt(int clientWidth);
    // Returns the previous step.
    std::int32_t SetStep(std::int32_t step);

    // The next SetPos repaints whatever its width: after the control was resized.
    void ForgetBarWidth() { barWidth_ = -1; }

    // An empty range (minimum ≥ maximum, unsigned) draws nothing.
    bool DrawsNothing() const;
    // The filled part's width in a client area of this width.
    int FilledWidth(int clientWidth) const;
    // The text shown: the owner's text, or the filled percentage "%d%%" when it is empty.
    std::string ShownText(const std::string& ownerText) const;

  private:
    double Fraction() const;

    std::int32_t position_ = 0;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 100;
    std::int32_t step_ = 1;
    int barWidth_ = -1;
};

}  // namespace nimbra
