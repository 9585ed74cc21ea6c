/*
 * Table tests for the placement arithmetic. PlaceBesideMainWindow picks a frame for a new window
 * from a PlacementScene (available area, main window frame, frames already open), the window's
 * size and frame margins, and optionally a side of the main window. KeepInside moves a grown frame
 * back into an area. Expected rectangles are written as arithmetic on screen and window sizes, so
 * each case shows how it was reached. A sweep of main-window positions checks the invariants. A
 * sequence of three opens checks that each window leaves the top strips of earlier ones uncovered.
 */
#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace nimbra {

// Lets gtest print a ScreenRect in failure messages; it is defined in nimbra so argument-dependent
// lookup finds it.
std::ostream& operator<<(std::ostream& out, const ScreenRect& rect) {
    return out << rect.width << "x" << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

namespace {

struct Size {
    int width;
    int height;
};

// The main window and the views as they open, in pixels.
constexpr Size kMain{493, 285};
constexpr Size kArray{876, 467};
constexpr Size kScreen{980, 730};
constexpr Size kData{632, 432};

constexpr ScreenRect kFullHd{0, 0, 1920, 1080};
// A panel of 40 pixels along the bottom edge.
constexpr ScreenRect kFullHdWithTaskBar{0, 0, 1920, 1040};
// The right one of two screens side by side, with a panel of 27 pixels along its top edge.
constexpr ScreenRect kRightScreenWithTopPanel{1920, 27, 1366, 741};
constexpr ScreenRect kSmall{0, 0, 1366, 768};

constexpr FrameMargins kFrameless{};
// As the title-bar cases show, these margins add 8 to the width and 32 to the height: 876 × 467
// opens as 884 × 499.
constexpr FrameMargins kTitleBar{4, 28, 4, 4};

ScreenRect MainAt(int x, int y) {
    return {x, y, kMain.width, kMain.height};
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// A frame whose right or bottom edge lies exactly on the area's edge still counts as inside.
bool Inside(const ScreenRect& frame, const ScreenRect& area) {
    return frame.x >= area.x && frame.y >= area.y && frame.Right() <= area.Right() &&
           frame.Bottom() <= area.Bottom();
}

TEST(WindowPlacement, OneWindowOpensBesideTheMainWindowInsideTheAvailableArea) {
    struct Case {
        std::string name;
        ScreenRect area;
        ScreenRect main;
        Size window;
        FrameMargins margins;
        ScreenRect expected;
    };
    // For example, with the main window at (1400, 800), a 980-wide view beside it would end at
    // 2873. It is pulled to x = 1920 − 980 = 940, and since the room below is short it goes above:
    // y = 800 − 730 = 70.
    const std::vector<Case> cases = {
        {"fits where specified: touching the main window's top-right corner",
         kFullHd,
         MainAt(0, 0),
         kArray,
         kFrameless,
         {493, 0, 876, 467}},
        {"fits exactly at the right edge",
         kFullHd,
         MainAt(1920 - 876 - 493, 100),
         kArray,
         kFrameless,
         {1920 - 876, 100, 876, 467}},
        {"past the right edge: shifted left, and down to cover less of the main window",
         kFullHd,
         MainAt(713, 397),
         kArray,
         kFrameless,
         {1920 - 876, 1080 - 467, 876, 467}},
        {"past the right edge: below the main window rather than over its corner",
         kFullHd,
         MainAt(1300, 0),
         kData,
         kFrameless,
         {1920 - 632, 285, 632, 432}},
        {"past the bottom edge: shifted up only",
         kFullHd,
         MainAt(100, 700),
         kScreen,
         kFrameless,
         {593, 1080 - 730, 980, 730}},
        {"past both edges: above the main window rather than over it",
         kFullHd,
         MainAt(1400, 800),
         kScreen,
         kFrameless,
         {1920 - 980, 800 - 730, 980, 730}},
        {"the task bar's strip is not available",
         kFullHdWithTaskBar,
         MainAt(0, 700),
         kScreen,
         kFrameless,
         {493, 1040 - 730, 980, 730}},
        {"on a second screen with a top panel",
         kRightScreenWithTopPanel,
         MainAt(2400, 27),
         kArray,
         kFrameless,
         {1920, 768 - 467, 876, 467}},
        {"a main window dragged above the panel: the view stays below it",
         kRightScreenWithTopPanel,
         MainAt(1920, 0),
         kData,
         kFrameless,
         {1920 + 493, 27, 632, 432}},
        {"a main window dragged partly off the left edge",
         kFullHd,
         MainAt(-300, 0),
         kArray,
         kFrameless,
         {193, 0, 876, 467}},
        {"the window manager's frame is part of the window",
         kFullHd,
         MainAt(0, 0),
         kArray,
         kTitleBar,
         {493, 0, 884, 499}},
        {"the frame counts when shifting",
         kFullHd,
         MainAt(1200, 900),
         kScreen,
         kTitleBar,
         {1920 - 988, 900 - 762, 988, 762}},
        {"larger than the screen: its top-left corner stays on it",
         kSmall,
         MainAt(500, 300),
         {1500, 900},
         kFrameless,
         {0, 0, 1500, 900}},
    };
    for (const Case& c : cases) {
        // No windows are open, so only the area and the main window decide.
        const PlacementScene scene{c.area, c.main, {}};
        EXPECT_EQ(PlaceBesideMainWindow(scene, c.window.width, c.window.height, c.margins), c.expected)
            << c.name;
    }
}

// Below places the window under the main window at its left edge: main at (300, 100) and 285 high
// gives y = 385.
TEST(WindowPlacement, AWindowOpenedUnderTheMainWindowStaysInsideTooAndLeavesTheMainWindowUncovered) {
    struct Case {
        std::string name;
        ScreenRect main;
        ScreenRect expected;
    };
    const std::vector<Case> cases = {
        {"fits under it", MainAt(300, 100), {300, 385, 493, 285}},
        {"no room under it: the nearest free place, right of it",
         MainAt(300, 1080 - 285),
         {793, 1080 - 285, 493, 285}},
        {"partly off the right edge: shifted left", MainAt(1700, 100), {1920 - 493, 385, 493, 285}},
    };
    for (const Case& c : cases) {
        const PlacementScene scene{kFullHd, c.main, {}};
        EXPECT_EQ(PlaceBesideMainWindow(scene, kMain.width, kMain.height, kFrameless, MainWindowSide::Below),
                  c.expected)
            << c.name;
    }
}

// Main-window positions step by 97 and 53 pixels across the whole screen. Every placement must lie
// inside, and wherever the spot touching the main window's top-right corner fits, it must be used
// exactly.
TEST(WindowPlacement, TheSpecifiedPlaceIsKeptWhereverItFitsAndTheWindowIsInsideEverywhere) {
    for (const Size window : {kArray, kScreen, kData}) {
        for (int x = 0; x + kMain.width <= kFullHd.width; x += 97) {
            for (int y = 0; y + kMain.height <= kFullHd.height; y += 53) {
                const ScreenRect specified{x + kMain.width, y, window.width, window.height};
                const ScreenRect placed = PlaceBesideMainWindow({kFullHd, MainAt(x, y), {}}, window.width,
                                                                window.height, kFrameless);
                // ASSERT stops the sweep at the first failure instead of reporting hundreds.
                ASSERT_TRUE(Inside(placed, kFullHd)) << placed << " main at " << x << ", " << y;
                if (Inside(specified, kFullHd)) {
                    ASSERT_EQ(placed, specified) << "main at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(WindowPlacement, WindowsOpenedTogetherDoNotCoverEachOtherWhereTheScreenHasRoom) {
    struct Case {
        std::string name;
        ScreenRect area;
        ScreenRect main;
        std::vector<ScreenRect> open;
        Size window;
        ScreenRect expected;
    };
    // Where an array view opens beside a main window at the origin, as in the first test.
    const ScreenRect arrayBeside{493, 0, 876, 467};
    // In the cascaded cases each expected frame sits 32 pixels right of and below the one before
    // it: 490, 522, 554.
    const std::vector<Case> cases = {
        {"below the open one, nearer than beside the main window's foot",
         kFullHd,
         MainAt(0, 0),
         {arrayBeside},
         kData,
         {493, 467, 632, 432}},
        {"left of the main window when only that side has room",
         kFullHd,
         MainAt(713, 397),
         {{1044, 397, 876, 467}},
         kData,
         {713 - 632, 397, 632, 432}},
        {"no room: cascaded, the open window's top strip stays visible",
         kSmall,
         MainAt(0, 0),
         {{490, 0, 876, 467}},
         kScreen,
         {1366 - 980, 768 - 730, 980, 730}},
        {"no room: cascaded from the last one",
         kSmall,
         MainAt(0, 0),
         {{490, 0, 876, 467}, {522, 32, 632, 432}},
         kData,
         {554, 64, 632, 432}},
        {"an open window elsewhere changes nothing",
         kFullHd,
         MainAt(0, 0),
         {{1500, 700, 300, 300}},
         kArray,
         arrayBeside},
    };
    for (const Case& c : cases) {
        const PlacementScene scene{c.area, c.main, c.open};
        EXPECT_EQ(PlaceBesideMainWindow(scene, c.window.width, c.window.height, kFrameless), c.expected)
            << c.name;
    }
}

// Each view is placed against the frames of those opened before it, as the views open one after
// another.
TEST(WindowPlacement, ThreeViewsOpenedTogetherEachKeepAVisibleTopStrip) {
    // The screen view opens at its first size and grows once the panel's size is known.
    const Size screenOpening{660, 536};
    for (const ScreenRect& area : {kFullHd, kFullHdWithTaskBar}) {
        // The main window at the top-left, mid-screen, top-right and bottom-left of each area.
        for (const ScreenRect& main : {MainAt(0, 0), MainAt(713, 397), MainAt(area.width - kMain.width, 0),
                                       MainAt(0, area.height - kMain.height)}) {
            PlacementScene scene{area, main, {}};
            for (const Size window : {kArray, screenOpening, kData}) {
                const ScreenRect placed =
                    PlaceBesideMainWindow(scene, window.width, window.height, kFrameless);
                EXPECT_TRUE(Inside(placed, area)) << placed;
                for (const ScreenRect& open : scene.openFrames) {
                    // The strip of an open frame that must stay uncovered, kCascadeStep pixels
                    // high.
                    const ScreenRect topStrip{open.x, open.y, open.width, kCascadeStep};
                    EXPECT_FALSE(Overlap(placed, topStrip)) << placed << " covers the top of " << open;
                }
                // The new frame joins the scene, so the next view must leave its strip uncovered
                // too.
                scene.openFrames.push_back(placed);
            }
        }
    }
}

// A frame is moved back only by as much as it overshoots. At x = 1000 a 980-wide frame ends 60
// past 1920, so it moves to 940. A frame larger than the area is pinned at the area's top-left.
TEST(WindowPlacement, AWindowThatGrowsIsMovedBackInsideAsFarAsItRanOut) {
    struct Case {
        std::string name;
        ScreenRect frame;
        ScreenRect expected;
    };
    const std::vector<Case> cases = {
        {"inside: stays", {100, 100, 980, 730}, {100, 100, 980, 730}},
        {"past the right edge", {1000, 100, 980, 730}, {940, 100, 980, 730}},
        {"past the bottom edge", {100, 400, 980, 730}, {100, 350, 980, 730}},
        {"past the left and top edges", {-20, -5, 980, 730}, {0, 0, 980, 730}},
        {"wider and taller than the area", {300, 300, 2000, 1100}, {0, 0, 2000, 1100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepInside(c.frame, kFullHd), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace nimbra
