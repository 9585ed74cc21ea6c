#include "views/array/overlay_batches.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace nimbra {

namespace {

constexpr std::int32_t kTwoPixels = 2;
constexpr std::int32_t kMarkHalfSize = 2;
// How far apart the ends of a 2-pixel line between two marks may lie, across or down and in all, for the
// marks to cover it.
constexpr std::int64_t kCoveredStep = 4;
constexpr std::int64_t kCoveredSteps = 6;

// The point a 4 × 4 mark is centred on, if the rectangle is one.
std::optional<PixelPoint> MarkCentre(const FilledRect& rect) {
    const PixelPoint centre{rect.left + kMarkHalfSize, rect.top + kMarkHalfSize};
    if (rect.right - centre.x != kMarkHalfSize || rect.bottom - centre.y != kMarkHalfSize)
        return std::nullopt;
    return centre;
}

// Collects the shapes, in the plan's order, into batches of one colour and the shapes painted alone.
class Batcher {
  public:
    // A finger that rests marks the same point again and again: once is enough.
    void operator()(const FilledRect& rect) {
        SolidBatch& batch = Open(rect.colour);
        const std::optional<PixelPoint> centre = MarkCentre(rect);
        if (!centre || batch.markCentres.Insert(*centre)) batch.fills.push_back(rect);
    }

    void operator()(const Line& line) {
        SolidBatch& batch = Open(line.colour);
        (line.penWidth == kTwoPixels ? batch.twoPixelLines : batch.otherLines).push_back(line);
    }

    // A polyline with round joins covers what its lines with round caps cover.
    void operator()(const Polyline& polyline) {
        SolidBatch& batch = Open(polyline.colour);
        if (polyline.penWidth != kTwoPixels) {
            batch.otherPolylines.push_back(polyline);
            return;
        }
        for (std::size_t index = 1; index < polyline.points.size(); ++index) {
            batch.twoPixelLines.push_back(
                Line{polyline.points[index - 1], polyline.points[index], polyline.colour, polyline.penWidth});
        }
    }

    void operator()(const Ellipse& ellipse) {
        if (ellipse.fill && *ellipse.fill != ellipse.outline) {
            steps_.emplace_back(ellipse);
            return;
        }
        Open(ellipse.outline).ellipses.push_back(ellipse);
    }

    void operator()(const Label& label) { steps_.emplace_back(label); }

    std::vector<OverlayStep> TakeSteps() { return std::move(steps_); }

  private:
    SolidBatch& Open(Rgb colour) {
        SolidBatch* open = steps_.empty() ? nullptr : std::get_if<SolidBatch>(&steps_.back());
        if (open != nullptr && open->colour == colour) return *open;
        SolidBatch opened;
        opened.colour = colour;
        return std::get<SolidBatch>(steps_.emplace_back(std::move(opened)));
    }

    std::vector<OverlayStep> steps_;
};

// A 2-pixel line covers the pixels whose centres lie within one pixel of it. With its ends at most 4
// pixels apart across and down and 6 in all, every such pixel lies in the 4 × 4 mark of one end or the
// other, with a fifth of a pixel to spare for the drawing's rounding: marks at both ends leave the line
// nothing to add.
bool MarksCover(const SolidBatch& batch, const Line& line) {
    const std::int64_t across = std::abs(std::int64_t{line.to.x} - line.from.x);
    const std::int64_t down = std::abs(std::int64_t{line.to.y} - line.from.y);
    return across <= kCoveredStep && down <= kCoveredStep && across + down <= kCoveredSteps &&
           batch.markCentres.Contains(line.from) && batch.markCentres.Contains(line.to);
}

}  // namespace

std::vector<OverlayStep> BatchOverlay(const OverlayPlan& plan) {
    Batcher batcher;
    for (const OverlayShape& shape : plan.shapes) std::visit(batcher, shape);
    std::vector<OverlayStep> steps = batcher.TakeSteps();
    for (OverlayStep& step : steps) {
        auto* batch = std::get_if<SolidBatch>(&step);
        if (batch == nullptr) continue;
        std::erase_if(batch->twoPixelLines, [batch](const Line& line) { return MarksCover(*batch, line); });
    }
    return steps;
}

}  // namespace nimbra
