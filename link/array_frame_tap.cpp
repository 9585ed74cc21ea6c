/*
 * Copies the decoder's array window into a dropping ring, and lets the listener copy it back out.
 * Publish works out the window's cells from the geometry and checks them against the raw array. It
 * then fills a ring slot in place, row by row. Take moves every waiting slot into the caller's
 * vector, reusing its buffers.
 */
#include "link/array_frame_tap.h"

#include <algorithm>

namespace nimbra {

ArrayFrameTap::ArrayFrameTap(std::size_t capacity) : ring_(capacity) {}

void ArrayFrameTap::Publish(const AcquisitionData& data) {
    const ArrayGeometry& g = data.geometry;
    const int rows = g.arrayWindowRows;
    const int columns = g.arrayWindowColumns;
    if (rows <= 0 || columns <= 0) return;
    // With the default geometry (21 × 13 window, stride 21, no offsets), first is 0 and last is 12
    // * 21 + 20 = 272, which lies well inside kRawArrayCells.
    const long first = static_cast<long>(g.arrayRowOffset) * g.arrayColumns + g.arrayColumnOffset;
    const long last = first + static_cast<long>(rows - 1) * g.arrayColumns + columns - 1;
    // A window that reaches outside the raw array is skipped whole rather than clipped.
    if (first < 0 || last >= kRawArrayCells) return;
    ring_.Push([&](TappedArrayFrame& slot) {
        slot.frameNumber = data.framesDecoded;
        slot.arrived = data.newestInput;
        slot.geometry = g;
        // resize keeps the slot's capacity, so once a slot has held a window of this size,
        // publishing allocates nothing.
        slot.cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        auto out = slot.cells.begin();
        for (int row = 0; row < rows; ++row) {
            // Rows of the window are arrayColumns apart in rawArray, but only `columns` cells of
            // each row are copied, so the cells are packed with no gaps.
            const auto rowStart = data.rawArray.begin() + first + static_cast<long>(row) * g.arrayColumns;
            out = std::copy(rowStart, rowStart + columns, out);
        }
    });
}

std::uint64_t ArrayFrameTap::Take(std::vector<TappedArrayFrame>& frames, std::chrono::milliseconds wait) {
    return ring_.Take(frames, wait, [](const TappedArrayFrame& slot, TappedArrayFrame& frame) {
        frame.frameNumber = slot.frameNumber;
        frame.arrived = slot.arrived;
        frame.geometry = slot.geometry;
        // assign reuses the caller's vector capacity, in the same way that resize does on the
        // publishing side.
        frame.cells.assign(slot.cells.begin(), slot.cells.end());
    });
}

}  // namespace nimbra
