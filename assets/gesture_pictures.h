#pragma once

#include <QImage>
#include <QSize>

namespace nimbra::assets {

// One picture per gesture code of the screen view's recognizer (0 NONE, 1 DOWN ... 20 ENTER-3rd).
inline constexpr int kGesturePictureCount = 21;
inline constexpr QSize kGesturePictureSize(250, 167);

// The picture of that gesture code; a code outside 0..20 gives the NONE picture.
QImage GesturePicture(int index);

}  // namespace nimbra::assets
