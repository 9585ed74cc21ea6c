#include "views/graph/chart_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace nimbra {
namespace {

// Far beyond any screen, yet small enough that drawing code may add and subtract pixel coordinates
// without overflowing: huge values end up off the plot instead of wrapping around into it.
constexpr double kPixelLimit = 1 << 20;

int TruncatePixel(double coordinate, int ifUndefined) {
    if (std::isnan(coordinate)) return ifUndefined;
    return static_cast<int>(std::clamp(coordinate, -kPixelLimit, kPixelLimit));
}

// The value as the chart labels it: with a leading minus sign when the newest value was negative, since
// the chart plots magnitudes.
std::string LabelText(double value, bool lastNonNegative) {
    const char* format = lastNonNegative ? "%.2f" : "-%.2f";
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

ChartRect PlotRect(const ChartStyle& style, int marginLeft, int clientWidth, int clientHeight) {
    ChartRect plot;
    plot.left = marginLeft;
    plot.top = style.marginTop;
    // A client smaller than the margins gives an empty plot rather than one turned inside out.
    plot.right = std::max(plot.left, std::max(clientWidth, 0) - style.marginRight);
    plot.bottom = std::max(plot.top, std::max(clientHeight, 0) - style.marginBottom);
    return plot;
}

double XRange(const ChartStyle& style, std::size_t pointCount) {
    // Beyond the minimum, the range grows in whole steps from the minimum, which lands on the count itself.
    if (pointCount > static_cast<std::size_t>(std::max(style.minXRange, 0)))
        return static_cast<double>(pointCount);
    return style.minXRange;
}

// The values the six labels show.
struct LabelValues {
    double yMax;
    double yCentre;
    double yMin;
    double upperQuarter;
    double lowerEighth;
    double lowerQuarter;
};

LabelValues ValuesOfLabels(double yMin, double yMax) {
    const double yCentre = (yMax + yMin) / 2;
    const double upperQuarter = (yMax + yCentre) / 2;
    const double lowerQuarter = (yMin + yCentre) / 2;
    // Every label shows the value at its line, including the one halfway between the lower quarter and
    // the bottom edge: an eighth of the range above the minimum.
    const double lowerEighth = (yMin + lowerQuarter) / 2;
    return {yMax, yCentre, yMin, upperQuarter, lowerEighth, lowerQuarter};
}

int LeftMargin(const ChartStyle& style, const std::array<int, 6>& widths) {
    int margin = style.marginLeft;
    for (const int width : widths) margin = std::max(margin, width + kLabelGap);
    return margin;
}

}  // namespace

ChartLayout LayoutChart(const ChartStyle& style, int clientWidth, int clientHeight,
                        const ChartSnapshot& series, const LabelWidth& labelWidth) {
    ChartLayout layout;
    layout.drawLines = series.drawLines;
    const double yMax = series.yMax;
    const double yMin = series.yMin;
    const LabelValues values = ValuesOfLabels(yMin, yMax);
    const bool plain = series.lastNonNegative;
    std::array<std::string, 6> texts = {
        LabelText(values.yMax, plain),        LabelText(values.yCentre, plain),
        LabelText(values.yMin, plain),        LabelText(values.upperQuarter, plain),
        LabelText(values.lowerEighth, plain), LabelText(values.lowerQuarter, plain)};
    std::array<int, 6> widths;
    widths.fill(-1);
    if (labelWidth)
        for (std::size_t i = 0; i < texts.size(); ++i) widths[i] = labelWidth(texts[i]);
    const ChartRect& plot = layout.plot =
        PlotRect(style, LeftMargin(style, widths), clientWidth, clientHeight);

    layout.xRange = XRange(style, series.points.size());
    layout.xScale = layout.xRange > 0 ? plot.Width() / layout.xRange : 0;

    layout.yCentre = values.yCentre;
    layout.yRange = yMax - yMin;
    // An empty range has no scale: every point then sits on the vertical centre.
    const double yScale = layout.yRange != 0 ? plot.Height() / layout.yRange : 0;
    layout.yScale = std::isfinite(yScale) ? yScale : 0;

    const int centre = (plot.top + plot.bottom) / 2;
    const int q1 = (centre + plot.top) / 2;
    const int q3 = (centre + plot.bottom) / 2;
    const int eighthAboveBottom = (q3 + plot.bottom) / 2;
    layout.gridLineYs = {
        plot.top,          centre,           plot.bottom, q1, (q1 + plot.top) / 2, (q1 + centre) / 2, q3,
        eighthAboveBottom, (q3 + centre) / 2};

    const std::array<int, 6> labelLines = {plot.top, centre, plot.bottom, q1, eighthAboveBottom, q3};
    for (std::size_t i = 0; i < labelLines.size(); ++i)
        layout.labels.push_back({std::move(texts[i]), labelLines[i], widths[i]});

    layout.points.reserve(series.points.size());
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        const double x = plot.left + static_cast<double>(i + 1) * layout.xScale;
        const double y = (layout.yCentre - series.points[i].magnitude) * layout.yScale + centre;
        layout.points.push_back({TruncatePixel(x, plot.left), TruncatePixel(y, centre)});
    }
    return layout;
}

}  // namespace nimbra
