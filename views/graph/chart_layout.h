#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palette/rgb.h"
#include "views/graph/chart_series.h"

namespace nimbra {

// The look of a line chart; these are the only values the program uses.
struct ChartStyle {
    int minXRange = 10;
    int xStep = 10;
    Rgb seriesColour{255, 0, 0};
    Rgb backColour{255, 255, 255};
    Rgb gridColour{128, 128, 128};
    Rgb axisColour{0, 0, 0};
    int marginTop = 20;
    int marginLeft = 65;
    int marginBottom = 20;
    int marginRight = 10;
    std::string title;
};

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct ChartLabel {
    std::string text;  // "%.2f" of the value, or "-%.2f" when the newest value was negative
    int lineY = 0;     // the grid line it is centred on
    int width = -1;    // in pixels, when the layout was given the labels' widths
};

struct ChartPixel {
    int x = 0;
    int y = 0;
};

// Everything a paint draws, in pixels of the chart's client area, in the order it is drawn: the grid
// lines (each from plot.left - 4 to plot.right) and their labels, the title at (5, 5), the axes, then the
// points, each a 2 × 2 square from (x - 1, y - 1) and, with drawLines, joined in order.
struct ChartLayout {
    ChartRect plot;
    double xRange = 0;  // points across the plot
    double xScale = 0;  // pixels per point
    double yCentre = 0;
    double yRange = 0;
    double yScale = 0;  // pixels per unit; 0 when the range is empty
    std::vector<int> gridLineYs;
    std::vector<ChartLabel> labels;
    std::vector<ChartPixel> points;
    bool drawLines = false;
};

// A label's width in pixels, as the font it is drawn in measures it.
using LabelWidth = std::function<int(const std::string& text)>;

// Labels end this many pixels left of the plot.
inline constexpr int kLabelGap = 6;

// Lays out a chart of the given client size. With an empty Y range (one point, or all magnitudes
// equal) the points sit on the plot's vertical centre. Given the labels' widths, the plot starts far
// enough right of the client's left edge for the widest label to show whole (never left of the style's
// margin).
ChartLayout LayoutChart(const ChartStyle& style, int clientWidth, int clientHeight,
                        const ChartSnapshot& series, const LabelWidth& labelWidth = {});

}  // namespace nimbra
