#include "views/graph/chart_painter.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLine>
#include <QPen>
#include <QString>
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/laid_out_texts.h"
#include "views/array/rgb_qcolor.h"

namespace nimbra {
namespace {

// Black text on an opaque white box, as a label covers whatever lies under it. The texts are laid out
// once and kept while in use: under AUTO the labels change whenever the range moves, but the numbers
// come round again. Charts are painted on the GUI thread only.
void DrawBoxedText(QPainter& painter, const QFontMetrics& metrics, const QString& text, int width, int left,
                   int top) {
    static LaidOutTexts laidOut(64);
    painter.fillRect(QRect(left, top, width, metrics.height()), Qt::white);
    painter.drawStaticText(left, top, laidOut.For(text, painter.font()));
}

// Labels end left of where the grid lines start, so drawing them after all the lines covers nothing a
// line drawn later would have covered; among themselves they keep their order.
void DrawLabels(QPainter& painter, const ChartLayout& layout, const QFont& font) {
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (const ChartLabel& label : layout.labels) {
        const QString text = QString::fromStdString(label.text);
        const int width = label.width >= 0 ? label.width : metrics.horizontalAdvance(text);
        DrawBoxedText(painter, metrics, text, width, layout.plot.left - kLabelGap - width,
                      label.lineY - metrics.height() / 2);
    }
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

LabelWidth LabelWidthIn(const QFont& font) {
    // A chart paints the same few labels again and again: each is measured once while it is in use.
    constexpr std::size_t kLabelsKept = 64;
    return [metrics = QFontMetrics(font),
            widths = std::unordered_map<std::string, int>()](const std::string& text) mutable {
        if (const auto known = widths.find(text); known != widths.end()) return known->second;
        if (widths.size() >= kLabelsKept) widths.clear();
        const int width = metrics.horizontalAdvance(QString::fromStdString(text));
        widths.emplace(text, width);
        return width;
    };
}

int LabelStripWidth(const ChartLayout& layout) {
    return std::max(layout.plot.left - 4, 0);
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

    DrawLabels(painter, layout, font);
    if (!style.title.empty()) {
        const QString title = QString::fromStdString(style.title);
        const QFontMetrics metrics(font);
        DrawBoxedText(painter, metrics, title, metrics.horizontalAdvance(title), 5, 5);
    }

    QPen axisPen(ToQColor(style.axisColour), 2);
    axisPen.setCapStyle(Qt::SquareCap);
    axisPen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(axisPen);
    const std::array<QPoint, 3> axes{QPoint(plot.left, plot.top), QPoint(plot.left, plot.bottom),
                                     QPoint(plot.right, plot.bottom)};
    painter.drawPolyline(axes.data(), static_cast<int>(axes.size()));
}

void PaintChartLabelStrip(QPainter& painter, const ChartStyle& style, const ChartLayout& layout, QSize client,
                          const QFont& font) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect strip(0, 0, LabelStripWidth(layout), client.height());
    painter.fillRect(strip, ToQColor(style.backColour));
    painter.setClipRect(strip);
    DrawLabels(painter, layout, font);
    painter.setClipping(false);
}

}  // namespace nimbra
