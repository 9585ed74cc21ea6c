/*
 * Tests the picture viewer by driving it through a fake canvas, fake timers and a recording
 * history, each of which writes its calls down as text that the tests compare with expected
 * strings. ViewerHarness stands in for the update cycles and the window: Touch calls PinchStart
 * then PictureStep, and Fire runs OnTimer only for a timer the fake says is running. BeginPinch,
 * PinchTo, BeginSwipe and SwipeSteps chain these into whole gestures. The tests then check the
 * state, timer starts and stops, status text, zoom bar, shown size, strip drawing, history records
 * and picture list. Table-driven cases build a fresh harness per case so no gesture carries over
 * into the next one.
 */
#include "views/screen/picture_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/views/screen/screen_fakes.h"

using namespace nimbra;
using nimbra::testing::ColourText;
using nimbra::testing::RecordingHistory;
using Calls = std::vector<std::string>;
using State = PictureViewer::State;

namespace nimbra {
// Lets gtest print PictureSize and ZoomBar readably in failure messages. It must sit in namespace
// nimbra so argument-dependent lookup finds it.
void PrintTo(const PictureSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}
void PrintTo(const ZoomBar& bar, std::ostream* out) {
    *out << bar.value << " in " << testing::ColourText(bar.colour);
}
}  // namespace nimbra

namespace {

// Short names for the viewer and strip origins, so expected coordinates read as offsets such as L
// + 50.
constexpr int L = picture_layout::kViewerLeft;
constexpr int T = picture_layout::kViewerTop;
constexpr int L2 = picture_layout::kStripLeft;
constexpr int T2 = picture_layout::kStripTop;
// Expected colour texts as ColourText writes them. Grey is used for clears, non-current strip
// frames and the position text, red for the current strip frame, and the dark value for empty
// strip slots and the position box.
const std::string kGrey = "192,192,192";
const std::string kRed = "255,0,0";
const std::string kEmpty = "30,30,30";

// Puts a space only between numbers, so {1, 2, 3} gives "1 2 3" and a single number has no
// padding.
std::string Join(std::initializer_list<int> numbers) {
    std::string text;
    for (int number : numbers) text += (text.empty() ? "" : " ") + std::to_string(number);
    return text;
}

// Writes down the viewer's drawing calls as lines of text.
class PictureCanvas final : public TouchCanvas {
  public:
    // The viewer's other drawing calls are dropped so they never appear in the expected lists.
    void Resize(int, int) override {}
    void FillBackground(int, int, int, int) override {}
    void Line(int, int, int, int, int, Rgb) override {}
    void Ellipse(int, int, int, int, int, Rgb, Rgb, bool) override {}
    void Picture(int picture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int targetX,
                 int targetY, int targetWidth, int targetHeight) override {
        calls.push_back("Picture " + Join({picture, sourceX, sourceY, sourceWidth, sourceHeight}) + " -> " +
                        Join({targetX, targetY, targetWidth, targetHeight}));
    }
    void FillRect(int left, int top, int right, int bottom, Rgb colour) override {
        calls.push_back("FillRect " + Join({left, top, right, bottom}) + " " + ColourText(colour));
    }
    void FrameRect(int left, int top, int right, int bottom, int penWidth, Rgb colour) override {
        calls.push_back("FrameRect " + Join({left, top, right, bottom}) + " w" + std::to_string(penWidth) +
                        " " + ColourText(colour));
    }
    void Text(int x, int y, const std::string& text, Rgb colour) override {
        calls.push_back("Text " + Join({x, y}) + " '" + text + "' " + ColourText(colour));
    }

    // Hands back everything recorded and leaves the list empty, so each check sees only the calls
    // made since the previous Take.
    Calls Take() { return std::exchange(calls, {}); }
    Calls calls;
};

// Keeps which timers run, at what interval, and writes down every start and stop.
class FakeTimers final : public FunctionTimers {
  public:
    // A restart overwrites the stored interval. Stopping a timer that is not running still logs a
    // stop, which is why the expected logs repeat stops.
    void StartTimer(int id, int intervalMs) override {
        running[id] = intervalMs;
        log.push_back("start " + std::to_string(id) + "@" + std::to_string(intervalMs));
    }
    void StopTimer(int id) override {
        running.erase(id);
        log.push_back("stop " + std::to_string(id));
    }
    bool Runs(int id) const { return running.contains(id); }
    Calls Take() { return std::exchange(log, {}); }

    std::map<int, int> running;
    Calls log;
};

// Expected thumbnail call for a strip slot: picture number 100 + slot, the whole source, and a 50
// x 50 target placed 60 pixels per slot. For example, slot 2 lands at L2 + 120.
std::string StripThumbnail(int slot, PictureSize size) {
    return "Picture " + Join({100 + slot, 0, 0, size.width, size.height}) + " -> " +
           Join({L2 + 60 * slot, T2, 50, 50});
}
// Expected 2-pixel frame drawn 2 pixels outside the thumbnail, so slot 0 spans L2 - 2 to L2 + 52.
std::string StripFrame(int slot, bool current) {
    return "FrameRect " + Join({L2 + 60 * slot - 2, T2 - 2, L2 + 60 * slot + 52, T2 + 52}) + " w2 " +
           (current ? kRed : kGrey);
}
std::string Fill(int left, int top, int right, int bottom, const std::string& colour = kGrey) {
    return "FillRect " + Join({left, top, right, bottom}) + " " + colour;
}

// The viewer with a fake canvas, timers and history, driven as the update cycles and the window do.
struct ViewerHarness {
    // One touching cycle in Picture mode, as the update cycles call the viewer.
    void Touch(int count, PanelPoint p0, PanelPoint p1 = {}) {
        // The start check comes before the step, in the same order the update cycles use.
        viewer.PinchStart(count, p0, p1);
        viewer.PictureStep(count, p0, p1);
    }
    // The window runs a timer's callback only while the timer runs.
    void Fire(int id) {
        // An ASSERT in a void helper returns only from the helper. The failure is still recorded,
        // but the test body carries on.
        ASSERT_TRUE(timers.Runs(id)) << "timer " << id;
        viewer.OnTimer(id, status);
    }
    // Two fingers this far apart, held until the zoom steps run.
    void BeginPinch(int distance) {
        // Lifting first makes every pinch start from Idle. After the hold and delay timers fire,
        // the zoom step timer is running.
        viewer.PictureNoTouch();
        Touch(2, {100, 100}, {100 + distance, 100});
        Fire(PictureViewer::kPinchHoldTimer);
        Fire(PictureViewer::kZoomDelayTimer);
    }
    // The fingers now this far apart, then one zoom step.
    void PinchTo(int distance) {
        Touch(2, {100, 100}, {100 + distance, 100});
        // Drops all earlier drawing, so after the step the canvas holds only that step's calls.
        canvas.Take();
        Fire(PictureViewer::kZoomStepTimer);
    }
    // One finger held at (300, 300) until it swipes.
    void BeginSwipe() {
        viewer.PictureNoTouch();
        // Each swipe starts from the same point. SwipeSteps then moves relative to wherever the
        // finger last was.
        finger = {300, 300};
        Touch(1, finger);
        Touch(1, finger);
        Fire(PictureViewer::kSwipeHoldTimer);
        ASSERT_EQ(viewer.CurrentState(), State::Swiping);
    }
    // The finger moves on by (dx, dy) in each of the steps.
    void SwipeSteps(int steps, int dx, int dy) {
        for (int step = 0; step < steps; ++step) {
            finger = {finger.x + dx, finger.y + dy};
            Touch(1, finger);
        }
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const HistoryRecord& record : history.Records()) events.push_back(record.event);
        return events;
    }

    PictureCanvas canvas;
    FakeTimers timers;
    RecordingHistory history;
    bool historyOn = true;
    std::string status = "(100, 100)(300, 100)";
    PanelPoint finger{};
    // Declared last because the viewer is built from references to the members above, and members
    // are initialised in declaration order. The history switch is read through a lambda each time,
    // so a test can turn it off midway, and the fixed clock text matches the expected records.
    PictureViewer viewer{{canvas, timers, history, [this] { return historyOn; }, [] { return "12:34:56"; }}};
};

// Inheriting the harness lets TEST_F bodies call Touch, Fire and the gesture helpers directly.
struct ViewerFixture : ViewerHarness, ::testing::Test {};

TEST_F(ViewerFixture, PlacementLiesInsideTheSmallestDefaultCanvas) {
    // Checks against a 400 x 320 canvas. The five strip slots (60 * 4 + 52 wide) must fit, the
    // position line must sit between the strip and the viewer, and the 200-pixel viewer plus its
    // 20-pixel margin must fit.
    constexpr int canvasRight = TouchCanvas::kLeft + 400;
    constexpr int canvasBottom = TouchCanvas::kTop + 320;
    EXPECT_GT(L2 - 2, TouchCanvas::kLeft + 1);
    EXPECT_GT(T2 - 2, TouchCanvas::kTop + 1);
    EXPECT_LE(L2 + 60 * 4 + 52, canvasRight);
    EXPECT_LE(T2 + 52, picture_layout::kPositionTop);
    EXPECT_LE(picture_layout::kPositionTop + picture_layout::kPositionHeight, T);
    EXPECT_LE(L + 200 + 20, canvasRight);
    EXPECT_LE(T + 200 + 20, canvasBottom);
}

TEST_F(ViewerFixture, TimersFollowTheFingersFromHoldToSwipeToPinchAndBack) {
    Touch(1, {10, 10});
    // Across these steps, 5 is the swipe hold, 2 the pinch hold, 3 the zoom delay and 4 the zoom
    // step timer. From Idle the holds last 200 ms.
    EXPECT_EQ(timers.Take(), (Calls{"stop 2", "start 5@200"}));
    EXPECT_EQ(viewer.CurrentState(), State::OneFingerWaiting);
    Fire(5);
    EXPECT_EQ(timers.Take(), (Calls{"stop 5", "stop 2", "stop 3", "stop 4"}));
    EXPECT_EQ(viewer.CurrentState(), State::Swiping);

    Touch(2, {10, 10}, {50, 10});
    EXPECT_EQ(timers.Take(), (Calls{"stop 5", "start 2@200"}));
    EXPECT_EQ(viewer.CurrentState(), State::TwoFingersWaiting);
    Fire(2);
    // The pinch hold ends by stopping any swipe hold, then starts the 100 ms zoom delay. That
    // delay in turn starts the 10 ms zoom steps.
    EXPECT_EQ(timers.Take(), (Calls{"stop 5", "stop 2", "start 3@100"}));
    EXPECT_EQ(viewer.CurrentState(), State::Pinching);
    Fire(3);
    EXPECT_EQ(timers.Take(), (Calls{"stop 3", "start 4@10"}));

    // One finger lifted: the zoom steps go on until the quicker swipe hold ends them.
    Touch(1, {10, 10});
    // Coming from a pinch, the swipe hold is 100 ms instead of 200 ms.
    EXPECT_EQ(timers.Take(), (Calls{"stop 2", "start 5@100"}));
    EXPECT_TRUE(timers.Runs(4));
    Fire(5);
    EXPECT_FALSE(timers.Runs(4));

    viewer.PictureNoTouch();
    // Lifting stops all four timers and then 3 and 4 a second time. The fake logs both rounds.
    EXPECT_EQ(timers.Take(), (Calls{"stop 5", "stop 2", "stop 3", "stop 4", "stop 3", "stop 4"}));
    EXPECT_EQ(viewer.CurrentState(), State::Idle);
    // Lifting again while idle stops nothing more.
    viewer.PictureNoTouch();
    EXPECT_TRUE(timers.Take().empty());
}

TEST_F(ViewerFixture, MoreThanTwoFingersEndTheTouchLikeLifting) {
    Touch(2, {10, 10}, {50, 10});
    Fire(2);
    // Three fingers drop straight to Idle, and the zoom delay is stopped as well.
    Touch(3, {10, 10}, {50, 10});
    EXPECT_EQ(viewer.CurrentState(), State::Idle);
    EXPECT_FALSE(timers.Runs(3));
}

TEST_F(ViewerFixture, PinchDoublingOrHalvingTheBuiltInPictureGivesTheRateSizeBarAndDrawing) {
    struct Case {
        const char* name;
        int startDistance;
        int endDistance;
        std::string statusRate;
        PictureSize shown;
        ZoomBar bar;
        Calls viewerCalls;
    };
    // The zoom rate is end distance over start distance, and the shown size is 200 times that,
    // kept between 100 and 400. At 1.5 the shown 300 x 300 becomes a 100 x 100 centre crop filling
    // the 200 x 200 area. At 0.5 a 100 x 100 picture is centred at L + 50 after four grey fills
    // clear the margins out to L + 220.
    const std::vector<Case> cases = {
        // Twice the distance: clamped at twice the size, whose centre crop is empty: nothing drawn.
        {"double", 100, 200, "2.00", {400, 400}, {100, {200, 0, 0}}, {}},
        {"one and a half",
         100,
         150,
         "1.50",
         {300, 300},
         {50, {200, 0, 0}},
         {"Picture 100 50 50 100 100 -> " + Join({L, T, 200, 200})}},
        {"half",
         200,
         100,
         "0.50",
         {100, 100},
         {50, {0, 200, 0}},
         {Fill(L, T, L + 150, T + 50), Fill(L, T, L + 50, T + 150), Fill(L, T + 150, L + 220, T + 220),
          Fill(L + 150, T, L + 220, T + 220),
          "Picture 100 0 0 200 200 -> " + Join({L + 50, T + 50, 100, 100})}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ViewerHarness fresh;
        fresh.BeginPinch(test.startDistance);
        fresh.PinchTo(test.endDistance);
        EXPECT_EQ(fresh.status, "(100, 100)(300, 100) [ZOOM RATE: " + test.statusRate + "]");
        EXPECT_EQ(fresh.viewer.ShownSize(), test.shown);
        EXPECT_EQ(fresh.viewer.ZoomBarState(), test.bar);
        Calls drawn = fresh.canvas.Take();
        // Every zoom step also redraws the strip as 10 calls after the viewer's own calls. Keeping
        // only the leading calls compares just the picture area.
        ASSERT_EQ(drawn.size(), test.viewerCalls.size() + 10);
        drawn.resize(test.viewerCalls.size());
        EXPECT_EQ(drawn, test.viewerCalls);
    }
}

TEST_F(ViewerFixture, ZoomBarShowsHowFarTheRateIsFromOneInRedOrGreen) {
    struct Case {
        int endDistance;
        ZoomBar bar;
    };
    // The table shows the bar rules. Above one the value is (rate - 1) * 100 capped at 100, so 300
    // / 100 gives 100 in red. Below one it is rate * 100, so 20 / 100 gives 20 in green. A rate of
    // exactly one gives 0 in red.
    constexpr Rgb red{200, 0, 0};
    constexpr Rgb green{0, 200, 0};
    for (const Case& test : {Case{100, {0, red}}, Case{125, {25, red}}, Case{300, {100, red}},
                             Case{75, {75, green}}, Case{20, {20, green}}, Case{0, {0, green}}}) {
        SCOPED_TRACE(test.endDistance);
        ViewerHarness fresh;
        fresh.BeginPinch(100);
        fresh.PinchTo(test.endDistance);
        EXPECT_EQ(fresh.viewer.ZoomBarState(), test.bar);
    }
    // A finger lifted puts the bar back at 0 and keeps its colour.
    BeginPinch(100);
    PinchTo(50);
    Touch(1, {100, 100});
    EXPECT_EQ(viewer.ZoomBarState(), (ZoomBar{0, green}));
}

TEST_F(ViewerFixture, EachZoomStepReplacesTheRateOnTheStatusLine) {
    BeginPinch(100);
    PinchTo(200);
    PinchTo(150);
    EXPECT_EQ(status, "(100, 100)(300, 100) [ZOOM RATE: 1.50]");
    // The next step appends its rate to whatever status text it finds. After PinchTo(150) only
    // 1.50 shows, so the previous rate is replaced rather than stacked.
    status = "(1, 2)(3, 4)";
    PinchTo(100);
    EXPECT_EQ(status, "(1, 2)(3, 4) [ZOOM RATE: 1.00]");
}

TEST_F(ViewerFixture, FingersPutDownOnOneSpotStartThePinchWhereTheyPart) {
    // A start distance of 0 gives rate 0 / 0 = nan, and the size stays 200 with nothing drawn. The
    // first nonzero distance, 80, then becomes the start: 80 gives rate 1.0 and 120 gives 120 / 80
    // = 1.5.
    BeginPinch(0);
    PinchTo(0);
    EXPECT_EQ(status, "(100, 100)(300, 100) [ZOOM RATE: nan]");
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{200, 200}));
    EXPECT_TRUE(canvas.calls.empty());

    PinchTo(80);
    EXPECT_DOUBLE_EQ(viewer.ZoomRate(), 1.0);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{200, 200}));
    PinchTo(120);
    EXPECT_DOUBLE_EQ(viewer.ZoomRate(), 1.5);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{300, 300}));
}

TEST_F(ViewerFixture, FarApartFingersFromATinyStartStayWithinTwiceThePicture) {
    // Opposite corners of the 32-bit range against a start distance of 1. The size still clamps to
    // 400 and the bar to 100, and the event text is compared exactly as the viewer writes it.
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
    BeginPinch(1);
    Touch(2, {low, low}, {high, high});
    Fire(PictureViewer::kZoomStepTimer);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{400, 400}));
    EXPECT_EQ(viewer.ZoomBarState().value, 100);
    EXPECT_EQ(history.Records().back().event, "ZOOM IN -6074000998");
}

TEST_F(ViewerFixture, ZoomingOutToNothingBringsThePictureBackAtHalfTheStartSize) {
    // Rate 1 / 200 hits the lower clamp of 100, half the built-in 200. The picture call follows
    // the four margin fills, so it is the fifth entry.
    BeginPinch(200);
    PinchTo(1);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{100, 100}));
    const Calls drawn = canvas.Take();
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_EQ(drawn[4], "Picture 100 0 0 200 200 -> " + Join({L + 98, T + 98, 100, 100}));
}

// A plain TEST, because each case builds its own harness after inserting an 800 x 480 picture as
// index 1. At 1.25 a 400 x 240 crop starting at (100, 60) fills 800 x 480, and at 1.5 nothing is
// drawn.
TEST(PictureViewerDrawing, InsertedPictureCropsTwiceAsMuchAndShowsItsPositionWhenSmaller) {
    struct Case {
        int endDistance;
        Calls viewerCalls;
    };
    const std::vector<Case> cases = {
        {125, {"Picture 101 100 60 400 240 -> " + Join({L, T, 800, 480})}},
        {150, {}},
        {50,
         {Fill(L, T, L + 600, T + 120), Fill(L, T, L + 200, T + 360), Fill(L, T + 360, L + 820, T + 500),
          Fill(L + 600, T, L + 820, T + 500),
          Fill(picture_layout::kPositionLeft, picture_layout::kPositionTop,
               picture_layout::kPositionLeft + 160, picture_layout::kPositionTop + 20, kEmpty),
          "Text " + Join({picture_layout::kPositionLeft, picture_layout::kPositionTop}) + " '" +
              std::to_string(L + 200) + ", " + std::to_string(T + 120) + "' " + kGrey,
          "Picture 101 0 0 800 480 -> " + Join({L + 200, T + 120, 400, 240})}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.endDistance);
        ViewerHarness fresh;
        ASSERT_EQ(fresh.viewer.InsertPicture(800, 480).index, 1);
        fresh.BeginPinch(100);
        fresh.PinchTo(test.endDistance);
        Calls drawn = fresh.canvas.Take();
        ASSERT_EQ(drawn.size(), test.viewerCalls.size() + 10);
        drawn.resize(test.viewerCalls.size());
        EXPECT_EQ(drawn, test.viewerCalls);
    }
}

TEST_F(ViewerFixture, StripShowsEveryPictureWithTheCurrentOneFramedInRed) {
    // Each insert makes the new picture current, so slot 2 gets the red frame. The strip is the
    // last 10 drawing calls: five thumbnails or empty fills, each followed by its frame.
    viewer.InsertPicture(800, 480);
    viewer.InsertPicture(640, 360);
    canvas.Take();
    viewer.DrawPicture();
    Calls drawn = canvas.Take();
    ASSERT_GE(drawn.size(), 10u);
    const Calls strip(drawn.end() - 10, drawn.end());
    EXPECT_EQ(strip,
              (Calls{StripThumbnail(0, {200, 200}), StripFrame(0, false), StripThumbnail(1, {800, 480}),
                     StripFrame(1, false), StripThumbnail(2, {640, 360}), StripFrame(2, true),
                     Fill(L2 + 180, T2, L2 + 230, T2 + 50, kEmpty), StripFrame(3, false),
                     Fill(L2 + 240, T2, L2 + 290, T2 + 50, kEmpty), StripFrame(4, false)}));
}

TEST_F(ViewerFixture, SwipePagesBothWaysAndWrapsAtBothEnds) {
    struct Case {
        const char* name;
        int inserted;
        int dx;
        int dy;
        int index;
        std::string event;
    };
    // Insert makes the newest picture current: the last one starts every case with pictures.
    for (const Case& test :
         {Case{"right at the last", 2, 6, 0, 0, "RIGHT"}, Case{"down at the last", 2, 0, 6, 0, "RIGHT"},
          Case{"left at the last", 2, -6, 0, 1, "LEFT"}, Case{"up and a bit right", 2, 2, -8, 1, "LEFT"},
          Case{"right with one picture", 0, 6, 0, 0, "RIGHT"},
          Case{"left with one picture", 0, -6, 0, 0, "LEFT"}}) {
        SCOPED_TRACE(test.name);
        ViewerHarness fresh;
        for (int picture = 0; picture < test.inserted; ++picture) fresh.viewer.InsertPicture(320, 240);
        fresh.BeginSwipe();
        fresh.canvas.Take();
        fresh.SwipeSteps(3, test.dx, test.dy);
        // Three 6-pixel steps are not yet enough to turn the page, and nothing is logged.
        EXPECT_EQ(fresh.viewer.CurrentIndex(), test.inserted);
        EXPECT_TRUE(fresh.Events().empty());
        // The fourth step turns the page, the fifth starts counting again.
        fresh.SwipeSteps(2, test.dx, test.dy);
        EXPECT_EQ(fresh.viewer.CurrentIndex(), test.index);
        EXPECT_EQ(fresh.Events(), (std::vector<std::string>{test.event}));
        // The page turn alone draws nothing; the next zoom step shows the new picture.
        EXPECT_TRUE(fresh.canvas.calls.empty());
    }
    // From the first picture, left wraps to the last.
    viewer.InsertPicture(320, 240);
    viewer.InsertPicture(320, 240);
    BeginSwipe();
    SwipeSteps(4, 6, 0);
    ASSERT_EQ(viewer.CurrentIndex(), 0);
    BeginSwipe();
    SwipeSteps(4, -6, 0);
    EXPECT_EQ(viewer.CurrentIndex(), 2);
}

TEST_F(ViewerFixture, SmallMovesAddUpAndATurnAroundStartsCountingAgain) {
    viewer.InsertPicture(320, 240);
    viewer.InsertPicture(320, 240);
    BeginSwipe();
    // Three pixels a step: every second step passes 5.
    SwipeSteps(7, 3, 0);
    EXPECT_EQ(viewer.CurrentIndex(), 2);
    SwipeSteps(1, 3, 0);
    EXPECT_EQ(viewer.CurrentIndex(), 0);

    BeginSwipe();
    SwipeSteps(3, 6, 0);
    // One step back: the forward count starts again.
    SwipeSteps(1, -18, 0);
    SwipeSteps(3, 6, 0);
    EXPECT_EQ(viewer.CurrentIndex(), 0);
    SwipeSteps(1, 6, 0);
    EXPECT_EQ(viewer.CurrentIndex(), 1);
}

TEST_F(ViewerFixture, PageTurnsAndZoomStepsAreLoggedOnlyWithTheHistoryOn) {
    BeginPinch(100);
    PinchTo(200);
    PinchTo(0);
    BeginSwipe();
    SwipeSteps(4, 6, 0);
    // Each record carries the fixed clock text and the event, with every other field empty. After
    // historyOn is cleared the same gestures add nothing, so the count stays 3.
    EXPECT_EQ(history.Records(), (std::vector<HistoryRecord>{{"12:34:56", "", "", "", "ZOOM IN -200", ""},
                                                             {"12:34:56", "", "", "", "ZOOM OUT 0", ""},
                                                             {"12:34:56", "", "", "", "RIGHT", ""}}));
    historyOn = false;
    BeginPinch(100);
    PinchTo(200);
    BeginSwipe();
    SwipeSteps(4, 6, 0);
    EXPECT_EQ(history.Records().size(), 3u);
}

TEST_F(ViewerFixture, InsertTakesFourPicturesThenTellsTheListIsFull) {
    // The 1 x 1 picture takes index 1, so the 800 x 480 one takes index 2 with an empty refusal.
    // Clearing the 1 x 1 picture's area plus its 20-pixel margin gives L + 21.
    viewer.InsertPicture(1, 1);
    canvas.Take();
    const PictureInsertion first = viewer.InsertPicture(800, 480);
    EXPECT_EQ(first.index, 2);
    EXPECT_TRUE(first.refusal.empty());
    Calls expected;
    for (int slot = 0; slot < 5; ++slot) {
        const PictureSize sizes[] = {{200, 200}, {1, 1}, {800, 480}};
        expected.push_back(slot < 3 ? StripThumbnail(slot, sizes[slot])
                                    : Fill(L2 + 60 * slot, T2, L2 + 60 * slot + 50, T2 + 50, kEmpty));
        expected.push_back(StripFrame(slot, slot == 2));
    }
    // The previous picture's area is cleared, then the new one is shown at its own size.
    expected.push_back(Fill(L, T, L + 21, T + 21));
    expected.push_back("Picture 102 0 0 800 480 -> " + Join({L, T, 800, 480}));
    EXPECT_EQ(canvas.Take(), expected);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{800, 480}));

    EXPECT_EQ(viewer.InsertPicture(10, 10).index, 3);
    EXPECT_EQ(viewer.InsertPicture(20, 20).index, 4);
    canvas.Take();
    // The built-in picture plus four inserts fill all five slots. A sixth is refused with "Image
    // Full!", and the count, current index, last size and canvas are all left untouched.
    const PictureInsertion full = viewer.InsertPicture(30, 30);
    EXPECT_FALSE(full.index.has_value());
    EXPECT_EQ(full.refusal, "Image Full!");
    EXPECT_EQ(viewer.PictureCount(), 5);
    EXPECT_EQ(viewer.CurrentIndex(), 4);
    EXPECT_EQ(viewer.PictureSizeAt(4), (PictureSize{20, 20}));
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(ViewerFixture, InsertKeepsHostileSizesWithinAJpegsRange) {
    // A negative width is clamped to 0, and a height of 2^30 to kMaxPictureSide. The picture still
    // lands at index 1.
    viewer.InsertPicture(-5, 1 << 30);
    EXPECT_EQ(viewer.PictureSizeAt(1), (PictureSize{0, PictureViewer::kMaxPictureSide}));
}

TEST_F(ViewerFixture, DeleteRemovesTheCurrentPictureAndShowsTheNextOrElseThePrevious) {
    viewer.InsertPicture(800, 480);
    viewer.InsertPicture(640, 360);
    viewer.InsertPicture(320, 240);
    // Back to the second picture.
    BeginSwipe();
    SwipeSteps(4, -6, 0);
    ASSERT_EQ(viewer.CurrentIndex(), 2);
    canvas.Take();

    // DeletePicture returns the removed index. The next picture moves into that index, shrinking
    // the count from 4 to 3. The redraw is 10 strip calls, a clear, and the new current picture at
    // its own size: 12 calls in all.
    EXPECT_EQ(viewer.DeletePicture(), 2);
    EXPECT_EQ(viewer.PictureCount(), 3);
    EXPECT_EQ(viewer.CurrentIndex(), 2);
    EXPECT_EQ(viewer.PictureSizeAt(1), (PictureSize{800, 480}));
    EXPECT_EQ(viewer.PictureSizeAt(2), (PictureSize{320, 240}));
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{320, 240}));
    const Calls drawn = canvas.Take();
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[4], StripThumbnail(2, {320, 240}));
    EXPECT_EQ(drawn[5], StripFrame(2, true));
    EXPECT_EQ(drawn[6], Fill(L2 + 180, T2, L2 + 230, T2 + 50, kEmpty));
    EXPECT_EQ(drawn[10], Fill(L, T, L + 340, T + 260));
    EXPECT_EQ(drawn[11], "Picture 102 0 0 320 240 -> " + Join({L, T, 320, 240}));

    // The last one gone, the one before it becomes current.
    EXPECT_EQ(viewer.DeletePicture(), 2);
    EXPECT_EQ(viewer.CurrentIndex(), 1);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{800, 480}));
    EXPECT_EQ(viewer.DeletePicture(), 1);
    EXPECT_EQ(viewer.CurrentIndex(), 0);
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{200, 200}));
    canvas.Take();

    // The built-in picture stays.
    EXPECT_FALSE(viewer.DeletePicture().has_value());
    EXPECT_EQ(viewer.PictureCount(), 1);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(ViewerFixture, PictureBoxForgetsInsertedPicturesAndShowsTheBuiltInOne) {
    viewer.InsertPicture(800, 480);
    viewer.InsertPicture(640, 360);
    Touch(2, {10, 10}, {50, 10});
    Fire(2);
    Fire(3);
    canvas.Take();
    timers.Take();

    // SwitchOn drops every inserted picture, returns to Idle and stops all timers, but leaves the
    // shown size alone. It redraws the 10 strip calls and then the built-in picture, and the next
    // insert is index 1 again.
    viewer.SwitchOn();
    EXPECT_EQ(viewer.PictureCount(), 1);
    EXPECT_EQ(viewer.CurrentIndex(), 0);
    EXPECT_EQ(viewer.CurrentState(), State::Idle);
    EXPECT_TRUE(timers.running.empty());
    // The shown size stays as it was.
    EXPECT_EQ(viewer.ShownSize(), (PictureSize{640, 360}));
    const Calls drawn = canvas.Take();
    ASSERT_EQ(drawn.size(), 11u);
    EXPECT_EQ(drawn[0], StripThumbnail(0, {200, 200}));
    EXPECT_EQ(drawn[1], StripFrame(0, true));
    EXPECT_EQ(drawn[2], Fill(L2 + 60, T2, L2 + 110, T2 + 50, kEmpty));
    EXPECT_EQ(drawn[10], "Picture 100 0 0 200 200 -> " + Join({L, T, 200, 200}));
    EXPECT_EQ(viewer.InsertPicture(10, 10).index, 1);
}

TEST_F(ViewerFixture, HostileCoordinatesSwipeWithoutOverflow) {
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
    viewer.InsertPicture(320, 240);
    BeginSwipe();
    // Jumps between the extreme corners must neither overflow nor break the page count. The index
    // ends at 1.
    for (int step = 0; step < 4; ++step) {
        Touch(1, {low, low});
        Touch(1, {high, high});
    }
    EXPECT_EQ(viewer.CurrentIndex(), 1);
    // A negative finger count also ends the touch, leaving the viewer in Idle.
    Touch(-3, {high, low});
    EXPECT_EQ(viewer.CurrentState(), State::Idle);
}

TEST(PictureViewerOpacity, StaysWithinTheTrackbarsRange) {
    PictureCanvas canvas;
    FakeTimers timers;
    RecordingHistory history;
    // Empty callbacks stand for the history switch and the clock, since no gesture is made here.
    PictureViewer viewer({canvas, timers, history, {}, {}});
    EXPECT_EQ(viewer.Opacity(), 255);
    // Opacity starts at 255 and follows the trackbar position, capped at 255: 100 gives 150, 200
    // gives 200 and 300 gives 255.
    for (const auto& [position, opacity] : {std::pair{100, 150}, std::pair{200, 200}, std::pair{300, 255}}) {
        viewer.SetOpacity(position);
        EXPECT_EQ(viewer.Opacity(), opacity) << position;
    }
}

}  // namespace
