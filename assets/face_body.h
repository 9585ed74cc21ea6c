#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace nimbra::assets {

// The rounded, bevelled plate every button face is drawn on. A pressed plate is darker with its light
// from below, and returns its content rectangle shifted by a pixel, so the symbol seems pushed in.
QRectF PaintFaceBody(QPainter& painter, const QRectF& bounds, const QColor& base, bool down);

}  // namespace nimbra::assets
