#pragma once

#include <vector>

#include "ui/screen_rect.h"

namespace nimbra {

// Where the main window is, and what it has open beside itself already.
struct PlacementScene {
    // The area of the main window's screen that panels and task bars leave free.
    ScreenRect availableArea;
    // The main window's outer frame.
    ScreenRect mainFrame;
    // The outer frames of the windows the main window has open beside itself.
    std::vector<ScreenRect> openFrames;
};

// The strip at the top of an open window, where its title and its top controls are, that a window
// opened later leaves visible when it cannot avoid covering the open window: the cascade's step.
inline constexpr int kCascadeStep = 32;

// The side of the main window a window opens on: right of it, top edges in line, or under it, left
// edges in line.
enum class MainWindowSide { Right, Below };

// The outer frame of a window of the given client size opened beside the main window. It goes to the
// given side, its frame touching the main window's frame, when it fits there inside the available
// area and covers no open window. Otherwise, among the places inside the area that leave every open
// window's top strip visible, it takes the one covering the least of the main window (which stays
// behind it), then one covering no open window (a cascade when there is no room for that), then the
// nearest. A window larger than the available area keeps its top-left corner inside it.
ScreenRect PlaceBesideMainWindow(const PlacementScene& scene, int clientWidth, int clientHeight,
                                 FrameMargins margins, MainWindowSide side = MainWindowSide::Right);

// The frame moved the least to lie inside the area: left or up when it runs past the right or the
// bottom edge, right or down past the left or the top edge, and to the area's left and top edges when
// it is wider or taller than the area.
ScreenRect KeepInside(ScreenRect frame, const ScreenRect& area);

}  // namespace nimbra
