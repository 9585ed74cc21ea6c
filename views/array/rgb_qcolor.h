#pragma once

#include <QColor>

#include "palette/rgb.h"

namespace nimbra {

// A colour the views computed, for painting it with Qt.
inline QColor ToQColor(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

}  // namespace nimbra
