/*
 * Keeps a per-node integer sum of raw counts over the frames of a capture. Start resets to
 * Capturing, and Add accumulates each frame until the wanted count is reached and the state turns
 * Held. Baseline and Delta then divide those sums by the frame count. The geometry and cell count
 * of the first frame added pin the capture: a later frame that differs in either resets everything
 * to None and returns a sentence for the user, built by Change.
 */
#include "tools/noise/baseline_capture.h"

#include <stdexcept>

#include "tools/noise/node_noise.h"

namespace nimbra::noise {
namespace {

std::string Size(const ArrayGeometry& geometry) {
    return std::to_string(geometry.arrayWindowColumns) + " × " + std::to_string(geometry.arrayWindowRows);
}

// The difference the user can see: the window's size, else where it lies, else the sample width, else
// the array's size, else the number of samples a frame carried.
std::string Change(const ArrayGeometry& before, std::size_t cellsBefore, const ArrayGeometry& now,
                   std::size_t cellsNow) {
    if (before.arrayWindowColumns != now.arrayWindowColumns || before.arrayWindowRows != now.arrayWindowRows)
        return "a " + Size(before) + " window and was dropped: the array is now " + Size(now) + ".";
    if (before.arrayColumnOffset != now.arrayColumnOffset || before.arrayRowOffset != now.arrayRowOffset)
        return "the " + Size(before) + " window at column " + std::to_string(before.arrayColumnOffset) +
               ", row " + std::to_string(before.arrayRowOffset) +
               " and was dropped: the window now starts at column " + std::to_string(now.arrayColumnOffset) +
               ", row " + std::to_string(now.arrayRowOffset) + ".";
    if (before.arraySampleWidth != now.arraySampleWidth)
        return std::to_string(8 * before.arraySampleWidth) +
               "-bit samples and was dropped: the samples are now " +
               std::to_string(8 * now.arraySampleWidth) + "-bit.";
    if (before.arrayColumns != now.arrayColumns || before.arrayRows != now.arrayRows)
        return "an array of " + std::to_string(before.arrayColumns) + " × " +
               std::to_string(before.arrayRows) + " nodes and was dropped: the array now has " +
               std::to_string(now.arrayColumns) + " × " + std::to_string(now.arrayRows) + " nodes.";
    // Reached only when the geometries match but the cell count differs, e.g. "frames of 192
    // samples and was dropped: a frame now has 190."
    return "frames of " + std::to_string(cellsBefore) + " samples and was dropped: a frame now has " +
           std::to_string(cellsNow) + ".";
}

}  // namespace

void BaselineCapture::Start(std::size_t frames) {
    if (frames == 0) throw std::invalid_argument("a baseline needs at least one frame");
    state_ = State::Capturing;
    wanted_ = frames;
    taken_ = 0;
    geometry_.reset();
    sums_.clear();
}

std::optional<std::string> BaselineCapture::Add(const ArrayGeometry& geometry,
                                                std::span<const std::int32_t> cells) {
    // With no capture and no baseline, frames are ignored and no geometry is checked.
    if (state_ == State::None) return std::nullopt;
    if (geometry_ && (!SameGeometry(*geometry_, geometry) || cells.size() != sums_.size())) {
        // Change completes the sentence, e.g. "The baseline was taken on a 16 × 12 window and was
        // dropped: the array is now 8 × 8."
        const std::string reason = (state_ == State::Held ? "The baseline was taken on "
                                                          : "The baseline being captured was started on ") +
                                   Change(*geometry_, sums_.size(), geometry, cells.size());
        state_ = State::None;
        wanted_ = 0;
        taken_ = 0;
        geometry_.reset();
        sums_.clear();
        return reason;
    }
    // A held baseline only checks the geometry; its sums no longer change.
    if (state_ == State::Held) return std::nullopt;
    if (!geometry_) {
        geometry_ = geometry;
        // Sized by the first frame; the check above keeps every later frame the same length, so
        // the indexing below stays in range.
        sums_.assign(cells.size(), 0);
    }
    // Each addition is at most 2^31 in magnitude, so an int64 sum takes more than 2^32 frames to
    // overflow.
    for (std::size_t node = 0; node < cells.size(); ++node) sums_[node] += cells[node];
    // Pre-increment: with wanted_ 3, the third frame added turns the state Held.
    if (++taken_ == wanted_) state_ = State::Held;
    return std::nullopt;
}

double BaselineCapture::Baseline(std::size_t node) const {
    // Meant for use while a baseline is held (Nodes() above 0); e.g. a sum of 1003 over 4 frames
    // gives 250.75.
    return static_cast<double>(sums_[node]) / static_cast<double>(taken_);
}

std::int64_t BaselineCapture::Delta(std::size_t node, std::int32_t raw) const {
    // (raw·n − Σ) / n rounded: exact in integers, whatever the sum.
    const auto count = static_cast<__int128>(taken_);
    // In 128 bits neither raw·n nor the subtraction can overflow, whatever the int64 sum and frame
    // count.
    const __int128 numerator = raw * count - sums_[node];
    const __int128 magnitude = numerator < 0 ? -numerator : numerator;
    // Rounds the magnitude half up, then restores the sign, so halves go away from zero. E.g. a
    // sum of 1002 over 4 frames with raw 250 gives −2, then (4 + 4) / 8 = 1, so −1. Raw 251 over a
    // sum of 1003 gives 1, then (2 + 4) / 8 = 0.
    const __int128 rounded = (2 * magnitude + count) / (2 * count);
    return static_cast<std::int64_t>(numerator < 0 ? -rounded : rounded);
}

}  // namespace nimbra::noise
