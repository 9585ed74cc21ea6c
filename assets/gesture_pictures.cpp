/*
 * Draws one picture per gesture. GesturePicture picks a row of a fixed table, paints a dark
 * gridded background with a caption band, draws that row's shape in the drawing area, then writes
 * the caption. Stroke rows give their legs as relative steps that PaintStroke chains and centres;
 * tap and finger rows use count; the lift row uses neither.
 */
#include "assets/gesture_pictures.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <array>
#include <vector>

#include "assets/fonts.h"

namespace nimbra::assets {
namespace {

const QColor kStrokeColour(255, 210, 0);
const QColor kTouchColour(229, 85, 43);
const QColor kCaptionColour(225, 225, 230);

// Every shape is centred on (125, 71), the middle of this area, above the caption band from y =
// 134.
const QRectF kDrawingArea(20, 12, 210, 118);
const QRectF kCaptionArea(0, 134, 250, 30);

// Chooses which painter GesturePicture calls for a row.
enum class Shape { kNothing, kStroke, kTap, kLift, kFingers };

struct Gesture {
    const char* caption;
    Shape shape;
    std::vector<QPointF> legs;  // a stroke's legs, each a step from where the previous one ended
    int count = 0;              // rings of a tap, fingers put down
};

// Legs in drawing units: screen y grows downwards, as on the touch panel.
constexpr qreal kLong = 120;
// 120 by 88 keeps even an L-shaped stroke inside the 210 x 118 drawing area.
constexpr qreal kTall = 88;
const QPointF kDown(0, kTall);
const QPointF kUp(0, -kTall);
const QPointF kLeft(-kLong, 0);
const QPointF kRight(kLong, 0);

// Rows are read by index, so their order is the picture numbering; row 0 doubles as the fallback
// for a bad index.
const std::array<Gesture, kGesturePictureCount>& Gestures() {
    static const std::array<Gesture, kGesturePictureCount> gestures{{
        {"NONE", Shape::kNothing, {}},
        {"DOWN", Shape::kStroke, {kDown}},
        {"UP", Shape::kStroke, {kUp}},
        {"LEFT", Shape::kStroke, {kLeft}},
        {"RIGHT", Shape::kStroke, {kRight}},
        {"UP-RIGHT", Shape::kStroke, {kUp, kRight}},
        {"UP-LEFT", Shape::kStroke, {kUp, kLeft}},
        {"DOWN-RIGHT", Shape::kStroke, {kDown, kRight}},
        {"DOWN-LEFT", Shape::kStroke, {kDown, kLeft}},
        {"RIGHT-DOWN", Shape::kStroke, {kRight, kDown}},
        {"LEFT-DOWN", Shape::kStroke, {kLeft, kDown}},
        {"RIGHT-UP", Shape::kStroke, {kRight, kUp}},
        {"LEFT-UP", Shape::kStroke, {kLeft, kUp}},
        // Down, across and up again is a tick; its mirror image for up, across and down.
        {"CHECK-DOWN", Shape::kStroke, {QPointF(36, 40), QPointF(84, -88)}},
        {"CHECK-UP", Shape::kStroke, {QPointF(36, -40), QPointF(84, 88)}},
        {"CLICK", Shape::kTap, {}, 1},
        {"DOUBLE-CLICK", Shape::kTap, {}, 2},
        {"LEAVE-POINTER", Shape::kLift, {}},
        {"ENTER-1st", Shape::kFingers, {}, 1},
        {"ENTER-2nd", Shape::kFingers, {}, 2},
        {"ENTER-3rd", Shape::kFingers, {}, 3},
    }};
    return gestures;
}

void PaintBackground(QPainter& painter, const QRectF& bounds) {
    QLinearGradient shading(bounds.topLeft(), bounds.bottomLeft());
    shading.setColorAt(0.0, QColor(46, 50, 60));
    shading.setColorAt(1.0, QColor(24, 26, 32));
    painter.fillRect(bounds, shading);
    painter.setPen(QPen(QColor(255, 255, 255, 18), 1.0));
    // Faint grid lines every 25 px, stopping where the caption band begins.
    for (qreal x = 25; x < bounds.width(); x += 25)
        painter.drawLine(QPointF(x, 0), QPointF(x, kCaptionArea.top()));
    for (qreal y = 25; y < kCaptionArea.top(); y += 25)
        painter.drawLine(QPointF(0, y), QPointF(bounds.width(), y));
    painter.fillRect(kCaptionArea, QColor(0, 0, 0, 90));
}

void PaintCaption(QPainter& painter, const char* caption) {
    QFont font = VerdanaLike(10);
    font.setBold(true);
    // The fixed 16-pixel size replaces the 10-point size.
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(kCaptionColour);
    painter.drawText(kCaptionArea, Qt::AlignCenter, QString::fromLatin1(caption));
}

void PaintTouchPoint(QPainter& painter, const QPointF& at, qreal radius) {
    painter.setPen(QPen(Qt::white, 2.0));
    painter.setBrush(kTouchColour);
    painter.drawEllipse(at, radius, radius);
}

// Base lies length back along the direction from tip, with half-width 0.6 length: a 20 px head is
// 24 px wide.
void PaintArrowHead(QPainter& painter, const QPointF& tip, const QLineF& direction, qreal length) {
    const QLineF unit = direction.unitVector();
    const QPointF along(unit.dx(), unit.dy());
    const QPointF across(-along.y(), along.x());
    const QPointF base = tip - along * length;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kStrokeColour);
    painter.drawPolygon(QPolygonF{{tip, base + across * (length * 0.6), base - across * (length * 0.6)}});
}

// The legs are laid end to end from a start point chosen so that the whole stroke is centred.
void PaintStroke(QPainter& painter, const std::vector<QPointF>& legs) {
    // For DOWN-RIGHT the points are (0,0), (0,88), (120,88); their box centre (60,44) moves to
    // (125,71), so the stroke starts at (65,27) and ends at (185,115).
    QPolygonF points{QPointF(0, 0)};
    for (const QPointF& leg : legs) points << points.back() + leg;
    points.translate(kDrawingArea.center() - points.boundingRect().center());

    constexpr qreal kHead = 20;
    // Needs at least one leg, which every stroke row has, so that a last leg exists.
    const QLineF lastLeg(points[points.size() - 2], points.back());
    const QPointF tip = points.back();
    QPolygonF line = points;
    // The line stops 16 px before the tip; its 4 px round cap then ends 12 px short, where the
    // head is already 14.4 px wide and covers it.
    line.back() = lastLeg.pointAt(1.0 - (kHead * 0.8) / lastLeg.length());
    painter.setPen(QPen(kStrokeColour, 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    PaintArrowHead(painter, tip, lastLeg, kHead);
    // Drawn last so the touch point sits over the start of the line.
    PaintTouchPoint(painter, points.front(), 8);
}

// Ring n has radius 14 + 16n and pen 4 - n: one ring is 30 px at 3 px width, a second 46 px at 2
// px width.
void PaintTap(QPainter& painter, int rings) {
    const QPointF centre = kDrawingArea.center();
    painter.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= rings; ++ring) {
        painter.setPen(QPen(kStrokeColour, 4.0 - ring));
        const qreal radius = 14.0 + 16.0 * ring;
        painter.drawEllipse(centre, radius, radius);
    }
    PaintTouchPoint(painter, centre, 13);
}

// The finger has left: an empty outline where it was, and an arrow leaving upwards.
void PaintLift(QPainter& painter) {
    // The lifted finger's outline sits 22 px above the drawing area's bottom edge.
    const QPointF where(kDrawingArea.center().x(), kDrawingArea.bottom() - 22);
    painter.setPen(QPen(kTouchColour, 3.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(where, 14, 14);
    const QPointF from = where - QPointF(0, 26);
    const QPointF tip(where.x(), kDrawingArea.top() + 4);
    painter.setPen(QPen(kStrokeColour, 8.0, Qt::SolidLine, Qt::RoundCap));
    // The shaft stops 16 px below the tip, inside the 20 px head.
    painter.drawLine(from, tip + QPointF(0, 16));
    PaintArrowHead(painter, tip, QLineF(from, tip), 20);
}

void PaintFingers(QPainter& painter, int fingers) {
    constexpr qreal kPitch = 52;
    const QPointF centre = kDrawingArea.center();
    for (int finger = 0; finger < fingers; ++finger) {
        // Fingers are 52 px apart, centred as a group: two sit at +-26 px from the centre, three
        // at -52, 0 and +52.
        const qreal x = centre.x() + (finger - (fingers - 1) / 2.0) * kPitch;
        painter.setPen(QPen(QColor(255, 255, 255, 60), 6.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x, centre.y()), 22, 22);
        PaintTouchPoint(painter, QPointF(x, centre.y()), 16);
    }
}

}  // namespace

QImage GesturePicture(int index) {
    // Any index outside 0 .. kGesturePictureCount - 1 shows the NONE picture.
    const Gesture& gesture = Gestures()[index >= 0 && index < kGesturePictureCount ? index : 0];
    // No alpha channel is needed because the background fills the whole picture.
    QImage picture(kGesturePictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintBackground(painter, QRectF(QPointF(0, 0), QSizeF(picture.size())));
    switch (gesture.shape) {
        case Shape::kNothing:
            break;
        case Shape::kStroke:
            PaintStroke(painter, gesture.legs);
            break;
        case Shape::kTap:
            PaintTap(painter, gesture.count);
            break;
        case Shape::kLift:
            PaintLift(painter);
            break;
        case Shape::kFingers:
            PaintFingers(painter, gesture.count);
            break;
    }
    PaintCaption(painter, gesture.caption);
    // The painter is ended before the picture is returned.
    painter.end();
    return picture;
}

}  // namespace nimbra::assets
