#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "views/graph/chart_layout.h"
#include "views/graph/chart_raster.h"
#include "views/graph/chart_series.h"

namespace nimbra {

// A line chart that draws one series: white plot, grey grid with value labels, black axes, red points.
// Its series may be fed from any thread; the chart repaints only when asked (RefreshIfChanged() or
// update()), on the GUI thread, and never erases before painting, so it does not flicker. It draws into
// an image of its own and repaints (and so flushes to the screen) only the part of it that changed.
class MLineChartCtrl : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kControlId = 1234;

    explicit MLineChartCtrl(QWidget* parent = nullptr);

    MLineChartData& Data() { return *data_; }
    // The series, for a feeder that may outlive the chart's window.
    std::shared_ptr<MLineChartData> SharedData() const { return data_; }
    const ChartStyle& Style() const { return style_; }

    // Draws the series' changes since it was last drawn and asks for a repaint of the pixels they
    // changed; returns whether it asked.
    bool RefreshIfChanged();
    // When the newest input behind the series as last drawn arrived.
    InputClock::time_point ShownInput() const { return snapshot_.newestInput; }
    // Paints so far; read on the GUI thread.
    std::uint64_t PaintCount() const { return paints_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Draws the series as it is now into the frame; returns the part of the frame that changed.
    QRect Compose();
    // Redraws the cached background when the size or a label changed since it was drawn; returns the part
    // of it that changed.
    QRect PrepareBackground(const ChartLayout& layout);
    // Puts the background back where the frame differs from it, then the series on top; returns the part
    // of the frame that changed.
    QRect ComposeFrame(const ChartLayout& layout, QRect changedBackground);

    std::shared_ptr<MLineChartData> data_ = std::make_shared<MLineChartData>();
    ChartStyle style_;
    std::uint64_t composedVersion_ = ~std::uint64_t{0};
    ChartSnapshot snapshot_;
    std::uint64_t paints_ = 0;
    QFont font_;
    LabelWidth labelWidth_;
    // Fill, grid, labels, title and axes: they change with the size or the range, not with every point.
    QImage background_;
    std::vector<std::string> backgroundLabels_;
    int backgroundPlotLeft_ = -1;
    // The background with the series drawn in, and the pixels the series set in it.
    QImage frame_;
    std::vector<std::uint32_t> seriesPixels_;
    std::vector<std::uint32_t> previousSeriesPixels_;
};

}  // namespace nimbra
