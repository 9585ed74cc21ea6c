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

}  // namespace nimbra
