#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/settings_file.h"
#include "views/screen/function_timers.h"
#include "views/screen/screen_cycles.h"
#include "views/screen/screen_functions.h"
#include "views/screen/touch_canvas.h"

namespace nimbra {

// The size of the key grid; keys are numbered from 1, row by row.
struct KeyCounts {
    std::int32_t columns = 6;
    std::int32_t rows = 4;
    friend bool operator==(const KeyCounts&, const KeyCounts&) = default;
};

// The column or the row field changed: both texts read as signed numbers (empty or invalid text reads
// 0). ButtonColumn is saved in NIMBRA but ButtonRow in NIMTRA, where nothing reads it: a typed row count
// lasts only until the view is made again. The window fills the column field first, so making the view
// saves its still empty row field as 0.
KeyCounts ChangeKeyCountFields(SettingsFile& settings, std::string_view columnText, std::string_view rowText);

// The Button box was clicked: Button becomes the saved function, and the counts come from the NIMBRA
// section (not from the fields).
KeyCounts ChooseKeyPanel(SettingsFile& settings);

// The Button function: a grid of numbered keys on the canvas, and the key under a touch lit for 300 ms.
// A grid with fewer than one column or row, or too small a panel range for a key of one unit, has no
// keys: no key is found and none drawn. Not thread-safe by itself: every call comes through the updater,
// the lit key's timer included.
class KeyPanel {
  public:
    static constexpr int kLitKeyTimer = 9;
    static constexpr int kLitKeyMs = 300;
    // The pitch of the grid while the panel range is unknown, so the keys are shown all the same.
    static constexpr std::int32_t kFallbackPitch = 110;
    static constexpr Rgb kLabelColour{0, 0, 0};

    KeyPanel(TouchCanvas& canvas, FunctionTimers& timers);

    KeyCounts Counts() const { return counts_; }
    // Later touches find their keys on this grid; what is drawn stays as it is.
    void SetCounts(KeyCounts counts) { counts_ = counts; }

    // The side of a key in panel units, which is also its pitch in window pixels: the smaller of the
    // panel range's share per column and per row. Nothing when the grid or the range holds no key.
    std::optional<std::int32_t> KeySize(std::int32_t screenSizeX, std::int32_t screenSizeY) const;

    // The number of the key under the panel point (x, y), lit until its timer fires 300 ms later; a key
    // lit before is put out at once. A point with a zero coordinate finds 0 and lights nothing; a point
    // beyond the grid still finds the number it would have. ScreenFunctions::kNoKey when there is no key
    // (no grid, a negative coordinate, or a number too large for an int).
    int LightKey(std::int32_t x, std::int32_t y, std::int32_t screenSizeX, std::int32_t screenSizeY);
    // A window timer fired; the lit key's puts it out.
    void OnTimer(int id);
    // The canvas was painted over: the lit key is forgotten, so its timer draws nothing on what is there
    // now.
    void ForgetLitKey();

    // Draws every key that starts inside the window, normal, on the pitch LightKey uses for the panel
    // range (kFallbackPitch while that is unknown).
    void DrawKeys(std::int32_t screenSizeX, std::int32_t screenSizeY, std::int32_t windowWidth,
                  std::int32_t windowHeight);
    // The drawing half of the Button box click, with the counts ChooseKeyPanel read: STATE "Button ", the
    // cycles' function, the counts, the cleared drawing area and the grid.
    void ShowKeys(ScreenCycles& cycles, KeyCounts counts, std::int32_t screenSizeX, std::int32_t screenSizeY);

  private:
    // One key where it is drawn: its face's top-left corner and side, and its label's top-left corner.
    struct KeyPlace {
        int number = 0;
        int faceLeft = 0;
        int faceTop = 0;
        int faceSide = 0;
        int labelX = 0;
        int labelY = 0;
    };

    static std::optional<KeyPlace> PlaceKey(std::int64_t number, std::int64_t column, std::int64_t row,
                                            std::int32_t pitch);
    void DrawKey(const KeyPlace& key, bool lit);

    TouchCanvas& canvas_;
    FunctionTimers& timers_;
    KeyCounts counts_;
    std::optional<KeyPlace> litKey_;
};

}  // namespace nimbra
