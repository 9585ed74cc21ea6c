#include "views/screen/key_panel.h"

#include <limits>
#include <string>

#include "settings/settings_location.h"
#include "views/screen/touch_drawing.h"

namespace nimbra {

namespace {

// A key's label stands this far right of and below its face's top-left corner, which stands this far
// right of and below the canvas's corner.
constexpr std::int64_t kLabelInset = 10;
constexpr std::int64_t kGridInset = 15;
// The whole key face picture.
constexpr int kFaceSide = 58;

bool FitsInt(std::int64_t value) {
    return value <= std::numeric_limits<int>::max();
}

}  // namespace

KeyCounts ChangeKeyCountFields(SettingsFile& settings, std::string_view columnText,
                               std::string_view rowText) {
    const KeyCounts counts{SizeFieldNumber(columnText), SizeFieldNumber(rowText)};
    settings.WriteInt(kNimbraSection, "ButtonColumn", counts.columns);
    settings.WriteInt(kNimtraSection, "ButtonRow", counts.rows);
    return counts;
}

KeyCounts ChooseKeyPanel(SettingsFile& settings) {
    settings.WriteString(kNimbraSection, "Button", "1");
    settings.WriteString(kNimbraSection, "Draw", "0");
    settings.WriteString(kNimbraSection, "Picture", "0");
    settings.WriteString(kNimbraSection, "Gesture", "0");
    const KeyCounts defaults;
    return {settings.GetInt(kNimbraSection, "ButtonColumn", defaults.columns),
            settings.GetInt(kNimbraSection, "ButtonRow", defaults.rows)};
}

KeyPanel::KeyPanel(TouchCanvas& canvas, FunctionTimers& timers) : canvas_(canvas), timers_(timers) {}

std::optional<std::int32_t> KeyPanel::KeySize(std::int32_t screenSizeX, std::int32_t screenSizeY) const {
    if (counts_.columns < 1 || counts_.rows < 1) return std::nullopt;
    const std::int32_t columnWidth = screenSizeX / counts_.columns;
    const std::int32_t rowHeight = screenSizeY / counts_.rows;
    const std::int32_t side = columnWidth > rowHeight ? rowHeight : columnWidth;
    if (side < 1) return std::nullopt;
    return side;
}

int KeyPanel::LightKey(std::int32_t x, std::int32_t y, std::int32_t screenSizeX, std::int32_t screenSizeY) {
    if (x == 0 || y == 0) return 0;
    const std::optional<std::int32_t> side = KeySize(screenSizeX, screenSizeY);
    if (x < 0 || y < 0 || !side) return ScreenFunctions::kNoKey;
    std::int64_t column = x / *side;
    const std::int64_t row = y / *side;
    // Only a column past the one just right of the grid is pulled back, and the row not at all: a touch
    // beyond the grid finds the number its place would have.
    if (column > counts_.columns) --column;
    const std::int64_t number = row * counts_.columns + column + 1;
    if (!FitsInt(number)) return ScreenFunctions::kNoKey;

    if (litKey_) DrawKey(*litKey_, false);
    litKey_ = PlaceKey(number, column, row, *side);
    if (litKey_) {
        DrawKey(*litKey_, true);
        timers_.StartTimer(kLitKeyTimer, kLitKeyMs);
    } else {
        timers_.StopTimer(kLitKeyTimer);
    }
    return static_cast<int>(number);
}

void KeyPanel::OnTimer(int id) {
    if (id != kLitKeyTimer) return;
    if (litKey_) DrawKey(*litKey_, false);
    ForgetLitKey();
}

void KeyPanel::ForgetLitKey() {
    timers_.StopTimer(kLitKeyTimer);
    litKey_.reset();
}

void KeyPanel::DrawKeys(std::int32_t screenSizeX, std::int32_t screenSizeY, std::int32_t windowWidth,
                        std::int32_t windowHeight) {
    ForgetLitKey();
    if (counts_.columns < 1 || counts_.rows < 1) return;
    const std::int32_t pitch = KeySize(screenSizeX, screenSizeY).value_or(kFallbackPitch);
    for (std::int64_t row = 0; row < counts_.rows; ++row) {
        if (TouchCanvas::kTop + kGridInset + row * pitch >= windowHeight) break;
        for (std::int64_t column = 0; column < counts_.columns; ++column) {
            if (TouchCanvas::kLeft + kGridInset + column * pitch >= windowWidth) break;
            const std::optional<KeyPlace> key =
                PlaceKey(row * counts_.columns + column + 1, column, row, pitch);
            if (key) DrawKey(*key, false);
        }
    }
}

void KeyPanel::ShowKeys(ScreenCycles& cycles, KeyCounts counts, std::int32_t screenSizeX,
                        std::int32_t screenSizeY) {
    cycles.Record().state = "Button ";
    // With Draw off, clearing paints the window's whole drawing area.
    cycles.Choices().function = ScreenFunction::Button;
    SetCounts(counts);
    cycles.ClearCanvas();
    DrawKeys(screenSizeX, screenSizeY, cycles.Drawing().WindowWidth(), cycles.Drawing().WindowHeight());
}

std::optional<KeyPanel::KeyPlace> KeyPanel::PlaceKey(std::int64_t number, std::int64_t column,
                                                     std::int64_t row, std::int32_t pitch) {
    // A gap of a tenth of the pitch between the faces; a face is never less than a pixel.
    const std::int64_t faceSide = pitch - pitch / 10;
    const std::int64_t faceLeft = TouchCanvas::kLeft + kGridInset + column * pitch;
    const std::int64_t faceTop = TouchCanvas::kTop + kGridInset + row * pitch;
    const std::int64_t labelX = faceLeft + kLabelInset;
    const std::int64_t labelY = faceTop + kLabelInset;
    // A key further away than the canvas is promised coordinates lies far outside any window.
    const std::int64_t limit = TouchDrawing::kPixelLimit;
    if (!FitsInt(number) || faceLeft + faceSide > limit || faceTop + faceSide > limit || labelX > limit ||
        labelY > limit) {
        return std::nullopt;
    }
    return KeyPlace{static_cast<int>(number),   static_cast<int>(faceLeft), static_cast<int>(faceTop),
                    static_cast<int>(faceSide), static_cast<int>(labelX),   static_cast<int>(labelY)};
}

void KeyPanel::DrawKey(const KeyPlace& key, bool lit) {
    canvas_.Picture(lit ? TouchCanvas::kLitKeyFace : TouchCanvas::kKeyFace, 0, 0, kFaceSide, kFaceSide,
                    key.faceLeft, key.faceTop, key.faceSide, key.faceSide);
    canvas_.Text(key.labelX, key.labelY, std::to_string(key.number), kLabelColour);
}

}  // namespace nimbra
