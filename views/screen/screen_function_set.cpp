/*
 * Forwards the screen cycles' function hooks to a key panel, a picture viewer and a gesture
 * recognizer, and switches between these functions. The key panel and the picture viewer exist
 * from construction. The gesture recognizer is built only by Attach, because it needs finger 0
 * from the cycles' drawing, so every gesture hook does nothing before then. Choosing any function
 * first runs StopAll, which puts out the lit key and stops the listed timers.
 */
#include "views/screen/screen_function_set.h"

namespace nimbra {

// Until Attach sets cycles_, the picture viewer's historyOn reads false, because the viewer is
// built before any cycles are bound.
ScreenFunctionSet::ScreenFunctionSet(const AcquisitionState& state, TouchCanvas& canvas,
                                     FunctionTimers& timers, HistorySink& history)
    : state_(state),
      canvas_(canvas),
      timers_(timers),
      history_(history),
      keys_(canvas, timers),
      pictures_({.canvas = canvas,
                 .timers = timers,
                 .history = history,
                 .historyOn = [this] { return cycles_ != nullptr && cycles_->Choices().historyOn; },
                 .timeText = {}}) {}

void ScreenFunctionSet::Attach(ScreenCycles& cycles) {
    cycles_ = &cycles;
    // A second Attach replaces the earlier recognizer. Its historyOn relies on cycles_, which is
    // set just above.
    gestures_ = std::make_unique<GestureRecognizer>(
        GestureSources{.canvas = canvas_,
                       .history = history_,
                       .timers = timers_,
                       .state = state_,
                       .finger0 = cycles.Drawing().Fingers()[0],
                       .historyOn = [this] { return cycles_->Choices().historyOn; }});
}

// Both sizes come from one state_.Read call, so the pair reflects a single look at the shared
// state.
std::pair<std::int32_t, std::int32_t> ScreenFunctionSet::ScreenSize() const {
    return state_.Read(
        [](const AcquisitionData& data) { return std::pair(data.screenSizeX, data.screenSizeY); });
}

int ScreenFunctionSet::LightKey(std::int32_t x, std::int32_t y) {
    const auto [width, height] = ScreenSize();
    return keys_.LightKey(x, y, width, height);
}

void ScreenFunctionSet::GestureEntry(int touchCount) {
    if (gestures_) gestures_->GestureEntry(touchCount);
}

void ScreenFunctionSet::GestureRelease() {
    if (gestures_) gestures_->GestureRelease();
}

std::string ScreenFunctionSet::GestureName() const {
    // Before Attach, this falls back to the base's "ENTER-1st".
    return gestures_ ? gestures_->GestureName() : ScreenFunctions::GestureName();
}

void ScreenFunctionSet::StartGesture(std::int32_t windowX, std::int32_t windowY) {
    if (gestures_) gestures_->StartGesture(windowX, windowY);
}

void ScreenFunctionSet::BinaryGestureStep(int touchCount, std::string& event, std::string& state) {
    if (gestures_) gestures_->BinaryGestureStep(touchCount, event, state);
}

void ScreenFunctionSet::PictureNoTouch() {
    pictures_.PictureNoTouch();
}

bool ScreenFunctionSet::TakeZoomBarMoved() {
    const ZoomBar bar = pictures_.ZoomBarState();
    // The bar last reported is kept here, so one move is reported once and a repeat call with no
    // change returns false.
    if (bar == takenZoomBar_) return false;
    takenZoomBar_ = bar;
    return true;
}

void ScreenFunctionSet::PinchStart(int touchCount, PanelPoint p0, PanelPoint p1) {
    pictures_.PinchStart(touchCount, p0, p1);
}

void ScreenFunctionSet::PictureStep(int touchCount, PanelPoint p0, PanelPoint p1) {
    pictures_.PictureStep(touchCount, p0, p1);
}

void ScreenFunctionSet::OnTimer(int id, ScreenCycles& cycles) {
    keys_.OnTimer(id);
    if (gestures_) gestures_->OnTimer(id);
    // Every id goes to each function in turn. The picture viewer gets the cycles' status text by
    // reference to write into.
    pictures_.OnTimer(id, cycles.Fields().status);
}

void ScreenFunctionSet::StopAll() {
    keys_.ForgetLitKey();
    timers_.StopTimer(KeyPanel::kLitKeyTimer);
    // The gesture timers are stopped here even when no recognizer was built yet.
    for (int timer :
         {GestureRecognizer::kTrackTimer, GestureRecognizer::kTapTimer, GestureRecognizer::kNoneTimer,
          PictureViewer::kPinchHoldTimer, PictureViewer::kZoomDelayTimer, PictureViewer::kZoomStepTimer,
          PictureViewer::kSwipeHoldTimer})
        timers_.StopTimer(timer);
}

void ScreenFunctionSet::ResetTouchState(ScreenCycles& cycles) {
    cycles.Drawing().LiftAllFingers();
    pictures_.ResetTouchState();
    if (gestures_) gestures_->Reset();
}

void ScreenFunctionSet::ReplaySought(ScreenCycles& cycles) {
    cycles.ReplaySought();
    if (gestures_) gestures_->Reset();
}

void ScreenFunctionSet::ChooseDraw() {
    StopAll();
}

void ScreenFunctionSet::ChooseButton(ScreenCycles& cycles, KeyCounts counts) {
    StopAll();
    const auto [width, height] = ScreenSize();
    // The key layout uses the shared screen size as read at this moment.
    keys_.ShowKeys(cycles, counts, width, height);
}

void ScreenFunctionSet::ChooseGesture(ScreenCycles& cycles) {
    StopAll();
    cycles.Record().state = "Gesture ";
    ResetTouchState(cycles);
    cycles.Choices().function = ScreenFunction::Gesture;
    cycles.ClearCanvas();
    // The gesture is shown after the canvas is cleared, so the clear does not wipe it.
    if (gestures_) gestures_->ShowGesture();
}

void ScreenFunctionSet::ChoosePicture(ScreenCycles& cycles) {
    StopAll();
    cycles.Record().state = "Picture ";
    cycles.Choices().function = ScreenFunction::Picture;
    cycles.Drawing().LiftAllFingers();
    if (gestures_) gestures_->Reset();
    cycles.ClearCanvas();
    // SwitchOn runs last, after the clear, so anything it draws stays on the canvas.
    pictures_.SwitchOn();
}

}  // namespace nimbra
