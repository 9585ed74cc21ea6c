#pragma once

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

#include "views/graph/chart_layout.h"

namespace nimbra {

// Verdana of 13 pixels as the chart's labels are specified, or the system's sans-serif face where
// Verdana is not installed.
QFont ChartFont();

// The part of a chart that changes only with its size and its labels: the fill, the grid with its
// labels, the title and the axes.
void PaintChartBackground(QPainter& painter, const ChartStyle& style, const ChartLayout& layout, QSize client,
                          const QFont& font);

// Draws a chart's points in a few batched calls; keeps its buffers from one paint to the next.
class ChartSeriesPainter {
  public:
    void Paint(QPainter& painter, const ChartStyle& style, const ChartLayout& layout);

  private:
    std::vector<QRect> squares_;
    std::vector<QPoint> line_;
};

}  // namespace nimbra
