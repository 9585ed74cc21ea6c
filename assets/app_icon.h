#pragma once

#include <QIcon>
#include <QImage>

namespace nimbra::assets {

// The program's icon (window, task bar, a minimised window), at 16, 32, 48 and 64 pixels.
QIcon AppIcon();

// The icon at one size, square.
QImage AppIconImage(int pixels);

}  // namespace nimbra::assets
