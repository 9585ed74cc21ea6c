#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/acquisition_state.h"

namespace nimbra {

// The overlay boxes of the array view and the Guide box's number.
struct OverlayOptions {
    bool xBar = false;
    bool yBar = false;
    bool guide = false;
    bool xGraph = false;
    bool yGraph = false;
    bool drawing = false;
    bool axis = false;
    std::int32_t guideSize = 0;
};

// The recorded touches the trace is drawn from, copied from the shared state in one look.
struct TouchTrace {
    std::array<TouchReport, kTouchHistoryEntries> history{};
    std::int32_t count = 0;
    std::int32_t writeIndex = 0;
    std::int32_t screenSizeX = 0;
    std::int32_t screenSizeY = 0;
};

// Everything one overlay drawing reads. Pixel figures are in the grid's client coordinates.
struct OverlayInputs {
    std::int32_t columns = 0;  // data columns and rows
    std::int32_t rows = 0;
    std::span<const std::int32_t> display;  // the shown values, row-major with `columns` per row
    std::int32_t frameMax = 0;
    std::int32_t headerWidth = 0;  // width of grid column 0 and height of grid row 0
    std::int32_t headerHeight = 0;
    std::int32_t gridColumnCount = 0;  // including the header column and row
    std::int32_t gridRowCount = 0;
    std::int32_t plotLeft = 0;
    std::int32_t plotTop = 0;
    std::int32_t plotWidth = 0;
    std::int32_t plotHeight = 0;
    OverlayOptions options;
    // Needed only for Drawing and Display Axis; nothing of the trace is drawn without it.
    const TouchTrace* trace = nullptr;
};

}  // namespace nimbra
