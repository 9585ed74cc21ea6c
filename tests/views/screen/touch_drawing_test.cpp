/*
 * Checks TouchDrawing against a recording canvas and recording functions, whose calls come back as
 * text such as "Line x1 y1 x2 y2 wN r,g,b". DrawPoints and DrawPoint take bridge points unscaled
 * in canvas pixels, while RenderHistory scales a ring of binary reports from the panel range onto
 * the canvas. ResizeCanvas sets the size that clamps and scales both paths; without it the canvas
 * is 400 × 320, as the Mouse clears at 527,460 show. Every expected call places the canvas origin
 * at 127,140. The hostile cases check that only the ten finger slots are touched and that no
 * coordinate leaves the pixel range.
 */
#include "views/screen/touch_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/views/screen/screen_fakes.h"

using namespace nimbra;
using nimbra::testing::RecordingCanvas;
using nimbra::testing::RecordingFunctions;
using Calls = std::vector<std::string>;

namespace {

// Colours as the recording canvas writes them, red,green,blue: the first for dots, the second for
// Line mode strokes.
const std::string kDotColour = "229,85,43";
const std::string kLineColour = "255,255,0";

struct DrawingFixture : ::testing::Test {
    // Takes the calls recorded so far, so each check sees only what was drawn since the last one;
    // a bare call discards setup output.
    std::vector<std::string> Drawn() { return canvas.TakeCalls(); }

    RecordingCanvas canvas;
    RecordingFunctions functions;
    // Declared after canvas and functions, which it refers to, so those members are built before
    // it.
    TouchDrawing drawing{canvas, functions};
    ScreenChoices choices;
};

struct SizeCase {
    const char* name;
    bool autoSize;
    std::int32_t screenSizeX, screenSizeY, fieldX, fieldY;
    std::int32_t width, height;
};

TEST_F(DrawingFixture, CanvasTakesItsSizeFromTheFieldsOrThePanelRange) {
    // Each empty field falls back on its own to 400 or 320; auto size takes the panel range unless
    // it is zero, and then the default, ignoring the fields; negative fields clamp to 1, a huge
    // range to kMaxCanvasSide.
    const SizeCase cases[] = {
        {"empty fields", false, 800, 480, 0, 0, 400, 320},
        {"fields", false, 800, 480, 640, 200, 640, 200},
        {"one empty field", false, 800, 480, 640, 0, 640, 320},
        {"auto size", true, 800, 480, 0, 0, 800, 480},
        {"auto size, zero range", true, 0, 0, 640, 200, 400, 320},
        {"negative fields", false, 0, 0, -5, INT_MIN, 1, 1},
        {"huge range", true, INT_MAX, 100000, 0, 0, TouchDrawing::kMaxCanvasSide,
         TouchDrawing::kMaxCanvasSide},
    };
    for (const SizeCase& test : cases) {
        SCOPED_TRACE(test.name);
        choices.autoSize = test.autoSize;
        choices.sizeFieldX = test.fieldX;
        choices.sizeFieldY = test.fieldY;
        drawing.ResizeCanvas(choices, test.screenSizeX, test.screenSizeY);
        EXPECT_EQ(drawing.CanvasWidth(), test.width);
        EXPECT_EQ(drawing.CanvasHeight(), test.height);
        // The window adds a fixed 180 × 250 around the canvas, so 400 × 320 gives 580 × 570.
        EXPECT_EQ(drawing.WindowWidth(), test.width + 180);
        EXPECT_EQ(drawing.WindowHeight(), test.height + 250);
        const std::string size = std::to_string(test.width) + " " + std::to_string(test.height);
        // A resize clears from the canvas origin at 127,140 to its far corner, e.g. 127 + 400 =
        // 527.
        EXPECT_EQ(Drawn(), (Calls{"Resize " + size, "Fill 127 140 " + std::to_string(127 + test.width) + " " +
                                                        std::to_string(140 + test.height)}));
    }
}

TEST_F(DrawingFixture, EmptyFieldsGiveTheDefaultWindowAndWithoutDrawTheWholeAreaIsCleared) {
    // With Button rather than drawing, the clear reaches 570,535 instead of the canvas corner at
    // 527,460.
    choices.function = ScreenFunction::Button;
    drawing.ResizeCanvas(choices, 800, 480);
    EXPECT_EQ(drawing.WindowWidth(), 580);
    EXPECT_EQ(drawing.WindowHeight(), 570);
    EXPECT_EQ(Drawn(), (Calls{"Resize 400 320", "Fill 127 140 570 535"}));
}

TEST_F(DrawingFixture, BridgePointsAreDrawnUnscaledAndClampedFromAboveToTheCanvas) {
    choices.sizeFieldX = 800;
    choices.sizeFieldY = 480;
    // A zero panel range without auto size leaves the fields in charge, so the canvas is 800 ×
    // 480.
    drawing.ResizeCanvas(choices, 0, 0);
    Drawn();
    // 100,50 lands unscaled at 227,190; 5000,9000 clamps to 795,475, five pixels inside the
    // canvas, giving 922,615.
    const PanelPoint points[] = {{100, 50}, {5000, 9000}};
    drawing.DrawPoints(choices, points, 2);
    EXPECT_EQ(Drawn(),
              (Calls{"Line 227 190 227 190 w10 " + kDotColour, "Line 922 615 922 615 w10 " + kDotColour}));
    EXPECT_EQ(drawing.Fingers()[0].lastX, 227);
    EXPECT_EQ(drawing.Fingers()[1].lastY, 615);
    EXPECT_FALSE(drawing.Fingers()[1].penUp);
}

TEST_F(DrawingFixture, LineModeJoinsAStrokeAndAPointAtTheOriginLiftsThePen) {
    choices.drawMode = DrawMode::Line;
    choices.lineSize = 3;
    // The first point of a stroke is a dot; the next joins it, so 10,20 and 30,40 become a line
    // from 137,160 to 157,180.
    drawing.DrawPoint(choices, 10, 20, 0, 1);
    drawing.DrawPoint(choices, 30, 40, 0, 1);
    // 0,0 lifts the pen and draws nothing, so 50,60 starts a fresh stroke with a dot, not a line
    // from 157,180.
    drawing.DrawPoint(choices, 0, 0, 0, 1);
    drawing.DrawPoint(choices, 50, 60, 0, 1);
    EXPECT_EQ(Drawn(),
              (Calls{"Line 137 160 137 160 w3 " + kLineColour, "Line 137 160 157 180 w3 " + kLineColour,
                     "Line 177 200 177 200 w3 " + kLineColour}));
}

TEST_F(DrawingFixture, MouseModeClearsThenDrawsSpokesFromTheCentroidOnceStrokesRun) {
    choices.drawMode = DrawMode::Mouse;
    const PanelPoint points[] = {{100, 100}, {201, 300}};
    // The first call draws only dots, as no finger was down yet; the second draws, per finger, a
    // grey spoke from the centroid, then the dot. 227,240 and 328,440 average to 277.5,340, drawn
    // at 277,340.
    drawing.DrawPoints(choices, points, 2);
    drawing.DrawPoints(choices, points, 2);
    const std::string spoke = "w2 200,200,200";
    EXPECT_EQ(Drawn(), (Calls{"Fill 127 140 527 460", "Line 227 240 227 240 w10 " + kDotColour,
                              "Line 328 440 328 440 w10 " + kDotColour, "Fill 127 140 527 460",
                              "Line 277 340 227 240 " + spoke, "Line 227 240 227 240 w10 " + kDotColour,
                              "Line 277 340 328 440 " + spoke, "Line 328 440 328 440 w10 " + kDotColour}));
}

TEST_F(DrawingFixture, GestureStartsAStrokeOfTheCentroidAndDrawsNothing) {
    choices.function = ScreenFunction::Gesture;
    const PanelPoint points[] = {{100, 100}, {200, 300}};
    // The canvas points 227,240 and 327,440 give the centroid 277,340, which becomes finger 0; the
    // second call, with that pen already down, starts no second gesture.
    drawing.DrawPoints(choices, points, 2);
    drawing.DrawPoints(choices, points, 2);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(functions.calls, (Calls{"StartGesture 277 340"}));
    EXPECT_EQ(drawing.Fingers()[0].lastX, 277);
    EXPECT_TRUE(drawing.Fingers()[1].penUp) << "only the centroid is a finger";
}

TEST_F(DrawingFixture, HostileBridgeValuesStayInsideTheFingersAndThePixelRange) {
    // Fifteen points but a count of 127: at most ten are drawn.
    std::vector<PanelPoint> points(15, PanelPoint{INT_MAX, INT_MIN});
    drawing.DrawPoints(choices, points, 127);
    drawing.DrawPoint(choices, INT_MIN, INT_MAX, 0, 1);
    // Fingers 10 and -1 fall outside the ten slots and draw nothing.
    drawing.DrawPoint(choices, 1, 1, 10, 1);
    drawing.DrawPoint(choices, 1, 1, -1, 1);
    choices.drawMode = DrawMode::Mouse;
    drawing.DrawPoints(choices, points, 127);
    choices.lineSize = INT_MIN;
    drawing.DrawPoint(choices, 5, 5, 3, 1);
    const Calls calls = Drawn();
    // Ten dots, one dot, nothing for the two bad fingers, then ten spokes and ten dots in Mouse
    // mode because every finger was down, then one last dot.
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("Line"); }),
        10 + 1 + 10 + 10 + 1);
    EXPECT_EQ(calls.back(), "Line 132 145 132 145 w0 " + kDotColour);
    // A y of INT_MIN is held at -kPixelLimit; only the upper side clamps to the canvas.
    EXPECT_EQ(drawing.Fingers()[0].lastY, -TouchDrawing::kPixelLimit);
}

// Binary mode: the history ring holds, per entry, one point per finger; absent points hold -1.
struct HistoryFixture : DrawingFixture {
    HistoryFixture() {
        // Every slot starts absent, so only the points that Put places are drawn; the 1000 × 500
        // range scales onto the default 400 × 320 canvas by 0.4 and 0.64.
        for (TouchReport& entry : frames->history) entry.points.fill(TouchPoint{-1, -1, -1});
        frames->screenSizeX = 1000;
        frames->screenSizeY = 500;
    }
    void Put(std::size_t entry, std::size_t finger, TouchPoint point) {
        frames->history[entry].points[finger] = point;
    }

    // On the heap, so that a read past the ring meets the address sanitizer.
    std::unique_ptr<TouchFrames> frames = std::make_unique<TouchFrames>();
};

TEST_F(HistoryFixture, DotSkipsTheFirstPointOfEachStrokeAndScalesToTheCanvas) {
    frames->historyCount = 5;
    frames->current.numPoints = 1;
    frames->current.points[0] = {0, 0, 47};
    Put(1, 0, {500, 250, 0});  // a stroke starts: not drawn
    Put(2, 0, {1000, 0, 0});
    Put(4, 0, {10, 10, 0});  // a new stroke after an empty entry: not drawn
    Put(0, 2, {0, 500, 0});  // the first entry visited is its own previous point
    // Entry 2's 1000,0 becomes a radius-5 circle at 527,140, and finger 2's 0,500 one at 127,460;
    // yellow is finger 0, blue finger 2.
    drawing.RenderHistory(choices, *frames);
    EXPECT_EQ(Drawn(), (Calls{"Ellipse 522 135 532 145 w4 255,255,0 fill 255,255,0",
                              "Ellipse 122 455 132 465 w0 0,0,255 fill 0,0,255"}));
}

TEST_F(HistoryFixture, LineTakesItsWidthFromThePreviousPointsPressure) {
    choices.drawMode = DrawMode::Line;
    frames->historyCount = 3;
    // Finger 1 draws green; each segment takes the previous point's pressure as its width, so the
    // first entry, its own previous point, gives a zero-length line of width 30.
    Put(0, 1, {0, 0, 30});
    Put(1, 1, {100, 100, 7});
    Put(2, 1, {200, 100, 0});
    // 100,100 scales to 40,64, giving 167,204; 200,100 gives 207,204.
    drawing.RenderHistory(choices, *frames);
    EXPECT_EQ(Drawn(), (Calls{"Line 127 140 127 140 w30 0,255,0", "Line 127 140 167 204 w30 0,255,0",
                              "Line 167 204 207 204 w7 0,255,0"}));
}

TEST_F(HistoryFixture, AFullRingStartsAtTheOldestEntry) {
    choices.drawMode = DrawMode::Line;
    frames->historyCount = kTouchHistoryEntries;
    // With a full ring the write index marks the oldest entry, so the walk begins at 1199 and
    // wraps to entry 0.
    frames->historyWriteIndex = 1199;
    Put(1199, 0, {0, 0, 1});
    Put(0, 0, {1000, 500, 2});
    drawing.RenderHistory(choices, *frames);
    // The panel's far corner 1000,500 lands on the canvas corner 527,460, with entry 1199's
    // pressure of 1 as width.
    EXPECT_EQ(Drawn(), (Calls{"Line 127 140 127 140 w1 255,255,0", "Line 127 140 527 460 w1 255,255,0"}));
}

TEST_F(HistoryFixture, MouseShowsOnlyTheNewestPointsOnAClearedCanvas) {
    choices.drawMode = DrawMode::Mouse;
    frames->historyCount = 2;
    Put(0, 0, {100, 100, 0});
    Put(1, 0, {200, 100, 0});
    drawing.RenderHistory(choices, *frames);
    frames->current.numPoints = 1;
    // Only the newest entry is shown: entry 1's 200,100 becomes a circle at 207,204.
    drawing.RenderHistory(choices, *frames);
    EXPECT_EQ(Drawn(), (Calls{"Fill 127 140 527 460", "Fill 127 140 527 460",
                              "Ellipse 202 199 212 209 w0 255,255,0 fill 255,255,0"}))
        << "a count other than 1 or 2 only clears the canvas";

    frames->historyCount = 3;
    frames->current.numPoints = 2;
    // The dots come from the newest entry, not from current, whose 301 differs from the entry's
    // 300.
    frames->current.points[0] = {100, 200, 20};
    frames->current.points[1] = {301, 400, 0};
    Put(2, 0, {100, 200, 0});
    Put(2, 1, {300, 400, 0});
    drawing.RenderHistory(choices, *frames);
    EXPECT_EQ(Drawn(),
              (Calls{"Fill 127 140 527 460", "Ellipse 162 263 172 273 w2 255,255,0 fill 255,255,0",
                     "Line 167 268 327 440 w5 255,255,0", "Ellipse 242 391 252 401 w0 0,255,0 fill 0,255,0",
                     "Line 247 396 327 440 w5 0,255,0"}));
}

TEST_F(HistoryFixture, NothingIsDrawnWithoutEntriesOrWithAZeroPanelRange) {
    // Count zero, then a zero x range, then a zero y range each draw nothing, not even a clear.
    Put(0, 0, {5, 5, 0});
    frames->historyCount = 0;
    drawing.RenderHistory(choices, *frames);
    frames->historyCount = 1;
    frames->screenSizeX = 0;
    drawing.RenderHistory(choices, *frames);
    frames->screenSizeX = 1000;
    frames->screenSizeY = 0;
    drawing.RenderHistory(choices, *frames);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(HistoryFixture, HostileCountsIndicesAndCoordinatesStayInsideTheRing) {
    struct Hostile {
        std::int32_t count, writeIndex;
    };
    // Each pair puts the count or the write index outside the ring; every mode then runs with
    // 16-bit extremes in all points, a negative point count and a negative y range, on the largest
    // canvas.
    for (const Hostile hostile :
         {Hostile{INT_MAX, INT_MIN}, Hostile{kTouchHistoryEntries, -1}, Hostile{kTouchHistoryEntries, 5000},
          Hostile{kTouchHistoryEntries + 1, INT_MAX}, Hostile{-3, 7}}) {
        for (const DrawMode mode : {DrawMode::Dot, DrawMode::Line, DrawMode::Mouse}) {
            choices.drawMode = mode;
            frames->historyCount = hostile.count;
            frames->historyWriteIndex = hostile.writeIndex;
            frames->current.numPoints = -128;
            for (TouchReport& entry : frames->history) entry.points.fill(TouchPoint{32767, -32768, -32768});
            frames->current.points.fill(TouchPoint{32767, -32768, -32768});
            frames->screenSizeX = 1;
            frames->screenSizeY = -1;
            choices.sizeFieldX = TouchDrawing::kMaxCanvasSide;
            choices.sizeFieldY = TouchDrawing::kMaxCanvasSide;
            drawing.ResizeCanvas(choices, 0, 0);
            drawing.RenderHistory(choices, *frames);
        }
    }
    // Every number, widths too once the w is stripped, must lie within kPixelLimit plus a circle's
    // radius of 5; colours such as 255,255,0 stop at a comma and are skipped.
    for (const std::string& call : Drawn()) {
        std::istringstream words(call);
        for (std::string word; words >> word;) {
            if (word.starts_with('w')) word.erase(0, 1);
            long long number = 0;
            const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
            if (error == std::errc{} && end == word.data() + word.size()) {
                EXPECT_LE(std::llabs(number), TouchDrawing::kPixelLimit + 5) << call;
            }
        }
    }
}

}  // namespace
