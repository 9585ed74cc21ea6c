/*
 * Works out where a channel view's graph windows sit on the screen. TaskBarFromWorkArea turns the
 * gap between the screen and its work area into panel offsets, which InitialTile and PlanTiling
 * both shift tiles by. Windows fill columns four tiles high; once a new window reaches past the
 * panel's bottom or the usable width, PlanTiling shrinks the height or width and lays out every
 * open channel again in channel order. Sizes come from user edits, so all arithmetic is done in 64
 * bits and saturated to int.
 */
#include "views/graph/graph_tiling.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace nimbra {
namespace {

// Tile sizes come from edits the user may fill with any number, so positions are worked out wide and
// saturated rather than left to overflow.
int Saturate(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Example: index 5 with 200 × 150 tiles is column 1, row 1, so x = 200 + x0 and y = 150 + y0.
TileRect Tile(int index, int width, int height, const TaskBarPlacement& taskBar) {
    const std::int64_t column = index / 4;
    const std::int64_t row = index % 4;
    return {Saturate(column * width + taskBar.x0), Saturate(row * height + taskBar.y0), width, height};
}

std::vector<std::pair<int, TileRect>> TileOpenWindows(const std::array<bool, kGraphChannels>& open, int width,
                                                      int height, const TaskBarPlacement& taskBar) {
    std::vector<std::pair<int, TileRect>> moves;
    int tile = 0;
    // Only open channels take a tile, so closed channels leave no gaps.
    for (int channel = 0; channel < kGraphChannels; ++channel) {
        if (!open[channel]) continue;
        moves.emplace_back(channel, Tile(tile, width, height, taskBar));
        ++tile;
    }
    return moves;
}

}  // namespace

TaskBarPlacement TaskBarFromWorkArea(const TileRect& screen, const TileRect& workArea) {
    // A positive difference means the work area is inset on that side: a 1920-wide screen at x 0
    // with a work area 1860 wide at x 0 gives rightPanel 60.
    const std::int64_t leftPanel = std::int64_t{workArea.x} - screen.x;
    const std::int64_t rightPanel = std::int64_t{screen.x} + screen.width - workArea.x - workArea.width;
    const std::int64_t bottomPanel = std::int64_t{screen.y} + screen.height - workArea.y - workArea.height;
    const std::int64_t topPanel = std::int64_t{workArea.y} - screen.y;

    TaskBarPlacement placement;
    // The order of the tests means only one side counts, even when the work area is inset on
    // several.
    if (leftPanel > 0) {
        placement.x0 = placement.widthReduction = Saturate(leftPanel);
        placement.bottom = screen.height;
    } else if (rightPanel > 0) {
        placement.widthReduction = Saturate(rightPanel);
        placement.bottom = screen.height;
    } else if (bottomPanel > 0) {
        placement.heightReduction = Saturate(bottomPanel);
        placement.bottom = screen.height;
    } else if (topPanel > 0) {
        placement.y0 = placement.heightReduction = Saturate(topPanel);
        placement.bottom = Saturate(topPanel);
    } else {
        // With no inset the bottom is the work area's own bottom edge, relative to the screen.
        placement.bottom = Saturate(std::int64_t{workArea.y} + workArea.height - screen.y);
    }
    return placement;
}

TileRect ClientInTile(const TileRect& tile, const FrameMargins& frame) {
    // Margins larger than the tile would leave a negative size, so width and height are raised to
    // 1.
    const std::int64_t width = std::int64_t{tile.width} - frame.left - frame.right;
    const std::int64_t height = std::int64_t{tile.height} - frame.top - frame.bottom;
    return {Saturate(std::int64_t{tile.x} + frame.left), Saturate(std::int64_t{tile.y} + frame.top),
            Saturate(std::max<std::int64_t>(width, 1)), Saturate(std::max<std::int64_t>(height, 1))};
}

TileRect InitialTile(int n, int graphWidth, int graphHeight, const TaskBarPlacement& taskBar) {
    // A negative n is placed as tile 0.
    return Tile(std::max(n, 0), graphWidth, graphHeight, taskBar);
}

TilingPlan PlanTiling(const std::array<bool, kGraphChannels>& open, int n, const TileRect& newWindow,
                      const TaskBarPlacement& taskBar, int screenWidth, int screenHeight, int graphWidth,
                      int graphHeight) {
    const int count = std::max(n, 0);
    const int availableWidth = Saturate(std::int64_t{screenWidth} - taskBar.widthReduction);
    const int availableHeight = Saturate(std::int64_t{screenHeight} - taskBar.heightReduction);

    TilingPlan plan;
    plan.width = graphWidth;
    plan.height = graphHeight;
    // A new window reaching below the panel's bottom means the column is too tall; beyond four
    // windows the height becomes a saved quarter of the usable height.
    if (std::int64_t{newWindow.y} + newWindow.height > taskBar.bottom) {
        if (count > 4) {
            plan.height = availableHeight / 4;
            plan.heightChanged = true;
        } else {
            // Up to four windows the height follows the count, yet stays unsaved: with four the divisor
            // is 1, not 4.
            plan.height = availableHeight / (count % 4 + 1);
        }
        plan.moves = TileOpenWindows(open, plan.width, plan.height, taskBar);
    }
    // Width is checked after height, so a retile here uses the height just chosen and replaces the
    // earlier moves. Example: 5 windows and 1800 usable pixels give 1800 / 2 = 900.
    if (std::int64_t{newWindow.x} + newWindow.width > availableWidth) {
        plan.width = availableWidth / (count / 4 + 1);
        plan.widthChanged = true;
        plan.moves = TileOpenWindows(open, plan.width, plan.height, taskBar);
    }
    return plan;
}

}  // namespace nimbra
