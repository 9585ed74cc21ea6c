#include "views/screen/screen_cycles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <utility>

namespace nimbra {

namespace {

constexpr std::int32_t kAbsentCoordinate = 0xFFFF;

// The base-16 number at the start of the text's first four characters.
std::int32_t HexNumber(std::string_view digits) {
    std::int32_t value = 0;
    for (const char c : digits.substr(0, 4)) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool Absent(PanelPoint point) {
    return point.x == kAbsentCoordinate && point.y == kAbsentCoordinate;
}

// The bridge reply's payload from `offset` on; the text ends at the payload's end.
std::string_view PayloadAt(std::string_view payload, std::size_t offset) {
    return offset < payload.size() ? payload.substr(offset) : std::string_view{};
}

std::string ChannelFlagsText(unsigned char flags) {
    std::string text;
    for (int channel = 0; channel < 4; ++channel) {
        if (flags & (1u << channel)) text += "CH" + std::to_string(channel) + ",";
    }
    return text;
}

// Whether every history entry is as ClearTouchHistory leaves it: no points, every coordinate -1.
bool HistoryEmptied(const std::array<TouchReport, kTouchHistoryEntries>& history) {
    static const TouchReport emptied = [] {
        TouchReport entry;
        entry.points.fill(TouchPoint{-1, -1, -1});
        return entry;
    }();
    // A report has no padding (it is 62 bytes of fields), so comparing its bytes compares its fields.
    return std::all_of(history.begin(), history.end(), [](const TouchReport& entry) {
        return std::memcmp(&entry, &emptied, sizeof entry) == 0;
    });
}

// Empties the history entries before the latest touch, as the cycles empty them at each release: the
// newest entries back to the release before them stay (a release entry last, when no finger is down).
void KeepLatestTouch(AcquisitionData& data) {
    const int count = std::min(data.historyCount, kTouchHistoryEntries);
    const auto entry = [&](int back) -> TouchReport& {
        const int at = ((data.historyWriteIndex - 1 - back) % kTouchHistoryEntries + kTouchHistoryEntries) %
                       kTouchHistoryEntries;
        return data.touchHistory[static_cast<std::size_t>(at)];
    };
    int back = 0;
    while (back < count && entry(back).numPoints == 0) ++back;
    while (back < count && entry(back).numPoints != 0) ++back;
    // Entries never written (fewer than the ring holds) are emptied too, as the cycles' emptying does.
    for (; back < kTouchHistoryEntries; ++back) {
        TouchReport& old = entry(back);
        old.numPoints = 0;
        old.auxByte = 0;
        old.points.fill(TouchPoint{-1, -1, -1});
    }
}

PanelPoint ToPanelPoint(const TouchPoint& point) {
    return {point.x, point.y};
}

std::string KeyText(int key, const char* none, const char* suffix) {
    return key == ScreenFunctions::kNoKey ? none : " - " + std::to_string(key) + suffix;
}

}  // namespace

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

PanelPoint ParseHexPoint(std::string_view text) {
    return {HexNumber(text), HexNumber(PayloadAt(text, 4))};
}

std::int32_t SizeFieldNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

ScreenCycles::ScreenCycles(ScreenCycleSources sources)
    : sources_(std::move(sources)), drawing_(sources_.canvas, sources_.functions) {}

void ScreenCycles::UpdateFromReply(std::string_view replyText, InputClock::time_point arrived) {
    keyCycle_ = false;
    touching_ = false;
    replyText = replyText.substr(0, replyText.find('\0'));
    if (replyText.empty()) return;
    sources_.canvas.FrameInput(arrived);
    const std::string_view payload = PayloadAt(replyText, replyText.front() == '$' ? 3 : 2);
    const PanelPoint p0 = ParseHexPoint(PayloadAt(payload, 0));
    const PanelPoint p1 = ParseHexPoint(PayloadAt(payload, 8));
    const int present = (Absent(p0) ? 0 : 1) + (Absent(p1) ? 0 : 1);
    touching_ = present != 0;

    // In bridge mode this view is the one that counts the points in the shared report. Writing the
    // same count again would still count as a change of the shared state, and other views repaint
    // for changes.
    const int previousCount =
        sources_.state.Read([](const AcquisitionData& data) { return int{data.currentTouch.numPoints}; });
    if (previousCount != present) {
        sources_.state.Modify([present](AcquisitionData& data) {
            data.currentTouch.numPoints = static_cast<std::int8_t>(present);
        });
    }
    if (choices_.historyOn && previousCount != 0 && present == 0) {
        record_.time = sources_.timeText();
        record_.touchCount = "0";
        record_.x = "0";
        record_.y = "0";
        record_.event = "No Touch";
        sources_.history.AddRecord(record_);
    }

    const auto flags = static_cast<unsigned char>(PayloadAt(payload, 19).empty() ? 0 : payload[19]);
    fields_.status = ChannelFlagsText(flags);
    const ScreenFunction function = choices_.function;
    if (function == ScreenFunction::Gesture) sources_.functions.GestureEntry(present);
    fields_.touchCount = " " + std::to_string(present);

    if (present == 0) {
        if (function == ScreenFunction::Button) {
            sources_.functions.LightKey(0, 0);
        } else if (function == ScreenFunction::Picture) {
            sources_.functions.PictureNoTouch();
        } else if (function == ScreenFunction::Gesture) {
            if (touchSeen_) {
                sources_.functions.GestureRelease();
                touchSeen_ = false;
            }
        } else if (choices_.drawMode == DrawMode::Mouse && touchSeen_) {
            ClearCanvas();
            touchSeen_ = false;
        }
        drawing_.LiftAllFingers();
        return;
    }

    // Another writer of the shared report may have changed the count since this cycle wrote it.
    const int count =
        sources_.state.Read([](const AcquisitionData& data) { return data.currentTouch.numPoints; });
    if (count > kMaxTouchPoints) {
        fields_.status = "Overflow !!";
        return;
    }
    record_.event = function == ScreenFunction::Gesture ? sources_.functions.GestureName() : "Touch";
    touchSeen_ = true;

    std::array<PanelPoint, kMaxTouchPoints> points{};
    std::string coordinates;
    for (int i = 0; i < count; ++i) {
        const PanelPoint point = ParseHexPoint(PayloadAt(payload, 8 * static_cast<std::size_t>(i)));
        // A reply without hexadecimal text reads as a first point at (0, 0): nothing to show.
        if (i == 0 && point == PanelPoint{}) return;
        points[static_cast<std::size_t>(i)] = point;
        const std::string number = std::to_string(i + 1);
        coordinates += "[X" + number + ":" + std::to_string(point.x) + "][Y" + number + ":" +
                       std::to_string(point.y) + "]";
    }

    int drawn = std::max(count, 0);
    if (function != ScreenFunction::Picture) {
        int absent = 0;
        int lastAbsent = -1;
        for (int i = 0; i < drawn; ++i) {
            if (Absent(points[static_cast<std::size_t>(i)])) {
                ++absent;
                lastAbsent = i;
            }
        }
        if (absent == drawn) {
            drawing_.ForgetLastPositions();
            if (choices_.Draws() && choices_.drawMode == DrawMode::Mouse) ClearCanvas();
            return;
        }
        if (lastAbsent >= 0) drawn = lastAbsent;
    }

    if (function == ScreenFunction::Button) {
        const int key = sources_.functions.LightKey(p0.x, p0.y);
        // The key stays lit for 300 ms by itself: the cycle goes on at once, and the updater waits
        // before the next one instead.
        sources_.functions.LightKey(0, 0);
        keyCycle_ = true;
        record_.event += KeyText(key, " - NONE KEY", " KEY");
        fields_.status = coordinates;
    } else if (function == ScreenFunction::Picture) {
        sources_.functions.PinchStart(count, p0, p1);
        fields_.status = coordinates;
        sources_.functions.PictureStep(count, p0, p1);
    } else {
        drawing_.DrawPoints(choices_, std::span(points.data(), static_cast<std::size_t>(drawn)), count);
        fields_.status = coordinates;
    }

    if (choices_.historyOn) {
        record_.time = sources_.timeText();
        record_.touchCount = std::to_string(count);
        record_.x = std::to_string(p0.x);
        record_.y = std::to_string(p0.y);
        for (int i = 1; i < drawn; ++i) {
            record_.x += " ," + std::to_string(points[static_cast<std::size_t>(i)].x);
            record_.y += " ," + std::to_string(points[static_cast<std::size_t>(i)].y);
        }
        sources_.history.AddRecord(record_);
    }
}

void ScreenCycles::UpdateFromFrames() {
    keyCycle_ = false;
    const bool drawsHistory = choices_.Draws();
    InputClock::time_point arrived{};
    const bool historyEmptied = sources_.state.Read([&](const AcquisitionData& data) {
        arrived = data.newestInput;
        frames_.current = data.currentTouch;
        frames_.historyCount = data.historyCount;
        frames_.historyWriteIndex = data.historyWriteIndex;
        frames_.screenSizeX = data.screenSizeX;
        frames_.screenSizeY = data.screenSizeY;
        if (data.currentTouch.numPoints == 0) return HistoryEmptied(data.touchHistory);
        // Only the drawing reads the ring; copying it is the cycle's largest cost.
        if (drawsHistory) frames_.history = data.touchHistory;
        return false;
    });
    sources_.canvas.FrameInput(arrived);
    const int count = frames_.current.numPoints;
    touching_ = count != 0;
    const ScreenFunction function = choices_.function;

    if (count == 0) {
        // Emptying an empty history would still count as a change of the shared state, and other
        // views repaint for changes.
        if (!historyEmptied) sources_.state.ClearTouchHistory();
        if (function == ScreenFunction::Button) {
            sources_.functions.LightKey(0, 0);
        } else if (function == ScreenFunction::Picture) {
            sources_.functions.PictureNoTouch();
        } else if (function == ScreenFunction::Gesture) {
            if (touchSeen_) {
                sources_.functions.GestureRelease();
                touchSeen_ = false;
            }
        } else if (choices_.drawMode == DrawMode::Mouse && touchSeen_) {
            ClearCanvas();
            touchSeen_ = false;
        }
        return;
    }

    const auto shown = static_cast<std::size_t>(std::clamp(count, 0, kMaxTouchPoints));
    const std::span<const TouchPoint> points(frames_.current.points.data(), shown);
    fields_.status.clear();
    for (const TouchPoint& point : points) {
        fields_.status += "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
    }
    fields_.touchCount = std::to_string(count);
    TakePanelRange();
    touchSeen_ = true;

    const PanelPoint p0 = ToPanelPoint(frames_.current.points[0]);
    const PanelPoint p1 = ToPanelPoint(frames_.current.points[1]);
    if (function == ScreenFunction::Draw) {
        record_.state = "Draw";
        record_.event = "Touch";
        drawing_.RenderHistory(choices_, frames_);
    } else if (function == ScreenFunction::Gesture) {
        sources_.functions.BinaryGestureStep(count, record_.event, record_.state);
    } else if (function == ScreenFunction::Button) {
        record_.state = "Button";
        record_.event = "Touch";
        // A negative count (a count byte of 128 or more) names no point to look a key up for.
        int key = ScreenFunctions::kNoKey;
        if (count > 0) {
            key = sources_.functions.LightKey(p0.x, p0.y);
            // The key stays lit for 300 ms by itself: the cycle goes on at once, and the updater waits
            // before the next one instead.
            sources_.functions.LightKey(0, 0);
        }
        keyCycle_ = true;
        record_.event += KeyText(key, " - none key", " key");
    } else {
        record_.state = "Picture";
        record_.event = "Touch";
        sources_.functions.PinchStart(count, p0, p1);
        sources_.functions.PictureStep(count, p0, p1);
    }

    if (choices_.historyOn) {
        record_.time = sources_.timeText();
        record_.touchCount = std::to_string(count);
        record_.x.clear();
        record_.y.clear();
        for (const TouchPoint& point : points) {
            record_.x += " " + std::to_string(point.x) + ",";
            record_.y += " " + std::to_string(point.y) + ",";
        }
        sources_.history.AddRecord(record_);
    }
}

void ScreenCycles::TakePanelRange() {
    // The panel range goes into the X and Y fields, whose change sizes the canvas.
    fields_.sizeX = std::to_string(frames_.screenSizeX);
    fields_.sizeY = std::to_string(frames_.screenSizeY);
    choices_.sizeFieldX = frames_.screenSizeX;
    choices_.sizeFieldY = frames_.screenSizeY;
    drawing_.ResizeCanvas(choices_, frames_.screenSizeX, frames_.screenSizeY);
}

void ScreenCycles::ReplaySought() {
    keyCycle_ = false;
    drawing_.LiftAllFingers();
    sources_.state.Modify([this](AcquisitionData& data) {
        KeepLatestTouch(data);
        frames_.current = data.currentTouch;
        frames_.historyCount = data.historyCount;
        frames_.historyWriteIndex = data.historyWriteIndex;
        frames_.screenSizeX = data.screenSizeX;
        frames_.screenSizeY = data.screenSizeY;
        frames_.history = data.touchHistory;
    });
    touchSeen_ = frames_.current.numPoints != 0;
    if (!choices_.Draws()) return;
    // Without a finger, no cycle sized the canvas since the last touch: it keeps its size, and only
    // what was drawn goes.
    if (touchSeen_)
        TakePanelRange();
    else
        drawing_.ResizeCanvas(choices_, drawing_.CanvasWidth(), drawing_.CanvasHeight());
    // Without a finger this draws what the last touching cycle drew: Dot and Line keep it after the
    // release; Mouse draws nothing for the release entry, as it cleared the canvas at the release.
    drawing_.RenderHistory(choices_, frames_);
}

void ScreenCycles::ResizeCanvas() {
    const auto [sizeX, sizeY] = sources_.state.Read(
        [](const AcquisitionData& data) { return std::pair(data.screenSizeX, data.screenSizeY); });
    drawing_.ResizeCanvas(choices_, sizeX, sizeY);
}

void ScreenCycles::SetSizeFields(std::string xText, std::string yText) {
    choices_.sizeFieldX = SizeFieldNumber(xText);
    choices_.sizeFieldY = SizeFieldNumber(yText);
    fields_.sizeX = std::move(xText);
    fields_.sizeY = std::move(yText);
    ResizeCanvas();
}

}  // namespace nimbra
