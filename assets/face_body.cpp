/*
 * Paints a button plate: a rounded rectangle with a vertical gradient, then a one-pixel rim inset
 * by a pixel whose gradient puts the light at the top when up and at the bottom when down. It
 * returns bounds shifted one pixel right and down when pressed.
 */
#include "assets/face_body.h"

#include <QLinearGradient>
#include <QPen>
#include <algorithm>

namespace nimbra::assets {

QRectF PaintFaceBody(QPainter& painter, const QRectF& bounds, const QColor& base, bool down) {
    // A half-pixel inset puts the 1-pixel outline on whole pixels; a 24 x 24 face gives a 23 x 23
    // plate with corner radius 5.06.
    const QRectF plate = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(plate.width(), plate.height()) * 0.22;

    QLinearGradient shading(plate.topLeft(), plate.bottomLeft());
    if (down) {
        shading.setColorAt(0.0, base.darker(135));
        shading.setColorAt(1.0, base.darker(108));
    } else {
        shading.setColorAt(0.0, base.lighter(128));
        shading.setColorAt(0.5, base);
        shading.setColorAt(1.0, base.darker(118));
    }
    painter.setPen(QPen(base.darker(180), 1.0));
    painter.setBrush(shading);
    painter.drawRoundedRect(plate, radius, radius);

    // The bevel: a light rim along the lit edge, fading out towards the other.
    const QRectF rim = plate.adjusted(1.0, 1.0, -1.0, -1.0);
    QLinearGradient rimLight(rim.topLeft(), rim.bottomLeft());
    const QColor lit(255, 255, 255, down ? 0 : 140);
    const QColor unlit(0, 0, 0, down ? 70 : 40);
    rimLight.setColorAt(0.0, down ? unlit : lit);
    rimLight.setColorAt(1.0, down ? lit : unlit);
    painter.setPen(QPen(QBrush(rimLight), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rim, radius - 1.0, radius - 1.0);

    // Pressed faces move their content by one pixel in both directions.
    const qreal shift = down ? 1.0 : 0.0;
    return bounds.translated(shift, shift);
}

}  // namespace nimbra::assets
