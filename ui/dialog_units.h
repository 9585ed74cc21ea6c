#pragma once

#include <QRect>

namespace nimbra {

// The main window's layout is given in dialog units of its "System" 10 font, whose base units make
// two pixels of one unit both across and down.
inline constexpr int kPixelsPerDialogUnit = 2;

inline QRect DialogRect(int x, int y, int width, int height) {
    return {x * kPixelsPerDialogUnit, y * kPixelsPerDialogUnit, width * kPixelsPerDialogUnit,
            height * kPixelsPerDialogUnit};
}

// The views and their dialogs are laid out in dialog units of an 8-point dialog font, whose base units
// are 6 × 13 pixels: a unit is 6/4 pixels across and 13/8 pixels down.
inline QRect SmallDialogRect(int x, int y, int width, int height) {
    const auto across = [](int units) { return units * 6 / 4; };
    const auto down = [](int units) { return units * 13 / 8; };
    return {across(x), down(y), across(width), down(height)};
}

}  // namespace nimbra
