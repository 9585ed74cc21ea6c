#include "views/graph/chart_painter.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLine>
#include <QPen>
#include <QString>
#include <array>

namespace nimbra {
namespace {

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Black text on an opaque white box, as a label covers whatever lies under it.
void DrawBoxedText(QPainter& painter, const QFontMetrics& metrics, const QString& text, int left, int top) {
    const QRect box(left, top, metrics.horizontalAdvance(text), metrics.height());
    painter.fillRect(box, Qt::white);
    painter.drawText(left, top + metrics.ascent(), text);
}

}  // namespace

QFont ChartFont() {
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Verdana"))
                                      ? QStringLiteral("Verdana")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

void PaintChartBackground(QPainter& painter, const ChartStyle& style, const ChartLayout& layout, QSize client,
                          const QFont& font) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(QPoint(0, 0), client), ToQColor(style.backColour));

    const ChartRect& plot = layout.plot;
    std::vector<QLine> gridLines;
    gridLines.reserve(layout.gridLineYs.size());
    for (int y : layout.gridLineYs) gridLines.emplace_back(plot.left - 4, y, plot.right, y);
    painter.setPen(QPen(ToQColor(style.gridColour), 1));
    painter.drawLines(gridLines.data(), static_cast<int>(gridLines.size()));

    // Labels end left of where the grid lines start, so drawing them after all the lines covers nothing
    // a line drawn later would have covered; among themselves they keep their order.
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (const ChartLabel& label : layout.labels) {
        const QString text = QString::fromStdString(label.text);
        DrawBoxedText(painter, metrics, text, plot.left - 6 - metrics.horizontalAdvance(text),
                      label.lineY - metrics.height() / 2);
    }
    if (!style.title.empty()) DrawBoxedText(painter, metrics, QString::fromStdString(style.title), 5, 5);

    QPen axisPen(ToQColor(style.axisColour), 2);
    axisPen.setCapStyle(Qt::SquareCap);
    axisPen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(axisPen);
    const std::array<QPoint, 3> axes{QPoint(plot.left, plot.top), QPoint(plot.left, plot.bottom),
                                     QPoint(plot.right, plot.bottom)};
    painter.drawPolyline(axes.data(), static_cast<int>(axes.size()));
}

void ChartSeriesPainter::Paint(QPainter& painter, const ChartStyle& style, const ChartLayout& layout) {
    if (layout.points.empty()) return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = ToQColor(style.seriesColour);

    // All of the series is one colour, so the lines and squares may go in two batches instead of point by
    // point without changing a pixel.
    if (layout.drawLines) {
        line_.clear();
        for (const ChartPixel& point : layout.points) line_.emplace_back(point.x, point.y);
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(line_.data(), static_cast<int>(line_.size()));
    }

    squares_.clear();
    for (const ChartPixel& point : layout.points) squares_.emplace_back(point.x - 1, point.y - 1, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRects(squares_.data(), static_cast<int>(squares_.size()));
    painter.setBrush(Qt::NoBrush);
}

}  // namespace nimbra
