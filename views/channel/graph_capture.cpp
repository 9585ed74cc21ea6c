/*
 * Composes a single picture of the graph windows from their own drawings. CaptureOutline gives
 * each window's outer rectangle, grown upward when its frame leaves too little room for a title.
 * ComposeGraphCapture unites these rectangles, fills the result with the background, then paints
 * each window's frame, picture and elided bold title in list order.
 */
#include "views/channel/graph_capture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

namespace nimbra {
namespace {

const QColor kFrameColour(48, 48, 48);
const QColor kTitleColour(255, 255, 255);
constexpr int kTitleIndent = 6;

}  // namespace

QRect CaptureOutline(const CapturedWindow& window) {
    // For example, with a frame top of 100 and a client top of 110, the band needs 90, so the
    // outline starts at 90.
    const int top = std::min(window.frame.top(), window.client.top() - kCaptureTitleBand);
    // Uniting with the client keeps a client that reaches past the frame inside the outline.
    return QRect(QPoint(window.frame.left(), top), window.frame.bottomRight()) | window.client;
}

QImage ComposeGraphCapture(const std::vector<CapturedWindow>& windows, const QColor& background) {
    QRect area;
    for (const CapturedWindow& window : windows) area |= CaptureOutline(window);
    // An empty window list, or only empty outlines, gives a null image.
    if (area.isEmpty()) return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    if (picture.isNull()) return {};
    picture.fill(background);

    QPainter painter(&picture);
    painter.translate(-area.topLeft());
    QFont font = QGuiApplication::font();
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const CapturedWindow& window : windows) {
        const QRect outline = CaptureOutline(window);
        painter.fillRect(outline, kFrameColour);
        painter.drawImage(window.client.topLeft(), window.picture);
        const QRect band(outline.left() + kTitleIndent, outline.top(), outline.width() - 2 * kTitleIndent,
                         window.client.top() - outline.top());
        painter.setPen(kTitleColour);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(window.title, Qt::ElideRight, band.width()));
    }
    return picture;
}

}  // namespace nimbra
