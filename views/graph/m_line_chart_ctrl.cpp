#include "views/graph/m_line_chart_ctrl.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cstring>

#include "views/graph/chart_painter.h"

namespace nimbra {
namespace {

PixelCanvas CanvasOf(QImage& image) {
    return {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
            static_cast<int>(image.bytesPerLine() / 4)};
}

std::uint32_t PixelOf(Rgb colour) {
    return qRgb(colour.red, colour.green, colour.blue);
}

}  // namespace

MLineChartCtrl::MLineChartCtrl(QWidget* parent)
    : QWidget(parent), font_(ChartFont()), labelWidth_(LabelWidthIn(font_)) {
    // Every paint covers the whole client area, so erasing first would only make it flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool MLineChartCtrl::RefreshIfChanged() {
    if (data_->Version() == paintedVersion_) return false;
    update();
    return true;
}

void MLineChartCtrl::paintEvent(QPaintEvent*) {
    // The version is read before the points: a point added in between only brings one more paint.
    paintedVersion_ = data_->Version();
    const ChartLayout layout = LayoutChart(style_, width(), height(), data_->Snapshot(), labelWidth_);
    ComposeFrame(layout, PrepareBackground(layout));

    // The chart is laid out in pixels of the client area; on a scaled screen the frame is scaled whole.
    QPainter painter(this);
    painter.drawImage(rect(), frame_);
    ++paints_;
}

void MLineChartCtrl::resizeEvent(QResizeEvent* event) {
    // Qt also sends resize events without a change (a hidden widget gets one on every grab): those keep
    // the cache.
    if (event->size() != background_.size()) background_ = QImage();
    QWidget::resizeEvent(event);
}

QRect MLineChartCtrl::PrepareBackground(const ChartLayout& layout) {
    const bool sameSize = !background_.isNull() && background_.size() == size();
    const bool sameLabels = std::equal(
        backgroundLabels_.begin(), backgroundLabels_.end(), layout.labels.begin(), layout.labels.end(),
        [](const std::string& cached, const ChartLabel& label) { return cached == label.text; });
    if (sameSize && sameLabels) return {};

    backgroundLabels_.clear();
    for (const ChartLabel& label : layout.labels) backgroundLabels_.push_back(label.text);
    // Wider labels move the plot, and with it everything right of the labels.
    const bool samePlot = layout.plot.left == backgroundPlotLeft_;
    backgroundPlotLeft_ = layout.plot.left;
    if (sameSize && samePlot && style_.title.empty()) {
        QPainter painter(&background_);
        PaintChartLabelStrip(painter, style_, layout, size(), font_);
        return QRect(0, 0, LabelStripWidth(layout), height());
    }
    background_ = QImage(size(), QImage::Format_RGB32);
    if (background_.isNull()) return {};
    QPainter painter(&background_);
    PaintChartBackground(painter, style_, layout, size(), font_);
    return rect();
}

void MLineChartCtrl::ComposeFrame(const ChartLayout& layout, QRect changedBackground) {
    if (background_.isNull()) {
        frame_ = QImage();
        seriesPixels_.clear();
        return;
    }
    if (frame_.size() != background_.size()) {
        frame_ = QImage(background_.size(), QImage::Format_RGB32);
        // The series' pixels were counted in rows of the old size: a new frame is drawn whole.
        seriesPixels_.clear();
        changedBackground = frame_.rect();
    }
    // Both images have the same size and format, so a pixel's offset is the same in each.
    auto* framePixels = reinterpret_cast<std::uint32_t*>(frame_.bits());
    const auto* backgroundPixels = reinterpret_cast<const std::uint32_t*>(background_.constBits());
    for (std::uint32_t offset : seriesPixels_) framePixels[offset] = backgroundPixels[offset];
    changedBackground &= frame_.rect();
    if (!changedBackground.isEmpty()) {
        const std::size_t bytes = static_cast<std::size_t>(changedBackground.width()) * 4;
        const int left = changedBackground.left() * 4;
        for (int y = changedBackground.top(); y <= changedBackground.bottom(); ++y)
            std::memcpy(frame_.scanLine(y) + left, background_.constScanLine(y) + left, bytes);
    }
    seriesPixels_.clear();
    RasterizeSeries(CanvasOf(frame_), layout, PixelOf(style_.seriesColour), seriesPixels_);
}

}  // namespace nimbra
