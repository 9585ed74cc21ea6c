#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/acquisition_state.h"
#include "views/screen/history_record.h"
#include "views/screen/panel_point.h"
#include "views/screen/screen_choices.h"
#include "views/screen/screen_fields.h"
#include "views/screen/screen_functions.h"
#include "views/screen/touch_canvas.h"
#include "views/screen/touch_drawing.h"

namespace nimbra {

// The local time of day as "%H:%M:%S".
std::string LocalTimeText();

// Eight characters as two 4-digit hexadecimal numbers, x then y. Each number ends at its first
// non-hexadecimal character or at the end of the text; an empty number is 0.
PanelPoint ParseHexPoint(std::string_view text);

// A field's text read as a signed decimal number, blanks around it allowed; 0 when it is empty, holds
// anything else or does not fit.
std::int32_t SizeFieldNumber(std::string_view text);

// What the screen view's cycles read, draw on and report to.
struct ScreenCycleSources {
    AcquisitionState& state;
    TouchCanvas& canvas;
    ScreenFunctions& functions;
    HistorySink& history;
    // The TIME of the records; LocalTimeText unless a test fixes it.
    std::function<std::string()> timeText = LocalTimeText;
};

// One update cycle of the screen view, in either protocol: the point count and coordinates into the
// fields, the points to the active function, a record to the History window. Each cycle copies what it
// needs from the shared state in one look under its lock. Not thread-safe by itself: the updater
// serialises the cycles with the window's handlers.
class ScreenCycles {
  public:
    explicit ScreenCycles(ScreenCycleSources sources);

    // Bridge mode: the points of the last bridge reply. Writes the shared report's point count.
    // `arrived`: when the reply was complete.
    void UpdateFromReply(std::string_view replyText, InputClock::time_point arrived = {});
    // Binary mode: the decoded report and history ring. Empties the shared history while no finger is
    // down.
    void UpdateFromFrames();

    // The player moved to another frame and replaced the shared state with what decoding to it leaves.
    // Playing through, binary-mode cycles would have emptied the history at every release: the entries
    // of touches before the latest one are emptied as they would have been, and the Draw function's
    // canvas is drawn again from what is left, as the last touching cycle drew it. Strokes under way
    // are forgotten.
    void ReplaySought();
    // Sizes the canvas from the choices and the shared panel range, and clears it.
    void ResizeCanvas();
    void ClearCanvas() { drawing_.ClearCanvas(choices_); }
    // The window's X and Y fields changed: keeps their texts and numbers, and sizes the canvas. (A
    // binary-mode cycle writes the panel range into both and sizes the canvas itself; the window shows
    // those texts without calling this again.)
    void SetSizeFields(std::string xText, std::string yText);

    ScreenChoices& Choices() { return choices_; }
    const ScreenChoices& Choices() const { return choices_; }
    ScreenFields& Fields() { return fields_; }
    const ScreenFields& Fields() const { return fields_; }
    // The record the cycles fill; its EVENT and STATE stay until something overwrites them (the
    // drawing mode and function controls set STATE).
    HistoryRecord& Record() { return record_; }
    TouchDrawing& Drawing() { return drawing_; }
    const TouchDrawing& Drawing() const { return drawing_; }
    // A cycle saw a touch, and the release step or the Mouse clear has not run since.
    bool TouchSeen() const { return touchSeen_; }
    // The last cycle looked up a key (Button, a finger down): the key stays lit for 300 ms and the
    // next cycle waits for the key panel's pace.
    bool KeyCycle() const { return keyCycle_; }
    // The last cycle saw a finger down.
    bool Touching() const { return touching_; }

  private:
    // A touching binary-mode cycle: the panel range goes into the X and Y fields and sizes the canvas.
    void TakePanelRange();

    ScreenCycleSources sources_;
    TouchDrawing drawing_;
    ScreenChoices choices_;
    ScreenFields fields_;
    HistoryRecord record_;
    bool touchSeen_ = false;
    bool keyCycle_ = false;
    bool touching_ = false;
    TouchFrames frames_;
};

}  // namespace nimbra
