/*
 * Implements the colour checks that the picture tests share. HasTint sorts one pixel into a hue
 * family or none. TintShare applies it over an area clipped to the image, counting only fully
 * opaque pixels. MiddleOf gives the central half of an image, and MeanLuminance the average grey
 * of every pixel that is not fully transparent.
 */
#include "pixel_census.h"

namespace nimbra::assets::testing {
namespace {

bool HueBetween(int hue, int from, int to) {
    return hue >= from && hue <= to;
}

}  // namespace

bool HasTint(const QColor& colour, Tint tint) {
    const QColor hsv = colour.toHsv();
    const int hue = hsv.hsvHue();
    // Qt reports hue -1 for achromatic colours; weak saturation or a dark value also put a pixel
    // in no family. Hues between the ranges, such as 12 or 80, belong to none.
    if (hue < 0 || hsv.hsvSaturation() < 120 || hsv.value() < 90) return false;
    switch (tint) {
        case Tint::kRed:
            // Red wraps around 0 degrees, so it takes both ends of the hue circle.
            return HueBetween(hue, 0, 10) || HueBetween(hue, 345, 359);
        case Tint::kOrange:
            return HueBetween(hue, 15, 40);
        case Tint::kYellow:
            return HueBetween(hue, 44, 65);
        case Tint::kGreen:
            return HueBetween(hue, 90, 160);
    }
    return false;
}

double TintShare(const QImage& image, const QRect& area, Tint tint) {
    int opaque = 0;
    int tinted = 0;
    // Clipped to the image, so an area reaching past its edge counts only what lies inside.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 255) continue;
            ++opaque;
            if (HasTint(colour, tint)) ++tinted;
        }
    }
    return opaque == 0 ? 0.0 : static_cast<double>(tinted) / opaque;
}

QRect MiddleOf(const QImage& image) {
    // Example: a 200 by 200 image gives the rectangle at (50, 50), 100 by 100 in size.
    return QRect(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
}

double MeanLuminance(const QImage& image) {
    double sum = 0.0;
    int counted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Unlike TintShare, only fully transparent pixels are skipped here; partly transparent
            // ones still count.
            if (colour.alpha() == 0) continue;
            sum += qGray(colour.rgb());
            ++counted;
        }
    }
    return counted == 0 ? 0.0 : sum / counted;
}

}  // namespace nimbra::assets::testing
