#include "assets/emblem.h"

#include <QPen>
#include <algorithm>

namespace nimbra::assets {

void PaintEmblem(QPainter& painter, const QRectF& bounds, const QColor& touchColour,
                 const QColor& rippleColour) {
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2;
    const QPointF centre = bounds.center();
    // Rings thin out and fade as they spread, as a ripple loses its energy; never thinner than a pixel
    // so the 16-pixel icon still shows them.
    const qreal ringWidth = std::max(1.2, radius * 0.13);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    constexpr int kRings = 2;
    for (int ring = kRings; ring >= 1; --ring) {
        QColor colour = rippleColour;
        colour.setAlphaF(rippleColour.alphaF() * (ring == 1 ? 1.0 : 0.6));
        painter.setPen(QPen(colour, ringWidth * (ring == 1 ? 1.0 : 0.85)));
        const qreal ringRadius = radius * (0.38 + 0.28 * ring) - ringWidth / 2;
        painter.drawEllipse(centre, ringRadius, ringRadius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(touchColour);
    painter.drawEllipse(centre, radius * 0.3, radius * 0.3);
    painter.restore();
}

}  // namespace nimbra::assets
