#pragma once

#include <QImage>
#include <QSize>

namespace nimbra::assets {

// The picture viewer's list always starts with this one picture of its own; the user adds the others.
inline constexpr int kBuiltInPictureCount = 1;
inline constexpr QSize kBuiltInPictureSize(200, 200);

// A colourful landscape, with detail everywhere so that zooming into any part shows something; an index
// outside 0 .. kBuiltInPictureCount - 1 gives a plain grey picture.
QImage BuiltInPicture(int index = 0);

}  // namespace nimbra::assets
