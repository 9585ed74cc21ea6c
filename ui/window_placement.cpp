/*
 * Rectangle arithmetic for opening a window. PlaceBesideMainWindow builds candidate frames flush
 * against the main window and each open window, cascaded from open windows, and pushed to the
 * area's edges, then clamps each one with KeepInside and keeps the one with the lowest cost.
 * Rectangles are half-open, so frames that only share an edge do not overlap.
 */
#include "ui/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace nimbra {

namespace {

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

bool OverlapsAny(const ScreenRect& frame, const std::vector<ScreenRect>& others) {
    return std::any_of(others.begin(), others.end(),
                       [&](const ScreenRect& other) { return Overlap(frame, other); });
}

// Uses 64-bit values so the product cannot overflow; with a.x 0 and b.x 60, both 100 wide, the
// overlap is 40 across.
std::int64_t OverlapArea(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t across = std::max(0, std::min(a.Right(), b.Right()) - std::max(a.x, b.x));
    const std::int64_t down = std::max(0, std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y));
    return across * down;
}

bool CoversATopStrip(const ScreenRect& frame, const std::vector<ScreenRect>& others) {
    return std::any_of(others.begin(), others.end(), [&](const ScreenRect& other) {
        // Only the top kCascadeStep pixels of each open window count, or its whole height when it
        // is shorter than that.
        return Overlap(frame, {other.x, other.y, other.width, std::min(other.height, kCascadeStep)});
    });
}

int Shifted(int start, int length, int areaStart, int areaLength) {
    // A 300-long frame starting at 800 in an area from 0 to 1000 is moved to start at 700; a frame
    // as long as the area or longer starts at the area's start.
    if (length >= areaLength) return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

ScreenRect KeepInside(ScreenRect frame, const ScreenRect& area) {
    frame.x = Shifted(frame.x, frame.width, area.x, area.width);
    frame.y = Shifted(frame.y, frame.height, area.y, area.height);
    return frame;
}

ScreenRect PlaceBesideMainWindow(const PlacementScene& scene, int clientWidth, int clientHeight,
                                 FrameMargins margins, MainWindowSide side) {
    const int width = clientWidth + margins.left + margins.right;
    const int height = clientHeight + margins.top + margins.bottom;
    const ScreenRect& main = scene.mainFrame;
    const ScreenRect specified = side == MainWindowSide::Right
                                     ? ScreenRect{main.Right(), main.y, width, height}
                                     : ScreenRect{main.x, main.Bottom(), width, height};

    // The places worth trying touch the main window or an open window on one side, or cascade from an
    // open window, each also pushed against the area's edges; the best of them fits on the screen
    // whatever the windows' sizes.
    std::vector<ScreenRect> sides{specified};
    // Adds one frame flush against each side of other, in the order right, below, left, above.
    const auto addAround = [&](const ScreenRect& other) {
        sides.push_back({other.Right(), other.y, width, height});
        sides.push_back({other.x, other.Bottom(), width, height});
        sides.push_back({other.x - width, other.y, width, height});
        sides.push_back({other.x, other.y - height, width, height});
    };
    addAround(main);
    for (const ScreenRect& open : scene.openFrames) {
        addAround(open);
        sides.push_back({open.x + kCascadeStep, open.y + kCascadeStep, width, height});
    }
    const ScreenRect& area = scene.availableArea;
    std::vector<ScreenRect> candidates;
    for (const ScreenRect& side : sides) {
        // Each side position is tried as it is and against both area edges on each axis, which
        // gives nine candidates per position.
        for (const int x : {side.x, area.x, area.Right() - width}) {
            for (const int y : {side.y, area.y, area.Bottom() - height})
                candidates.push_back(KeepInside({x, y, width, height}, area));
        }
    }

    // The main window's controls stay reachable as far as the screen allows: a window opened beside it
    // stays in front of it.
    const auto cost = [&](const ScreenRect& frame) {
        const std::int64_t dx = frame.x - specified.x;
        const std::int64_t dy = frame.y - specified.y;
        // Tuples compare in order: first covering no open window's top strip (false sorts first),
        // then the least area over the main window, then overlapping no open window, then the
        // squared distance from the specified place.
        return std::tuple(CoversATopStrip(frame, scene.openFrames), OverlapArea(frame, main),
                          OverlapsAny(frame, scene.openFrames), dx * dx + dy * dy);
    };
    // candidates is never empty, because sides starts with specified; the strict < keeps the
    // earliest of any candidates with equal cost.
    ScreenRect best = candidates.front();
    auto bestCost = cost(best);
    for (const ScreenRect& candidate : candidates) {
        const auto candidateCost = cost(candidate);
        if (candidateCost < bestCost) {
            best = candidate;
            bestCost = candidateCost;
        }
    }
    return best;
}

}  // namespace nimbra
