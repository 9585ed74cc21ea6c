#include "link/array_frame_tap.h"

#include <algorithm>

namespace nimbra {

ArrayFrameTap::ArrayFrameTap(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void ArrayFrameTap::Publish(const AcquisitionData& data) {
    const ArrayGeometry& g = data.geometry;
    const int rows = g.arrayWindowRows;
    const int columns = g.arrayWindowColumns;
    if (rows <= 0 || columns <= 0) return;
    const long first = static_cast<long>(g.arrayRowOffset) * g.arrayColumns + g.arrayColumnOffset;
    const long last = first + static_cast<long>(rows - 1) * g.arrayColumns + columns - 1;
    if (first < 0 || last >= kRawArrayCells) return;
    {
        std::lock_guard lock(mutex_);
        if (waiting_ == ring_.size()) {
            first_ = (first_ + 1) % ring_.size();
            --waiting_;
            ++dropped_;
        }
        TappedArrayFrame& slot = ring_[(first_ + waiting_) % ring_.size()];
        slot.frameNumber = data.framesDecoded;
        slot.geometry = g;
        slot.cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        auto out = slot.cells.begin();
        for (int row = 0; row < rows; ++row) {
            const auto rowStart = data.rawArray.begin() + first + static_cast<long>(row) * g.arrayColumns;
            out = std::copy(rowStart, rowStart + columns, out);
        }
        ++waiting_;
    }
    arrived_.notify_one();
}

std::uint64_t ArrayFrameTap::Take(std::vector<TappedArrayFrame>& frames, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, wait, [this] { return waiting_ > 0 || woken_; });
    woken_ = false;
    frames.resize(waiting_);
    for (TappedArrayFrame& frame : frames) {
        TappedArrayFrame& slot = ring_[first_];
        frame.frameNumber = slot.frameNumber;
        frame.geometry = slot.geometry;
        frame.cells.assign(slot.cells.begin(), slot.cells.end());
        first_ = (first_ + 1) % ring_.size();
    }
    waiting_ = 0;
    const std::uint64_t dropped = dropped_;
    dropped_ = 0;
    return dropped;
}

void ArrayFrameTap::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    arrived_.notify_one();
}

}  // namespace nimbra
