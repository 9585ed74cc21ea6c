#include "views/array/overlay_painter.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTransform>
#include <array>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include "views/array/overlay_batches.h"
#include "views/array/overlay_plan.h"
#include "views/array/rgb_qcolor.h"

namespace nimbra {

namespace {

// Wide pens end and join round, as the device tool's pens do; the width-1 guide pen looks the same
// with any cap.
QPen SolidPen(Rgb colour, std::int32_t width) {
    return QPen(QBrush(ToQColor(colour)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPoint ToQPoint(PixelPoint point) {
    return QPoint(point.x, point.y);
}

QRect ToQRect(const FilledRect& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void Paint(QPainter& painter, const FilledRect& rect) {
    painter.fillRect(ToQRect(rect), ToQColor(rect.colour));
}

void Paint(QPainter& painter, const Line& line) {
    painter.setPen(SolidPen(line.colour, line.penWidth));
    painter.drawLine(ToQPoint(line.from), ToQPoint(line.to));
}

QPolygon ToQPolygon(const Polyline& polyline) {
    QPolygon points;
    points.reserve(static_cast<qsizetype>(polyline.points.size()));
    for (const PixelPoint& point : polyline.points) points.append(ToQPoint(point));
    return points;
}

void Paint(QPainter& painter, const Polyline& polyline) {
    painter.setPen(SolidPen(polyline.colour, polyline.penWidth));
    painter.drawPolyline(ToQPolygon(polyline));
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

void Paint(QPainter& painter, const OverlayShape& shape) {
    std::visit([&painter](const auto& drawn) { Paint(painter, drawn); }, shape);
}

// Whether the painter only shifts its shapes by whole device pixels and lays their colours over what is
// there unblended: the batches' reasoning in pixels holds then.
bool LandsOnWholePixels(const QPainter& painter) {
    const QTransform& toDevice = painter.deviceTransform();
    return toDevice.type() <= QTransform::TxTranslate && toDevice.dx() == std::round(toDevice.dx()) &&
           toDevice.dy() == std::round(toDevice.dy()) && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// A 2-pixel line's outline without its round caps, its sides worked out exactly as the drawing library's
// stroker works them out: filled, it gives the very pixels of the library's stroke but for the 2 × 2 around
// each end, which the batch's fills hold where they are needed.
std::array<QPointF, 4> LineBody(const Line& line) {
    const auto side = [](QPointF from, QPointF to) {
        QLineF edge(from, to);
        QLineF normal = edge.normalVector();
        normal.setLength(1);  // half the pen's width
        edge.translate(normal.dx(), normal.dy());
        return edge;
    };
    const QPointF from(line.from.x, line.from.y);
    const QPointF to(line.to.x, line.to.y);
    const QLineF there = side(from, to);
    const QLineF back = side(to, from);
    return {there.p1(), there.p2(), back.p1(), back.p2()};
}

// Fills the batch's rectangles and the bodies of its 2-pixel lines. Returns the lines of no length: what a
// stroke makes of those is left to the library.
std::vector<const Line*> PaintFilledParts(QPainter& painter, const SolidBatch& batch) {
    std::vector<const Line*> leftToStroke;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(batch.colour));
    for (const Line& line : batch.twoPixelLines) {
        if (line.from == line.to) {
            leftToStroke.push_back(&line);
            continue;
        }
        const std::array<QPointF, 4> body = LineBody(line);
        painter.drawPolygon(body.data(), static_cast<int>(body.size()));
    }
    std::vector<QRect> rects;
    rects.reserve(batch.fills.size());
    for (const FilledRect& fill : batch.fills) rects.push_back(ToQRect(fill));
    painter.drawRects(rects.data(), static_cast<int>(rects.size()));
    return leftToStroke;
}

// Strokes the lines of no length, the lines and polylines of other widths and the ellipses.
void PaintStrokedParts(QPainter& painter, const SolidBatch& batch, const std::vector<const Line*>& lines) {
    std::optional<std::int32_t> penWidth;
    const auto usePen = [&](std::int32_t width) {
        if (width == penWidth) return;
        painter.setPen(SolidPen(batch.colour, width));
        penWidth = width;
    };
    painter.setBrush(Qt::NoBrush);
    for (const Line* line : lines) {
        usePen(line->penWidth);
        painter.drawLine(ToQPoint(line->from), ToQPoint(line->to));
    }
    for (const Line& line : batch.otherLines) {
        usePen(line.penWidth);
        painter.drawLine(ToQPoint(line.from), ToQPoint(line.to));
    }
    for (const Polyline& polyline : batch.otherPolylines) {
        usePen(polyline.penWidth);
        painter.drawPolyline(ToQPolygon(polyline));
    }
    for (const Ellipse& ellipse : batch.ellipses) {
        usePen(ellipse.penWidth);
        painter.setBrush(ellipse.fill ? QBrush(ToQColor(batch.colour)) : QBrush(Qt::NoBrush));
        painter.drawEllipse(
            QRectF(ellipse.left, ellipse.top, ellipse.right - ellipse.left, ellipse.bottom - ellipse.top));
    }
}

}  // namespace

void DrawOverlay(QPainter& painter, const OverlayInputs& inputs) {
    const OverlayPlan plan = BuildOverlayPlan(inputs);
    if (plan.shapes.empty()) return;
    painter.save();
    // Without smoothing every shape lands on the whole pixels the plan names.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (LandsOnWholePixels(painter)) {
        for (const OverlayStep& step : BatchOverlay(plan)) {
            if (const auto* batch = std::get_if<SolidBatch>(&step)) {
                PaintStrokedParts(painter, *batch, PaintFilledParts(painter, *batch));
            } else {
                Paint(painter, std::get<OverlayShape>(step));
            }
        }
    } else {
        // Scaled, turned or blended, the shapes are painted one by one as the plan lists them.
        for (const OverlayShape& shape : plan.shapes) Paint(painter, shape);
    }
    painter.restore();
}

}  // namespace nimbra
