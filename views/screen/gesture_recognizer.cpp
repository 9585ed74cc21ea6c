#include "views/screen/gesture_recognizer.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "views/screen/gesture_codes.h"

namespace nimbra {
namespace {

// The last recorded direction goes at the index of the count, so the count stops one short of the
// sequence's end.
constexpr int kRecordLimit = static_cast<int>(std::tuple_size_v<GestureSequence>) - 1;

// The entry codes follow the finger count: ENTER-1st, ENTER-2nd, ENTER-3rd for one to three fingers.
constexpr int EntryCode(int touchCount) {
    return gesture::kLeavePointer + touchCount;
}

bool IsEntryCode(int code) {
    return code >= gesture::kEnterFirst && code <= gesture::kEnterThird;
}

}  // namespace

GestureRecognizer::GestureRecognizer(GestureSources sources) : sources_(std::move(sources)) {}

void GestureRecognizer::StartGesture(std::int32_t windowX, std::int32_t windowY) {
    anchorX_ = windowX;
    anchorY_ = windowY;
    sumX_ = 0;
    sumY_ = 0;
    gesture_.fill(gesture::kNone);
    gesture_[0] = gesture::kEnterFirst;
    ShowGesture();
    lastHorizontal_ = 0;
    lastVertical_ = 0;
    recordedCount_ = 0;
    sources_.timers.StartTimer(kTrackTimer, kTrackIntervalMs);
}

void GestureRecognizer::GestureEntry(int touchCount) {
    const int current = gesture_[0];
    if (IsEntryCode(current) && touchCount >= 1 && touchCount <= 3 && EntryCode(touchCount) != current) {
        gesture_[0] = EntryCode(touchCount);
        ShowGesture();
    }
    if (touchCount > 1) {
        // Several fingers make no stroke and no tap: what one finger recorded before does not count.
        lastHorizontal_ = 0;
        lastVertical_ = 0;
        recordedCount_ = 0;
        tapCount_ = 0;
    }
}

void GestureRecognizer::GestureRelease() {
    sources_.timers.StopTimer(kTrackTimer);
    if (recordedCount_ == 0) {
        if (gesture_[0] == gesture::kEnterFirst) {
            // One finger went down and up without moving: a tap, perhaps the second of a double tap.
            // Whether it was one is decided when no new tap follows within the tap timer's period.
            if (tapCount_ >= 1) {
                tapCount_ = 2;
                secondTapX_ = sources_.finger0.lastX;
                secondTapY_ = sources_.finger0.lastY;
            } else {
                tapCount_ = 1;
                firstTapX_ = sources_.finger0.lastX;
                firstTapY_ = sources_.finger0.lastY;
            }
            gesture_[0] = gesture::kLeavePointer;
            sources_.timers.StartTimer(kTapTimer, kTapIntervalMs);
        } else {
            gesture_[0] = gesture::kNone;
            tapCount_ = 0;
        }
    } else {
        sources_.timers.StartTimer(kNoneTimer, kNoneIntervalMs);
    }
    ShowGesture();
}

void GestureRecognizer::BinaryGestureStep(int touchCount, std::string& event, std::string& state) {
    if (loggedGesture_ == gesture::kNone) loggedGesture_ = gesture::kEnterFirst;
    event = GestureName();
    state = "Gesture";
    GestureEntry(touchCount);
    event = GestureName();
    sources_.timers.StartTimer(kTrackTimer, kTrackIntervalMs);
}

void GestureRecognizer::OnTimer(int id) {
    switch (id) {
        case kTrackTimer:
            TrackGesture();
            break;
        case kTapTimer:
            DecideTap();
            break;
        case kNoneTimer:
            ReturnToNone();
            break;
        default:
            break;
    }
}

void GestureRecognizer::TrackGesture() {
    const FingerStroke& finger = sources_.finger0;
    // Without a drawn position (binary mode draws none, and a cycle may forget it) there is no movement
    // to follow; measuring from position 0 would record a stroke the finger never made.
    if (finger.lastX == 0 || finger.lastY == 0) return;
    if (recordedCount_ >= kRecordLimit) return;
    if (gesture_[0] == gesture::kEnterSecond || gesture_[0] == gesture::kEnterThird) return;

    const std::int64_t dx = std::int64_t{anchorX_} - finger.lastX;
    const std::int64_t dy = std::int64_t{anchorY_} - finger.lastY;
    if (std::llabs(dx) > std::llabs(dy)) {
        if (CountStep(dx, sumX_, lastHorizontal_, gesture::kLeft, gesture::kRight)) anchorX_ = finger.lastX;
    } else {
        if (CountStep(dy, sumY_, lastVertical_, gesture::kUp, gesture::kDown)) anchorY_ = finger.lastY;
    }
}

bool GestureRecognizer::CountStep(std::int64_t step, std::int64_t& sum, int& lastDirection, int shrinking,
                                  int growing) {
    // Small steps leave the anchor where it is, so that slow movement adds up instead of vanishing.
    if (std::llabs(step) <= kStepThreshold) return false;
    sum += step;
    if (std::llabs(sum) > kDirectionThreshold) {
        const int direction = sum > 0 ? shrinking : growing;
        if (recordedCount_ == 0 || direction != lastDirection) {
            gesture_[static_cast<std::size_t>(recordedCount_)] = direction;
            ++recordedCount_;
            lastDirection = direction;
        }
        sum = 0;
    }
    return true;
}

void GestureRecognizer::DecideTap() {
    if (FingerDown()) return;
    gesture_[0] = gesture::kClick;
    if (tapCount_ == 2 && std::llabs(std::int64_t{firstTapX_} - secondTapX_) < kDoubleTapDistance &&
        std::llabs(std::int64_t{firstTapY_} - secondTapY_) < kDoubleTapDistance) {
        gesture_[0] = gesture::kDoubleClick;
    }
    ShowGesture();
    tapCount_ = 0;
    sources_.timers.StopTimer(kTapTimer);
    sources_.timers.StartTimer(kNoneTimer, kNoneIntervalMs);
}

void GestureRecognizer::ReturnToNone() {
    if (FingerDown()) return;
    gesture_[0] = gesture::kNone;
    recordedCount_ = 0;
    ShowGesture();
    tapCount_ = 0;
    sources_.timers.StopTimer(kNoneTimer);
}

bool GestureRecognizer::FingerDown() const {
    return sources_.state.Read([](const AcquisitionData& data) { return data.currentTouch.numPoints != 0; });
}

void GestureRecognizer::ShowGesture() {
    const int code = ClassifyGesture(gesture_, recordedCount_);
    Log(code);
    sources_.canvas.Picture(TouchCanvas::kGesturePictures + code, 0, 0, kPictureWidth, kPictureHeight,
                            kFrameX, kFrameY, kFrameWidth, kFrameHeight);
}

void GestureRecognizer::Log(int code) {
    if (code == loggedGesture_ || !sources_.historyOn || !sources_.historyOn()) return;
    loggedGesture_ = code;
    sources_.history.AddRecord({sources_.timeText(), "", "", "", std::string(gesture::Name(code)), ""});
}

void GestureRecognizer::Reset() {
    gesture_.fill(gesture::kNone);
    lastHorizontal_ = 0;
    lastVertical_ = 0;
    recordedCount_ = 0;
    tapCount_ = 0;
    sources_.timers.StopTimer(kTrackTimer);
}

std::string GestureRecognizer::GestureName() const {
    // With nothing logged, the touch at hand is the first thing to log, and a touch starts with its entry.
    if (loggedGesture_ == gesture::kNone) return std::string(gesture::Name(gesture::kEnterFirst));
    return std::string(gesture::Name(loggedGesture_));
}

}  // namespace nimbra
