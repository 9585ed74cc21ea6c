/*
 * Draws button faces as images. Face looks the face number up in a fixed table of looks, paints
 * the bevelled plate with PaintFaceBody, then paints that row's symbol into the content rectangle
 * the plate returns. A pressed row's symbol therefore sits one pixel lower and further right.
 * DefaultFaceSize reads the same table. An unknown number gets a grey plate with no symbol.
 * SmallCloseFace is simply Face with the close numbers at 23 x 24.
 */
#include "assets/button_faces.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <algorithm>
#include <array>

#include "assets/face_body.h"
#include "assets/fonts.h"

namespace nimbra::assets {
namespace {

const QColor kOrange(245, 130, 20);
const QColor kGreen(40, 165, 60);
const QColor kGrey(182, 182, 186);
const QColor kGreyedBody(196, 196, 196);
const QColor kMediaBody(70, 74, 82);
const QColor kSymbolYellow(255, 208, 0);
const QColor kSymbolRed(232, 30, 30);
const QColor kSymbolDark(62, 62, 66);

// Each symbol kind is drawn by one case of PaintSymbol; kNone leaves the plate bare.
enum class Symbol {
    kNone,
    kRun,
    kStop,
    kCross,
    kInfo,
    kCmd,
    kCmdGreyed,
    kPaleCircle,
    kRedDot,
    kYellowBars,
    kRedBars,
    kYellowTriangle,
    kRedTriangle,
    kPencil,
    kMutedPencil,
};

// One table row: number is matched against the face numbers, body colours the plate, down picks
// the pressed shading and shifted content, and defaultSize is what DefaultFaceSize reports.
struct FaceLook {
    int number;
    QColor body;
    Symbol symbol;
    bool down;
    QSize defaultSize;
};

const QSize kRunSize(70, 34);
const QSize kWideSize(50, 30);
const QSize kSmallSize(24, 24);

// Built once on first call and shared by every lookup; the array length has to grow with the rows,
// because more initializers than 19 will not compile.
const std::array<FaceLook, 19>& Looks() {
    static const std::array<FaceLook, 19> looks{{
        {kRunIdleUp, kOrange, Symbol::kRun, false, kRunSize},
        {kRunIdleDown, kOrange, Symbol::kRun, true, kRunSize},
        {kRunRunningUp, kGreen, Symbol::kStop, false, kRunSize},
        {kRunRunningDown, kGreen, Symbol::kStop, true, kRunSize},
        {kCloseUp, kGrey, Symbol::kCross, false, kSmallSize},
        {kCloseDown, kGrey, Symbol::kCross, true, kSmallSize},
        {kAboutUp, kGrey, Symbol::kInfo, false, kSmallSize},
        {kAboutDown, kGrey, Symbol::kInfo, true, kSmallSize},
        {kCmdUp, kGreen, Symbol::kCmd, false, kWideSize},
        {kCmdDown, kGreen, Symbol::kCmd, true, kWideSize},
        {kCmdGreyed, kGreyedBody, Symbol::kCmdGreyed, false, kWideSize},
        {kRecordOff, kMediaBody, Symbol::kPaleCircle, false, kWideSize},
        {kRecordOn, kMediaBody, Symbol::kRedDot, false, kWideSize},
        {kPauseNormal, kMediaBody, Symbol::kYellowBars, false, kWideSize},
        {kPausePaused, kMediaBody, Symbol::kRedBars, false, kWideSize},
        {kPlayIdle, kMediaBody, Symbol::kYellowTriangle, false, kWideSize},
        {kPlayPlaying, kMediaBody, Symbol::kRedTriangle, false, kWideSize},
        {kSendUp, kGrey, Symbol::kPencil, false, kSmallSize},
        {kSendDown, kGrey, Symbol::kMutedPencil, true, kSmallSize},
    }};
    return looks;
}

// Linear search that returns the first row with that number, or nullptr; both callers treat
// nullptr as an unknown face.
const FaceLook* FindLook(int faceNumber) {
    const auto& looks = Looks();
    const auto found = std::find_if(looks.begin(), looks.end(),
                                    [faceNumber](const FaceLook& look) { return look.number == faceNumber; });
    return found == looks.end() ? nullptr : &*found;
}

// Bold caption as large as the face allows; a dark copy one pixel lower makes it stand off the plate.
void PaintCaption(QPainter& painter, const QRectF& area, const QString& text, const QColor& colour,
                  const QColor& shadow) {
    // The point size is replaced at once by a pixel size tied to the area, so the caption scales
    // with the face rather than with screen settings.
    QFont font = VerdanaLike(10);
    font.setBold(true);
    // Half the area's height at first: 17 px on a 70 x 34 face; std::max keeps the pixel size at
    // least 1 on tiny faces.
    qreal pixelSize = area.height() * 0.5;
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    const qreal widthAllowed = area.width() * 0.8;
    const qreal widthNeeded = QFontMetricsF(font).horizontalAdvance(text);
    // Too wide text is shrunk in proportion, e.g. 70 px measured against 56 allowed scales 17 to
    // 13.6, rounded to 14 px.
    if (widthNeeded > widthAllowed) {
        pixelSize *= widthAllowed / widthNeeded;
        font.setPixelSize(std::max(1, qRound(pixelSize)));
    }
    painter.setFont(font);
    // Shadow first, so the caption drawn second covers it and only its lower edge shows.
    painter.setPen(shadow);
    painter.drawText(area.translated(0.0, 1.0), Qt::AlignCenter, text);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter, text);
}

void PaintCross(QPainter& painter, const QRectF& area) {
    // On a 24 x 24 face the arm is 5.28 px and the pen about 2.9 px wide; below a 1.5 px pen the
    // lower limit applies.
    const qreal arm = std::min(area.width(), area.height()) * 0.22;
    const QPointF centre = area.center();
    painter.setPen(QPen(kSymbolDark, std::max(1.5, arm * 0.55), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

void PaintInfo(QPainter& painter, const QRectF& area) {
    const qreal unit = std::min(area.width(), area.height());
    const QPointF centre = area.center();
    const qreal stemWidth = std::max(2.0, unit * 0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSymbolDark);
    painter.drawEllipse(QPointF(centre.x(), centre.y() - unit * 0.22), stemWidth * 0.6, stemWidth * 0.6);
    painter.drawRoundedRect(
        QRectF(centre.x() - stemWidth / 2, centre.y() - unit * 0.08, stemWidth, unit * 0.34), stemWidth * 0.3,
        stemWidth * 0.3);
}

void PaintDisc(QPainter& painter, const QRectF& area, const QColor& colour) {
    const qreal radius = std::min(area.width(), area.height()) * 0.28;
    const QPointF centre = area.center();
    // The gradient's centre sits up and to the left of the disc, so the light part falls there and
    // the rim shades darker.
    QRadialGradient shine(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    shine.setColorAt(0.0, colour.lighter(130));
    shine.setColorAt(1.0, colour.darker(115));
    painter.setPen(QPen(colour.darker(160), 1.0));
    painter.setBrush(shine);
    painter.drawEllipse(centre, radius, radius);
}

// Two bars placed symmetrically about the centre with gap between them; on a 50 x 30 face they are
// 5.1 x 15.6 px, 4.2 px apart.
void PaintBars(QPainter& painter, const QRectF& area, const QColor& colour) {
    const qreal unit = std::min(area.width(), area.height());
    const qreal barWidth = unit * 0.17;
    const qreal barHeight = unit * 0.52;
    const qreal gap = unit * 0.14;
    const QPointF centre = area.center();
    painter.setPen(QPen(colour.darker(150), 1.0));
    painter.setBrush(colour);
    for (const qreal side : {-1.0, 1.0}) {
        // The left bar ends half a gap left of centre; the right bar starts half a gap right of
        // it.
        const qreal left = centre.x() + (side < 0 ? -gap / 2 - barWidth : gap / 2);
        painter.drawRoundedRect(QRectF(left, centre.y() - barHeight / 2, barWidth, barHeight), 1.0, 1.0);
    }
}

void PaintTriangle(QPainter& painter, const QRectF& area, const QColor& colour) {
    const qreal height = std::min(area.width(), area.height()) * 0.56;
    // Width 0.87 of height, close to an equilateral triangle; the shape runs from 0.4 width left
    // of centre to a point 0.6 width right of it.
    const qreal width = height * 0.87;
    const QPointF centre = area.center();
    const QPolygonF triangle{{
        QPointF(centre.x() - width * 0.4, centre.y() - height / 2),
        QPointF(centre.x() + width * 0.6, centre.y()),
        QPointF(centre.x() - width * 0.4, centre.y() + height / 2),
    }};
    painter.setPen(QPen(colour.darker(150), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
}

// A pencil lying from lower left to upper right, drawn along the x axis and then turned.
void PaintPencil(QPainter& painter, const QRectF& area, bool muted) {
    // Muted colours are one part the colour to two parts its grey: yellow (250, 200, 30) has grey
    // 190 and becomes (210, 193, 136).
    const auto tone = [muted](const QColor& colour) {
        if (!muted) return colour;
        const int grey = qGray(colour.rgb());
        return QColor((colour.red() + 2 * grey) / 3, (colour.green() + 2 * grey) / 3,
                      (colour.blue() + 2 * grey) / 3);
    };
    const qreal unit = std::min(area.width(), area.height());
    const qreal length = unit * 0.8;
    const qreal thickness = unit * 0.24;
    const qreal half = thickness / 2;

    // Save and restore bracket the translate and rotate, so painting after the pencil is not
    // turned.
    painter.save();
    // Moving to the centre, turning by -45 degrees (y grows downwards, so +x now points up and
    // right), then stepping back half a length centres a pencil drawn from x = 0 to x = length.
    painter.translate(area.center());
    painter.rotate(-45.0);
    painter.translate(-length / 2, 0.0);
    // Along the length: eraser 16 %, metal band 8 %, painted shaft up to 76 %, sharpened wood in
    // the last 24 %.
    const qreal eraser = length * 0.16;
    const qreal band = length * 0.08;
    const qreal tip = length * 0.24;
    const qreal shaftEnd = length - tip;
    painter.setPen(QPen(tone(QColor(70, 60, 40)), 0.8));
    painter.setBrush(tone(QColor(240, 140, 150)));
    painter.drawRect(QRectF(0.0, -half, eraser, thickness));
    painter.setBrush(tone(QColor(170, 170, 176)));
    painter.drawRect(QRectF(eraser, -half, band, thickness));
    painter.setBrush(tone(QColor(250, 200, 30)));
    painter.drawRect(QRectF(eraser + band, -half, shaftEnd - eraser - band, thickness));
    painter.setBrush(tone(QColor(235, 200, 150)));
    painter.drawPolygon(QPolygonF{{QPointF(shaftEnd, -half), QPointF(length, 0.0), QPointF(shaftEnd, half)}});
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone(QColor(50, 50, 50)));
    // The graphite point covers the last 35 % of the tip, narrowed to 35 % of the thickness.
    const qreal lead = tip * 0.35;
    painter.drawPolygon(QPolygonF{
        {QPointF(length - lead, -half * 0.35), QPointF(length, 0.0), QPointF(length - lead, half * 0.35)}});
    painter.restore();
}

// Maps each symbol to its painter with the colours that distinguish paired faces, such as yellow
// and red bars.
void PaintSymbol(QPainter& painter, const QRectF& area, Symbol symbol) {
    switch (symbol) {
        case Symbol::kNone:
            break;
        case Symbol::kRun:
            PaintCaption(painter, area, QStringLiteral("RUN"), Qt::white, QColor(120, 50, 0));
            break;
        case Symbol::kStop:
            PaintCaption(painter, area, QStringLiteral("STOP"), Qt::white, QColor(10, 70, 20));
            break;
        case Symbol::kCmd:
            PaintCaption(painter, area, QStringLiteral("CMD"), Qt::white, QColor(10, 70, 20));
            break;
        case Symbol::kCmdGreyed:
            PaintCaption(painter, area, QStringLiteral("CMD"), QColor(150, 150, 150), QColor(230, 230, 230));
            break;
        case Symbol::kCross:
            PaintCross(painter, area);
            break;
        case Symbol::kInfo:
            PaintInfo(painter, area);
            break;
        case Symbol::kPaleCircle:
            PaintDisc(painter, area, QColor(232, 226, 224));
            break;
        case Symbol::kRedDot:
            PaintDisc(painter, area, kSymbolRed);
            break;
        case Symbol::kYellowBars:
            PaintBars(painter, area, kSymbolYellow);
            break;
        case Symbol::kRedBars:
            PaintBars(painter, area, kSymbolRed);
            break;
        case Symbol::kYellowTriangle:
            PaintTriangle(painter, area, kSymbolYellow);
            break;
        case Symbol::kRedTriangle:
            PaintTriangle(painter, area, kSymbolRed);
            break;
        case Symbol::kPencil:
            PaintPencil(painter, area, false);
            break;
        case Symbol::kMutedPencil:
            PaintPencil(painter, area, true);
            break;
    }
}

}  // namespace

QImage Face(int faceNumber, QSize size) {
    // expandedTo makes each side at least 1 px, so a zero or negative size still gives a drawable
    // image.
    QImage face(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // Transparent fill keeps the pixels outside the rounded plate clear.
    face.fill(Qt::transparent);
    const FaceLook* look = FindLook(faceNumber);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(face.size()));
    if (look == nullptr) {
        // An unknown number gets only the plate; the content rectangle it returns is not needed.
        PaintFaceBody(painter, bounds, kGrey, false);
    } else {
        const QRectF content = PaintFaceBody(painter, bounds, look->body, look->down);
        PaintSymbol(painter, content, look->symbol);
    }
    // The painter is ended before the image is returned, so all drawing is finished.
    painter.end();
    return face;
}

QSize DefaultFaceSize(int faceNumber) {
    const FaceLook* look = FindLook(faceNumber);
    // An unknown number falls back to 24 x 24, the small faces' size.
    return look == nullptr ? kSmallSize : look->defaultSize;
}

QImage SmallCloseFace(bool down) {
    // One pixel narrower than the table's 24 x 24 close faces.
    return Face(down ? kCloseDown : kCloseUp, QSize(23, 24));
}

}  // namespace nimbra::assets
