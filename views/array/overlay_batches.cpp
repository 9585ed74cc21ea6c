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

// The 2 × 2 pixels around a whole-pixel point are those whose centres lie half a pixel across and down
// from it. A 2-pixel line from the point covers such a centre, with a quarter of a pixel to spare, when the
// centre lies at least a quarter of a pixel along it: no centre lies further than 0.71 pixels from the
// point, so it is then well inside the line's band and short of its far end.
bool BodyCoversNearPixel(PixelPoint point, PixelPoint away, std::int64_t acrossSign, std::int64_t downSign) {
    const std::int64_t across = std::int64_t{away.x} - point.x;
    const std::int64_t down = std::int64_t{away.y} - point.y;
    // Twice the centre's distance along the line, times the line's length.
    const std::int64_t along = acrossSign * across + downSign * down;
    return along > 0 && 4 * along * along >= across * across + down * down;
}

// Whether two lines that meet at the point cover the 2 × 2 pixels around it between them, leaving nothing
// for their round caps to add there.
bool LinesCoverJoint(PixelPoint joint, PixelPoint firstAway, PixelPoint secondAway) {
    for (const std::int64_t acrossSign : {-1, 1}) {
        for (const std::int64_t downSign : {-1, 1}) {
            if (!BodyCoversNearPixel(joint, firstAway, acrossSign, downSign) &&
                !BodyCoversNearPixel(joint, secondAway, acrossSign, downSign))
                return false;
        }
    }
    return true;
}

// Whether a line next to the one at `index` meets it at `end`, the two covering the 2 × 2 pixels there.
bool JoinedAt(const std::vector<Line>& lines, std::size_t index, PixelPoint end) {
    const Line& line = lines[index];
    const PixelPoint away = end == line.from ? line.to : line.from;
    const std::size_t first = index == 0 ? index : index - 1;
    for (std::size_t next = first; next <= index + 1 && next < lines.size(); ++next) {
        const Line& other = lines[next];
        if (next == index || other.from == other.to) continue;
        if (other.from == end && LinesCoverJoint(end, away, other.to)) return true;
        if (other.to == end && LinesCoverJoint(end, away, other.from)) return true;
    }
    return false;
}

// The 2 × 2 pixels a line's round cap adds around each of its ends, where neither a mark nor a line that
// goes on from there covers them.
void AddCaps(SolidBatch& batch) {
    const std::vector<Line>& lines = batch.twoPixelLines;
    std::optional<PixelPoint> lastCap;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        if (line.from == line.to) continue;
        for (const PixelPoint end : {line.from, line.to}) {
            if (lastCap == end || batch.markCentres.Contains(end) || JoinedAt(lines, index, end)) continue;
            batch.fills.push_back(FilledRect{end.x - 1, end.y - 1, end.x + 1, end.y + 1, batch.colour});
            lastCap = end;
        }
    }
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
        AddCaps(*batch);
    }
    return steps;
}

}  // namespace nimbra
