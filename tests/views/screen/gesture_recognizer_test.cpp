/*
 * Drives GestureRecognizer through the real ScreenCycles, on a timer clock the test advances by
 * hand. GestureRig wires the parts. The cycles call the hook functions, which forward to the
 * recognizer. The recognizer reads finger 0 from the cycles' drawing state and the History choice
 * from the cycles' options. Cycle feeds one bridge reply with up to two fingers, and Wait moves
 * ScheduledTimers and hands each timer that fires to OnTimer. Tests check the picture shown, the
 * gesture entries in the history log, and which timers run.
 */
#include "views/screen/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/views/screen/gesture_timers_fake.h"
#include "tests/views/screen/screen_fakes.h"
#include "views/screen/gesture_codes.h"
#include "views/screen/screen_cycles.h"

using namespace nimbra;
using nimbra::testing::RecordingHistory;
using nimbra::testing::ScheduledTimers;
using Names = std::vector<std::string>;

namespace {

constexpr int kTrack = GestureRecognizer::kTrackTimer;
constexpr int kTap = GestureRecognizer::kTapTimer;
constexpr int kNoneTimer = GestureRecognizer::kNoneTimer;

// Writes down the pictures drawn, the only drawing the recognizer does.
class PictureCanvas final : public TouchCanvas {
  public:
    // All drawing except Picture is ignored, since the recognizer draws only pictures.
    void Resize(int, int) override {}
    void FillBackground(int, int, int, int) override {}
    void Line(int, int, int, int, int, Rgb) override {}
    void Ellipse(int, int, int, int, int, Rgb, Rgb, bool) override {}
    void Picture(int picture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int targetX,
                 int targetY, int targetWidth, int targetHeight) override {
        // Keeps every picture number and the full argument text of the last call.
        pictures.push_back(picture);
        char text[120];
        std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d", picture, sourceX, sourceY, sourceWidth,
                      sourceHeight, targetX, targetY, targetWidth, targetHeight);
        lastCall = text;
    }

    std::vector<int> pictures;
    std::string lastCall;
};

// Hands the cycles' gesture hooks to the recognizer, as the view does.
class GestureHooks final : public ScreenFunctions {
  public:
    void GestureEntry(int touchCount) override { recognizer->GestureEntry(touchCount); }
    void GestureRelease() override { recognizer->GestureRelease(); }
    std::string GestureName() const override { return recognizer->GestureName(); }
    void StartGesture(std::int32_t x, std::int32_t y) override { recognizer->StartGesture(x, y); }
    void BinaryGestureStep(int touchCount, std::string& event, std::string& state) override {
        recognizer->BinaryGestureStep(touchCount, event, state);
    }

    // Set by GestureRig's constructor before any cycle runs.
    GestureRecognizer* recognizer = nullptr;
};

struct Point {
    int x;
    int y;
};

// The recognizer behind the real update cycles, with the Gesture function on and the History box
// checked, on a clock the test moves.
struct GestureRig {
    // Gesture function with History on, on an 800 × 480 panel.
    GestureRig() {
        hooks.recognizer = &recognizer;
        cycles.Choices().function = ScreenFunction::Gesture;
        cycles.Choices().historyOn = true;
        cycles.SetSizeFields("800", "480");
    }

    // Frames the finger text with "$01" before and "000" and a NUL character after.
    static std::string Reply(const std::string& points) { return "$01" + points + "000" + '\0'; }
    // Four upper-case hex digits each for x and y, so (400, 240) gives "019000F0".
    static std::string Hex(Point p) {
        char text[9];
        std::snprintf(text, sizeof text, "%04X%04X", p.x, p.y);
        return text;
    }

    // One bridge cycle with these fingers down (none, one or two).
    void Cycle(const std::vector<Point>& fingers) {
        std::string points;
        for (const Point& p : fingers) points += Hex(p);
        while (points.size() < 16) points += "FFFFFFFF";
        cycles.UpdateFromReply(Reply(points));
    }
    void Wait(int ms) {
        // Each timer id that fires during the advance reaches the recognizer.
        timers.Advance(ms, [this](int id) { recognizer.OnTimer(id); });
    }
    // One finger at p for as long as the tracker takes to sample it once.
    void Hold(Point p, int ms = GestureRecognizer::kTrackIntervalMs) {
        Cycle({p});
        Wait(ms);
    }
    void Lift() { Cycle({}); }
    void Tap(Point p, int ms = GestureRecognizer::kTrackIntervalMs) {
        Hold(p, ms);
        Lift();
    }
    // Five samples of 12 pixels in the direction (dx, dy), each sampled by the tracker.
    Point Leg(Point from, int dx, int dy) {
        for (int step = 0; step < 5; ++step) {
            from = {from.x + 12 * dx, from.y + 12 * dy};
            Hold(from);
        }
        return from;
    }

    // The gesture changes logged, without the cycles' own records.
    Names GestureLog() const {
        Names names;
        for (const HistoryRecord& record : history.Records()) {
            if (record.touchCount.empty()) names.push_back(record.event);
        }
        return names;
    }
    // A picture number less kGesturePictures is the gesture code, so the name follows from it.
    std::string Shown() const {
        return canvas.pictures.empty()
                   ? "nothing"
                   : std::string(gesture::Name(canvas.pictures.back() - TouchCanvas::kGesturePictures));
    }

    AcquisitionState state;
    PictureCanvas canvas;
    RecordingHistory history;
    ScheduledTimers timers;
    GestureHooks hooks;
    // Members are built in declaration order. The recognizer comes after cycles because it binds
    // cycles' finger 0, and hooks comes before cycles because cycles takes it.
    ScreenCycles cycles{{state, canvas, hooks, history, [] { return std::string("12:34:56"); }}};
    GestureRecognizer recognizer{{canvas, history, timers, state, cycles.Drawing().Fingers()[0],
                                  [this] { return cycles.Choices().historyOn; },
                                  [] { return std::string("12:34:56"); }}};
};

struct GestureFixture : ::testing::Test, GestureRig {};

constexpr Point kCentre{400, 240};

// Touch shows ENTER-1st and release shows LEAVE-POINTER. CLICK follows exactly kTapIntervalMs
// later, and NONE exactly kNoneIntervalMs after that.
TEST_F(GestureFixture, TapEntersLeavesClicksAndReturnsToNoneOnTime) {
    Hold(kCentre);
    EXPECT_EQ(Shown(), "ENTER-1st");
    // Picture 18 is ENTER-1st's. The source box is 250 × 167, shown at (450, 8) as 186 × 124.
    EXPECT_EQ(canvas.lastCall, "18 0 0 250 167 450 8 186 124");
    Lift();
    EXPECT_EQ(Shown(), "LEAVE-POINTER");
    EXPECT_FALSE(timers.Running(kTrack));
    Wait(GestureRecognizer::kTapIntervalMs - 1);
    EXPECT_EQ(Shown(), "LEAVE-POINTER");
    Wait(1);
    EXPECT_EQ(Shown(), "CLICK");
    Wait(GestureRecognizer::kNoneIntervalMs - 1);
    EXPECT_EQ(Shown(), "CLICK");
    Wait(1);
    EXPECT_EQ(Shown(), "NONE");
    // NONE uses picture 0 in the same place.
    EXPECT_EQ(canvas.lastCall, "0 0 0 250 167 450 8 186 124");
    EXPECT_EQ(GestureLog(), (Names{"ENTER-1st", "LEAVE-POINTER", "CLICK", "NONE"}));
    // The time text comes from the rig's fixed clock. Only the event field is filled besides it.
    EXPECT_EQ(history.Records()[0], (HistoryRecord{"12:34:56", "", "", "", "ENTER-1st", ""}));
    EXPECT_FALSE(timers.Running(kTap));
    EXPECT_FALSE(timers.Running(kNoneTimer));
    // Each timer starts once: the tracker at 10 ms, the tap at 200 and NONE at 500.
    EXPECT_EQ(timers.starts,
              (std::vector<std::pair<int, int>>{{kTrack, 10}, {kTap, 200}, {kNoneTimer, 500}}));
}

TEST_F(GestureFixture, SecondTapSoonAndCloseIsADoubleTap) {
    struct Case {
        const char* name;
        Point offset;
        // Offsets of 19 still count as close, and 20 in either axis does not.
        int pauseMs;  // from the first release to the second touch
        int holdMs;   // how long the second finger stays
        Names log;
    };
    const Names doubleTap{"ENTER-1st",     "LEAVE-POINTER", "ENTER-1st",
                          "LEAVE-POINTER", "DOUBLIE-CLICK", "NONE"};
    const Names twoTaps{"ENTER-1st", "LEAVE-POINTER", "ENTER-1st", "LEAVE-POINTER", "CLICK", "NONE"};
    const Names twoClicks{"ENTER-1st",     "LEAVE-POINTER", "CLICK", "ENTER-1st",
                          "LEAVE-POINTER", "CLICK",         "NONE"};
    for (const Case& test : {
             Case{"same place", {0, 0}, 100, 10, doubleTap},
             Case{"19 pixels off in both axes", {19, -19}, 100, 10, doubleTap},
             Case{"second finger stays past the tap timer", {5, 5}, 100, 150, doubleTap},
             Case{"20 pixels off across", {20, 0}, 100, 10, twoTaps},
             Case{"20 pixels off down", {0, -20}, 100, 10, twoTaps},
             Case{"second tap too late", {0, 0}, 250, 10, twoClicks},
             // The NONE timer, running since the CLICK, waits for the finger too.
             Case{"second touch held past the NONE timer", {0, 0}, 300, 500, twoClicks},
         }) {
        SCOPED_TRACE(test.name);
        // A fresh rig for each case, so timers and state do not carry over.
        GestureRig fixture;
        fixture.Tap(kCentre);
        fixture.Wait(test.pauseMs);
        fixture.Tap({kCentre.x + test.offset.x, kCentre.y + test.offset.y}, test.holdMs);
        fixture.Wait(1000);
        EXPECT_EQ(fixture.GestureLog(), test.log);
    }
}

TEST_F(GestureFixture, ReleaseThatIsNoTapForgetsTheTapBefore) {
    Tap(kCentre);
    Wait(50);
    // A first point at (0, 0) ends its cycles before anything is drawn: no stroke starts.
    Cycle({{0, 0}});
    Lift();
    Wait(50);
    Tap(kCentre);
    Wait(1000);
    EXPECT_EQ(GestureLog(),
              (Names{"ENTER-1st", "LEAVE-POINTER", "NONE", "ENTER-1st", "LEAVE-POINTER", "CLICK", "NONE"}));
}

TEST_F(GestureFixture, StrokesAreNamedAtReleaseAndReturnToNone) {
    struct Case {
        std::vector<Point> legs;
        const char* shown;
    };
    // Unit steps, scaled to 12 pixels by Leg.
    const Point down{0, 1}, up{0, -1}, left{-1, 0}, right{1, 0};
    for (const Case& test : {
             Case{{down}, "DOWN"},
             Case{{up}, "UP"},
             Case{{left}, "LEFT"},
             Case{{right}, "RIGHT"},
             Case{{right, down}, "RIGHT-DOWN"},
             Case{{down, right}, "DOWN-RIGHT"},
             Case{{up, right}, "UP-RIGHT"},
             Case{{left, up}, "LEFT-UP"},
             Case{{down, right, up}, "CHECK-DOWN"},
             Case{{up, right, down}, "CHECK-UP"},
             // The second DOWN repeats the last vertical direction and is not recorded.
             Case{{down, right, down}, "DOWN-RIGHT"},
             Case{{down, up}, "UP-RIGHT"},
             Case{{left, right}, "RIGHT-DOWN"},
             Case{{down, right, up, left}, "NONE"},
         }) {
        std::string name;
        for (const Point& leg : test.legs) name += std::to_string(leg.x) + "," + std::to_string(leg.y) + " ";
        SCOPED_TRACE(name);
        GestureRig fixture;
        Point at = kCentre;
        fixture.Hold(at);
        for (const Point& leg : test.legs) at = fixture.Leg(at, leg.x, leg.y);
        // A stroke still shows ENTER-1st until it ends.
        EXPECT_EQ(fixture.Shown(), "ENTER-1st") << "a stroke shows nothing new until it ends";
        fixture.Lift();
        EXPECT_EQ(fixture.Shown(), test.shown);
        EXPECT_FALSE(fixture.timers.Running(kTap)) << "a stroke is no tap";
        fixture.Wait(GestureRecognizer::kNoneIntervalMs);
        EXPECT_EQ(fixture.Shown(), "NONE");
        // When the stroke names NONE, nothing new is shown, so NONE appears once in the log.
        const Names expectedLog = std::string(test.shown) == "NONE" ? Names{"ENTER-1st", "NONE"}
                                                                    : Names{"ENTER-1st", test.shown, "NONE"};
        EXPECT_EQ(fixture.GestureLog(), expectedLog);
    }
}

TEST_F(GestureFixture, StepsCountOnlyFarFromTheAnchorAndDirectionsOnlyPastFiftyPixels) {
    struct Case {
        const char* name;
        std::vector<Point> offsets;  // from the touch point, each sampled once
        const char* shown;
    };
    for (const Case& test : {
             Case{"10 pixels", {{10, 0}}, "LEAVE-POINTER"},
             Case{"50 pixels at once", {{50, 0}}, "LEAVE-POINTER"},
             Case{"51 pixels at once", {{51, 0}}, "RIGHT"},
             Case{"51 pixels back", {{-51, 0}}, "LEFT"},
             Case{"two steps of 26", {{26, 0}, {52, 0}}, "RIGHT"},
             // Steps of exactly 10 leave the anchor, so every second one counts as 20.
             Case{"10-pixel samples", {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {51, 0}}, "RIGHT"},
             Case{"creeping 5 pixels a sample to 50",
                  {{5, 0}, {10, 0}, {15, 0}, {20, 0}, {25, 0}, {30, 0}, {35, 0}, {40, 0}, {45, 0}, {50, 0}},
                  "LEAVE-POINTER"},
             Case{"creeping 5 pixels a sample to 60",
                  {{5, 0},
                   {10, 0},
                   {15, 0},
                   {20, 0},
                   {25, 0},
                   {30, 0},
                   {35, 0},
                   {40, 0},
                   {45, 0},
                   {50, 0},
                   {55, 0},
                   {60, 0}},
                  "RIGHT"},
             Case{"diagonal down: a tie counts as vertical", {{60, 60}}, "DOWN"},
             Case{"diagonal up", {{60, -60}}, "UP"},
             Case{"mostly across", {{60, 59}}, "RIGHT"},
         }) {
        SCOPED_TRACE(test.name);
        GestureRig fixture;
        fixture.Hold(kCentre);
        // Each offset is taken from the first touch point, not from the sample before.
        for (const Point& offset : test.offsets) fixture.Hold({kCentre.x + offset.x, kCentre.y + offset.y});
        fixture.Lift();
        EXPECT_EQ(fixture.Shown(), test.shown);
    }
}

TEST_F(GestureFixture, SecondFingerBeforeAnyDirectionEntersSecond) {
    const Point second{kCentre.x + 100, kCentre.y};
    {
        SCOPED_TRACE("both lifted in one cycle");
        GestureRig fixture;
        fixture.Hold(kCentre);
        // Two fingers before any direction bring up ENTER-2nd.
        fixture.Cycle({kCentre, second});
        EXPECT_EQ(fixture.Shown(), "ENTER-2nd");
        fixture.Wait(100);
        fixture.Lift();
        // Lifting both goes straight to NONE, with no tap or NONE timer left running.
        EXPECT_EQ(fixture.Shown(), "NONE");
        fixture.Wait(1000);
        EXPECT_EQ(fixture.GestureLog(), (Names{"ENTER-1st", "ENTER-2nd", "NONE"}));
        EXPECT_FALSE(fixture.timers.Running(kTap));
        EXPECT_FALSE(fixture.timers.Running(kNoneTimer));
    }
    {
        SCOPED_TRACE("lifted one after the other");
        GestureRig fixture;
        fixture.Hold(kCentre);
        fixture.Cycle({kCentre, second});
        fixture.Wait(100);
        // Back to one finger shows ENTER-1st again, and the later lift counts as a tap.
        fixture.Hold(kCentre);
        EXPECT_EQ(fixture.Shown(), "ENTER-1st");
        fixture.Lift();
        fixture.Wait(1000);
        EXPECT_EQ(fixture.GestureLog(),
                  (Names{"ENTER-1st", "ENTER-2nd", "ENTER-1st", "LEAVE-POINTER", "CLICK", "NONE"}));
    }
}

TEST_F(GestureFixture, SecondFingerAfterADirectionDropsItAndTheTrackerFollowsTheCentre) {
    Hold(kCentre);
    Point finger = Leg(kCentre, 1, 0);
    const std::size_t picturesBefore = canvas.pictures.size();
    // The two fingers' centre is where the first finger is, so adding the second is no movement.
    Cycle({{finger.x, finger.y - 40}, {finger.x, finger.y + 40}});
    Wait(GestureRecognizer::kTrackIntervalMs);
    EXPECT_EQ(canvas.pictures.size(), picturesBefore) << "no entry code once a direction was recorded";
    for (int step = 1; step <= 5; ++step) {
        // The centre moves down 12 pixels a cycle, 60 in all.
        Cycle({{finger.x, finger.y - 40 + 12 * step}, {finger.x, finger.y + 40 + 12 * step}});
        Wait(GestureRecognizer::kTrackIntervalMs);
    }
    Lift();
    EXPECT_EQ(Shown(), "DOWN") << "the RIGHT recorded before the second finger is dropped";
    Wait(GestureRecognizer::kNoneIntervalMs);
    EXPECT_EQ(GestureLog(), (Names{"ENTER-1st", "DOWN", "NONE"}));
}

TEST_F(GestureFixture, EntryCodesFollowTheFingerCountUpToThree) {
    struct Case {
        std::vector<int> counts;
        Names log;
    };
    for (const Case& test : {
             Case{{3}, {"ENTER-1st", "ENTER-3rd"}},
             Case{{2, 3, 2, 1}, {"ENTER-1st", "ENTER-2nd", "ENTER-3rd", "ENTER-2nd", "ENTER-1st"}},
             Case{{3, 1, 3}, {"ENTER-1st", "ENTER-3rd", "ENTER-1st", "ENTER-3rd"}},
             Case{{2, 2, 2}, {"ENTER-1st", "ENTER-2nd"}},
             Case{{0, 4, 10, -128, 127}, {"ENTER-1st"}},
         }) {
        GestureRig fixture;
        // StartGesture alone logs ENTER-1st. Each GestureEntry then logs only a count of 1 to 3
        // that differs from the one shown.
        fixture.recognizer.StartGesture(500, 400);
        for (const int count : test.counts) fixture.recognizer.GestureEntry(count);
        EXPECT_EQ(fixture.GestureLog(), test.log) << ::testing::PrintToString(test.counts);
    }
    {
        SCOPED_TRACE("no entry codes after the finger left");
        GestureRig fixture;
        fixture.Tap(kCentre);
        // Once the finger has left, entry codes change nothing.
        for (const int count : {1, 2, 3}) fixture.recognizer.GestureEntry(count);
        EXPECT_EQ(fixture.Shown(), "LEAVE-POINTER");
    }
}

TEST_F(GestureFixture, TwoOrThreeFingersHoldTheTracker) {
    recognizer.StartGesture(500, 400);
    recognizer.GestureEntry(3);
    // Finger 0 moves 200 pixels while three fingers are down.
    cycles.Drawing().Fingers()[0] = {700, 400, false};
    Wait(100);
    recognizer.GestureEntry(1);
    recognizer.GestureRelease();
    EXPECT_EQ(Shown(), "LEAVE-POINTER") << "the movement under three fingers was not tracked";
}

TEST_F(GestureFixture, EachChangeIsLoggedOnceAndOnlyWithTheHistoryOn) {
    cycles.Choices().historyOn = false;
    recognizer.StartGesture(500, 400);
    EXPECT_EQ(history.Records().size(), 0u);
    EXPECT_EQ(recognizer.GestureName(), "ENTER-1st") << "nothing logged";
    EXPECT_EQ(Shown(), "ENTER-1st") << "the picture shows with the History off too";

    cycles.Choices().historyOn = true;
    // ShowGesture draws the picture each time, but logs only a name that differs from the last one
    // logged.
    recognizer.ShowGesture();
    recognizer.ShowGesture();
    EXPECT_EQ(GestureLog(), (Names{"ENTER-1st"}));
    EXPECT_EQ(recognizer.GestureName(), "ENTER-1st");
    EXPECT_EQ(canvas.pictures, (std::vector<int>{18, 18, 18})) << "drawn again each time";

    recognizer.GestureEntry(2);
    recognizer.GestureRelease();
    // Release from ENTER-2nd logs NONE, and the next start logs ENTER-1st again.
    recognizer.StartGesture(500, 400);
    EXPECT_EQ(GestureLog(), (Names{"ENTER-1st", "ENTER-2nd", "NONE", "ENTER-1st"}));
}

TEST_F(GestureFixture, BridgeCyclesNameTheLastLoggedGestureAndEnterFirstWhenNoneIs) {
    struct Case {
        const char* name;
        std::function<void(GestureRig&)> before;  // what happened before the touch
        std::vector<Point> fingers;
        // A cycle with no finger down records "No Touch".
        Names events;  // the EVENT of every cycle record, the touch's two cycles last
    };
    const Point aside{kCentre.x + 100, kCentre.y};
    for (const Case& test : {
             Case{"first touch of the view", [](GestureRig&) {}, {kCentre}, {"ENTER-1st", "ENTER-1st"}},
             Case{"after a tap went back to NONE",
                  [](GestureRig& rig) {
                      rig.Tap(kCentre);
                      rig.Wait(1000);
                  },
                  {kCentre},
                  {"ENTER-1st", "No Touch", "ENTER-1st", "ENTER-1st"}},
             // The first cycle names the gesture before its own stroke starts.
             Case{"while the last stroke's gesture stands",
                  [](GestureRig& rig) {
                      rig.Hold(kCentre);
                      rig.Leg(kCentre, 1, 0);
                      rig.Lift();
                  },
                  {kCentre},
                  {"ENTER-1st", "ENTER-1st", "ENTER-1st", "ENTER-1st", "ENTER-1st", "ENTER-1st", "No Touch",
                   "RIGHT", "ENTER-1st"}},
             Case{"two fingers at once", [](GestureRig&) {}, {kCentre, aside}, {"ENTER-1st", "ENTER-2nd"}},
         }) {
        SCOPED_TRACE(test.name);
        GestureRig rig;
        test.before(rig);
        rig.Cycle(test.fingers);
        rig.Cycle(test.fingers);
        Names events;
        // Only the cycles' own records carry a touch count.
        for (const HistoryRecord& record : rig.history.Records()) {
            if (!record.touchCount.empty()) events.push_back(record.event);
        }
        EXPECT_EQ(events, test.events);
    }
}

struct BinaryGestureFixture : GestureFixture {
    // Writes count fingers at (100 + i, 200) with pressure 30 as the current touch, capped at
    // kMaxTouchPoints, then runs one binary cycle.
    void Frame(int count) {
        state.Modify([count](AcquisitionData& data) {
            data.screenSizeX = 800;
            data.screenSizeY = 480;
            data.currentTouch.numPoints = static_cast<std::int8_t>(count);
            for (int i = 0; i < count && i < kMaxTouchPoints; ++i) {
                data.currentTouch.points[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(100 + i),
                                                                         200, 30};
            }
        });
        cycles.UpdateFromFrames();
    }
};

TEST_F(BinaryGestureFixture, TouchNamesEnterFirstAndReleaseLogsNone) {
    for (const int count : {1, 2, 3}) {
        Frame(count);
        EXPECT_EQ(cycles.Record().event, "ENTER-1st") << count;
        // The cycle record's state names the function, Gesture.
        EXPECT_EQ(cycles.Record().state, "Gesture");
        EXPECT_TRUE(timers.Running(kTrack));
    }
    // A binary touch names ENTER-1st through the record and logs no entry of its own.
    EXPECT_EQ(GestureLog(), Names{}) << "the name comes without a record of its own";
    Frame(0);
    EXPECT_FALSE(timers.Running(kTrack));
    EXPECT_EQ(Shown(), "NONE");
    EXPECT_EQ(GestureLog(), (Names{"NONE"}));
    // After release the name goes back to ENTER-1st, so the next touch's first cycles show its
    // entry.
    EXPECT_EQ(recognizer.GestureName(), "ENTER-1st") << "the next touch's first cycles name its entry";
}

TEST_F(BinaryGestureFixture, TrackerRecordsNoStrokeFromAPositionLeftByBridgeMode) {
    Hold(kCentre);
    Leg(kCentre, 1, 0);
    Lift();
    Wait(1000);
    // The protocol changes: binary cycles draw no position for finger 0.
    Frame(1);
    Wait(100);
    Frame(0);
    EXPECT_EQ(Shown(), "NONE");
    EXPECT_FALSE(timers.Running(kNoneTimer)) << "nothing was recorded to show for 500 ms";
    Wait(1000);
    // The binary touch names ENTER-1st without logging it, so its release logs NONE again.
    EXPECT_EQ(GestureLog(), (Names{"ENTER-1st", "RIGHT", "NONE", "NONE"}));
}

TEST_F(GestureFixture, ResetDropsStrokeAndTapsButKeepsTheLoggedName) {
    Tap(kCentre);
    // Reset clears the pending tap but leaves the shown and logged name as it was.
    recognizer.Reset();
    EXPECT_EQ(recognizer.GestureName(), "LEAVE-POINTER");
    Wait(100);
    Tap(kCentre);
    Wait(1000);
    EXPECT_EQ(GestureLog(),
              (Names{"ENTER-1st", "LEAVE-POINTER", "ENTER-1st", "LEAVE-POINTER", "CLICK", "NONE"}))
        << "the tap before the reset does not make a double tap";

    Hold(kCentre);
    // A reset while a finger is down stops the tracker. The later lift then shows NONE.
    recognizer.Reset();
    EXPECT_FALSE(timers.Running(kTrack));
    Lift();
    EXPECT_EQ(Shown(), "NONE");
}

TEST_F(GestureFixture, HostileNumbersStayInBounds) {
    // A zigzag of more legs than the sequence holds.
    Point at = kCentre;
    Hold(at);
    // Thirty alternating legs, more than a GestureSequence holds, end as NONE.
    for (int leg = 0; leg < 30; ++leg) at = Leg(at, leg % 2 == 0 ? 1 : -1, 0);
    Lift();
    EXPECT_EQ(Shown(), "NONE");

    // Positions at the ends of the number range.
    recognizer.StartGesture(INT_MIN, INT_MAX);
    cycles.Drawing().Fingers()[0] = {INT_MAX, INT_MIN, false};
    Wait(50);
    recognizer.GestureEntry(1);
    cycles.Drawing().Fingers()[0] = {INT_MAX, INT_MAX, false};
    recognizer.GestureRelease();
    // Clears the current touch, so nothing counts as still held while the timers run out.
    state.Modify([](AcquisitionData& data) { data.currentTouch.numPoints = 0; });
    Wait(1000);

    const std::size_t pictures = canvas.pictures.size();
    // Ids that are not the recognizer's timers must draw nothing.
    for (const int id : {-1, 0, 3, 4, 9, INT_MAX}) recognizer.OnTimer(id);
    EXPECT_EQ(canvas.pictures.size(), pictures);
    // Every picture drawn must be a gesture picture whose code lies within kCount.
    for (const int picture : canvas.pictures) {
        EXPECT_GE(picture, TouchCanvas::kGesturePictures);
        EXPECT_LT(picture, TouchCanvas::kGesturePictures + gesture::kCount);
    }
}

}  // namespace
