/*
 * Turns a position within a range into a progress bar's filled width and its percentage text, with
 * every comparison and difference done on the unsigned 32-bit form of the values. SetPos clamps
 * the position and remembers the width it last reported, so callers learn when a repaint is due;
 * OffsetPos and StepIt add with wraparound and go through SetPos.
 */
#include "views/channel/text_progress_model.h"

#include <cstdio>
#include <limits>

namespace nimbra {
namespace {

std::uint32_t Unsigned(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    // Adding the unsigned forms wraps instead of overflowing a signed int: with a maximum of 100,
    // INT32_MAX + 1 becomes INT32_MIN, which compares as 2147483648 and is clamped to 100.
    return static_cast<std::int32_t>(Unsigned(a) + Unsigned(b));
}

// A position below the minimum, or one left above a maximum lowered later, gives a fraction far above 1;
// the widths and percentages it makes saturate instead of overflowing an int.
int TruncatedToInt(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

}  // namespace

void TextProgressModel::SetRange(std::int32_t lower, std::int32_t upper) {
    minimum_ = lower;
    maximum_ = upper;
}

TextProgressModel::PositionChange TextProgressModel::SetPos(std::int32_t position, int clientWidth) {
    position_ = Unsigned(position) <= Unsigned(maximum_) ? position : maximum_;
    const int width = FilledWidth(clientWidth);
    PositionChange change{position_, false};
    // barWidth_ starts at -1 and a computed width is never negative, so the first call, and the
    // first after ForgetBarWidth, reports a repaint.
    if (width != barWidth_) {
        barWidth_ = width;
        change.repaint = true;
    }
    return change;
}

TextProgressModel::PositionChange TextProgressModel::OffsetPos(std::int32_t offset, int clientWidth) {
    return SetPos(WrappingAdd(position_, offset), clientWidth);
}

TextProgressModel::PositionChange TextProgressModel::StepIt(int clientWidth) {
    return SetPos(WrappingAdd(position_, step_), clientWidth);
}

std::int32_t TextProgressModel::SetStep(std::int32_t step) {
    const std::int32_t previous = step_;
    step_ = step;
    return previous;
}

bool TextProgressModel::DrawsNothing() const {
    return Unsigned(minimum_) >= Unsigned(maximum_);
}

int TextProgressModel::FilledWidth(int clientWidth) const {
    if (DrawsNothing() || clientWidth <= 0) return 0;
    // Example: range 0..100, position 25 and client width 200 give 200 × 0.25 = 50 pixels.
    return TruncatedToInt(static_cast<double>(clientWidth) * Fraction());
}

std::string TextProgressModel::ShownText(const std::string& ownerText) const {
    if (!ownerText.empty()) return ownerText;
    const int percent = DrawsNothing() ? 0 : TruncatedToInt(Fraction() * 100.0);
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d%%", percent);
    return std::string(text, static_cast<std::size_t>(length));
}

// Only called for a non-empty range, so the divisor is at least 1.
double TextProgressModel::Fraction() const {
    return static_cast<double>(Unsigned(position_) - Unsigned(minimum_)) /
           static_cast<double>(Unsigned(maximum_) - Unsigned(minimum_));
}

}  // namespace nimbra
