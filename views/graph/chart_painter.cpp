#include "views/graph/chart_painter.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLine>
#include <QPen>
#include <QStaticText>
#include <QString>
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "views/array/rgb_qcolor.h"

namespace nimbra {
namespace {

// Black text on an opaque white box, as a label covers whatever lies under it.
void DrawBoxedText(QPainter& painter, const QFontMetrics& metrics, const QString& text, int width, int left,
                   int top) {
    painter.fillRect(QRect(left, top, width, metrics.height()), Qt::white);
    painter.drawText(left, top + metrics.ascent(), text);
}

// The labels of every chart laid out for the font, kept while in use: a chart under AUTO shows new
// labels whenever its range moves, but the numbers come round again, and laying a text out costs more
// than drawing it. Charts are painted on the GUI thread only.
const QStaticText& LaidOutLabel(const QString& text, const QFont& font) {
    constexpr std::size_t kLabelsKept = 256;
    static QFont laidOutFont;
    static std::unordered_map<QString, QStaticText> laidOut;
    if (font != laidOutFont || laidOut.size() >= kLabelsKept) {
        laidOut.clear();
        laidOutFont = font;
    }
    auto [kept, added] = laidOut.try_emplace(text, text);
    if (added) {
        kept->second.setTextFormat(Qt::PlainText);
        kept->second.prepare(QTransform(), font);
    }
    return kept->second;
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
        const int left = layout.plot.left - kLabelGap - width;
        const int top = label.lineY - metrics.height() / 2;
        painter.fillRect(QRect(left, top, width, metrics.height()), Qt::white);
        painter.drawStaticText(left, top, LaidOutLabel(text, font));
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
