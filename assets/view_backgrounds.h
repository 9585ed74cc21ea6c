#pragma once

#include <QImage>
#include <QSize>

namespace nimbra::assets {

// Background of the array and screen views: a grey panel, lighter at the top where the option groups
// sit, darker towards the bottom.
QImage ViewBackground(QSize size = QSize(972, 667));

// Background of the channel view: a light-grey panel, lighter at the top and the bottom than in the
// middle.
QImage ChannelViewBackground(QSize size);

}  // namespace nimbra::assets
