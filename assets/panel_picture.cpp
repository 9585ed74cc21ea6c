/*
 * Renders the main window's background as an opaque image of the requested size: a vertical grey
 * gradient inside a rounded one-pixel frame, then the logo, which is an emblem plus a shadowed
 * wordmark. PanelPicture owns the painter and draws the background in real pixels. It then scales
 * the painter from the 492 x 284 design grid, so PaintLogo works only in design units and depends
 * on that scale being set first.
 */
#include "assets/panel_picture.h"

#include <QLinearGradient>
#include <QPainter>

#include "assets/emblem.h"
#include "assets/fonts.h"

namespace nimbra::assets {
namespace {

// The logo is laid out on the window's own 492 x 284 grid, in the strip above the first group box,
// left of the About and close buttons; other sizes scale it.
constexpr qreal kDesignWidth = 492.0;
constexpr qreal kDesignHeight = 284.0;

void PaintLogo(QPainter& painter) {
    PaintEmblem(painter, QRectF(9, 5, 24, 24), QColor(230, 50, 50), QColor(70, 70, 74));

    QFont font = VerdanaLike(10);
    font.setBold(true);
    font.setPixelSize(19);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(font);
    const QRectF wordArea(39, 4, 130, 26);
    painter.setPen(QColor(228, 228, 228));
    // The light copy, one unit down and right, goes first so the dark text drawn over it leaves
    // only a highlight edge showing.
    painter.drawText(wordArea.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NIMBRA"));
    painter.setPen(QColor(58, 58, 62));
    painter.drawText(wordArea, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NIMBRA"));
}

}  // namespace

QImage PanelPicture(QSize size) {
    // A zero or negative size is raised to 1 x 1, so the painter never gets a null image.
    QImage panel(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(panel.size()));

    QLinearGradient shading(bounds.topLeft(), bounds.bottomLeft());
    shading.setColorAt(0.0, QColor(178, 178, 178));
    shading.setColorAt(1.0, QColor(164, 164, 164));
    painter.fillRect(bounds, shading);
    painter.setPen(QPen(QColor(118, 118, 122), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on whole pixels inside the image instead of
    // straddling its edge.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    // Only the logo is scaled, since the background is already painted; 984 x 568 doubles it, and
    // a different aspect ratio stretches it unevenly.
    painter.scale(bounds.width() / kDesignWidth, bounds.height() / kDesignHeight);
    PaintLogo(painter);
    painter.end();
    return panel;
}

}  // namespace nimbra::assets
