#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace nimbra::assets::testing {

// Colour families the assets are recognised by. A pixel belongs to one only when it is clearly
// coloured: greys, whites and the dark outlines belong to none.
enum class Tint { kRed, kOrange, kYellow, kGreen };

bool HasTint(const QColor& colour, Tint tint);

// The share (0..1) of the opaque pixels inside area that have the tint.
double TintShare(const QImage& image, const QRect& area, Tint tint);

// The middle half of the image in each direction.
QRect MiddleOf(const QImage& image);

double MeanLuminance(const QImage& image);

}  // namespace nimbra::assets::testing
