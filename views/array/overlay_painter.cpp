#include "views/array/overlay_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <variant>

#include "views/array/overlay_plan.h"

namespace nimbra {

namespace {

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Wide pens end and join round, as the device tool's pens do; the width-1 guide pen looks the same
// with any cap.
QPen SolidPen(Rgb colour, std::int32_t width) {
    return QPen(QBrush(ToQColor(colour)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPoint ToQPoint(PixelPoint point) {
    return QPoint(point.x, point.y);
}

void Paint(QPainter& painter, const FilledRect& rect) {
    painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                     ToQColor(rect.colour));
}

void Paint(QPainter& painter, const Line& line) {
    painter.setPen(SolidPen(line.colour, line.penWidth));
    painter.drawLine(ToQPoint(line.from), ToQPoint(line.to));
}

void Paint(QPainter& painter, const Polyline& polyline) {
    QPolygon points;
    points.reserve(static_cast<qsizetype>(polyline.points.size()));
    for (const PixelPoint& point : polyline.points) points.append(ToQPoint(point));
    painter.setPen(SolidPen(polyline.colour, polyline.penWidth));
    painter.drawPolyline(points);
}

void Paint(QPainter& painter, const Ellipse& ellipse) {
    painter.setPen(SolidPen(ellipse.outline, ellipse.penWidth));
    painter.setBrush(ellipse.fill ? QBrush(ToQColor(*ellipse.fill)) : QBrush(Qt::NoBrush));
    painter.drawEllipse(
        QRectF(ellipse.left, ellipse.top, ellipse.right - ellipse.left, ellipse.bottom - ellipse.top));
}

// The label's position is the top left corner of its text, so the base line sits one ascent below it.
void Paint(QPainter& painter, const Label& label) {
    painter.setPen(ToQColor(label.colour));
    const int ascent = QFontMetrics(painter.font()).ascent();
    painter.drawText(QPoint(label.topLeft.x, label.topLeft.y + ascent), QString::fromStdString(label.text));
}

}  // namespace

void DrawOverlay(QPainter& painter, const OverlayInputs& inputs) {
    const OverlayPlan plan = BuildOverlayPlan(inputs);
    if (plan.shapes.empty()) return;
    painter.save();
    // Without smoothing every shape lands on the whole pixels the plan names.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const OverlayShape& shape : plan.shapes) {
        std::visit([&painter](const auto& drawn) { Paint(painter, drawn); }, shape);
    }
    painter.restore();
}

}  // namespace nimbra
