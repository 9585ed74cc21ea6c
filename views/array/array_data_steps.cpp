#include <algorithm>
#include <cstddef>

#include "views/array/array_analysis.h"
#include "views/array/cell_capacity.h"
#include "views/array/decimal_text.h"

namespace nimbra {

namespace {

constexpr std::int32_t kNoFrameMin = 65535;
constexpr std::size_t kReplyBufferBytes = 3000;
constexpr std::string_view kReplyEnd = "#OK";

// While PEAK or JITTER is on, the Min and Max boxes show that mode's figures instead of the frame's.
void ShowFrameRange(ArrayFigures& figures, bool modeOwnsBoxes, std::int32_t frameMin, std::int32_t frameMax) {
    if (modeOwnsBoxes) return;
    AssignDecimal(figures.minText, frameMin);
    AssignDecimal(figures.maxText, frameMax);
}

void AppendTouchPoints(std::string& text, const TouchReport& touch) {
    const int points = std::clamp<int>(touch.numPoints, 0, kMaxTouchPoints);
    for (int at = 0; at < points; ++at) {
        const TouchPoint& point = touch.points[static_cast<std::size_t>(at)];
        text += '(';
        AppendDecimal(text, point.x);
        text += ", ";
        AppendDecimal(text, point.y);
        text += ", ";
        AppendDecimal(text, point.z);
        text += "),";
    }
}

void AssignGeometryText(std::string& text, const ArrayGeometry& geometry) {
    text.assign("W=");
    AppendDecimal(text, geometry.arrayColumns);
    text += ",H=";
    AppendDecimal(text, geometry.arrayRows);
    text += ",P(";
    AppendDecimal(text, geometry.arrayColumnOffset);
    text += ',';
    AppendDecimal(text, geometry.arrayRowOffset);
    text += ")-W(";
    AppendDecimal(text, geometry.arrayWindowColumns);
    text += ',';
    AppendDecimal(text, geometry.arrayWindowRows);
    text += ");";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value's characters read as far as they are hexadecimal digits; none reads 0.
std::int32_t HexValue(std::string_view characters) {
    std::int32_t value = 0;
    for (const char c : characters) {
        const int digit = HexDigit(c);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

void ArrayAnalysis::ReadRawFrame(const AcquisitionState& state) {
    TouchReport touch;
    state.Read([&](const AcquisitionData& data) {
        values_ = data.rawArray;
        geometry_ = data.geometry;
        touch = data.currentTouch;
        newestInput_ = data.newestInput;
    });
    laidOutByLastRead_ = false;

    frameMin_ = kNoFrameMin;
    std::int32_t max = 0;
    // Samples of other widths are not values this view understands: the frame has no range then.
    if (geometry_.arraySampleWidth == 1 || geometry_.arraySampleWidth == 2) {
        const auto cells = static_cast<std::size_t>(columns_ * rows_);
        for (std::size_t i = 0; i < cells; ++i) {
            max = std::max(max, values_[i]);
            frameMin_ = std::min(frameMin_, values_[i]);
        }
    }

    figures_.infoText.clear();
    AppendTouchPoints(figures_.infoText, touch);

    if (geometry_.arrayColumns != columns_ || geometry_.arrayRows != rows_) {
        // A size no grid can have keeps the present grid; the text still shows the user what arrived.
        if (FitsCellArrays(geometry_.arrayColumns, geometry_.arrayRows)) {
            columns_ = geometry_.arrayColumns;
            rows_ = geometry_.arrayRows;
            LayoutGrid();
            laidOutByLastRead_ = true;
        }
        AssignGeometryText(figures_.infoText, geometry_);
    }

    ShowFrameRange(figures_, peakMode_ || jitterMode_, frameMin_, max);
    frameMax_ = max;
}

void ArrayAnalysis::ReadReplyFrame(std::string_view replyText, bool sixteenBit, const ArrayGeometry& geometry,
                                   ConsoleOutput& console, InputClock::time_point arrived) {
    geometry_ = geometry;
    newestInput_ = arrived;
    frameMin_ = kNoFrameMin;
    std::int32_t max = 0;
    std::array<char, kReplyBufferBytes> buffer{};

    // The reply is text: it ends at its first NUL, and an empty one means the board has not answered.
    replyText = replyText.substr(0, replyText.find('\0'));
    if (replyText.empty()) return;
    // The board's status characters come first: three behind a '$', two otherwise. The buffer keeps
    // its last bytes zero, so the data always ends inside it.
    const std::size_t skipped = replyText.front() == '$' ? 3 : 2;
    const std::string_view data =
        replyText.substr(std::min(skipped, replyText.size()), kReplyBufferBytes - skipped);
    std::copy(data.begin(), data.end(), buffer.begin());

    std::array<char, kReplyBufferBytes + 1> line;
    std::copy(data.begin(), data.end(), line.begin());
    line[data.size()] = '\n';
    console.Console(std::string_view(line.data(), data.size() + 1));

    const std::string_view characters(buffer.data(), buffer.size());
    const std::size_t width = sixteenBit ? 4 : 2;
    const std::size_t valueCharacters = static_cast<std::size_t>(columns_ * rows_) * width;
    std::size_t cell = 0;
    // Values whose characters would lie beyond the buffer are not read: those cells keep their values.
    for (std::size_t at = 0; at < valueCharacters && at + width <= characters.size(); at += width, ++cell) {
        if (characters.substr(at, kReplyEnd.size()) == kReplyEnd) return;
        const std::int32_t value = HexValue(characters.substr(at, width));
        values_[cell] = value;
        max = std::max(max, value);
        frameMin_ = std::min(frameMin_, value);
    }

    ShowFrameRange(figures_, peakMode_ || jitterMode_, frameMin_, max);
    frameMax_ = max;
}

}  // namespace nimbra
