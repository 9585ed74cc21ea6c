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

bool CoversATopStrip(const ScreenRect& frame, const std::vector<ScreenRect>& others) {
    return std::any_of(others.begin(), others.end(), [&](const ScreenRect& other) {
        return Overlap(frame, {other.x, other.y, other.width, std::min(other.height, kCascadeStep)});
    });
}

int Shifted(int start, int length, int areaStart, int areaLength) {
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
    // open window; the best of them fits on the screen whatever the windows' sizes.
    std::vector<ScreenRect> candidates{specified};
    const auto addAround = [&](const ScreenRect& other) {
        candidates.push_back({other.Right(), other.y, width, height});
        candidates.push_back({other.x, other.Bottom(), width, height});
        candidates.push_back({other.x - width, other.y, width, height});
        candidates.push_back({other.x, other.y - height, width, height});
    };
    addAround(main);
    for (const ScreenRect& open : scene.openFrames) {
        addAround(open);
        candidates.push_back({open.x + kCascadeStep, open.y + kCascadeStep, width, height});
    }

    const auto cost = [&](const ScreenRect& frame) {
        const std::int64_t dx = frame.x - specified.x;
        const std::int64_t dy = frame.y - specified.y;
        return std::tuple(CoversATopStrip(frame, scene.openFrames), OverlapsAny(frame, scene.openFrames),
                          Overlap(frame, main), dx * dx + dy * dy);
    };
    ScreenRect best = KeepInside(specified, scene.availableArea);
    auto bestCost = cost(best);
    for (const ScreenRect& candidate : candidates) {
        const ScreenRect frame = KeepInside(candidate, scene.availableArea);
        const auto frameCost = cost(frame);
        if (frameCost < bestCost) {
            best = frame;
            bestCost = frameCost;
        }
    }
    return best;
}

}  // namespace nimbra
