/*
 * Builds the sensor picture cell by cell. Each cell starts at the width's baseline, takes one
 * noise draw from a Mersenne Twister that every cell shares, and gains a Gaussian bump for each
 * finger, centred where the finger's panel coordinates fall in cell units. The sum is rounded and
 * clamped to the width's signed range, and the same buffer is overwritten and returned on every
 * call.
 */
#include "tools/simulator/raw_array_model.h"

#include <algorithm>
#include <cmath>

#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {

namespace {

constexpr int kBaseline8 = 8;
constexpr int kBaseline16 = 100;

// A finger covers about two cells across, as on a real panel with a few millimetres of pitch.
constexpr double kFingerSpreadCells = 0.7;

// Measures position from cell centres: with 800 panel units and 16 columns, x = 400 gives 400 · 16
// / 800 − 0.5 = 7.5, midway between cells 7 and 8.
double CellsAcross(int coordinate, int panelRange, int cells) {
    return static_cast<double>(coordinate) * cells / panelRange - 0.5;
}

}  // namespace

// E.g. for 8-bit samples 127 − 8 = 119, so baseline plus or minus the noise stays within int8_t.
int MaxNoiseAmplitude(int sampleWidth) {
    return sampleWidth == 1 ? INT8_MAX - kBaseline8 : INT16_MAX - kBaseline16;
}

RawArrayModel::RawArrayModel(int columns, int rows, int sampleWidth, std::uint32_t seed, int noiseAmplitude,
                             std::optional<NoisyNode> noisyNode)
    : columns_(columns),
      rows_(rows),
      baseline_(sampleWidth == 1 ? kBaseline8 : kBaseline16),
      noiseAmplitude_(noiseAmplitude >= 0 ? std::min(noiseAmplitude, MaxNoiseAmplitude(sampleWidth))
                      : sampleWidth == 1  ? 3
                                          : 12),
      noisyNode_(noisyNode),
      fingerPeak_(sampleWidth == 1 ? 100 : 1500),
      lowest_(sampleWidth == 1 ? INT8_MIN : INT16_MIN),
      highest_(sampleWidth == 1 ? INT8_MAX : INT16_MAX),
      noise_(seed),
      samples_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
    // The noisy node's amplitude is held to the same range, 0 up to the width's maximum.
    if (noisyNode_)
        noisyNode_->amplitude = std::clamp(noisyNode_->amplitude, 0, MaxNoiseAmplitude(sampleWidth));
}

int RawArrayModel::CellIndexUnder(const TouchPoint& touch) const {
    // Integer division picks the cell: x = 799 with 16 columns gives 15, and coordinates off the
    // panel land on the edge cell.
    const int column = std::clamp(touch.x * columns_ / kPanelWidth, 0, columns_ - 1);
    const int row = std::clamp(touch.y * rows_ / kPanelHeight, 0, rows_ - 1);
    return row * columns_ + column;
}

const std::vector<std::int32_t>& RawArrayModel::Render(std::span<const TouchPoint> touches) {
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const bool noisy = noisyNode_ && noisyNode_->row == row && noisyNode_->column == column;
            const int amplitude = noisy ? noisyNode_->amplitude : noiseAmplitude_;
            // 2 · amplitude + 1 possible values, e.g. −3 … +3 for an amplitude of 3; each cell
            // takes exactly one draw, in row order.
            const auto noiseSpan = static_cast<std::uint32_t>(2 * amplitude + 1);
            double value = baseline_ + static_cast<int>(noise_() % noiseSpan) - amplitude;
            for (const TouchPoint& touch : touches) {
                const double dx = column - CellsAcross(touch.x, kPanelWidth, columns_);
                const double dy = row - CellsAcross(touch.y, kPanelHeight, rows_);
                value += fingerPeak_ *
                         std::exp(-(dx * dx + dy * dy) / (2 * kFingerSpreadCells * kFingerSpreadCells));
            }
            samples_[static_cast<std::size_t>(row * columns_ + column)] =
                std::clamp(static_cast<std::int32_t>(std::lround(value)), lowest_, highest_);
        }
    }
    return samples_;
}

}  // namespace nimbra::sim
