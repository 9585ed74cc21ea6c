#pragma once

#include <QImage>
#include <QSize>

namespace nimbra::assets {

// The main window's background: a grey panel with the product's logo at its top left and nothing else,
// so the controls sit on plain grey.
QImage PanelPicture(QSize size = QSize(492, 284));

}  // namespace nimbra::assets
