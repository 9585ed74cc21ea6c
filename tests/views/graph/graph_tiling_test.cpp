/*
 * Tests the geometry that places graph windows on a screen. TaskBarFromWorkArea turns a screen and
 * its work area into a panel placement. InitialTile puts window n in columns of four from the top
 * left after the panel, and ClientInTile shrinks a tile by the window frame. PlanTiling takes the
 * open channels, the newest window's index and tile, the placement and the sizes, and returns a
 * width, a height and a move for each open channel. The tests chain these the way the window code
 * would, and several push INT_MAX, INT_MIN or negative counts through them.
 */
#include "views/graph/graph_tiling.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

namespace nimbra {

// Looked up by GoogleTest's printing through the type's namespace.
void PrintTo(const TileRect& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

}  // namespace nimbra

using namespace nimbra;

namespace {

// A 1920 × 1080 screen at the origin, used by most cases.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
const TileRect kScreen{0, 0, kScreenWidth, kScreenHeight};

// Marks the listed channels open; every channel given must be below kGraphChannels.
std::array<bool, kGraphChannels> Open(std::initializer_list<int> channels) {
    std::array<bool, kGraphChannels> open{};
    for (int channel : channels) open[channel] = true;
    return open;
}

TEST(TaskBarFromWorkArea, TellsWhereThePanelIs) {
    struct Case {
        const char* name;
        TileRect screen;
        TileRect workArea;
        TaskBarPlacement placement;
    };
    // Fields read x0, y0, widthReduction, heightReduction, bottom. Offsets are relative to the
    // screen's own origin, so the second screen's left panel gives x0 = 1944 − 1920 = 24. bottom
    // is the panel's lower edge for a top panel and the screen height otherwise. When the work
    // area is cut on two sides, only the left or right cut is reported.
    const Case cases[] = {
        {"none", kScreen, kScreen, {0, 0, 0, 0, kScreenHeight}},
        {"bottom", kScreen, {0, 0, 1920, 1040}, {0, 0, 0, 40, kScreenHeight}},
        {"top", kScreen, {0, 30, 1920, 1050}, {0, 30, 0, 30, 30}},
        {"left", kScreen, {60, 0, 1860, 1080}, {60, 0, 60, 0, kScreenHeight}},
        {"right", kScreen, {0, 0, 1860, 1080}, {0, 0, 60, 0, kScreenHeight}},
        {"left before top", kScreen, {60, 30, 1860, 1050}, {60, 0, 60, 0, kScreenHeight}},
        {"right before bottom", kScreen, {0, 0, 1860, 1040}, {0, 0, 60, 0, kScreenHeight}},
        {"second screen, top", {1920, 0, 1280, 1024}, {1920, 24, 1280, 1000}, {0, 24, 0, 24, 24}},
        {"second screen, left", {1920, 0, 1280, 1024}, {1944, 0, 1256, 1024}, {24, 0, 24, 0, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskBarPlacement placement = TaskBarFromWorkArea(c.screen, c.workArea);
        EXPECT_EQ(placement.x0, c.placement.x0);
        EXPECT_EQ(placement.y0, c.placement.y0);
        EXPECT_EQ(placement.widthReduction, c.placement.widthReduction);
        EXPECT_EQ(placement.heightReduction, c.placement.heightReduction);
        EXPECT_EQ(placement.bottom, c.placement.bottom);
    }
}

TEST(InitialTile, FillsColumnsOfFourFromTheTopAfterThePanel) {
    const TaskBarPlacement left{.x0 = 60, .widthReduction = 60, .bottom = kScreenHeight};
    const TaskBarPlacement top{.y0 = 30, .heightReduction = 30, .bottom = 30};
    // Column is n / 4 and row n % 4, offset by the panel's x0 and y0: n = 5 under a 30-pixel top
    // panel gives x = 640 and y = 30 + 270 = 300.
    EXPECT_EQ(InitialTile(0, 640, 270, left), (TileRect{60, 0, 640, 270}));
    EXPECT_EQ(InitialTile(3, 640, 270, left), (TileRect{60, 810, 640, 270}));
    EXPECT_EQ(InitialTile(5, 640, 270, top), (TileRect{640, 300, 640, 270}));
    EXPECT_EQ(InitialTile(9, 640, 270, {}), (TileRect{1280, 270, 640, 270}));
}

// The tile is the window's outer frame: the client is what the frame leaves inside it.
TEST(ClientInTile, LeavesTheFrameInsideTheTile) {
    struct Case {
        const char* name;
        TileRect tile;
        FrameMargins frame;
        TileRect client;
    };
    // Margins read left, top, right, bottom. Width and height never fall below 1, and the origin
    // saturates at INT_MAX: INT_MAX − 10 + 24 gives INT_MAX, not a wrapped value.
    const Case cases[] = {
        {"no window manager", {0, 0, 640, 270}, {}, {0, 0, 640, 270}},
        {"title bar and edges", {640, 270, 640, 270}, {4, 24, 4, 4}, {644, 294, 632, 242}},
        {"uneven edges", {60, 0, 620, 260}, {1, 30, 2, 3}, {61, 30, 617, 227}},
        {"frame larger than the tile", {0, 0, 20, 20}, {12, 30, 12, 4}, {12, 30, 1, 1}},
        {"far corner", {INT_MAX - 10, INT_MAX - 10, 10, 10}, {4, 24, 4, 4}, {INT_MAX - 6, INT_MAX, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientInTile(c.tile, c.frame), c.client);
    }
}

// Framed windows in their tiles do not cover one another: each frame ends where the next tile begins.
TEST(ClientInTile, FramedWindowsInAColumnDoNotOverlap) {
    const FrameMargins frame{4, 24, 4, 4};
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        const TileRect tile = InitialTile(n, 640, 260, {});
        const TileRect client = ClientInTile(tile, frame);
        const TileRect next = InitialTile(n + 1, 640, 260, {});
        // Each fourth tile ends its column, and the next tile starts the next column at the top,
        // so the vertical check is skipped there.
        if (n % 4 != 3) {
            EXPECT_EQ(client.Bottom() + frame.bottom, next.y);
        }
        EXPECT_EQ(client.Right() + frame.right, tile.Right());
        EXPECT_EQ(client.y - frame.top, tile.y);
    }
}

// Channels 3, 0 and 9 open in that order, each as the next tile; a re-tiling puts them in channel order.
TEST(PlanTiling, WindowsOpenInTurnAndARetilingOrdersThemByChannel) {
    const TaskBarPlacement bottomPanel = TaskBarFromWorkArea(kScreen, {0, 0, 1920, 1040});
    const int width = 640;
    const int height = 260;
    std::array<bool, kGraphChannels> open{};
    const int opened[] = {3, 0, 9};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(opened[n]);
        open[opened[n]] = true;
        const TileRect tile = InitialTile(n, width, height, bottomPanel);
        // Each tile fits above the 1040-pixel work area, so the first three windows need no moves.
        EXPECT_EQ(tile, (TileRect{0, n * height, width, height}));
        const TilingPlan plan =
            PlanTiling(open, n, tile, bottomPanel, kScreenWidth, kScreenHeight, width, height);
        EXPECT_TRUE(plan.moves.empty());
        EXPECT_FALSE(plan.widthChanged);
        EXPECT_FALSE(plan.heightChanged);
    }

    // The fourth window sits lower than the screen (as a window taller than its tile would).
    open[5] = true;
    // Its bottom at 780 + 400 = 1180 passes 1040, so every open window is moved, in channel order
    // and not in the order they opened.
    const TileRect tall{0, 3 * height, width, 400};
    const TilingPlan plan =
        PlanTiling(open, 3, tall, bottomPanel, kScreenWidth, kScreenHeight, width, height);
    EXPECT_EQ(plan.height, 1040 / 4);
    // With four windows the quarter height is used for this tiling but not reported as changed.
    EXPECT_FALSE(plan.heightChanged);
    const std::vector<std::pair<int, TileRect>> expected = {
        {0, {0, 0, 640, 260}}, {3, {0, 260, 640, 260}}, {5, {0, 520, 640, 260}}, {9, {0, 780, 640, 260}}};
    EXPECT_EQ(plan.moves, expected);
}

TEST(PlanTiling, HeightFollowsTheCountOfOpenWindows) {
    const TaskBarPlacement bottomPanel = TaskBarFromWorkArea(kScreen, {0, 0, 1920, 1040});
    const int availableHeight = 1040;
    struct Case {
        int n;
        int height;
        bool heightChanged;
    };
    // Up to four the height divides by the count (four windows open: by 1) and is not kept; above four it
    // is a quarter and kept.
    const Case cases[] = {{0, availableHeight, false},     {2, availableHeight / 3, false},
                          {3, availableHeight / 4, false}, {4, availableHeight, false},
                          {5, availableHeight / 4, true},  {9, availableHeight / 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::array<bool, kGraphChannels> open{};
        for (int channel = 0; channel <= c.n; ++channel) open[channel] = true;
        // Its bottom at 1200 passes the 1040-pixel work area, so every case re-tiles and moves
        // every open window.
        const TileRect belowTheScreen{0, 900, 100, 300};
        const TilingPlan plan =
            PlanTiling(open, c.n, belowTheScreen, bottomPanel, kScreenWidth, kScreenHeight, 100, 200);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.heightChanged, c.heightChanged);
        EXPECT_EQ(plan.width, 100);
        EXPECT_FALSE(plan.widthChanged);
        ASSERT_EQ(plan.moves.size(), static_cast<std::size_t>(c.n + 1));
        // The newest tile sits in column n / 4 and row n % 4: n = 9 lands at x = 200, y = 1 × 260,
        // and n = 4 opens a second column alone at the full 1040.
        EXPECT_EQ(plan.moves.back().second, (TileRect{c.n / 4 * 100, c.n % 4 * c.height, 100, c.height}));
    }
}

TEST(PlanTiling, WidthShrinksWhenTheNewWindowPassesTheWorkArea) {
    const TaskBarPlacement leftPanel = TaskBarFromWorkArea(kScreen, {60, 0, 1860, 1080});
    const std::array<bool, kGraphChannels> open = Open({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // Window 8 opens as the first of the third column, which reaches past 1860.
    const TileRect tile = InitialTile(8, 640, 270, leftPanel);
    // The third column would run to 1980, past the 60 + 1860 = 1920 where the work area ends.
    EXPECT_EQ(tile.Right(), 60 + 3 * 640);
    const TilingPlan plan = PlanTiling(open, 8, tile, leftPanel, kScreenWidth, kScreenHeight, 640, 270);
    EXPECT_TRUE(plan.widthChanged);
    // Three columns share the 1860 pixels: 1860 / 3 = 620, so the columns start at 60, 680 and
    // 1300.
    EXPECT_EQ(plan.width, 1860 / 3);
    EXPECT_FALSE(plan.heightChanged);
    EXPECT_EQ(plan.height, 270);
    ASSERT_EQ(plan.moves.size(), 9u);
    EXPECT_EQ(plan.moves[0].second, (TileRect{60, 0, 620, 270}));
    EXPECT_EQ(plan.moves[8].second, (TileRect{60 + 2 * 620, 0, 620, 270}));
}

TEST(PlanTiling, BothShrinksTogether) {
    const TaskBarPlacement bottomPanel = TaskBarFromWorkArea(kScreen, {0, 0, 1920, 1040});
    const TileRect huge{0, 0, 4000, 4000};
    const TilingPlan plan =
        PlanTiling(Open({7, 31}), 1, huge, bottomPanel, kScreenWidth, kScreenHeight, 640, 270);
    // Width comes out as the full 1920 for one column, replacing the 640 asked for, and two
    // windows split 1040 into 520 each.
    EXPECT_EQ(plan.width, 1920);
    EXPECT_EQ(plan.height, 1040 / 2);
    const std::vector<std::pair<int, TileRect>> expected = {{7, {0, 0, 1920, 520}},
                                                            {31, {0, 520, 1920, 520}}};
    EXPECT_EQ(plan.moves, expected);
}

// With a panel at the top its bottom edge is the panel's height, so every new window re-tiles below it.
TEST(PlanTiling, TopPanelTilesBelowThePanel) {
    const TaskBarPlacement topPanel = TaskBarFromWorkArea(kScreen, {0, 30, 1920, 1050});
    const TileRect tile = InitialTile(1, 640, 262, topPanel);
    const TilingPlan plan =
        PlanTiling(Open({2, 6}), 1, tile, topPanel, kScreenWidth, kScreenHeight, 640, 262);
    // The 1050 pixels below the panel are halved for two windows, so the second tile starts at 30
    // + 525 = 555.
    EXPECT_EQ(plan.height, 1050 / 2);
    const std::vector<std::pair<int, TileRect>> expected = {{2, {0, 30, 640, 525}}, {6, {0, 555, 640, 525}}};
    EXPECT_EQ(plan.moves, expected);
}

TEST(PlanTiling, NoPanelComparesWithTheWorkAreaAndMovesNothingThatFits) {
    const TaskBarPlacement none = TaskBarFromWorkArea(kScreen, kScreen);
    const TileRect tile = InitialTile(3, 640, 270, none);
    const TilingPlan plan =
        PlanTiling(Open({0, 1, 2, 3}), 3, tile, none, kScreenWidth, kScreenHeight, 640, 270);
    // Tile 3 ends exactly at 1080, the screen's bottom, so nothing moves and both sizes stay.
    EXPECT_TRUE(plan.moves.empty());
    EXPECT_EQ(plan.width, 640);
    EXPECT_EQ(plan.height, 270);
}

// Sizes typed by the user and odd counts never overflow or divide by zero.
TEST(PlanTiling, ExtremeSizesAndCountsStayDefined) {
    const TaskBarPlacement leftPanel = TaskBarFromWorkArea(kScreen, {60, 0, 1860, 1080});
    const std::array<bool, kGraphChannels> all = [] {
        std::array<bool, kGraphChannels> open;
        open.fill(true);
        return open;
    }();
    const TilingPlan big = PlanTiling(all, 31, {INT_MAX - 5, INT_MAX - 5, 100, 100}, leftPanel, kScreenWidth,
                                      kScreenHeight, INT_MAX, INT_MAX);
    ASSERT_EQ(big.moves.size(), 32u);
    // Thirty-two windows make eight columns of four, so width falls to 1860 / 8 = 232 and the last
    // column starts at 60 + 7 × 232 = 1684.
    EXPECT_EQ(big.moves.back().second.x, 60 + 7 * (1860 / 8));
    // A negative index, a zero-sized screen and INT_MIN sizes still give a plan, with height 0.
    const TilingPlan negative = PlanTiling(all, -7, {0, 0, 100, 5000}, leftPanel, 0, 0, INT_MIN, INT_MIN);
    EXPECT_EQ(negative.height, 0);
    // Column 7 at INT_MAX width saturates x at INT_MAX instead of wrapping.
    EXPECT_EQ(InitialTile(31, INT_MAX, INT_MAX, leftPanel).x, INT_MAX);
}

}  // namespace
