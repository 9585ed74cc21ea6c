/*
 * Checks ScreenCycles, which turns either a bridge text reply (UpdateFromReply) or the decoded
 * touch frames in the shared AcquisitionState (UpdateFromFrames) into status fields, canvas
 * drawing, screen-function calls and History records. Each test builds cycles over the fixture's
 * shared state and recording fakes, feeds them replies or frames in order, then compares the text
 * the fakes wrote down with expected lists. The parsing helpers ParseHexPoint and SizeFieldNumber
 * are tested on their own first. Canvas positions in the expectations are panel points shifted by
 * 127 across and 140 down, so (100,50) becomes 227,190.
 */
#include "views/screen/screen_cycles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/views/screen/screen_fakes.h"

using namespace nimbra;
using nimbra::testing::RecordingCanvas;
using nimbra::testing::RecordingFunctions;
using nimbra::testing::RecordingHistory;
using Calls = std::vector<std::string>;

namespace {

// Tail of every Line call that dot mode draws, as RecordingCanvas writes it: pen width 10 and then
// the colour text.
const std::string kDot = " w10 229,85,43";

// Each group is read as up to four hexadecimal characters, stopping early at a non-hex one:
// "12G40010" gives 0x12 from "12" and 0x10 from "0010". A short or empty text leaves the missing
// coordinates at zero, and digits beyond the eighth are ignored.
TEST(ParseHexPoint, ReadsTwoGroupsOfFourDigitsEachEndingAtItsFirstOtherCharacter) {
    struct Case {
        const char* text;
        PanelPoint point;
    };
    for (const Case& test :
         {Case{"00640032", {100, 50}}, Case{"ffffFFFF", {65535, 65535}}, Case{"12G40010", {0x12, 0x10}},
          Case{"0A", {10, 0}}, Case{"", {0, 0}}, Case{"#OK\r\n", {0, 0}}, Case{"000100029999", {1, 2}}}) {
        EXPECT_EQ(ParseHexPoint(test.text), test.point) << test.text;
    }
}

// Only a text that is wholly one int32 number, with spaces around it allowed, yields that number.
// Trailing letters, a lone sign, or a value beyond the 32-bit range such as 99999999999 all give
// zero.
TEST(SizeFieldNumber, ReadsAWholeSignedNumberElseZero) {
    struct Case {
        const char* text;
        std::int32_t number;
    };
    for (const Case& test : {Case{"800", 800}, Case{" -12 ", -12}, Case{"", 0}, Case{"12a", 0},
                             Case{"abc", 0}, Case{"99999999999", 0}, Case{"-", 0}}) {
        EXPECT_EQ(SizeFieldNumber(test.text), test.number) << test.text;
    }
}

// History is on and the size fields read 800 by 480 in every test. The calls this setup drew are
// discarded, so each test sees only its own.
struct CyclesFixture : ::testing::Test {
    CyclesFixture() {
        cycles.Choices().historyOn = true;
        cycles.SetSizeFields("800", "480");
        canvas.TakeCalls();
    }

    // A bridge reply around the payload: two points of eight hexadecimal digits, three unused
    // characters, the channel flags.
    static std::string Reply(const std::string& points, char flags = '\0') {
        // The three zeros put the flags character nineteen places into the payload, right after
        // the sixteen point digits.
        std::string payload = points + "000" + flags;
        return "$01" + payload + "#OK";
    }
    // One point at (x, y), with the second point marked absent by all-F digits; 100,50 gives
    // "00640032FFFFFFFF".
    static std::string Touch(int x, int y) {
        char text[9];
        std::snprintf(text, sizeof text, "%04X%04X", x, y);
        return Reply(std::string(text) + "FFFFFFFF");
    }
    // Both points are all-F digits, which the cycles take as no touch.
    static std::string NoTouch() { return Reply("FFFFFFFFFFFFFFFF"); }

    // The touch count the cycles last wrote into the shared state.
    int SharedCount() const {
        return state.Read([](const AcquisitionData& data) { return int{data.currentTouch.numPoints}; });
    }

    AcquisitionState state;
    RecordingCanvas canvas;
    RecordingFunctions functions;
    RecordingHistory history;
    // The clock lambda fixes each record's time, so the expected HistoryRecords can name it.
    ScreenCycles cycles{{state, canvas, functions, history, [] { return std::string("12:34:56"); }}};
};

// The framed reply and a bare "01..." reply without '$' must give the same point, count and
// drawing. Each touching cycle adds its own record, hence two equal records.
TEST_F(CyclesFixture, BridgePointIsCountedShownDrawnAndRecorded) {
    for (const std::string& reply : {Touch(100, 50), std::string("01") + "00640032FFFFFFFF0000#OK"}) {
        SCOPED_TRACE(reply);
        cycles.UpdateFromReply(reply);
        EXPECT_EQ(SharedCount(), 1);
        EXPECT_EQ(cycles.Fields().status, "[X1:100][Y1:50]");
        EXPECT_EQ(cycles.Fields().touchCount, " 1");
        EXPECT_EQ(canvas.TakeCalls(), (Calls{"Line 227 190 227 190" + kDot}));
        EXPECT_TRUE(cycles.TouchSeen());
    }
    EXPECT_EQ(history.Records(),
              (std::vector<HistoryRecord>(2, {"12:34:56", "1", "100", "50", "Touch", ""})));
    // Repeating the same count must not write the shared state again, which the unchanged version
    // shows.
    const std::uint64_t version = state.Version();
    cycles.UpdateFromReply(Touch(100, 50));
    EXPECT_EQ(state.Version(), version) << "the same count is not written again";
}

TEST_F(CyclesFixture, TwoBridgePointsRecordTheirCoordinatesInOrder) {
    // The record's state field is copied from Record().state as it stands, so the value set here
    // appears last in the record.
    cycles.Record().state = "Draw - DOT";
    cycles.UpdateFromReply(Reply("0064003200C800A0"));
    EXPECT_EQ(cycles.Fields().status, "[X1:100][Y1:50][X2:200][Y2:160]");
    EXPECT_EQ(cycles.Fields().touchCount, " 2");
    // Each point draws its own zero-length dot: (200,160) lands at 327,300.
    EXPECT_EQ(canvas.TakeCalls(), (Calls{"Line 227 190 227 190" + kDot, "Line 327 300 327 300" + kDot}));
    // The two coordinates are joined with " ," in one record rather than written as two records.
    EXPECT_EQ(history.Records(),
              (std::vector<HistoryRecord>{{"12:34:56", "2", "100 ,200", "50 ,160", "Touch", "Draw - DOT"}}));
}

// Only the low four flag bits name channels, bit n giving "CHn,": 0x35 has bits 0 and 2 set, 0x88
// only bit 3, and 0x30 none, so its status is empty.
TEST_F(CyclesFixture, ChannelFlagsFillTheStatusLineUntilPointsReplaceThem) {
    struct Case {
        char flags;
        const char* status;
    };
    for (const Case& test :
         {Case{0x35, "CH0,CH2,"}, Case{0x0F, "CH0,CH1,CH2,CH3,"}, Case{0x30, ""}, Case{'\x88', "CH3,"}}) {
        // Resetting the status before each case shows that the flags replace it rather than append
        // to it.
        cycles.Fields().status = "old";
        cycles.UpdateFromReply(Reply("FFFFFFFFFFFFFFFF", test.flags));
        EXPECT_EQ(cycles.Fields().status, test.status) << int{test.flags};
        EXPECT_EQ(cycles.Fields().touchCount, " 0");
    }
    // With a point present, the coordinates win over the set flags.
    cycles.UpdateFromReply(Reply("00640032FFFFFFFF", 0x35));
    EXPECT_EQ(cycles.Fields().status, "[X1:100][Y1:50]");
    // The payload ends after the sixteen point digits, before the place where the flags would be.
    cycles.UpdateFromReply("$01FFFFFFFFFFFFFFFF");
    EXPECT_EQ(cycles.Fields().status, "") << "a reply too short to hold the flags has none";
}

// Going from a touch to no touch records one "No Touch" line with zero coordinates. The second
// empty cycle writes nothing, and the shared count drops to 0.
TEST_F(CyclesFixture, TheFirstBridgeCycleWithoutTouchIsRecordedOnce) {
    cycles.Record().state = "Draw - Line ";
    cycles.UpdateFromReply(Touch(100, 50));
    cycles.UpdateFromReply(NoTouch());
    cycles.UpdateFromReply(NoTouch());
    EXPECT_EQ(SharedCount(), 0);
    EXPECT_EQ(history.Records(),
              (std::vector<HistoryRecord>{{"12:34:56", "1", "100", "50", "Touch", "Draw - Line "},
                                          {"12:34:56", "0", "0", "0", "No Touch", "Draw - Line "}}));
}

// A first point at the origin, text without digits, a truncated or empty reply, or a missing first
// point must neither draw nor record, even though history is on.
TEST_F(CyclesFixture, BridgeCyclesWithoutAPointToShowDrawAndRecordNothing) {
    struct Case {
        const char* name;
        std::string reply;
        bool touchSeen;
    };
    const Case cases[] = {
        {"first point at the origin", Reply("00000000FFFFFFFF"), true},
        {"text without digits", "$01ZZZZZZZZ#OK", true},
        {"reply shorter than its prefix", "$0", true},
        {"empty reply", "", false},
        {"first point absent", Reply("FFFFFFFF00C800A0"), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets fresh fakes and cycles and shares only the state, so one case's drawing
        // or records cannot leak into the next.
        RecordingCanvas caseCanvas;
        RecordingHistory caseHistory;
        ScreenCycles caseCycles{
            {state, caseCanvas, functions, caseHistory, [] { return std::string("now"); }}};
        caseCycles.Choices().historyOn = true;
        caseCycles.UpdateFromReply(test.reply);
        EXPECT_TRUE(caseCanvas.Calls().empty());
        EXPECT_TRUE(caseHistory.Records().empty());
        // Only the empty reply leaves TouchSeen false; every other reply here sets it.
        EXPECT_EQ(caseCycles.TouchSeen(), test.touchSeen);
    }
}

// In line mode each touching cycle draws from the previous point to the new one: (100,50) then
// (110,60) gives 227,190 to 237,200. The no-touch cycle between them breaks the stroke, so
// (120,70) starts again with a zero-length line at 247,210.
TEST_F(CyclesFixture, BridgeLineModeStartsANewStrokeAfterACycleWithoutTouch) {
    cycles.Choices().drawMode = DrawMode::Line;
    cycles.UpdateFromReply(Touch(100, 50));
    cycles.UpdateFromReply(Touch(110, 60));
    cycles.UpdateFromReply(NoTouch());
    cycles.UpdateFromReply(Touch(120, 70));
    EXPECT_EQ(canvas.TakeCalls(),
              (Calls{"Line 227 190 227 190 w10 255,255,0", "Line 227 190 237 200 w10 255,255,0",
                     "Line 247 210 247 210 w10 255,255,0"}));
}

// Mouse mode clears the canvas before drawing the touch, and once more on the first no-touch
// cycle. The second no-touch cycle adds no Fill, and TouchSeen is already false after the first.
TEST_F(CyclesFixture, BridgeMouseModeClearsOnceAfterTheTouchEnds) {
    cycles.Choices().drawMode = DrawMode::Mouse;
    cycles.UpdateFromReply(Touch(100, 50));
    cycles.UpdateFromReply(NoTouch());
    EXPECT_FALSE(cycles.TouchSeen());
    cycles.UpdateFromReply(NoTouch());
    EXPECT_EQ(canvas.TakeCalls(),
              (Calls{"Fill 127 140 927 620", "Line 227 190 227 190" + kDot, "Fill 127 140 927 620"}));
}

// Button mode passes the first point to LightKey and names the returned key in the event, in upper
// case for bridge replies. The fake returns no key for (0,0). The expected calls show a LightKey 0
// 0 after each lookup and on the no-touch cycle. Nothing reaches the canvas, while each of the
// three cycles is recorded.
TEST_F(CyclesFixture, BridgeButtonLightsTheKeyUnderTheFirstPoint) {
    cycles.Choices().function = ScreenFunction::Button;
    functions.key = 3;
    cycles.UpdateFromReply(Touch(100, 50));
    EXPECT_EQ(cycles.Record().event, "Touch - 3 KEY");
    EXPECT_EQ(cycles.Fields().status, "[X1:100][Y1:50]");
    functions.key = ScreenFunctions::kNoKey;
    cycles.UpdateFromReply(Touch(100, 50));
    EXPECT_EQ(cycles.Record().event, "Touch - NONE KEY");
    cycles.UpdateFromReply(NoTouch());
    EXPECT_EQ(functions.calls,
              (Calls{"LightKey 100 50", "LightKey 0 0", "LightKey 100 50", "LightKey 0 0", "LightKey 0 0"}));
    EXPECT_TRUE(canvas.Calls().empty());
    EXPECT_EQ(history.Records().size(), 3u);
}

// Gesture mode passes the count to GestureEntry and starts the gesture at 277,245. That is the
// midpoint (150,105) of the two points, shifted like a drawn point. The first no-touch cycle
// releases the gesture; the second only reports a count of zero.
TEST_F(CyclesFixture, BridgeGestureCountsFingersNamesTheEventAndReleasesOnce) {
    cycles.Choices().function = ScreenFunction::Gesture;
    functions.gestureName = "ENTER-2nd";
    cycles.UpdateFromReply(Reply("0064003200C800A0"));
    EXPECT_EQ(cycles.Record().event, "ENTER-2nd");
    cycles.UpdateFromReply(NoTouch());
    cycles.UpdateFromReply(NoTouch());
    EXPECT_EQ(functions.calls, (Calls{"GestureEntry 2", "StartGesture 277 245", "GestureEntry 0",
                                      "GestureRelease", "GestureEntry 0"}));
    EXPECT_EQ(history.Records().back().event, "No Touch");
}

// Picture mode hands the count and the first two points to PinchStart and PictureStep. The
// no-touch cycle calls PictureNoTouch and, as the lastX check shows, resets the per-finger drawing
// state.
TEST_F(CyclesFixture, BridgePictureStepsWithTheFirstTwoPoints) {
    cycles.Choices().function = ScreenFunction::Picture;
    cycles.UpdateFromReply(Reply("0064003200C800A0"));
    EXPECT_EQ(cycles.Fields().status, "[X1:100][Y1:50][X2:200][Y2:160]");
    // Dirtying a fifth finger's last position shows whether the no-touch cycle clears it.
    cycles.Drawing().Fingers()[4].lastX = 9;
    cycles.UpdateFromReply(NoTouch());
    EXPECT_EQ(functions.calls, (Calls{"PinchStart 2 (100,50) (200,160)", "PictureStep 2 (100,50) (200,160)",
                                      "PictureNoTouch"}));
    EXPECT_EQ(cycles.Drawing().Fingers()[4].lastX, 0);
    EXPECT_TRUE(canvas.Calls().empty());
}

// The hook writes the count into the shared state during GestureEntry, so the cycle must use the
// count it reads back. A count of 11 shows "Overflow !!", clears TouchSeen and records nothing. A
// count of 10 is accepted and shows points 2 to 10 at zero.
TEST_F(CyclesFixture, ACountAboveTenWrittenMeanwhileShowsOverflow) {
    cycles.Choices().function = ScreenFunction::Gesture;
    functions.onGestureEntry = [this] {
        state.Modify([](AcquisitionData& data) { data.currentTouch.numPoints = 11; });
    };
    cycles.UpdateFromReply(Touch(100, 50));
    EXPECT_EQ(cycles.Fields().status, "Overflow !!");
    EXPECT_FALSE(cycles.TouchSeen());
    EXPECT_TRUE(history.Records().empty());

    functions.onGestureEntry = [this] {
        state.Modify([](AcquisitionData& data) { data.currentTouch.numPoints = 10; });
    };
    cycles.UpdateFromReply(Touch(100, 50));
    EXPECT_TRUE(cycles.Fields().status.ends_with("[X10:0][Y10:0]")) << cycles.Fields().status;
    EXPECT_EQ(history.Records().back().touchCount, "10");
}

// Drives UpdateFromFrames by writing touch frames into the shared state as the decoder would.
struct BinaryFixture : CyclesFixture {
    // Writes the points both as the current touch and as the next history entry, advances the
    // history count, and sets the panel range.
    void Frame(std::vector<TouchPoint> points, std::int32_t sizeX = 800, std::int32_t sizeY = 480) {
        state.Modify([&](AcquisitionData& data) {
            data.currentTouch.numPoints = static_cast<std::int8_t>(points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                data.currentTouch.points[i] = points[i];
                data.touchHistory[static_cast<std::size_t>(data.historyCount)].points[i] = points[i];
            }
            ++data.historyCount;
            data.screenSizeX = sizeX;
            data.screenSizeY = sizeY;
        });
    }
    // Changes only the count, leaving the points and history of earlier frames in place.
    void Count(int count) {
        state.Modify(
            [&](AcquisitionData& data) { data.currentTouch.numPoints = static_cast<std::int8_t>(count); });
    }

    // Runs after the base constructor, so it empties the history and blanks the size fields the
    // base set; the binary path then fills them from the panel range.
    void SetUp() override {
        state.ClearTouchHistory();
        cycles.SetSizeFields("", "");
        canvas.TakeCalls();
    }
};

// Each point is drawn as a filled ellipse of radius 5 around its shifted position: (120,30)
// becomes 247,170, hence 242 165 252 175. The second finger gets its own colour. The canvas is
// resized to the panel range and cleared before any drawing.
TEST_F(BinaryFixture, TouchingCycleShowsThePointsAndSizesTheCanvasToThePanelRange) {
    Frame({{120, 30, 0}, {340, 60, 0}});
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Fields(), (ScreenFields{"(120, 30)(340, 60)", "2", "800", "480"}));
    EXPECT_EQ(cycles.Choices().sizeFieldX, 800);
    EXPECT_EQ(cycles.Drawing().CanvasHeight(), 480);
    EXPECT_EQ(canvas.TakeCalls(), (Calls{"Resize 800 480", "Fill 127 140 927 620",
                                         "Ellipse 242 165 252 175 w0 255,255,0 fill 255,255,0",
                                         "Ellipse 462 195 472 205 w0 0,255,0 fill 0,255,0"}));
    // Binary records list each coordinate with a leading space and a trailing comma.
    EXPECT_EQ(history.Records(),
              (std::vector<HistoryRecord>{{"12:34:56", "2", " 120, 340,", " 30, 60,", "Touch", "Draw"}}));
}

// After the finger lifts, the mouse-mode canvas is cleared once and the touch history is emptied
// (the first entry's x becomes -1), while historyCount keeps its value. The no-touch cycles add no
// record here.
TEST_F(BinaryFixture, CycleWithoutFingerEmptiesTheHistoryAndEndsAMouseTouch) {
    cycles.Choices().drawMode = DrawMode::Mouse;
    Frame({{120, 30, 0}});
    cycles.UpdateFromFrames();
    canvas.TakeCalls();
    Count(0);
    cycles.UpdateFromFrames();
    const std::uint64_t version = state.Version();
    cycles.UpdateFromFrames();
    EXPECT_EQ(state.Version(), version) << "an empty history is not emptied again";
    EXPECT_EQ(canvas.TakeCalls(), (Calls{"Fill 127 140 927 620"}));
    state.Read([](const AcquisitionData& data) {
        EXPECT_EQ(data.historyCount, 1) << "the counters stay";
        EXPECT_EQ(data.touchHistory[0].points[0].x, -1);
    });
    EXPECT_EQ(history.Records().size(), 1u);
}

// With a panel range of zero, the canvas falls back to 400 by 320 and the point at (120,30) is not
// drawn, though the size field shows 0.
TEST_F(BinaryFixture, ZeroPanelRangeGivesTheDefaultCanvasAndDrawsNoPoints) {
    Frame({{120, 30, 0}}, 0, 0);
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Fields().sizeX, "0");
    EXPECT_EQ(canvas.TakeCalls(), (Calls{"Resize 400 320", "Fill 127 140 527 460"}));
}

// Binary Button events spell the key in lower case. A negative count skips LightKey, since the
// call list shows only two lookups, yet the cycle is still recorded as a touch with empty
// coordinates.
TEST_F(BinaryFixture, ButtonLooksUpTheFirstPointsKeyUnlessTheCountIsNegative) {
    cycles.Choices().function = ScreenFunction::Button;
    functions.key = 4;
    Frame({{120, 30, 0}});
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Record().event, "Touch - 4 key");
    EXPECT_EQ(cycles.Record().state, "Button");
    functions.key = ScreenFunctions::kNoKey;
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Record().event, "Touch - none key");
    Count(-3);
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Record().event, "Touch - none key");
    EXPECT_EQ(functions.calls, (Calls{"LightKey 120 30", "LightKey 0 0", "LightKey 120 30", "LightKey 0 0"}));
    EXPECT_EQ(history.Records().back(),
              (HistoryRecord{"12:34:56", "-3", "", "", "Touch - none key", "Button"}));
}

// Only a cycle that went through the key lookup makes the next one wait for the key panel's pace.
TEST_F(BinaryFixture, OnlyAButtonCycleWithAFingerDownIsAKeyCycle) {
    // Per the table, a negative binary count still leaves a key cycle. A zero count, another
    // function, or a bridge reply without a point does not.
    struct Case {
        const char* name;
        ScreenFunction function;
        bool bridge;
        int count;  // binary: the report's count; bridge: 1 for a point, 0 for none
        bool keyCycle;
    };
    for (const Case& test : {
             Case{"binary Button, a finger", ScreenFunction::Button, false, 1, true},
             Case{"binary Button, a negative count", ScreenFunction::Button, false, -3, true},
             Case{"binary Button, no finger", ScreenFunction::Button, false, 0, false},
             Case{"binary Draw, a finger", ScreenFunction::Draw, false, 1, false},
             Case{"binary Gesture, a finger", ScreenFunction::Gesture, false, 1, false},
             Case{"bridge Button, a point", ScreenFunction::Button, true, 1, true},
             Case{"bridge Button, no point", ScreenFunction::Button, true, 0, false},
             Case{"bridge Picture, a point", ScreenFunction::Picture, true, 1, false},
         }) {
        SCOPED_TRACE(test.name);
        // A key cycle before, so that each case shows what its own cycle leaves.
        cycles.Choices().function = ScreenFunction::Button;
        Frame({{120, 30, 0}});
        cycles.UpdateFromFrames();
        ASSERT_TRUE(cycles.KeyCycle());
        cycles.Choices().function = test.function;
        if (test.bridge) {
            cycles.UpdateFromReply(test.count > 0 ? Touch(120, 30) : NoTouch());
        } else {
            Count(test.count);
            cycles.UpdateFromFrames();
        }
        EXPECT_EQ(cycles.KeyCycle(), test.keyCycle);
    }
}

// Count(2) reuses the points the first frame wrote, so the picture calls receive (120,30) and
// (340,60) again. Each no-touch cycle ends the active function: GestureRelease for gesture,
// PictureNoTouch for picture.
TEST_F(BinaryFixture, GestureAndPictureGetTheCountAndTheFirstTwoPoints) {
    cycles.Choices().function = ScreenFunction::Gesture;
    Frame({{120, 30, 0}, {340, 60, 0}});
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Record().event, "ENTER-1st");
    EXPECT_EQ(cycles.Record().state, "Gesture");
    Count(0);
    cycles.UpdateFromFrames();
    cycles.Choices().function = ScreenFunction::Picture;
    Count(2);
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Record().state, "Picture");
    Count(0);
    cycles.UpdateFromFrames();
    EXPECT_EQ(functions.calls,
              (Calls{"BinaryGestureStep 2", "GestureRelease", "PinchStart 2 (120,30) (340,60)",
                     "PictureStep 2 (120,30) (340,60)", "PictureNoTouch"}));
}

// A count of 127 with one point written is shown as it is, but only ten points are listed, the
// unwritten ones as (0, 0).
TEST_F(BinaryFixture, AHostileCountShowsAtMostTenPoints) {
    Frame({{1, 2, 0}});
    Count(127);
    cycles.UpdateFromFrames();
    EXPECT_EQ(cycles.Fields().touchCount, "127");
    EXPECT_TRUE(cycles.Fields().status.starts_with("(1, 2)(0, 0)"));
    EXPECT_EQ(history.Records().back().x, " 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,");
}

}  // namespace
