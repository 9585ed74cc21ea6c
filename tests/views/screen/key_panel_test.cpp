/*
 * Checks the key panel. KeyPanel draws a grid of numbered keys through a TouchCanvas and times the
 * lit key through FunctionTimers. LightKey maps a touch in panel units to a key number and draws
 * that key lit, OnTimer puts it out, and DrawKeys redraws the grid and forgets the lit key. Both
 * fakes write each call down as text, and Take hands the calls over and empties the list, so every
 * check sees only the calls made since the last one. The settings tests cover where typed and
 * chosen key counts are saved and read, and the last test drives ShowKeys through ScreenCycles.
 */
#include "views/screen/key_panel.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "settings/settings_location.h"
#include "tests/support/temp_folder.h"
#include "tests/views/screen/screen_fakes.h"

using namespace nimbra;
using nimbra::testing::ColourText;
using nimbra::testing::RecordingHistory;
using nimbra::testing::TempFolder;
using Calls = std::vector<std::string>;

namespace {

// Writes down the calls the key panel makes, as text.
class KeyCanvas final : public TouchCanvas {
  public:
    void Resize(int width, int height) override {
        calls.push_back("Resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void FillBackground(int left, int top, int right, int bottom) override {
        calls.push_back("Fill " + std::to_string(left) + " " + std::to_string(top) + " " +
                        std::to_string(right) + " " + std::to_string(bottom));
    }
    void Line(int, int, int, int, int, Rgb) override { calls.push_back("Line"); }
    void Ellipse(int, int, int, int, int, Rgb, Rgb, bool) override { calls.push_back("Ellipse"); }
    void Picture(int picture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int targetX,
                 int targetY, int targetWidth, int targetHeight) override {
        // The two key faces are named so that expected calls read as text; any other picture shows
        // by its number.
        const std::string face = picture == kKeyFace      ? "Face"
                                 : picture == kLitKeyFace ? "LitFace"
                                                          : "Picture" + std::to_string(picture);
        calls.push_back(face + " " + std::to_string(sourceX) + " " + std::to_string(sourceY) + " " +
                        std::to_string(sourceWidth) + " " + std::to_string(sourceHeight) + " -> " +
                        std::to_string(targetX) + " " + std::to_string(targetY) + " " +
                        std::to_string(targetWidth) + " " + std::to_string(targetHeight));
    }
    void FillRect(int, int, int, int, Rgb) override { calls.push_back("FillRect"); }
    void FrameRect(int, int, int, int, int, Rgb) override { calls.push_back("FrameRect"); }
    void Text(int x, int y, const std::string& text, Rgb colour) override {
        calls.push_back("Text " + std::to_string(x) + " " + std::to_string(y) + " " + text + " " +
                        ColourText(colour));
    }

    // std::exchange returns the recorded calls and leaves the list empty.
    Calls Take() { return std::exchange(calls, {}); }

    Calls calls;
};

// Writes down the timers asked for; the test fires them.
class KeyTimers final : public FunctionTimers {
  public:
    void StartTimer(int id, int intervalMs) override {
        calls.push_back("Start " + std::to_string(id) + " " + std::to_string(intervalMs));
    }
    void StopTimer(int id) override { calls.push_back("Stop " + std::to_string(id)); }

    Calls Take() { return std::exchange(calls, {}); }

    Calls calls;
};

// One key as the panel draws it: its face on a pitch, the label 10 pixels inside the face's corner.
Calls Key(const std::string& face, int number, int faceLeft, int faceTop, int faceSide) {
    // The whole 58 × 58 picture is scaled into a square of faceSide pixels, and the label is the
    // key's number in the colour written 0,0,0.
    return {face + " 0 0 58 58 -> " + std::to_string(faceLeft) + " " + std::to_string(faceTop) + " " +
                std::to_string(faceSide) + " " + std::to_string(faceSide),
            "Text " + std::to_string(faceLeft + 10) + " " + std::to_string(faceTop + 10) + " " +
                std::to_string(number) + " 0,0,0"};
}

// Concatenates call lists in order, for expectations that span several keys.
Calls Joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The lit-key timer as KeyTimers writes it, id 9 at 300 ms: lighting a key starts it, and putting
// a key out, or finding one that is not drawn, stops it.
const std::string kStartLitTimer = "Start 9 300";
const std::string kStopLitTimer = "Stop 9";

struct KeyPanelFixture : ::testing::Test {
    // 6 × 4 keys on an 800 × 480 panel: keys of 120 units, faces of 108 pixels on a 120-pixel pitch.
    static constexpr std::int32_t kRangeX = 800;
    static constexpr std::int32_t kRangeY = 480;

    // Touches use the fixed 800 × 480 range, so each check gives only the point.
    int Light(std::int32_t x, std::int32_t y) { return panel.LightKey(x, y, kRangeX, kRangeY); }

    KeyCanvas canvas;
    KeyTimers timers;
    // Declared after canvas and timers, which it is handed, so both are built before it and
    // destroyed after it.
    KeyPanel panel{canvas, timers};
};

TEST_F(KeyPanelFixture, TouchFindsTheKeyUnderItAndLightsItWithItsNumberWhereTheGridHasIt) {
    struct Case {
        std::int32_t x;
        std::int32_t y;
        int key;
        int faceLeft;
        int faceTop;
    };
    // Column and row are x / 120 and y / 120; only a column past 6 is pulled back by one, and the row not
    // at all, so touches right of and below the grid still find numbers. Key 9's label stands at
    // (392, 285).
    for (const Case& test :
         {Case{250, 130, 9, 382, 275}, Case{1, 1, 1, 142, 155}, Case{730, 130, 13, 862, 275},
          Case{719, 479, 24, 742, 515}, Case{850, 10, 7, 862, 155}, Case{100, 600, 31, 142, 755}}) {
        // First case traced: column 250 / 120 = 2 and row 130 / 120 = 1 give key 1·6 + 2 + 1 = 9,
        // with the face at 142 + 2·120 = 382 and 155 + 120 = 275. At 850 column 7 is pulled back
        // to 6, giving key 7; at 730 column 6 is kept, giving key 13.
        SCOPED_TRACE(std::to_string(test.x) + "," + std::to_string(test.y));
        // A fresh panel per case, so no key lit by an earlier case is put out first, and the calls
        // hold just the new lit key.
        KeyPanel fresh(canvas, timers);
        EXPECT_EQ(fresh.LightKey(test.x, test.y, kRangeX, kRangeY), test.key);
        EXPECT_EQ(canvas.Take(), Key("LitFace", test.key, test.faceLeft, test.faceTop, 108));
        EXPECT_EQ(timers.Take(), Calls{kStartLitTimer});
    }
}

TEST_F(KeyPanelFixture, PointWithAZeroCoordinateFindsZeroAndDrawsNothing) {
    // A touch with either coordinate zero returns 0 without drawing and without any timer call.
    for (const auto& [x, y] : {std::pair{0, 200}, std::pair{200, 0}, std::pair{0, 0}}) {
        EXPECT_EQ(Light(x, y), 0);
    }
    EXPECT_EQ(canvas.calls, Calls{});
    EXPECT_EQ(timers.calls, Calls{});
}

TEST_F(KeyPanelFixture, GridOrPanelRangeWithoutRoomForAKeyFindsNoKeyAndDrawsNothing) {
    struct Case {
        KeyCounts counts;
        std::int32_t rangeX;
        std::int32_t rangeY;
        std::int32_t x;
        std::int32_t y;
    };
    // Zero or negative counts, a range too small or negative to give a key a unit (5 over 6
    // columns is 0), negative coordinates and values at the edges of int all return kNoKey with no
    // drawing and no timer call.
    for (const Case& test :
         {Case{{0, 4}, 800, 480, 250, 130}, Case{{6, 0}, 800, 480, 250, 130},
          Case{{-1, 4}, 800, 480, 250, 130}, Case{{6, -3}, 800, 480, 250, 130}, Case{{6, 4}, 0, 0, 250, 130},
          Case{{6, 4}, 5, 480, 250, 130}, Case{{6, 4}, -800, 480, 250, 130},
          Case{{6, 4}, 800, 480, -250, 130}, Case{{6, 4}, 800, 480, 250, INT_MIN},
          Case{{1, 1}, 1, 1, INT_MAX, 1}, Case{{INT_MAX, 1}, INT_MAX, 1, 1, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(test.counts.columns) + "x" + std::to_string(test.counts.rows) + " on " +
                     std::to_string(test.rangeX) + "x" + std::to_string(test.rangeY) + " at " +
                     std::to_string(test.x) + "," + std::to_string(test.y));
        // SetCounts changes the grid that the next touch is found in.
        panel.SetCounts(test.counts);
        EXPECT_EQ(panel.LightKey(test.x, test.y, test.rangeX, test.rangeY), ScreenFunctions::kNoKey);
        EXPECT_EQ(canvas.Take(), Calls{});
        EXPECT_EQ(timers.Take(), Calls{});
    }
}

TEST_F(KeyPanelFixture, KeyFarOutsideAnyWindowKeepsItsNumberButIsNotDrawn) {
    // Column 16666 is past the grid, so it is pulled back to 16665.
    EXPECT_EQ(Light(2'000'000, 1), 16666);
    // The key lies past any window, so nothing is drawn, and the timer is stopped rather than
    // started because no key is lit.
    EXPECT_EQ(canvas.calls, Calls{});
    EXPECT_EQ(timers.calls, Calls{kStopLitTimer});
}

TEST_F(KeyPanelFixture, LitKeyIsDrawnNormalAgainOnlyWhenItsTimerFires) {
    EXPECT_EQ(Light(250, 130), 9);
    // The cycle's second call, with no point, leaves the lit key alone.
    EXPECT_EQ(Light(0, 0), 0);
    EXPECT_EQ(canvas.Take(), Key("LitFace", 9, 382, 275, 108));
    EXPECT_EQ(timers.Take(), Calls{kStartLitTimer});

    // The panel reacts only to its own timer id and ignores any other.
    panel.OnTimer(KeyPanel::kLitKeyTimer - 1);
    EXPECT_EQ(canvas.calls, Calls{}) << "another function's timer";

    // The lit key's own timer redraws its normal face and stops the timer, so the timer fires once
    // per lighting.
    panel.OnTimer(KeyPanel::kLitKeyTimer);
    EXPECT_EQ(canvas.Take(), Key("Face", 9, 382, 275, 108));
    EXPECT_EQ(timers.Take(), Calls{kStopLitTimer});

    panel.OnTimer(KeyPanel::kLitKeyTimer);
    EXPECT_EQ(canvas.calls, Calls{}) << "a late tick finds no lit key";
}

TEST_F(KeyPanelFixture, SecondKeyLitMeanwhilePutsTheFirstOutAndRestartsTheTimer) {
    Light(250, 130);
    canvas.Take();
    timers.Take();

    // Lighting key 13 while 9 is lit first redraws 9's normal face; the timer is started again
    // without a stop.
    EXPECT_EQ(Light(730, 130), 13);
    EXPECT_EQ(canvas.Take(), Joined({Key("Face", 9, 382, 275, 108), Key("LitFace", 13, 862, 275, 108)}));
    EXPECT_EQ(timers.Take(), Calls{kStartLitTimer});

    panel.OnTimer(KeyPanel::kLitKeyTimer);
    // The tick now puts out only the newer key.
    EXPECT_EQ(canvas.Take(), Key("Face", 13, 862, 275, 108));
}

TEST_F(KeyPanelFixture, GridIsDrawnRowByRowOnThePitchTheTouchesFindKeysOn) {
    panel.SetCounts({3, 2});
    // 800 / 3 = 266 and 480 / 2 = 240: keys of 240 units, faces of 216 pixels.
    panel.DrawKeys(kRangeX, kRangeY, 2000, 2000);
    const Calls grid =
        Joined({Key("Face", 1, 142, 155, 216), Key("Face", 2, 382, 155, 216), Key("Face", 3, 622, 155, 216),
                Key("Face", 4, 142, 395, 216), Key("Face", 5, 382, 395, 216), Key("Face", 6, 622, 395, 216)});
    EXPECT_EQ(canvas.Take(), grid);

    // Touches use the same pitch: 500 / 240 = 2 and 300 / 240 = 1 give key 1·3 + 2 + 1 = 6.
    EXPECT_EQ(Light(500, 300), 6);
    const Calls lit = canvas.Take();
    // Only the face and its label: the lit key is drawn over the grid without the grid being
    // redrawn.
    ASSERT_EQ(lit.size(), 2u);
    EXPECT_EQ(lit, Key("LitFace", 6, 622, 395, 216)) << "the lit key covers the grid's face of that key";
}

TEST_F(KeyPanelFixture, GridWithoutAPanelRangeTakesThe110PixelPitchAndStopsAtTheWindowEdge) {
    panel.SetCounts({6, 4});
    // A 500 × 300 window has room for the faces starting at x 142, 252, 362, 472 and y 155, 265.
    panel.DrawKeys(0, 0, 500, 300);
    // Faces of 99 on the 110-pixel pitch keep the same nine-tenths as 108 on 120 and 216 on 240;
    // keys that would start past the window's edge are left out.
    EXPECT_EQ(canvas.Take(), Joined({Key("Face", 1, 142, 155, 99), Key("Face", 2, 252, 155, 99),
                                     Key("Face", 3, 362, 155, 99), Key("Face", 4, 472, 155, 99),
                                     Key("Face", 7, 142, 265, 99), Key("Face", 8, 252, 265, 99),
                                     Key("Face", 9, 362, 265, 99), Key("Face", 10, 472, 265, 99)}));
}

TEST_F(KeyPanelFixture, GridWithoutKeysDrawsNothingAndHugeGridsOnlyTheirWindowsWorth) {
    panel.SetCounts({0, 4});
    // With no columns nothing is drawn, even in a large window.
    panel.DrawKeys(kRangeX, kRangeY, 2000, 2000);
    EXPECT_EQ(canvas.Take(), Calls{});

    panel.SetCounts({INT_MAX, INT_MAX});
    // With INT_MAX keys each way and an INT_MAX range, only the one face that starts inside a 143
    // × 156 window is drawn, and it is one pixel wide.
    panel.DrawKeys(INT_MAX, INT_MAX, 143, 156);
    EXPECT_EQ(canvas.Take(), Key("Face", 1, 142, 155, 1));
}

TEST_F(KeyPanelFixture, DrawingTheGridForgetsTheLitKey) {
    Light(250, 130);
    timers.Take();
    // DrawKeys stops the lit-key timer and forgets the key, so a tick after it draws nothing over
    // the fresh grid.
    panel.DrawKeys(kRangeX, kRangeY, 2000, 2000);
    EXPECT_EQ(timers.Take(), Calls{kStopLitTimer});
    canvas.Take();
    panel.OnTimer(KeyPanel::kLitKeyTimer);
    EXPECT_EQ(canvas.calls, Calls{});
}

struct KeySettingsFixture : ::testing::Test {
    // Reads through a new SettingsFile on the same path, so a check sees what the settings file
    // holds, with missing showing an absent key.
    std::string Saved(std::string_view section, std::string_view key) const {
        return SettingsFile(path).GetString(section, key, "missing", 64);
    }

    TempFolder folder;
    std::filesystem::path path = folder / "nimbra.ini";
    SettingsFile settings{path};
};

TEST_F(KeySettingsFixture, FieldChangeSavesTheColumnsInNimbraAndTheRowsInNimtra) {
    // Making the view fills the column field while the row field is still empty.
    EXPECT_EQ(ChangeKeyCountFields(settings, "6", ""), (KeyCounts{6, 0}));
    // Columns go to ButtonColumn in kNimbraSection and rows to ButtonRow in kNimtraSection; an
    // empty row field is saved as 0.
    EXPECT_EQ(Saved(kNimbraSection, "ButtonColumn"), "6");
    EXPECT_EQ(Saved(kNimtraSection, "ButtonRow"), "0");
    EXPECT_EQ(ChangeKeyCountFields(settings, "6", "4"), (KeyCounts{6, 4}));
    EXPECT_EQ(Saved(kNimtraSection, "ButtonRow"), "4");

    // Spaces around a number are ignored.
    EXPECT_EQ(ChangeKeyCountFields(settings, " 8 ", "5"), (KeyCounts{8, 5}));
    EXPECT_EQ(Saved(kNimbraSection, "ButtonColumn"), "8");
    EXPECT_EQ(Saved(kNimtraSection, "ButtonRow"), "5");
    // The row count is never written to kNimbraSection.
    EXPECT_EQ(Saved(kNimbraSection, "ButtonRow"), "missing");
    // The typed row count does not come back: the Button box reads NIMBRA's.
    EXPECT_EQ(ChooseKeyPanel(settings), (KeyCounts{8, 4}));

    // Text that is not a number gives 0, while a negative number is kept and saved as typed.
    EXPECT_EQ(ChangeKeyCountFields(settings, "x", "-2"), (KeyCounts{0, -2}));
    EXPECT_EQ(Saved(kNimbraSection, "ButtonColumn"), "0");
    EXPECT_EQ(Saved(kNimtraSection, "ButtonRow"), "-2");
}

TEST_F(KeySettingsFixture, ButtonBoxMakesButtonTheSavedFunctionAndReadsTheCountsFromNimbra) {
    settings.WriteString(kNimbraSection, "Draw", "1");
    settings.WriteString(kNimbraSection, "Gesture", "1");
    // With nothing saved, the counts fall back to 6 × 4, and choosing the panel saves Button as 1
    // and Draw, Picture and Gesture as 0.
    EXPECT_EQ(ChooseKeyPanel(settings), (KeyCounts{6, 4}));
    for (const auto& [key, value] : {std::pair{"Button", "1"}, std::pair{"Draw", "0"},
                                     std::pair{"Picture", "0"}, std::pair{"Gesture", "0"}}) {
        EXPECT_EQ(Saved(kNimbraSection, key), value) << key;
    }

    settings.WriteString(kNimbraSection, "ButtonColumn", "3");
    settings.WriteString(kNimbraSection, "ButtonRow", "2");
    settings.WriteString(kNimtraSection, "ButtonRow", "9");
    // Both counts now come from kNimbraSection, and the 9 saved in kNimtraSection is ignored.
    EXPECT_EQ(ChooseKeyPanel(settings), (KeyCounts{3, 2}));
}

TEST(KeyPanelShowKeys, ButtonClickSetsTheStateClearsTheDrawingAreaAndDrawsTheGrid) {
    AcquisitionState state;
    KeyCanvas canvas;
    ScreenFunctions functions;
    RecordingHistory history;
    // ScreenCycles draws on the same KeyCanvas as the panel, so the clear and the grid land in one
    // call list.
    ScreenCycles cycles{{state, canvas, functions, history}};
    // The size fields give the 800 × 480 canvas that the cleared area below is measured from.
    cycles.SetSizeFields("800", "480");
    KeyTimers timers;
    KeyPanel panel(canvas, timers);
    // A key is lit first so the end of the test can check that ShowKeys forgets it.
    panel.LightKey(250, 130, 800, 480);
    canvas.Take();

    panel.ShowKeys(cycles, {3, 2}, 800, 480);
    // The state text is the function's name followed by a space.
    EXPECT_EQ(cycles.Record().state, "Button ");
    EXPECT_EQ(cycles.Choices().function, ScreenFunction::Button);
    EXPECT_EQ(panel.Counts(), (KeyCounts{3, 2}));
    // The 800 × 480 canvas makes a 980 × 730 window, cleared from the canvas's corner to 10 pixels
    // inside its right edge and 35 above its bottom.
    EXPECT_EQ(canvas.Take(), Joined({Calls{"Fill 127 140 970 695"}, Key("Face", 1, 142, 155, 216),
                                     Key("Face", 2, 382, 155, 216), Key("Face", 3, 622, 155, 216),
                                     Key("Face", 4, 142, 395, 216), Key("Face", 5, 382, 395, 216),
                                     Key("Face", 6, 622, 395, 216)}));
    panel.OnTimer(KeyPanel::kLitKeyTimer);
    EXPECT_EQ(canvas.calls, Calls{}) << "the key lit before the click is not drawn over the new grid";
}

}  // namespace
