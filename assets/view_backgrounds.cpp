/*
 * Both view backgrounds share one helper: each public function sets only a gradient's colour
 * stops, and GradientPanel anchors that gradient to the image's top and bottom, fills the image,
 * and frames it with a rounded outline.
 */
#include "assets/view_backgrounds.h"

#include <QLinearGradient>
#include <QPainter>

namespace nimbra::assets {
namespace {

QImage GradientPanel(QSize size, const QLinearGradient& shading) {
    QImage panel(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(panel.size()));
    // The endpoints are set on a copy, so callers' stops are fractions of the height; at 667
    // pixels the 0.35 stop lands near row 233.
    QLinearGradient stretched = shading;
    stretched.setStart(bounds.topLeft());
    stretched.setFinalStop(bounds.bottomLeft());
    painter.fillRect(bounds, stretched);
    painter.setPen(QPen(QColor(118, 118, 122), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.end();
    return panel;
}

}  // namespace

QImage ViewBackground(QSize size) {
    QLinearGradient shading;
    shading.setColorAt(0.0, QColor(224, 224, 224));
    shading.setColorAt(0.35, QColor(200, 200, 200));
    shading.setColorAt(1.0, QColor(150, 150, 152));
    return GradientPanel(size, shading);
}

QImage ChannelViewBackground(QSize size) {
    QLinearGradient shading;
    shading.setColorAt(0.0, QColor(236, 236, 236));
    shading.setColorAt(0.5, QColor(196, 196, 198));
    shading.setColorAt(1.0, QColor(236, 236, 236));
    return GradientPanel(size, shading);
}

}  // namespace nimbra::assets
