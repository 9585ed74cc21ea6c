/*
 * Paints a fixed landscape into a new RGB image, layering the helpers from back to front: sky with
 * sun, clouds and birds, mountains with snow, lake, meadow with a track and flowers, a house, then
 * three trees. All coordinates are fixed numbers from 0 to 200, and kHorizon is the line where sky
 * meets water. Every valid index yields the same scene; any other index gives a plain grey image
 * of the same size.
 */
#include "assets/built_in_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>

namespace nimbra::assets {
namespace {

// The mountains' base, the lake's top and the first ripple are all measured from this y.
constexpr qreal kHorizon = 118;

void PaintSky(QPainter& painter) {
    QLinearGradient sky(0, 0, 0, kHorizon);
    sky.setColorAt(0.0, QColor(40, 90, 190));
    sky.setColorAt(0.7, QColor(120, 180, 235));
    sky.setColorAt(1.0, QColor(250, 215, 170));
    painter.fillRect(QRectF(0, 0, 200, kHorizon), sky);

    // The radial glow fades to alpha 0 at radius 40 so the halo blends into the sky; the solid sun
    // disc is drawn over its centre.
    QRadialGradient glow(QPointF(150, 42), 40);
    glow.setColorAt(0.0, QColor(255, 250, 200, 220));
    glow.setColorAt(1.0, QColor(255, 230, 150, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(150, 42), 40, 40);
    painter.setBrush(QColor(255, 210, 60));
    painter.drawEllipse(QPointF(150, 42), 15, 15);

    painter.setBrush(QColor(255, 255, 255, 210));
    // Five overlapping, partly transparent ellipses; where they overlap, the white builds up
    // brighter.
    for (const QPointF& puff :
         {QPointF(38, 30), QPointF(52, 24), QPointF(64, 31), QPointF(90, 58), QPointF(102, 54)}) {
        painter.drawEllipse(puff, 13, 8);
    }

    painter.setPen(QPen(QColor(40, 40, 60), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF& bird : {QPointF(96, 28), QPointF(110, 36), QPointF(84, 38)}) {
        // Each bird is two quadratic curves: for (96,28), one runs from (91,28) via (93.5,25) to
        // (96,28), and the other continues via (98.5,25) to (101,28), giving two upward-bowed
        // wings.
        QPainterPath wings(bird - QPointF(5, 0));
        wings.quadTo(bird - QPointF(2.5, 3), bird);
        wings.quadTo(bird + QPointF(2.5, -3), bird + QPointF(5, 0));
        painter.drawPath(wings);
    }
}

void PaintMountains(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(110, 100, 160));
    // The polygon closes down to kHorizon at both edges, so the range has no gap above the water.
    painter.drawPolygon(
        QPolygonF{{QPointF(0, kHorizon), QPointF(0, 80), QPointF(30, 62), QPointF(58, 84), QPointF(88, 56),
                   QPointF(126, 92), QPointF(150, 76), QPointF(200, 96), QPointF(200, kHorizon)}});
    painter.setBrush(QColor(245, 245, 255));
    // The snow caps reuse the summit points (88,56) and (30,62), so they sit exactly on the peaks.
    painter.drawPolygon(
        QPolygonF{{QPointF(78, 65), QPointF(88, 56), QPointF(99, 66), QPointF(92, 63), QPointF(86, 68)}});
    painter.drawPolygon(QPolygonF{{QPointF(22, 67), QPointF(30, 62), QPointF(39, 68), QPointF(31, 66)}});
}

void PaintLake(QPainter& painter) {
    QLinearGradient water(0, kHorizon, 0, 150);
    water.setColorAt(0.0, QColor(90, 150, 210));
    water.setColorAt(1.0, QColor(30, 80, 150));
    // The fill is 40 tall, but the gradient ends at 150, so the last rows keep its end colour.
    painter.fillRect(QRectF(0, kHorizon, 200, 40), water);
    painter.setPen(QPen(QColor(255, 230, 150, 180), 1.5));
    // Ripple k lies at y = kHorizon + 4 + 6k and widens by 3 on each side: k=0 spans 140..160 at y
    // 122, k=4 spans 128..172 at y 146, under the sun's x of 150.
    for (int ripple = 0; ripple < 5; ++ripple) {
        const qreal y = kHorizon + 4 + ripple * 6;
        painter.drawLine(QPointF(140 - ripple * 3, y), QPointF(160 + ripple * 3, y));
    }
}

void PaintMeadow(QPainter& painter) {
    QPainterPath hill(QPointF(0, 140));
    hill.cubicTo(QPointF(60, 120), QPointF(120, 150), QPointF(200, 132));
    hill.lineTo(200, 200);
    hill.lineTo(0, 200);
    hill.closeSubpath();
    QLinearGradient grass(0, 125, 0, 200);
    grass.setColorAt(0.0, QColor(110, 190, 70));
    grass.setColorAt(1.0, QColor(40, 120, 40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(grass);
    painter.drawPath(hill);

    painter.setPen(QPen(QColor(200, 170, 110), 7.0, Qt::SolidLine, Qt::RoundCap));
    QPainterPath track(QPointF(62, 156));
    track.cubicTo(QPointF(70, 175), QPointF(100, 180), QPointF(96, 200));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(track);

    const QColor petals[] = {QColor(240, 60, 80), QColor(255, 220, 40), QColor(250, 250, 250),
                             QColor(200, 90, 220)};
    painter.setPen(Qt::NoPen);
    // Positions come from modular arithmetic, not randomness, so every call draws the same
    // flowers: flower 1 is at (48,177), flower 6 at (33,190). Colours cycle through the four
    // petals.
    for (int flower = 0; flower < 22; ++flower) {
        const qreal x = std::fmod(flower * 37.0 + 11.0, 200.0);
        const qreal y = 160.0 + std::fmod(flower * 17.0, 36.0);
        painter.setBrush(petals[flower % 4]);
        painter.drawEllipse(QPointF(x, y), 2.2, 2.2);
    }
}

// Drawn after the meadow so it sits on the grass; the roof overhangs the walls by 5 on each side
// (35..81 against 40..76).
void PaintHouse(QPainter& painter) {
    painter.setPen(QPen(QColor(70, 50, 40), 1.0));
    painter.setBrush(QColor(245, 235, 210));
    painter.drawRect(QRectF(40, 134, 36, 24));
    painter.setBrush(QColor(200, 50, 40));
    painter.drawPolygon(QPolygonF{{QPointF(35, 135), QPointF(58, 116), QPointF(81, 135)}});
    painter.setBrush(QColor(120, 80, 50));
    painter.drawRect(QRectF(53, 144, 9, 14));
    painter.setBrush(QColor(120, 190, 240));
    painter.drawRect(QRectF(44, 139, 7, 7));
    painter.drawRect(QRectF(65, 139, 7, 7));
}

// Every proportion scales with height: the trunk is 12% wide and 30% tall, centred on foot, and
// the crown runs from the apex down to 25% of the height and is 60% wide. With height 44 at
// (150,170), the apex is at y 126.
void PaintTree(QPainter& painter, const QPointF& foot, qreal height) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(110, 70, 40));
    painter.drawRect(QRectF(foot.x() - height * 0.06, foot.y() - height * 0.3, height * 0.12, height * 0.3));
    painter.setBrush(QColor(30, 110, 50));
    painter.drawPolygon(QPolygonF{{QPointF(foot.x(), foot.y() - height),
                                   QPointF(foot.x() + height * 0.3, foot.y() - height * 0.25),
                                   QPointF(foot.x() - height * 0.3, foot.y() - height * 0.25)}});
}

QImage PlainPicture() {
    QImage picture(kBuiltInPictureSize, QImage::Format_RGB32);
    picture.fill(QColor(192, 192, 192));
    return picture;
}

}  // namespace

QImage BuiltInPicture(int index) {
    // An out-of-range index gives the plain grey picture rather than failing.
    if (index < 0 || index >= kBuiltInPictureCount) return PlainPicture();
    QImage picture(kBuiltInPictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintSky(painter);
    PaintMountains(painter);
    PaintLake(painter);
    PaintMeadow(painter);
    PaintHouse(painter);
    PaintTree(painter, QPointF(150, 170), 44);
    PaintTree(painter, QPointF(172, 162), 34);
    PaintTree(painter, QPointF(18, 176), 38);
    // Painting ends before the image is returned.
    painter.end();
    return picture;
}

}  // namespace nimbra::assets
