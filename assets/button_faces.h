#pragma once

#include <QImage>
#include <QSize>

#include "assets/face_numbers.h"

namespace nimbra::assets {

// The face with that number, drawn at the size asked for (corners transparent). An unknown number gives
// a plain grey face.
QImage Face(int faceNumber, QSize size);

// The size a face has on the main window; 24 x 24 for an unknown number.
QSize DefaultFaceSize(int faceNumber);

// The views' own close buttons: the X faces at their 23 x 24 pixels.
QImage SmallCloseFace(bool down);

}  // namespace nimbra::assets
