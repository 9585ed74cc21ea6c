#pragma once

#include <QFont>
#include <QPainter>
#include <QSize>

#include "views/graph/chart_layout.h"

namespace nimbra {

// Verdana of 13 pixels as the chart's labels are specified, or the system's sans-serif face where
// Verdana is not installed.
QFont ChartFont();

// Label widths as the font draws them, for LayoutChart.
LabelWidth LabelWidthIn(const QFont& font);

// The part of a chart that changes only with its size and its labels: the fill, the grid with its
// labels, the title and the axes.
void PaintChartBackground(QPainter& painter, const ChartStyle& style, const ChartLayout& layout, QSize client,
                          const QFont& font);

// Where only the labels changed: the strip left of the grid lines, cleared and labelled again. Gives the
// same pixels as PaintChartBackground as long as the chart has no title (a title reaches past the strip).
void PaintChartLabelStrip(QPainter& painter, const ChartStyle& style, const ChartLayout& layout, QSize client,
                          const QFont& font);

// The strip the labels live in: everything left of where the grid lines start.
int LabelStripWidth(const ChartLayout& layout);

}  // namespace nimbra
