#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/screen_rect.h"

namespace nimbra {

inline constexpr int kGraphChannels = 32;

// A graph window's place on the screen, relative to the screen's top-left corner.
using TileRect = ScreenRect;

// Where the desktop's panel (task bar) sits, told from the screen's whole area and its work area, in
// coordinates relative to the screen's top-left corner. The first of left, right, bottom, top that has
// a panel applies; with none, everything is 0 and `bottom` is the work area's bottom.
struct TaskBarPlacement {
    int x0 = 0;               // windows start right of a panel at the left
    int y0 = 0;               // windows start below a panel at the top
    int widthReduction = 0;   // panel at the left or right
    int heightReduction = 0;  // panel at the bottom or top
    int bottom = 0;           // the panel's bottom edge, which a new window's bottom is compared with
};
TaskBarPlacement TaskBarFromWorkArea(const TileRect& screen, const TileRect& workArea);

// The client rectangle of a window whose outer frame, with these margins, fills the tile exactly; at
// least 1 × 1 pixel when the margins leave no room.
TileRect ClientInTile(const TileRect& tile, const FrameMargins& frame);

// Where a new graph window first sits: tile n of columns four high.
TileRect InitialTile(int n, int graphWidth, int graphHeight, const TaskBarPlacement& taskBar);

// The moves after graph window n (the count of windows open when it was made) opened at newWindow.
// Empty moves mean the windows stay where they are. A changed width or height is also shown in the
// channel view's edit (and saved).
struct TilingPlan {
    int width = 0;
    int height = 0;
    bool widthChanged = false;
    bool heightChanged = false;
    std::vector<std::pair<int, TileRect>> moves;  // channel, its window's rectangle; channel order
};
TilingPlan PlanTiling(const std::array<bool, kGraphChannels>& open, int n, const TileRect& newWindow,
                      const TaskBarPlacement& taskBar, int screenWidth, int screenHeight, int graphWidth,
                      int graphHeight);

}  // namespace nimbra
