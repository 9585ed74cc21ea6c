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

PixelBox Union(PixelBox a, PixelBox b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

std::uint32_t PixelOf(Rgb colour) {
    return qRgb(colour.red, colour.green, colour.blue);
}

}  // namespace

MLineChartCtrl::MLineChartCtrl(QWidget* parent) : QWidget(parent), font_(ChartFont()) {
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
    const ChartLayout layout = LayoutChart(style_, width(), height(), data_->Snapshot());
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

PixelBox MLineChartCtrl::PrepareBackground(const ChartLayout& layout) {
    const bool sameSize = !background_.isNull() && background_.size() == size();
    const bool sameLabels = std::equal(
        backgroundLabels_.begin(), backgroundLabels_.end(), layout.labels.begin(), layout.labels.end(),
        [](const std::string& cached, const ChartLabel& label) { return cached == label.text; });
    if (sameSize && sameLabels) return {};

    backgroundLabels_.clear();
    for (const ChartLabel& label : layout.labels) backgroundLabels_.push_back(label.text);
    if (sameSize && style_.title.empty()) {
        QPainter painter(&background_);
        PaintChartLabelStrip(painter, style_, layout, size(), font_);
        return {0, 0, LabelStripWidth(layout), height()};
    }
    background_ = QImage(size(), QImage::Format_RGB32);
    if (background_.isNull()) return {};
    QPainter painter(&background_);
    PaintChartBackground(painter, style_, layout, size(), font_);
    return {0, 0, width(), height()};
}

void MLineChartCtrl::ComposeFrame(const ChartLayout& layout, PixelBox changedBackground) {
    if (background_.isNull()) {
        frame_ = QImage();
        return;
    }
    if (frame_.size() != background_.size()) {
        frame_ = QImage(background_.size(), QImage::Format_RGB32);
        // The series box belonged to the old size: a new frame is drawn whole.
        seriesBox_ = {};
        changedBackground = {0, 0, frame_.width(), frame_.height()};
    }
    const PixelBox stale = Union(changedBackground, seriesBox_);
    if (!stale.Empty()) {
        const std::size_t bytes = static_cast<std::size_t>(stale.right - stale.left) * 4;
        for (int y = stale.top; y < stale.bottom; ++y) {
            std::memcpy(frame_.scanLine(y) + stale.left * 4, background_.constScanLine(y) + stale.left * 4,
                        bytes);
        }
    }
    seriesBox_ = RasterizeSeries(CanvasOf(frame_), layout, PixelOf(style_.seriesColour));
}

}  // namespace nimbra
