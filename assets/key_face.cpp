#include "assets/key_face.h"

#include <QLinearGradient>
#include <QPainter>

namespace nimbra::assets {
namespace {

// The key panel's own colours: idle and lit key fill, the key outline, and the canvas around the keys.
const QColor kIdleKey(250, 250, 250);
const QColor kLitKey(250, 100, 100);
const QColor kOutline(100, 100, 100);
const QColor kCanvas(30, 30, 30);

}  // namespace

QImage KeyFace(bool lit) {
    QImage key(kKeyFacePixels, kKeyFacePixels, QImage::Format_RGB32);
    key.fill(kCanvas);
    QPainter painter(&key);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = lit ? kLitKey : kIdleKey;

    const QRectF cap(3, 3, kKeyFacePixels - 6, kKeyFacePixels - 6);
    QLinearGradient sides(cap.topLeft(), cap.bottomLeft());
    sides.setColorAt(0.0, fill);
    sides.setColorAt(1.0, fill.darker(135));
    painter.setPen(QPen(kOutline, 2.0));
    painter.setBrush(sides);
    painter.drawRoundedRect(cap, 8, 8);

    // The top of the key is dished: darker at its upper edge, where a fingertip's shadow would fall.
    const QRectF top = cap.adjusted(5, 4, -5, -8);
    QLinearGradient dish(top.topLeft(), top.bottomLeft());
    dish.setColorAt(0.0, fill.darker(112));
    dish.setColorAt(1.0, fill);
    painter.setPen(QPen(fill.darker(120), 1.0));
    painter.setBrush(dish);
    painter.drawRoundedRect(top, 6, 6);
    painter.end();
    return key;
}

}  // namespace nimbra::assets
