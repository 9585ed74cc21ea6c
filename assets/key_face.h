#pragma once

#include <QImage>

namespace nimbra::assets {

inline constexpr int kKeyFacePixels = 58;

// One key of the screen view's key panel, 58 x 58 and opaque: light when idle, red while lit by a touch.
QImage KeyFace(bool lit);

}  // namespace nimbra::assets
