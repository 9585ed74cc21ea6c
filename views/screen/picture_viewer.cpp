/*
 * Runs the screen view's Picture function. The cycles call PinchStart and then PictureStep each
 * time fingers touch. These drive a state machine through Idle, waiting for one or two fingers,
 * Swiping and Pinching, and the hold timers reported through OnTimer settle which gesture begins.
 * A swipe adds up movement into steps that move the current index. A pinch stores both points, and
 * each periodic zoom step compares their distance with the start distance, scales pinchBase_ into
 * shown_ and redraws. InsertPicture, DeletePicture and ResetTouchState keep pictures_ packed from
 * slot 0, where the built-in picture lives, and never leave pictureCount_ below 1.
 */
#include "views/screen/picture_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "views/screen/screen_cycles.h"

namespace nimbra {
namespace {

namespace layout = picture_layout;

// Movement of more than this many pixels in one sense counts as one swipe step; four steps in a row
// turn the page.
constexpr std::int64_t kSwipeThreshold = 5;
constexpr int kSwipeStep = 10;
constexpr int kStepsPerPage = 30;

constexpr int kZoomBarRange = 100;
// A shown side never grows past this, whatever rate two far-apart fingers give: the drawing clamps a
// zoomed picture to twice its own size anyway, and every sum of the drawing stays within 32 bits.
constexpr double kMaxShownSide = 1 << 20;

constexpr std::string_view kRateMark = " [ZOOM RATE: ";

// The differences are taken in 64 bits before squaring, so far-apart coordinates do not overflow
// an int subtraction.
double Distance(PanelPoint a, PanelPoint b) {
    const auto dx = static_cast<double>(std::int64_t{a.x} - b.x);
    const auto dy = static_cast<double>(std::int64_t{a.y} - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Truncates toward zero after clamping: a product of 267.4 shows 267 pixels, and a negative
// product shows 0.
int ToPixels(double side) {
    return static_cast<int>(std::clamp(side, 0.0, kMaxShownSide));
}

// Keeps the bar inside 0..100: a rate of 2.5 gives (2.5 - 1) × 100 = 150, which is drawn as 100.
int BarPosition(double position) {
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(kZoomBarRange)));
}

// The rate goes at the end of the status line; a rate written there before is replaced, so that steps
// without a cycle in between do not make the line grow.
void WriteRate(std::string& statusLine, double rate) {
    const auto mark = statusLine.rfind(kRateMark);
    // The old rate is cut only when the line still ends with ']', so a mark followed by other text
    // stays, e.g. "abc [ZOOM RATE: 1.20]" becomes "abc" before the new rate is appended.
    if (mark != std::string::npos && statusLine.back() == ']') statusLine.erase(mark);
    char text[64];
    // A NaN rate is still written, in printf's nan form.
    std::snprintf(text, sizeof text, "%s%0.2f]", kRateMark.data(), rate);
    statusLine += text;
}

int ClampSide(int side) {
    // A negative size from the caller becomes 0, so the drawing never gets a negative side.
    return std::clamp(side, 0, PictureViewer::kMaxPictureSide);
}

}  // namespace

PictureViewer::PictureViewer(PictureViewerSources sources) : sources_(std::move(sources)) {
    // Both hooks are filled in here, so Log can call them without checking.
    if (!sources_.historyOn) sources_.historyOn = [] { return false; };
    if (!sources_.timeText) sources_.timeText = LocalTimeText;
    pictures_[0] = {kBuiltInSide, kBuiltInSide};
}

PictureSize PictureViewer::PictureSizeAt(int index) const {
    // Slots at or past pictureCount_ read as 0 × 0, as do negative indices.
    if (index < 0 || index >= pictureCount_) return {};
    return pictures_[static_cast<std::size_t>(index)];
}

void PictureViewer::PictureNoTouch() {
    // The size on screen now becomes the base that the next pinch's rates multiply.
    pinchBase_ = shown_;
    LeaveTouch();
    pinchPending_ = true;
}

void PictureViewer::PinchStart(int touchCount, PanelPoint p0, PanelPoint p1) {
    // Only the first two-point cycle after a cycle without touch sets the start distance; later
    // cycles of the same touch keep it.
    if (!pinchPending_ || touchCount != 2) return;
    startDistance_ = Distance(p0, p1);
    // Undoes any zoom drawn since the base was taken, so a rate of 1.0 matches the base size
    // again.
    shown_ = pinchBase_;
    zoomRate_ = 1.0;
    pinchPending_ = false;
}

void PictureViewer::PictureStep(int touchCount, PanelPoint p0, PanelPoint p1) {
    FunctionTimers& timers = sources_.timers;
    // The first cycle with a new finger count only arms a hold timer and returns; later cycles at
    // that count fall through to the switch.
    if (touchCount == 1) {
        zoomBar_.value = 0;
        if (state_ != State::OneFingerWaiting && state_ != State::Swiping) {
            // Stopping the pinch hold keeps a second finger lifted early from starting a pinch.
            timers.StopTimer(kPinchHoldTimer);
            // Fingers lifted one by one after a pinch soon swipe: the second is already on its way up.
            timers.StartTimer(kSwipeHoldTimer, state_ == State::Pinching ? kHoldAfterPinchMs : kHoldMs);
            state_ = State::OneFingerWaiting;
            return;
        }
    } else if (touchCount == 2) {
        if (state_ != State::TwoFingersWaiting && state_ != State::Pinching) {
            state_ = State::TwoFingersWaiting;
            timers.StopTimer(kSwipeHoldTimer);
            timers.StartTimer(kPinchHoldTimer, kHoldMs);
            return;
        }
    } else {
        // Any count other than one or two drops the gesture; the switch then finds Idle and does
        // nothing.
        LeaveTouch();
    }

    switch (state_) {
        case State::OneFingerWaiting:
        case State::TwoFingersWaiting:
            // While a hold timer runs, the origin follows the finger, so a swipe measures only
            // movement made after it starts.
            swipeFrom_ = p0;
            swipeSum_ = rightSteps_ = leftSteps_ = 0;
            break;
        case State::Swiping:
            Swipe(p0);
            break;
        case State::Pinching:
            pinch0_ = p0;
            pinch1_ = p1;
            break;
        case State::Idle:
            break;
    }
}

void PictureViewer::LeaveTouch() {
    zoomBar_.value = 0;
    // An idle viewer returns here, so only a gesture in progress stops the zoom timers.
    if (state_ == State::Idle) return;
    sources_.timers.StopTimer(kZoomDelayTimer);
    sources_.timers.StopTimer(kZoomStepTimer);
    state_ = State::Idle;
    swipeFrom_ = {};
    swipeSum_ = rightSteps_ = leftSteps_ = 0;
}

void PictureViewer::Swipe(PanelPoint p0) {
    // Rightward and downward movement both page forward.
    const std::int64_t sum =
        swipeSum_ + (std::int64_t{p0.x} - swipeFrom_.x) + (std::int64_t{p0.y} - swipeFrom_.y);
    // Leftover 3 plus a move from (100,100) to (102,102) gives 7, which is over 5: one right step,
    // and the leftover is cleared.
    if (sum > kSwipeThreshold) {
        swipeSum_ = 0;
        rightSteps_ += kSwipeStep;
        leftSteps_ = 0;
        // rightSteps_ goes 10, 20, 30, 40; only the fourth step passes 30 and turns the page.
        if (rightSteps_ > kStepsPerPage) {
            rightSteps_ = 0;
            TurnPage(1, "RIGHT");
        }
    } else if (sum < -kSwipeThreshold) {
        swipeSum_ = 0;
        leftSteps_ += kSwipeStep;
        rightSteps_ = 0;
        if (leftSteps_ > kStepsPerPage) {
            leftSteps_ = 0;
            TurnPage(-1, "LEFT");
        }
    } else {
        // The sum lies in -5..5 here, so the cast keeps it exactly.
        swipeSum_ = static_cast<std::int32_t>(sum);
    }
    swipeFrom_ = p0;
}

// The page turn only chooses the picture: the next zoom step shows it with its red frame.
void PictureViewer::TurnPage(int step, const char* event) {
    // pictureCount_ is added before the modulo so going back wraps: with 3 pictures, (0 - 1 + 3) %
    // 3 = 2.
    pictureIndex_ = (pictureIndex_ + step + pictureCount_) % pictureCount_;
    Log(event);
}

void PictureViewer::OnTimer(int id, std::string& statusLine) {
    FunctionTimers& timers = sources_.timers;
    switch (id) {
        case kSwipeHoldTimer:
            // The swipe timer stops itself as well, so it fires only once per hold, and no pinch
            // timer can fire on top of the swipe.
            for (int timer : {kSwipeHoldTimer, kPinchHoldTimer, kZoomDelayTimer, kZoomStepTimer}) {
                timers.StopTimer(timer);
            }
            state_ = State::Swiping;
            break;
        case kPinchHoldTimer:
            timers.StopTimer(kSwipeHoldTimer);
            timers.StopTimer(kPinchHoldTimer);
            state_ = State::Pinching;
            // The pinch timer gives way to a one-shot delay, which in turn starts the periodic
            // step timer; only that last timer zooms.
            timers.StartTimer(kZoomDelayTimer, kZoomDelayMs);
            break;
        case kZoomDelayTimer:
            timers.StopTimer(kZoomDelayTimer);
            timers.StartTimer(kZoomStepTimer, kZoomStepMs);
            break;
        case kZoomStepTimer:
            ZoomStep(statusLine);
            break;
        default:
            break;
    }
}

void PictureViewer::ZoomStep(std::string& statusLine) {
    const double distance = Distance(pinch0_, pinch1_);
    if (startDistance_ > 0.0) {
        // With a start distance of 100 and a distance of 150 now, the rate is 1.5: a 200 × 200
        // base shows 300 × 300 with a red bar at 50.
        zoomRate_ = distance / startDistance_;
    } else if (distance > 0.0) {
        // Two fingers put down on one spot: the pinch starts where they first part, instead of
        // zooming without bound from nothing.
        startDistance_ = distance;
        zoomRate_ = 1.0;
    } else {
        // Both distances are zero: the rate is written but nothing is resized or drawn.
        zoomRate_ = std::numeric_limits<double>::quiet_NaN();
    }
    WriteRate(statusLine, zoomRate_);
    if (std::isnan(zoomRate_)) return;

    shown_ = {ToPixels(pinchBase_.width * zoomRate_), ToPixels(pinchBase_.height * zoomRate_)};
    if (zoomRate_ >= 1.0) {
        zoomBar_ = {BarPosition((zoomRate_ - 1.0) * kZoomBarRange), kZoomInColour};
    } else {
        zoomBar_ = {BarPosition(zoomRate_ * kZoomBarRange), kZoomOutColour};
    }
    // The distance is logged as a whole number, truncated.
    const std::string whole = std::to_string(static_cast<long long>(distance));
    Log(distance > 0.0 ? "ZOOM IN -" + whole : "ZOOM OUT " + whole);
    DrawPicture();
}

void PictureViewer::DrawPicture() {
    TouchCanvas& canvas = sources_.canvas;
    // Picture ids follow the slot, so the window's image for slot i is kViewerPictures + i.
    const PictureSize own = pictures_[static_cast<std::size_t>(pictureIndex_)];
    const bool builtIn = pictureIndex_ == 0;
    const int picture = TouchCanvas::kViewerPictures + pictureIndex_;
    constexpr int left = layout::kViewerLeft;
    constexpr int top = layout::kViewerTop;

    // With an own width of 200 and 240 shown, the offset is 20, so a built-in crop is 160 wide and
    // an inserted crop is 120 wide, each drawn over 200.
    if (shown_.width > own.width) {
        // Zoomed in: a part around the centre fills the picture's own size.
        if (shown_.width >= 2 * own.width) shown_ = {2 * own.width, 2 * own.height};
        const int offsetX = (shown_.width - own.width) / 2;
        const int offsetY = (shown_.height - own.height) / 2;
        // An inserted picture's crop keeps that corner but is four offsets smaller instead of two: it
        // zooms in twice as fast, towards its upper left.
        const int shrink = builtIn ? 2 : 4;
        const int cropWidth = own.width - shrink * offsetX;
        const int cropHeight = own.height - shrink * offsetY;
        if (cropWidth > 0 && cropHeight > 0) {
            canvas.Picture(picture, offsetX, offsetY, cropWidth, cropHeight, left, top, own.width,
                           own.height);
        }
    } else {
        int x = 0;
        int y = 0;
        if (shown_.width < 2) {
            // Zoomed out to nothing: the picture comes back at half the size the pinch began with.
            x = left + own.width / 2 - 2;
            y = top + own.height / 2 - 2;
            shown_ = {pinchBase_.width / 2, pinchBase_.height / 2};
        } else {
            // Centres a smaller picture: an own width of 200 with 100 shown puts x at left + 50.
            x = left + (own.width - shown_.width) / 2;
            y = top + (own.height - shown_.height) / 2;
        }
        // The four bands between the picture and the viewer's edge plus margin are painted over,
        // so a larger earlier drawing does not stay around the smaller one.
        const int right = left + own.width + layout::kViewerMargin;
        const int bottom = top + own.height + layout::kViewerMargin;
        canvas.FillRect(left, top, x + shown_.width, y, layout::kMarginColour);
        canvas.FillRect(left, top, x, y + shown_.height, layout::kMarginColour);
        canvas.FillRect(left, y + shown_.height, right, bottom, layout::kMarginColour);
        canvas.FillRect(x + shown_.width, top, right, bottom, layout::kMarginColour);
        // Only inserted pictures show the drawn position, written over a cleared box.
        if (!builtIn) {
            canvas.FillRect(layout::kPositionLeft, layout::kPositionTop,
                            layout::kPositionLeft + layout::kPositionWidth,
                            layout::kPositionTop + layout::kPositionHeight, layout::kEmptyColour);
            canvas.Text(layout::kPositionLeft, layout::kPositionTop,
                        std::to_string(x) + ", " + std::to_string(y), layout::kMarginColour);
        }
        canvas.Picture(picture, 0, 0, own.width, own.height, x, y, shown_.width, shown_.height);
    }
    DrawStrip();
}

void PictureViewer::DrawStrip() {
    TouchCanvas& canvas = sources_.canvas;
    constexpr int top = layout::kStripTop;
    constexpr int side = layout::kThumbSide;
    constexpr int frame = layout::kThumbFrameWidth;
    // Every slot up to kMaxPictures is repainted, so a thumbnail of a deleted slot never lingers,
    // and exactly the current slot gets the current frame colour.
    for (int slot = 0; slot < kMaxPictures; ++slot) {
        const int left = layout::kStripLeft + layout::kThumbPitch * slot;
        if (slot < pictureCount_) {
            const PictureSize own = pictures_[static_cast<std::size_t>(slot)];
            // Each whole picture is squeezed into one square, whatever its own aspect.
            canvas.Picture(TouchCanvas::kViewerPictures + slot, 0, 0, own.width, own.height, left, top, side,
                           side);
        } else {
            // A slot emptied by Delete Pic looks like one never used.
            canvas.FillRect(left, top, left + side, top + side, layout::kEmptyColour);
        }
        canvas.FrameRect(left - frame, top - frame, left + side + frame, top + side + frame, frame,
                         slot == pictureIndex_ ? layout::kCurrentFrameColour : layout::kOtherFrameColour);
    }
}

void PictureViewer::SwitchOn() {
    // The reset drops the inserted pictures before the strip is drawn, so the strip shows only the
    // built-in one.
    ResetTouchState();
    DrawStrip();
    sources_.canvas.Picture(TouchCanvas::kViewerPictures, 0, 0, kBuiltInSide, kBuiltInSide,
                            layout::kViewerLeft, layout::kViewerTop, kBuiltInSide, kBuiltInSide);
}

PictureInsertion PictureViewer::InsertPicture(int width, int height) {
    // With five pictures the list refuses and nothing changes; otherwise the new picture takes the
    // next slot and becomes current.
    if (pictureCount_ == kMaxPictures) return {std::nullopt, "Image Full!"};
    pictureIndex_ = pictureCount_++;
    pictures_[static_cast<std::size_t>(pictureIndex_)] = {ClampSide(width), ClampSide(height)};
    DrawStrip();
    ShowCurrentAtOwnSize();
    return {pictureIndex_, {}};
}

std::optional<int> PictureViewer::DeletePicture() {
    if (pictureIndex_ == 0) return std::nullopt;
    const int removed = pictureIndex_;
    const auto first = pictures_.begin();
    // Shifts later slots down one: with four pictures, deleting slot 1 moves slots 2 and 3 into 1
    // and 2.
    std::move(first + removed + 1, first + pictureCount_, first + removed);
    --pictureCount_;
    pictures_[static_cast<std::size_t>(pictureCount_)] = {};
    // The index stays on the same slot, which now holds the next picture; deleting the last slot
    // of four leaves index min(3, 2) = 2.
    pictureIndex_ = std::min(removed, pictureCount_ - 1);
    DrawStrip();
    ShowCurrentAtOwnSize();
    return removed;
}

void PictureViewer::ShowCurrentAtOwnSize() {
    TouchCanvas& canvas = sources_.canvas;
    // The erase uses the old shown_ before it is overwritten, so the area of a larger zoomed
    // drawing is cleared too.
    canvas.FillRect(layout::kViewerLeft, layout::kViewerTop,
                    layout::kViewerLeft + shown_.width + layout::kViewerMargin,
                    layout::kViewerTop + shown_.height + layout::kViewerMargin, layout::kMarginColour);
    const PictureSize own = pictures_[static_cast<std::size_t>(pictureIndex_)];
    // Setting both sizes makes the next pinch start from the own size.
    shown_ = pinchBase_ = own;
    canvas.Picture(TouchCanvas::kViewerPictures + pictureIndex_, 0, 0, own.width, own.height,
                   layout::kViewerLeft, layout::kViewerTop, own.width, own.height);
}

void PictureViewer::ResetTouchState() {
    // Every timer of the viewer stops, so that none can wake a swipe or a pinch after the reset.
    for (int timer : {kPinchHoldTimer, kZoomDelayTimer, kZoomStepTimer, kSwipeHoldTimer}) {
        sources_.timers.StopTimer(timer);
    }
    state_ = State::Idle;
    swipeFrom_ = {};
    swipeSum_ = rightSteps_ = leftSteps_ = 0;
    // Slot 0 is left alone, so the built-in picture's size survives.
    std::fill(pictures_.begin() + 1, pictures_.end(), PictureSize{});
    pictureCount_ = 1;
    pictureIndex_ = 0;
}

void PictureViewer::SetOpacity(int position) {
    // A position of 100 becomes 150, and 300 becomes 255.
    opacity_ = std::clamp(position, kMinOpacity, kMaxOpacity);
}

void PictureViewer::Log(const std::string& event) {
    // The hook is asked at every event, so ticking the History box takes effect at the next page
    // turn or zoom step.
    if (!sources_.historyOn()) return;
    HistoryRecord record;
    record.time = sources_.timeText();
    record.event = event;
    sources_.history.AddRecord(record);
}

}  // namespace nimbra
