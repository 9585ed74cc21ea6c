#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace nimbra::assets {

// The product's emblem: a fingertip's touch spreading out in ripples, centred in bounds.
void PaintEmblem(QPainter& painter, const QRectF& bounds, const QColor& touchColour,
                 const QColor& rippleColour);

}  // namespace nimbra::assets
