#include "views/graph/m_line_chart_ctrl.h"

#include <QPaintEvent>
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

// The pixels of `offsets` in a frame `stride` pixels wide, as the rectangle around them.
QRect BoundsOf(const std::vector<std::uint32_t>& offsets, int stride) {
    if (offsets.empty() || stride <= 0) return {};
    int left = stride;
    int right = -1;
    std::uint32_t lowest = offsets.front();
    std::uint32_t highest = offsets.front();
    for (const std::uint32_t offset : offsets) {
        const int x = static_cast<int>(offset % static_cast<std::uint32_t>(stride));
        left = std::min(left, x);
        right = std::max(right, x);
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
    }
    const int top = static_cast<int>(lowest / static_cast<std::uint32_t>(stride));
    const int bottom = static_cast<int>(highest / static_cast<std::uint32_t>(stride));
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

MLineChartCtrl::MLineChartCtrl(QWidget* parent)
    : QWidget(parent), font_(ChartFont()), labelWidth_(LabelWidthIn(font_)) {
    // Every paint covers the whole client area, so erasing first would only make it flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool MLineChartCtrl::RefreshIfChanged() {
    if (data_->Version() == composedVersion_ && frame_.size() == size()) return false;
    const QRect changed = Compose();
    if (changed.isEmpty()) return false;
    update(changed);
    return true;
}

QRect MLineChartCtrl::Compose() {
    // The version is read before the points: a point added in between only brings one more paint.
    composedVersion_ = data_->Version();
    data_->SnapshotInto(snapshot_);
    const ChartLayout layout = LayoutChart(style_, width(), height(), snapshot_, labelWidth_);
    return ComposeFrame(layout, PrepareBackground(layout));
}

void MLineChartCtrl::paintEvent(QPaintEvent* event) {
    // A paint of the whole chart (shown, resized, grabbed) may draw the series as it is now. A paint of a
    // part shows the frame as the last refresh left it: the rest of the window shows that one too.
    const bool whole = event->rect().contains(rect());
    if (frame_.size() != size() || (whole && data_->Version() != composedVersion_)) Compose();
    // The chart is laid out in pixels of the client area; on a scaled screen the frame is scaled.
    QPainter painter(this);
    const QRect area = event->rect() & rect();
    painter.drawImage(area, frame_, area);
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

QRect MLineChartCtrl::ComposeFrame(const ChartLayout& layout, QRect changedBackground) {
    if (background_.isNull()) {
        frame_ = QImage();
        seriesPixels_.clear();
        return rect();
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
    previousSeriesPixels_.swap(seriesPixels_);
    seriesPixels_.clear();
    RasterizeSeries(CanvasOf(frame_), layout, PixelOf(style_.seriesColour), seriesPixels_);
    // The same pixels on an unchanged background: the picture is the same.
    if (changedBackground.isEmpty() && seriesPixels_ == previousSeriesPixels_) return {};
    const int stride = static_cast<int>(frame_.bytesPerLine() / 4);
    return changedBackground | BoundsOf(previousSeriesPixels_, stride) | BoundsOf(seriesPixels_, stride);
}

}  // namespace nimbra
