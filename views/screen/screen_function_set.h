#pragma once

#include <memory>

#include "link/acquisition_state.h"
#include "views/screen/function_timers.h"
#include "views/screen/gesture_recognizer.h"
#include "views/screen/history_record.h"
#include "views/screen/key_panel.h"
#include "views/screen/picture_viewer.h"
#include "views/screen/screen_cycles.h"
#include "views/screen/screen_functions.h"

namespace nimbra {

// The key panel, the gesture recognizer and the picture viewer behind the hooks of the screen view's
// cycles. Everything here runs under the screen updater's lock: the hooks from the cycles, the rest
// from the window through the updater's Change().
class ScreenFunctionSet final : public ScreenFunctions {
  public:
    ScreenFunctionSet(const AcquisitionState& state, TouchCanvas& canvas, FunctionTimers& timers,
                      HistorySink& history);

    // Binds the functions to the cycles they serve, whose drawing keeps finger 0's position and whose
    // choices say whether the History is on. Before any cycle or timer runs.
    void Attach(ScreenCycles& cycles);

    int LightKey(std::int32_t x, std::int32_t y) override;
    void GestureEntry(int touchCount) override;
    void GestureRelease() override;
    std::string GestureName() const override;
    void StartGesture(std::int32_t windowX, std::int32_t windowY) override;
    void BinaryGestureStep(int touchCount, std::string& event, std::string& state) override;
    void PictureNoTouch() override;
    void PinchStart(int touchCount, PanelPoint p0, PanelPoint p1) override;
    void PictureStep(int touchCount, PanelPoint p0, PanelPoint p1) override;
    bool TakeZoomBarMoved() override;

    // A numbered window timer fired.
    void OnTimer(int id, ScreenCycles& cycles);

    // The function boxes: what each does once the window has set its boxes and settings. Every switch
    // first stops what the functions left running, so that no timer or lit key outlives its function.
    void ChooseDraw();
    void ChooseButton(ScreenCycles& cycles, KeyCounts counts);
    void ChooseGesture(ScreenCycles& cycles);
    void ChoosePicture(ScreenCycles& cycles);
    // Fingers, gesture and picture list back to their start: the picture list holds the built-in
    // picture only.
    void ResetTouchState(ScreenCycles& cycles);
    // The player moved to another frame: the cycles redraw from it, and a gesture under way, made of
    // the frames left behind, is dropped. The picture viewer's zoom and position stay: they come from
    // pinches timed by the window's clock, not from the frames.
    void ReplaySought(ScreenCycles& cycles);

    KeyPanel& Keys() { return keys_; }
    PictureViewer& Pictures() { return pictures_; }

  private:
    void StopAll();
    std::pair<std::int32_t, std::int32_t> ScreenSize() const;

    const AcquisitionState& state_;
    TouchCanvas& canvas_;
    FunctionTimers& timers_;
    HistorySink& history_;
    ScreenCycles* cycles_ = nullptr;
    KeyPanel keys_;
    PictureViewer pictures_;
    ZoomBar takenZoomBar_;
    std::unique_ptr<GestureRecognizer> gestures_;
};

}  // namespace nimbra
