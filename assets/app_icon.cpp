/*
 * Draws the application icon at any pixel size as a rounded, vertically shaded tile with the
 * emblem inset 10% from each edge. AppIcon collects four sizes into one QIcon.
 */
#include "assets/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "assets/emblem.h"

namespace nimbra::assets {

QImage AppIconImage(int pixels) {
    // A size below 1 becomes 1×1, so the image is never null; it starts transparent, so the area
    // outside the rounded corners stays clear.
    QImage icon(QSize(pixels, pixels).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(icon.size()));
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp.
    const QRectF tile = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // The corner radius scales with size: at 32 pixels it is 6.4.
    const qreal corner = bounds.width() * 0.2;
    QLinearGradient shading(tile.topLeft(), tile.bottomLeft());
    shading.setColorAt(0.0, QColor(86, 90, 100));
    shading.setColorAt(1.0, QColor(44, 46, 52));
    painter.setPen(QPen(QColor(30, 30, 34), 1.0));
    painter.setBrush(shading);
    painter.drawRoundedRect(tile, corner, corner);
    const qreal margin = bounds.width() * 0.1;
    PaintEmblem(painter, bounds.adjusted(margin, margin, -margin, -margin), QColor(240, 60, 55),
                QColor(225, 225, 230));
    painter.end();
    return icon;
}

QIcon AppIcon() {
    QIcon icon;
    for (const int pixels : {16, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(AppIconImage(pixels)));
    return icon;
}

}  // namespace nimbra::assets
