#pragma once

#include <variant>
#include <vector>

#include "views/array/overlay_plan.h"
#include "views/array/point_set.h"

namespace nimbra {

// Shapes of one colour that follow each other in the plan. Each covers its pixels with the same opaque
// colour, so wherever they overlap the picture ends up in that colour whichever came first: a batch is
// painted kind by kind rather than in the plan's order, and what its other shapes already cover is left
// out. Lines and polylines are drawn with round caps and joins.
struct SolidBatch {
    Rgb colour;
    // The plan's fills, its touch trace's 4 × 4 marks each once, and the caps of the 2-pixel lines.
    std::vector<FilledRect> fills;
    // The centres of those marks.
    PointSet markCentres;
    // The 2-pixel lines, polylines split into their lines, without those the marks already cover. Between
    // whole-pixel ends such a line covers its body, the band of its width from end to end, and the 2 × 2
    // pixels around each end: each of its round caps adds those pixels and no other. Caps are among the
    // fills where no mark or other line covers them. Lines of no length cover whatever the drawing
    // library's stroke gives them.
    std::vector<Line> twoPixelLines;
    // Everything drawn with another pen width, in the plan's order.
    std::vector<Line> otherLines;
    std::vector<Polyline> otherPolylines;
    std::vector<Ellipse> ellipses;
};

// A batch, or a shape painted on its own in its place: a label, whose smoothed text mixes with what lies
// under it, or an ellipse filled in another colour than its outline.
using OverlayStep = std::variant<SolidBatch, OverlayShape>;

// The plan in batches, for a painter that puts the plan's pixels on whole device pixels without scaling
// them: what covers what is worked out in those pixels.
std::vector<OverlayStep> BatchOverlay(const OverlayPlan& plan);

}  // namespace nimbra
