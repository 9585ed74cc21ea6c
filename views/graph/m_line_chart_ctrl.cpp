#include "views/graph/m_line_chart_ctrl.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace nimbra {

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
    PrepareBackground(layout);

    QPainter painter(this);
    painter.drawImage(0, 0, background_);
    seriesPainter_.Paint(painter, style_, layout);
    ++paints_;
}

void MLineChartCtrl::resizeEvent(QResizeEvent* event) {
    background_ = QImage();
    QWidget::resizeEvent(event);
}

void MLineChartCtrl::PrepareBackground(const ChartLayout& layout) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    const bool labelsSame = std::equal(
        backgroundLabels_.begin(), backgroundLabels_.end(), layout.labels.begin(), layout.labels.end(),
        [](const std::string& cached, const ChartLabel& label) { return cached == label.text; });
    if (!background_.isNull() && background_.size() == pixels && background_.devicePixelRatio() == ratio &&
        labelsSame)
        return;

    background_ = QImage(pixels, QImage::Format_RGB32);
    background_.setDevicePixelRatio(ratio);
    QPainter painter(&background_);
    PaintChartBackground(painter, style_, layout, size(), font_);
    backgroundLabels_.clear();
    for (const ChartLabel& label : layout.labels) backgroundLabels_.push_back(label.text);
}

}  // namespace nimbra
