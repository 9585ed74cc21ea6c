#include "views/array/overlay_plan.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nimbra {

namespace {

// Pixel arithmetic runs in 64 bits: a device value times a cell size does not fit in 32. Every
// figure below is a sum of at most two products of 32-bit numbers, so none of them overflows here.
using Wide = std::int64_t;

struct WidePoint {
    Wide x = 0;
    Wide y = 0;
};

struct WideRect {
    Wide left = 0;
    Wide top = 0;
    Wide right = 0;
    Wide bottom = 0;
};

constexpr Wide kFallbackGraphScale = 50;
constexpr Wide kFilledCircleRadius = 16;
constexpr Wide kTraceMarkHalfSize = 2;
constexpr Wide kLabelOffsetX = 12;
constexpr Wide kLabelOffsetY = -26;

// The remainder that always lies in 0 .. divisor − 1, as a number kept in an unsigned byte would.
Wide NonNegativeRemainder(Wide value, Wide divisor) {
    const Wide remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

std::int32_t PressIntoLimit(Wide value) {
    return static_cast<std::int32_t>(std::clamp<Wide>(value, -kOverlayPixelLimit, kOverlayPixelLimit));
}

PixelPoint PressIntoLimit(WidePoint point) {
    return {PressIntoLimit(point.x), PressIntoLimit(point.y)};
}

bool InsideLimit(Wide value) {
    return value >= -kOverlayPixelLimit && value <= kOverlayPixelLimit;
}

bool InsideLimit(WidePoint point) {
    return InsideLimit(point.x) && InsideLimit(point.y);
}

// The part of a segment inside the limit square (Liang-Barsky). An end inside the square is kept
// exactly; a cut end is rounded. long double holds every 64-bit coordinate without loss on x86-64
// and AArch64, so the cut keeps the segment's direction even for ends far outside.
std::optional<std::pair<PixelPoint, PixelPoint>> CutToLimit(WidePoint from, WidePoint to) {
    if (InsideLimit(from) && InsideLimit(to)) return std::pair{PressIntoLimit(from), PressIntoLimit(to)};
    const long double limit = kOverlayPixelLimit;
    const long double fromX = static_cast<long double>(from.x);
    const long double fromY = static_cast<long double>(from.y);
    const long double deltaX = static_cast<long double>(to.x) - fromX;
    const long double deltaY = static_cast<long double>(to.y) - fromY;
    long double enter = 0;
    long double leave = 1;
    // Each pair is (how fast the segment moves out through an edge, how far inside it starts).
    const std::array<std::pair<long double, long double>, 4> edges{{{-deltaX, fromX + limit},
                                                                    {deltaX, limit - fromX},
                                                                    {-deltaY, fromY + limit},
                                                                    {deltaY, limit - fromY}}};
    for (const auto& [outward, room] : edges) {
        if (outward == 0) {
            if (room < 0) return std::nullopt;
            continue;
        }
        const long double crossing = room / outward;
        if (outward < 0) {
            enter = std::max(enter, crossing);
        } else {
            leave = std::min(leave, crossing);
        }
        if (enter > leave) return std::nullopt;
    }
    const auto pointAt = [&](long double along) {
        return PressIntoLimit(
            WidePoint{std::llround(fromX + along * deltaX), std::llround(fromY + along * deltaY)});
    };
    return std::pair{enter == 0 ? PressIntoLimit(from) : pointAt(enter),
                     leave == 1 ? PressIntoLimit(to) : pointAt(leave)};
}

void Fill(OverlayPlan& plan, WideRect rect, Rgb colour) {
    const FilledRect pressed{PressIntoLimit(rect.left), PressIntoLimit(rect.top), PressIntoLimit(rect.right),
                             PressIntoLimit(rect.bottom), colour};
    if (pressed.right > pressed.left && pressed.bottom > pressed.top) plan.shapes.emplace_back(pressed);
}

void DrawLine(OverlayPlan& plan, WidePoint from, WidePoint to, Rgb colour, std::int32_t penWidth) {
    if (const auto cut = CutToLimit(from, to))
        plan.shapes.emplace_back(Line{cut->first, cut->second, colour, penWidth});
}

// Parts of the line that leave the limit square are cut off; the parts inside stay joined where they
// meet.
void DrawPolyline(OverlayPlan& plan, const std::vector<WidePoint>& points, Rgb colour,
                  std::int32_t penWidth) {
    Polyline piece{{}, colour, penWidth};
    const auto finishPiece = [&] {
        if (piece.points.size() >= 2) plan.shapes.emplace_back(std::move(piece));
        piece = Polyline{{}, colour, penWidth};
    };
    for (std::size_t index = 1; index < points.size(); ++index) {
        const auto cut = CutToLimit(points[index - 1], points[index]);
        if (!cut) continue;
        if (piece.points.empty() || piece.points.back() != cut->first) {
            finishPiece();
            piece.points.push_back(cut->first);
        }
        piece.points.push_back(cut->second);
    }
    finishPiece();
}

// The data cells the overlay may read: inside the columns × rows grid and inside the shown values.
// The row-major index grows with the column and the row, so the first missing cell of a walk along a
// row or a column ends that walk.
class ShownCells {
  public:
    explicit ShownCells(const OverlayInputs& inputs)
        : display_(inputs.display), columns_(inputs.columns), rows_(inputs.rows) {}

    std::optional<Wide> Value(Wide row, Wide column) const {
        if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return std::nullopt;
        const Wide index = row * columns_ + column;
        if (index >= static_cast<Wide>(display_.size())) return std::nullopt;
        return display_[static_cast<std::size_t>(index)];
    }

  private:
    std::span<const std::int32_t> display_;
    Wide columns_;
    Wide rows_;
};

// X bars hang from the top of the data area, one per column, |value of data row 0| pixels long.
std::vector<WideRect> XBars(const OverlayInputs& inputs, const ShownCells& cells) {
    const Wide cellWidth = inputs.headerWidth;
    const Wide third = cellWidth / 3;
    std::vector<WideRect> bars;
    for (Wide column = 0; const auto value = cells.Value(0, column); ++column) {
        const Wide left = (column + 1) * cellWidth + third;
        bars.push_back({left, inputs.headerHeight, left + third, inputs.headerHeight + std::abs(*value)});
    }
    return bars;
}

// Y bars reach right from the header column, one per row, |value of data column 0| pixels long.
std::vector<WideRect> YBars(const OverlayInputs& inputs, const ShownCells& cells) {
    const Wide cellWidth = inputs.headerWidth;
    const Wide third = cellWidth / 3;
    std::vector<WideRect> bars;
    for (Wide row = 0; const auto value = cells.Value(row, 0); ++row) {
        const Wide top = (row + 1) * inputs.headerHeight + third;
        bars.push_back({cellWidth, top, cellWidth + std::abs(*value), top + third});
    }
    return bars;
}

void AddBars(const OverlayInputs& inputs, const ShownCells& cells, OverlayPlan& plan) {
    const std::vector<WideRect> xBars = inputs.options.xBar ? XBars(inputs, cells) : std::vector<WideRect>{};
    const std::vector<WideRect> yBars = inputs.options.yBar ? YBars(inputs, cells) : std::vector<WideRect>{};
    for (const WideRect& bar : xBars) Fill(plan, bar, kXBarColour);
    for (const WideRect& bar : yBars) Fill(plan, bar, kYBarColour);
    const Wide widthThird = Wide{inputs.headerWidth} / 3;
    const Wide heightThird = Wide{inputs.headerHeight} / 3;
    for (const WideRect& xBar : xBars) {
        for (const WideRect& yBar : yBars) {
            if (xBar.bottom <= yBar.top || xBar.left >= yBar.right) continue;
            const Wide width = std::min(widthThird, yBar.right - xBar.left);
            const Wide height = std::min(heightThird, xBar.bottom - yBar.top);
            Fill(plan, {xBar.left, yBar.top, xBar.left + width, yBar.top + height}, kBarOverlapColour);
        }
    }
}

// The data area's border, a band g pixels inside it, and bands of width g along both diagonals.
void AddGuide(const OverlayInputs& inputs, OverlayPlan& plan) {
    const Wide h = NonNegativeRemainder(inputs.headerWidth, 256);
    const Wide g = NonNegativeRemainder(inputs.options.guideSize, 256);
    const Wide w = h * (Wide{inputs.gridColumnCount} - 1);
    const Wide v = h * (Wide{inputs.gridRowCount} - 1);
    const std::array<std::pair<WidePoint, WidePoint>, 12> lines{{
        {{h, h}, {h, h + v}},
        {{h + g, h}, {h + g, h + v}},
        {{h + w, h}, {h + w, h + v}},
        {{h + w - g, h}, {h + w - g, h + v}},
        {{h, h}, {h + w, h}},
        {{h, h + g}, {h + w, h + g}},
        {{h, h + v}, {h + w, h + v}},
        {{h, h + v - g}, {h + w, h + v - g}},
        {{h + g, h}, {h + w, h + v - g}},
        {{h, h + g}, {h + w - g, h + v}},
        {{h + w - g, h}, {h, h + v - g}},
        {{h + w, h + g}, {h + g, h + v}},
    }};
    for (const auto& [from, to] : lines) DrawLine(plan, from, to, kGuideColour, kGuidePenWidth);
}

Wide GraphScale(const OverlayInputs& inputs) {
    return inputs.frameMax < 1 ? kFallbackGraphScale : inputs.frameMax;
}

// Each row's values as heights above the row's top edge; a value equal to the scale rises one cell.
void AddXGraph(const OverlayInputs& inputs, const ShownCells& cells, OverlayPlan& plan) {
    const Wide cellWidth = inputs.headerWidth;
    const Wide cellHeight = inputs.headerHeight;
    const Wide scale = GraphScale(inputs);
    for (Wide row = 0; cells.Value(row, 0); ++row) {
        const Wide base = (row + 1) * cellHeight;
        std::vector<WidePoint> points;
        for (Wide column = 0; const auto value = cells.Value(row, column); ++column) {
            points.push_back(
                {cellWidth + cellWidth / 2 + column * cellWidth, base - *value * cellHeight / scale});
        }
        DrawPolyline(plan, points, kTraceColours[0], kTracePenWidth);
    }
}

// Each column's values as distances right of the column's right edge.
void AddYGraph(const OverlayInputs& inputs, const ShownCells& cells, OverlayPlan& plan) {
    const Wide cellWidth = inputs.headerWidth;
    const Wide cellHeight = inputs.headerHeight;
    const Wide scale = GraphScale(inputs);
    for (Wide column = 0; cells.Value(0, column); ++column) {
        const Wide base = (column + 2) * cellWidth;
        std::vector<WidePoint> points;
        for (Wide row = 0; const auto value = cells.Value(row, column); ++row) {
            points.push_back(
                {base + *value * cellWidth / scale, cellHeight + cellHeight / 2 + row * cellHeight});
        }
        DrawPolyline(plan, points, kTraceColours[0], kTracePenWidth);
    }
}

// The recorded entries from the oldest to the newest. A count or write position outside the history
// (only a faulty decoder gives one) is brought back into it rather than trusted.
class HistoryWalk {
  public:
    explicit HistoryWalk(const TouchTrace& trace)
        : trace_(trace),
          count_(std::clamp<Wide>(trace.count, 0, kTouchHistoryEntries)),
          start_(count_ == kTouchHistoryEntries ? NonNegativeRemainder(trace.writeIndex, kTouchHistoryEntries)
                                                : 0) {}

    Wide Count() const { return count_; }
    const TouchReport& Visit(Wide visit) const {
        return trace_.history[static_cast<std::size_t>((start_ + visit) % kTouchHistoryEntries)];
    }

  private:
    const TouchTrace& trace_;
    Wide count_;
    Wide start_;
};

class PanelMapping {
  public:
    PanelMapping(const OverlayInputs& inputs, const TouchTrace& trace) : inputs_(inputs), trace_(trace) {}

    WidePoint ToPixels(const TouchPoint& point) const {
        return {Wide{point.x} * inputs_.plotWidth / trace_.screenSizeX + inputs_.plotLeft,
                Wide{point.y} * inputs_.plotHeight / trace_.screenSizeY + inputs_.plotTop};
    }

  private:
    const OverlayInputs& inputs_;
    const TouchTrace& trace_;
};

bool Present(const TouchPoint& point) {
    return point.x >= 0;
}

// Lines between one finger's consecutive present points, with a small square at the start of each.
void AddFingerTrace(const HistoryWalk& walk, const PanelMapping& mapping, int finger, OverlayPlan& plan) {
    const Rgb colour = kTraceColours[static_cast<std::size_t>(finger)];
    for (Wide visit = 0; visit < walk.Count(); ++visit) {
        const TouchPoint& point = walk.Visit(visit).points[static_cast<std::size_t>(finger)];
        const TouchPoint& previous =
            walk.Visit(visit == 0 ? 0 : visit - 1).points[static_cast<std::size_t>(finger)];
        if (!Present(point) || !Present(previous)) continue;
        const WidePoint from = mapping.ToPixels(previous);
        DrawLine(plan, from, mapping.ToPixels(point), colour, kTracePenWidth);
        Fill(plan,
             {from.x - kTraceMarkHalfSize, from.y - kTraceMarkHalfSize, from.x + kTraceMarkHalfSize,
              from.y + kTraceMarkHalfSize},
             colour);
    }
}

std::string PointText(const TouchPoint& point) {
    std::string text = "(" + std::to_string(point.x) + "," + std::to_string(point.y);
    if (point.z != 0) text += "," + std::to_string(point.z);
    return text + ")";
}

// Cross-hair through the finger's newest point across the plot, a circle and the point's figures. A
// 2D point (z = 0) gets a filled circle; otherwise the circle's radius shows the pressure.
void AddCrossHair(const OverlayInputs& inputs, const TouchPoint& point, const PanelMapping& mapping,
                  int finger, OverlayPlan& plan) {
    const Rgb colour = kTraceColours[static_cast<std::size_t>(finger)];
    const WidePoint centre = mapping.ToPixels(point);
    const Wide plotLeft = inputs.plotLeft;
    const Wide plotTop = inputs.plotTop;
    DrawLine(plan, {centre.x, plotTop}, {centre.x, plotTop + inputs.plotHeight - 1}, colour, kTracePenWidth);
    DrawLine(plan, {plotLeft, centre.y}, {plotLeft + inputs.plotWidth - 1, centre.y}, colour, kTracePenWidth);
    const Wide radius = point.z == 0 ? kFilledCircleRadius : std::abs(Wide{point.z});
    plan.shapes.emplace_back(Ellipse{PressIntoLimit(centre.x - radius), PressIntoLimit(centre.y - radius),
                                     PressIntoLimit(centre.x + radius), PressIntoLimit(centre.y + radius),
                                     colour, kTracePenWidth,
                                     point.z == 0 ? std::optional{colour} : std::nullopt});
    plan.shapes.emplace_back(
        Label{PressIntoLimit(WidePoint{centre.x + kLabelOffsetX, centre.y + kLabelOffsetY}), PointText(point),
              colour});
}

void AddTouchTrace(const OverlayInputs& inputs, OverlayPlan& plan) {
    const OverlayOptions& options = inputs.options;
    if (!options.drawing && !options.axis) return;
    if (inputs.trace == nullptr) return;
    const TouchTrace& trace = *inputs.trace;
    if (trace.screenSizeX < 1 || trace.screenSizeY < 1) return;
    const HistoryWalk walk(trace);
    if (walk.Count() == 0) return;
    const PanelMapping mapping(inputs, trace);
    // At most a line and a mark per entry and finger: room for them all spares moving them as they come.
    if (options.drawing)
        plan.shapes.reserve(plan.shapes.size() +
                            2 * static_cast<std::size_t>(walk.Count()) * kMaxTouchPoints);
    for (int finger = 0; finger < kMaxTouchPoints; ++finger) {
        if (options.drawing) AddFingerTrace(walk, mapping, finger, plan);
        const TouchPoint& newest = walk.Visit(walk.Count() - 1).points[static_cast<std::size_t>(finger)];
        if (options.axis && Present(newest)) AddCrossHair(inputs, newest, mapping, finger, plan);
    }
}

}  // namespace

OverlayPlan BuildOverlayPlan(const OverlayInputs& inputs) {
    OverlayPlan plan;
    const ShownCells cells(inputs);
    AddBars(inputs, cells, plan);
    if (inputs.options.guide) AddGuide(inputs, plan);
    if (inputs.options.xGraph) AddXGraph(inputs, cells, plan);
    if (inputs.options.yGraph) AddYGraph(inputs, cells, plan);
    AddTouchTrace(inputs, plan);
    return plan;
}

}  // namespace nimbra
